// The README shows each tool's command line as the tool itself prints it.
#include "host_usage.h"
#include "player_usage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(Usage, TheReadmeShowsEachToolsCommandLine)
{
    std::ifstream readme(README_PATH);
    ASSERT_TRUE(readme.is_open()) << "cannot read " << README_PATH;
    bool host = false;
    bool player = false;
    std::string line;
    while (std::getline(readme, line)) {
        host = host || line == kHostUsage;
        player = player || line == kPlayerUsage;
    }
    EXPECT_TRUE(host) << README_PATH << " has no line \"" << kHostUsage << "\"";
    EXPECT_TRUE(player) << README_PATH << " has no line \"" << kPlayerUsage << "\"";
}

}
