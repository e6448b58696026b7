// The host simulator's page shows each tool's command line as the tool itself
// prints it.
#include "host_usage.h"
#include "player_usage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(Usage, ItsPageShowsEachToolsCommandLine)
{
    std::ifstream page(TOOLS_PAGE_PATH);
    ASSERT_TRUE(page.is_open()) << "cannot read " << TOOLS_PAGE_PATH;
    bool host = false;
    bool player = false;
    std::string line;
    while (std::getline(page, line)) {
        host = host || line == kHostUsage;
        player = player || line == kPlayerUsage;
    }
    EXPECT_TRUE(host) << TOOLS_PAGE_PATH << " has no line \"" << kHostUsage << "\"";
    EXPECT_TRUE(player) << TOOLS_PAGE_PATH << " has no line \"" << kPlayerUsage << "\"";
}

}
