// The test desktop's record of received keys: a key message counts as the
// plug-in's only when the plug-in posted one with the same message, wParam
// and lParam, each post matched once. A program that types X into the
// player's window sends the plug-in's very key with a keyboard's lParam,
// and that alone tells it apart; one that sends an exact copy of the
// plug-in's own message is told apart by the count: the plug-in posted it
// once.
#include "plugin_fixture.h"

#include <gtest/gtest-spi.h>

#include <cstdio>
#include <string>

namespace {

// X as a keyboard types it: one stroke, scan code 0x2D.
const LPARAM kTypedX = 0x002D0001;

}

TEST_F(PluginTest, AKeyTypedByAnotherProgramIsToldApartByItsLParam)
{
    const struct {
        const char* what;
        LPARAM lParam;
    } cases[] = {
        { "typed", kTypedX },
        { "a copy of the plug-in's own key down", KeyDown('X').lParam },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND key = Make(kKeyWindowClass, "key window");
        // Before the plug-in's: the copy is matched to its post first, and
        // the plug-in's own key down is then the one left over.
        ASSERT_TRUE(PostMessageA(key, WM_KEYDOWN, 'X', c.lParam));
        ASSERT_EQ(1, Key(37, 1));
        std::vector<PostedMessage> own;
        char first[64];
        std::snprintf(first, sizeof first, "message 0x0100, wParam 0x58, lParam 0x%08lX",
            static_cast<unsigned long>(c.lParam));
        const std::string stranger = std::string("the desktop, not the plug-in: 1 key message that the plug-in never "
                                                 "posted reached a window of class \"")
            + kKeyWindowClass + "\" of this program (the first: " + first + ")";
        EXPECT_NONFATAL_FAILURE(own = desktop::TakeMessages(key), stranger);
        EXPECT_TRUE(SameSequence(Stroke('X'), own));
        Remove(key);
    }
}
