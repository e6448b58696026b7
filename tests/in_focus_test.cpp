// AreYouInFocus: each step of the test, and the window-system calls it makes.
#include "plugin_fixture.h"

namespace {

// Which window Arrange puts in front. OwnedByFocusInFront and OwnedByOwnedInFront need focusWindow
// true in the same case: without a focus window no owned window is made, and the first would yield
// null.
enum Front {
    NothingInFront, // on the stand-in alone: a real desktop always has a window in front
    AnotherProgramInFront,
    FocusInFront,
    OwnedByFocusInFront,
    OwnedByOwnedInFront, // owned by a window that the focus window owns
    OtherInFront,
    KeyInFront,
    OwnedByKeyInFront,
};

struct FocusCase {
    const char* situation;
    bool focusWindow;
    Front front;
    // True means one flip after loading, so it stands for a set latch as long as the plug-in
    // starts with it clear.
    bool latch;
    BOOL focused;
};

// The expected answer is 1 when a focus window exists and is in front, directly owns the front
// window, or the latch is set. Without a focus window the answer is 0 even with the latch set, and
// ownership counts for one step: two owners away gives 0.
const FocusCase kFocusCases[] = {
    { "no focus window", false, OtherInFront, false, 0 },
    { "no focus window, latch set", false, OtherInFront, true, 0 },
    { "no focus window, another program in front, latch set", false, AnotherProgramInFront, true, 0 },
    { "focus window in front", true, FocusInFront, false, 1 },
    { "focus window in front, latch set", true, FocusInFront, true, 1 },
    { "window owned by the focus window in front", true, OwnedByFocusInFront, false, 1 },
    { "window two owners from the focus window in front", true, OwnedByOwnedInFront, false, 0 },
    { "other application in front", true, OtherInFront, false, 0 },
    { "other application in front, latch set", true, OtherInFront, true, 1 },
    { "another program in front", true, AnotherProgramInFront, false, 0 },
    { "another program in front, latch set", true, AnotherProgramInFront, true, 1 },
#ifndef _WIN32
    { "no focus window, nothing in front, latch set", false, NothingInFront, true, 0 },
    { "nothing in front", true, NothingInFront, false, 0 },
    { "nothing in front, latch set", true, NothingInFront, true, 1 },
#endif
    { "key window in front", true, KeyInFront, false, 0 },
    { "key window in front, latch set", true, KeyInFront, true, 1 },
    { "window owned by the key window in front", true, OwnedByKeyInFront, false, 0 },
};

// Each case puts a chosen window in front.
class FocusTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        // The macro skips by returning, so it has to stand in SetUp itself; googletest then leaves
        // out the test body but still runs TearDown.
        SKIP_UNLESS_THE_FRONT_IS_OURS();
    }

    // Sets up one case's desktop and returns the window put in front.
    HWND Arrange(const FocusCase& c)
    {
        focus = c.focusWindow ? Make(kFocusWindowClass, "focus window") : nullptr;
        HWND key = Make(kKeyWindowClass, "key window");
        HWND other = Make(kOtherClass, "other window");
        HWND owned = focus ? Make(kOtherClass, "owned by focus", focus) : nullptr;
        HWND front = nullptr;
        switch (c.front) {
        case NothingInFront:
            break;
        case AnotherProgramInFront:
            front = desktop::OtherProgramWindow();
            break;
        case FocusInFront:
            front = focus;
            break;
        case OwnedByFocusInFront:
            front = owned;
            break;
        case OwnedByOwnedInFront:
            front = Make(kOtherClass, "owned by owned", owned);
            break;
        case OtherInFront:
            front = other;
            break;
        case KeyInFront:
            front = key;
            break;
        case OwnedByKeyInFront:
            front = Make(kOtherClass, "owned by key", key);
            break;
        }
        // Flipped before the front is chosen, because FlipLatch makes and removes a window of its
        // own.
        if (c.latch)
            FlipLatch();
        desktop::BringToFront(front);
        // Drops the calls recorded while arranging, so the next TakeCalls holds those of
        // AreYouInFocus alone.
        desktop::TakeCalls();
        return front;
    }

    HWND focus = nullptr;
};

// googletest finds this by argument-dependent lookup, so it must stay in FocusCase's namespace;
// otherwise a failing parameter prints as raw bytes.
void PrintTo(const FocusCase& c, std::ostream* out)
{
    *out << c.situation;
}

class FocusSteps : public FocusTest, public ::testing::WithParamInterface<FocusCase> { };

TEST_P(FocusSteps, AnswerAndCalls)
{
    const FocusCase& c = GetParam();
    HWND front = Arrange(c);
    ASSERT_EQ(front, desktop::FrontWindow()) << "in front: " << desktop::DescribeFront();
    EXPECT_EQ(c.focused, plugin.AreYouInFocus()) << "in front: " << desktop::DescribeFront();

    // Lookups alone, each optional: it asks of nothing else.
    EXPECT_TRUE(SameSequence(
        { FindWindowCall(kFocusWindowClass), GetForegroundWindowCall(), GetWindowCall(front, GW_OWNER) },
        desktop::TakeCalls()))
        << "in front: " << desktop::DescribeFront();
}

INSTANTIATE_TEST_SUITE_P(EveryStep, FocusSteps, ::testing::ValuesIn(kFocusCases));

// With an unrelated window in front the answer is the latch's state alone. A single flip after a
// hundred reads must give 0, which shows the reads left it set.
TEST_F(FocusTest, LatchIsOnlyRead)
{
    Arrange(FocusCase { "latch set", true, OtherInFront, true, 1 });
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(1, plugin.AreYouInFocus()) << "call " << i;
    FlipLatch();
    EXPECT_EQ(0, plugin.AreYouInFocus());
}

TEST_F(FocusTest, ReloadedModuleStartsWithTheLatchClear)
{
    Arrange(FocusCase { "latch set", true, OtherInFront, true, 1 });
    ASSERT_EQ(1, plugin.AreYouInFocus());
    Reload();
    // Windows are made anew because Reload drops the earlier ones; latch false here means no flip,
    // so the answer 0 comes from the freshly loaded module.
    Arrange(FocusCase { "latch as loaded", true, OtherInFront, false, 0 });
    EXPECT_EQ(0, plugin.AreYouInFocus());
    FlipLatch();
    EXPECT_EQ(1, plugin.AreYouInFocus());
}

}
