// README.md's table of what each remote code does, held to the plug-in: the
// plug-in is pressed with every code at state 1 on the stand-in desktop, and
// what it did is said in the table's words. A row that says otherwise, one
// missing, or one for a code the plug-in does not take fails.
#include "plugin_fixture.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

const int kBurstKeyDowns = 25;

// The table's words for a key: its letter, or the arrow.
std::string KeyWords(WPARAM key)
{
    switch (key) {
    case VK_UP: return "Up arrow";
    case VK_DOWN: return "Down arrow";
    case VK_LEFT: return "Left arrow";
    case VK_RIGHT: return "Right arrow";
    default: return std::string(1, static_cast<char>(key));
    }
}

bool Same(const std::vector<PostedMessage>& a, const std::vector<PostedMessage>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].message != b[i].message || a[i].wParam != b[i].wParam || a[i].lParam != b[i].lParam)
            return false;
    }
    return true;
}

std::string Trimmed(const std::string& text)
{
    std::string::size_type first = text.find_first_not_of(' ');
    std::string::size_type last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The table's rows: each code it names, with what its row says; the row
// "any other" under 0.
std::map<int, std::string> ReadmeRows()
{
    std::ifstream readme(README_PATH);
    std::map<int, std::string> rows;
    std::string line;
    bool inTable = false;
    while (std::getline(readme, line)) {
        if (line.rfind("| Remote code | The player receives |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("|---", 0) == 0)
            continue;
        if (line.empty() || line[0] != '|')
            break;
        std::string::size_type middle = line.find('|', 1);
        std::string codes = Trimmed(line.substr(1, middle - 1));
        std::string says = Trimmed(line.substr(middle + 1, line.rfind('|') - middle - 1));
        // "B (key down, key up)": the first row says what every letter does.
        std::string::size_type stroke = says.find(" (key down, key up)");
        if (stroke != std::string::npos)
            says.erase(stroke);
        if (codes == "any other") {
            rows[0] = says;
            continue;
        }
        std::istringstream each(codes);
        std::string code;
        while (std::getline(each, code, ','))
            rows[std::stoi(Trimmed(code))] = says;
    }
    return rows;
}

class ReadmeKeys : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        Make(kFocusWindowClass, "focus window");
        key = Make(kKeyWindowClass, "key window");
        HWND other = Make(kOtherClass, "other window");
        desktop::KeepThePlayerOutOfFront(other);
    }

    // What code at state 1 did, in the table's words; "" when not taken.
    std::string Did(WORD code)
    {
        BOOL latchBefore = plugin.AreYouInFocus();
        BOOL taken = Key(code, 1);
        BOOL latchAfter = plugin.AreYouInFocus();
        desktop::TakeCalls();
        std::vector<PostedMessage> posted = desktop::TakeMessages(key);
        if (!taken)
            return "";
        if (latchAfter != latchBefore)
            return posted.empty() ? "nothing: flips the focus latch (below)" : "the latch flipped, and keys";
        if (posted.empty())
            return "nothing, but the plug-in takes the key";
        WPARAM pressed = posted.front().wParam;
        if (Same(posted, Stroke(pressed)))
            return KeyWords(pressed);
        std::vector<PostedMessage> burst(kBurstKeyDowns, KeyDown(pressed));
        burst.push_back(KeyUp(pressed));
        if (Same(posted, burst))
            return KeyWords(pressed) + " held: " + std::to_string(kBurstKeyDowns) + " key downs, then one key up";
        return "keys the table has no words for";
    }

    HWND key = nullptr;
};

TEST_F(ReadmeKeys, TheTableSaysWhatEachCodeDoes)
{
    std::map<int, std::string> rows = ReadmeRows();
    ASSERT_FALSE(rows.empty()) << "no table \"| Remote code | The player receives |\" in " << README_PATH;
    EXPECT_EQ("nothing; the plug-in does not take the key", rows[0]) << "the row \"any other\"";
    for (int code = 1; code <= 255; ++code) {
        std::string did = Did(static_cast<WORD>(code));
        auto row = rows.find(code);
        if (did.empty())
            EXPECT_TRUE(row == rows.end()) << "README.md has a row for code " << code << " (\"" << row->second
                                           << "\"), which the plug-in does not take";
        else if (row == rows.end())
            ADD_FAILURE() << "README.md has no row for code " << code << ", which does: " << did;
        else
            EXPECT_EQ(did, row->second) << "README.md's row for code " << code;
    }
}

}
