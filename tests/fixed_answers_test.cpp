// The exports with fixed answers: the mask, the programmable functions and
// the About box; and the desktop each loaded plug-in starts on.
#include "plugin_fixture.h"
#include "remotebridge_version.h"

namespace {

// The box's words are the plug-in's own; what it must say is its name and
// version.
::testing::AssertionResult NamesThePluginAndItsVersion(const std::string& text)
{
    for (const char* needed : { "Remote Bridge", REMOTEBRIDGE_VERSION_TEXT }) {
        if (text.find(needed) == std::string::npos)
            return ::testing::AssertionFailure() << "the About text does not say \"" << needed << "\": " << text;
    }
    return ::testing::AssertionSuccess();
}

// The box as the user reads it: the plug-in's name and version, then what it
// does, on two lines.
const std::string kAboutText = "Remote Bridge " REMOTEBRIDGE_VERSION_TEXT "\n"
                               "Lets the PC remote control drive the media player: its keys reach the player as "
                               "typed keys.";

TEST_F(PluginTest, WantedKeysMaskNeverChanges)
{
    EXPECT_EQ(0x339Au, plugin.WhatKeysDoYouWant());
    HWND key = Make(kKeyWindowClass, "key window");
    plugin.HandleKey(0, 41, 1);
    plugin.HandleKey(1, 0, 1);
    plugin.AreYouInFocus();
    plugin.EnumerateProgrammableFunction(0);
    desktop::TakeCalls();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0x339Au, plugin.WhatKeysDoYouWant());
    EXPECT_TRUE(desktop::TakeCalls().empty());
    desktop::TakeMessages(key);
}

TEST_F(PluginTest, ProgrammableFunctions)
{
    struct IndexCase {
        DWORD slot;
        const char* name; // nullptr: no such function
    };
    const IndexCase cases[] = {
        { 0, "Activate Player" },
        { 0x00010000, "Activate Player" },
        { 0xFFFF0000, "Activate Player" },
        { 1, nullptr },
        { 2, nullptr },
        { 65535, nullptr },
        { 256, nullptr },
        { 512, nullptr },
        { 0x8000, nullptr },
        { 0xFF00, nullptr },
        { 0x00010100, nullptr },
        { 0x00010001, nullptr },
        { 0xFFFFFFFF, nullptr },
    };
    const char* first = plugin.EnumerateProgrammableFunction(0);
    for (const IndexCase& c : cases) {
        SCOPED_TRACE("index slot " + std::to_string(c.slot));
        const char* name = plugin.EnumerateProgrammableFunction(c.slot);
        if (!c.name) {
            EXPECT_EQ(nullptr, name);
            continue;
        }
        ASSERT_NE(nullptr, name);
        EXPECT_STREQ(c.name, name);
        EXPECT_EQ(first, name) << "the name lives in the module, one copy";
    }
    EXPECT_TRUE(desktop::TakeCalls().empty());
}

TEST_F(PluginTest, ConfigureShowsTheAboutBox)
{
    HWND owner = Make(kOtherClass, "host window");
    struct ConfigureCase {
        HWND owner;
        int answer;
    };
    const ConfigureCase cases[] = {
        { owner, IDOK },
        { nullptr, IDOK },
        { owner, 0 }, // the box failed
        { nullptr, 0 },
    };
    for (const ConfigureCase& c : cases) {
        SCOPED_TRACE(std::string(c.owner ? "host window" : "no owner") + ", answer " + std::to_string(c.answer));
        desktop::AnswerNextAboutBox(c.answer);
        EXPECT_EQ(c.answer, plugin.Configure(c.owner));
        EXPECT_TRUE(SameSequence({ MessageBoxCall(c.owner, MB_OK) }, desktop::TakeCalls()));
        std::vector<AboutBox> boxes = desktop::TakeAboutBoxes();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_TRUE(boxes[0].answered);
        EXPECT_EQ(c.owner, boxes[0].owner);
        EXPECT_TRUE(NamesThePluginAndItsVersion(boxes[0].text));
        EXPECT_EQ(kAboutText, boxes[0].text);
        EXPECT_EQ("About", boxes[0].caption);
        EXPECT_EQ(static_cast<UINT>(MB_OK), boxes[0].type);
    }
}

// An answer closes one box: the next box, with none waiting, is not shown
// and ends at once with 0, on either desktop.
TEST_F(PluginTest, EachAnswerClosesOneAboutBox)
{
    desktop::AnswerNextAboutBox(IDOK);
    EXPECT_EQ(IDOK, plugin.Configure(nullptr));
    EXPECT_EQ(0, plugin.Configure(nullptr));
    EXPECT_TRUE(SameSequence({ MessageBoxCall(nullptr, MB_OK), MessageBoxCall(nullptr, MB_OK) }, desktop::TakeCalls()));
    std::vector<AboutBox> boxes = desktop::TakeAboutBoxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_TRUE(boxes[0].answered);
    EXPECT_FALSE(boxes[1].answered);
    EXPECT_TRUE(NamesThePluginAndItsVersion(boxes[1].text));
}

// What one test leaves on the desktop, the next load of the plug-in does not
// find: no window, no queued message, no call, no answer for a box.
TEST_F(PluginTest, LoadingStartsOnAFreshDesktop)
{
    HWND key = Make(kKeyWindowClass, "key window");
    ASSERT_EQ(1, Key(37, 1));
    desktop::AnswerNextAboutBox(IDOK);
    Reload();
    EXPECT_TRUE(desktop::TakeCalls().empty());
    EXPECT_TRUE(desktop::TakeMessages(key).empty());
    EXPECT_EQ(0, Key(37, 1)) << "the key window outlived the load";
    EXPECT_EQ(0, plugin.Configure(nullptr)) << "the answer outlived the load";
    std::vector<AboutBox> boxes = desktop::TakeAboutBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_FALSE(boxes[0].answered);
}

}
