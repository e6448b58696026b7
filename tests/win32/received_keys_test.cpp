// The test desktop's record of received keys: a key message counts as the
// plug-in's only when the plug-in posted one with the same message, wParam
// and lParam. A program that types X into the player's window sends the
// plug-in's very key with a keyboard's lParam, and that alone tells it apart.
#include "plugin_fixture.h"

#include <gtest/gtest-spi.h>

#include <string>

namespace {

// X as a keyboard types it: one stroke, scan code 0x2D.
const LPARAM kTypedX = 0x002D0001;

}

TEST_F(PluginTest, AKeyTypedByAnotherProgramIsToldApartByItsLParam)
{
    HWND key = Make(kKeyWindowClass, "key window");
    ASSERT_TRUE(PostMessageA(key, WM_KEYDOWN, 'X', kTypedX));
    ASSERT_EQ(1, Key(37, 1));
    std::vector<PostedMessage> own;
    const std::string stranger = std::string("the desktop, not the plug-in: 1 key message that the plug-in never "
                                             "posted reached a window of class \"")
        + kKeyWindowClass + "\" of this program (the first: message 0x0100, wParam 0x58, lParam 0x002D0001)";
    EXPECT_NONFATAL_FAILURE(own = desktop::TakeMessages(key), stranger);
    EXPECT_TRUE(SameSequence(Stroke('X'), own));
}
