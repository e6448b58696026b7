// HandleKey against the key tables: every row, an exhaustive sweep of codes
// and states, argument slots, and a player that is absent, gone or restarted.
#include "plugin_fixture.h"
#include "wait_for.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

// One event and everything it must do, as the key tables give it.
struct KeyRow {
    WORD code;
    WORD state;
    BOOL taken;
    std::vector<PostedMessage> messages;
};

std::vector<PostedMessage> Burst()
{
    std::vector<PostedMessage> messages(25, KeyDown(VK_DOWN));
    messages.push_back(KeyUp(VK_DOWN));
    return messages;
}

// State 1 acts on codes 23 to 48; every other state on the four arrows alone,
// key down at state 2 and key up at any other. Every pair of code and state
// not written here is not taken and posts nothing.
const KeyRow kKeyRows[] = {
    { 23, 1, 1, Stroke('B') },
    { 24, 1, 1, Stroke('Z') },
    { 25, 1, 1, Stroke(VK_UP) },
    { 26, 1, 1, Stroke(VK_DOWN) },
    { 27, 1, 1, Burst() },
    { 28, 1, 1, {} },
    { 29, 1, 1, {} },
    { 30, 1, 0, {} },
    { 31, 1, 0, {} },
    { 32, 1, 0, {} },
    { 33, 1, 0, {} },
    { 34, 1, 0, {} },
    { 35, 1, 1, Stroke(VK_RIGHT) },
    { 36, 1, 1, Stroke(VK_LEFT) },
    { 37, 1, 1, Stroke('X') },
    { 38, 1, 1, Stroke('C') },
    { 39, 1, 1, Stroke('V') },
    { 40, 1, 0, {} },
    { 41, 1, 1, {} }, // flips the focus latch: see the latch tests
    { 42, 1, 0, {} },
    { 43, 1, 0, {} },
    { 44, 1, 0, {} },
    { 45, 1, 0, {} },
    { 46, 1, 0, {} },
    { 47, 1, 0, {} },
    { 48, 1, 1, {} },

    { 25, 2, 1, { KeyDown(VK_UP) } },
    { 26, 2, 1, { KeyDown(VK_DOWN) } },
    { 35, 2, 1, { KeyDown(VK_RIGHT) } },
    { 36, 2, 1, { KeyDown(VK_LEFT) } },
    { 25, 0, 1, { KeyUp(VK_UP) } },
    { 26, 0, 1, { KeyUp(VK_DOWN) } },
    { 35, 0, 1, { KeyUp(VK_RIGHT) } },
    { 36, 0, 1, { KeyUp(VK_LEFT) } },
    { 25, 3, 1, { KeyUp(VK_UP) } },
    { 26, 3, 1, { KeyUp(VK_DOWN) } },
    { 35, 3, 1, { KeyUp(VK_RIGHT) } },
    { 36, 3, 1, { KeyUp(VK_LEFT) } },
    { 25, 65535, 1, { KeyUp(VK_UP) } },
    { 26, 65535, 1, { KeyUp(VK_DOWN) } },
    { 35, 65535, 1, { KeyUp(VK_RIGHT) } },
    { 36, 65535, 1, { KeyUp(VK_LEFT) } },
};

// The states the rows are written for; the sweep covers the same.
const WORD kSweepStates[] = { 0, 1, 2, 3, 65535 };

const KeyRow* RowFor(WORD code, WORD state)
{
    for (const KeyRow& row : kKeyRows) {
        if (row.code == code && row.state == state)
            return &row;
    }
    return nullptr;
}

const KeyRow& Row(WORD code, WORD state)
{
    const KeyRow* row = RowFor(code, state);
    if (!row)
        throw std::logic_error("no key row for code " + std::to_string(code) + ", state " + std::to_string(state));
    return *row;
}

KeyRow NotTaken(WORD code, WORD state)
{
    return KeyRow { code, state, 0, {} };
}

// The key window's lookup, then one post per expected message.
std::vector<WindowCall> ExpectedCalls(HWND keyWindow, const std::vector<PostedMessage>& messages)
{
    std::vector<WindowCall> calls { FindWindowCall(kKeyWindowClass) };
    for (const PostedMessage& message : messages)
        calls.push_back(PostCall(keyWindow, message));
    return calls;
}

// "Activate Player": the lookups it may make of the key window, then its
// effects: the restore of a minimized player, if restored, and the front.
std::vector<WindowCall> ActivateCalls(HWND keyWindow, bool restored)
{
    std::vector<WindowCall> calls { FindWindowCall(kKeyWindowClass), IsIconicCall(keyWindow),
        IsWindowVisibleCall(keyWindow) };
    if (restored)
        calls.push_back(ShowWindowAsyncCall(keyWindow, SW_RESTORE));
    calls.push_back(SetForegroundWindowCall(keyWindow));
    return calls;
}

class KeyTranslation : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        focus = Make(kFocusWindowClass, "focus window");
        key = Make(kKeyWindowClass, "key window");
        other = Make(kOtherClass, "other window");
        desktop::KeepThePlayerOutOfFront(other);
    }

    // Sends one event and checks its result, its calls and its messages.
    void Check(DWORD codeSlot, DWORD stateSlot, const KeyRow& expected)
    {
        SCOPED_TRACE("code " + std::to_string(codeSlot) + ", state " + std::to_string(stateSlot));
        EXPECT_EQ(expected.taken, Key(codeSlot, stateSlot));
        EXPECT_TRUE(SameSequence(ExpectedCalls(key, expected.messages), desktop::TakeCalls()));
        EXPECT_TRUE(SameSequence(expected.messages, desktop::TakeMessages(key)));
    }

    // Whether the focus latch is set, seen through the focus test while a
    // window of another application is in front.
    BOOL LatchSet()
    {
        BOOL set = plugin.AreYouInFocus();
        desktop::TakeCalls();
        return set;
    }

    HWND focus = nullptr;
    HWND key = nullptr;
    HWND other = nullptr;
};

TEST_F(KeyTranslation, EveryRow)
{
    for (const KeyRow& row : kKeyRows)
        Check(row.code, row.state, row);
}

TEST_F(KeyTranslation, OtherStatesActOnTheArrowsAlone)
{
    Check(23, 2, NotTaken(23, 2));
    Check(37, 0, NotTaken(37, 0));
    Check(41, 2, NotTaken(41, 2));
    Check(25, 4, KeyRow { 25, 4, 1, { KeyUp(VK_UP) } });
    EXPECT_EQ(0, LatchSet());
}

// How many rows are written for the state given.
unsigned long RowsAt(WORD state)
{
    unsigned long rows = 0;
    for (const KeyRow& row : kKeyRows)
        rows += row.state == state;
    return rows;
}

// The sweep, a state at a time: each state is a test of its own, so that the
// states can run side by side.
class KeyTranslationSweep : public KeyTranslation, public ::testing::WithParamInterface<WORD> { };

TEST_P(KeyTranslationSweep, EveryCodeNotInTheRows)
{
    // Per event, the calls alone show that nothing was posted; the queue is
    // checked once, at the end. The key window is the same all along: on
    // Windows it is looked up once (the plug-in's calls are each recorded).
    const WORD state = GetParam();
#ifdef _WIN32
    desktop::RememberFoundWindows();
#endif
    unsigned long events = 0;
    for (DWORD code = 0; code <= 0xFFFF; ++code) {
        if (RowFor(static_cast<WORD>(code), state))
            continue;
        BOOL taken = Key(code, state);
        std::vector<WindowCall> calls = desktop::TakeCalls();
        ::testing::AssertionResult same = SameSequence({ FindWindowCall(kKeyWindowClass) }, calls);
        ASSERT_TRUE(taken == 0 && same)
            << "code " << code << ", state " << state << ": taken " << taken << ", expected 0\n" << same.message();
        ++events;
    }
    EXPECT_TRUE(desktop::TakeMessages(key).empty());
    EXPECT_EQ(65536 - RowsAt(state), events);
    EXPECT_EQ(0, LatchSet());
}

// Named for their states: a state written twice is refused by GoogleTest
// before any test runs.
INSTANTIATE_TEST_SUITE_P(EveryState, KeyTranslationSweep, ::testing::ValuesIn(kSweepStates),
    [](const ::testing::TestParamInfo<WORD>& state) { return "state_" + std::to_string(state.param); });

// Every row is at a state the sweep covers, so the rows and the sweep together
// are every pair of code and state, each once.
TEST(KeyTables, EveryRowIsAtASweptState)
{
    for (const KeyRow& row : kKeyRows)
        EXPECT_NE(std::end(kSweepStates), std::find(std::begin(kSweepStates), std::end(kSweepStates), row.state))
            << "code " << row.code << ", state " << row.state << ": a row at a state the sweep skips";
}

TEST_F(KeyTranslation, OnlyTheLow16BitsOfCodeAndStateCount)
{
    struct SlotCase {
        DWORD codeSlot;
        DWORD stateSlot;
        WORD code;
        WORD state;
    };
    const SlotCase cases[] = {
        { 0x00010017, 1, 23, 1 },
        { 0xFFFF0017, 0xFFFF0001, 23, 1 },
        { 0x80000025, 0x00020001, 37, 1 },
        { 0x12340019, 0x00010002, 25, 2 },
        { 0xABCD0023, 0xFFFF0000, 35, 0 },
        { 0x00010000 + 24, 0x00010000 + 2, 24, 2 }, // taken only as 24 at state 1: 0
        { 0x0001001B, 0x7FFF0001, 27, 1 },
        { 0xFFFFFFFF, 0xFFFFFFFF, 65535, 65535 },
    };
    for (const SlotCase& slot : cases) {
        const KeyRow* row = RowFor(slot.code, slot.state);
        Check(slot.codeSlot, slot.stateSlot, row ? *row : NotTaken(slot.code, slot.state));
    }

    EXPECT_EQ(1, Key(0x00010029, 0xFFFF0001)); // 41 at state 1
    desktop::TakeCalls();
    EXPECT_EQ(1, LatchSet());
}

// States whose low byte alone reads 0, 1 or 2: each is a state of its own,
// neither a press nor a hold, so it lets an arrow go and takes nothing else.
const WORD kHighByteStates[] = { 0x0100, 0x0101, 0x0102, 0x0201, 0x0202, 0x0301, 0xFF00, 0xFF01, 0xFF02, 0x8001 };

TEST_F(KeyTranslation, StatesWithTheHighByteSetOnlyLetArrowsGo)
{
    for (WORD state : kHighByteStates) {
        for (WORD code = 0; code <= 60; ++code) {
            const KeyRow* letGo = RowFor(code, 0); // the arrows' rows at another state
            Check(code, state, letGo ? KeyRow { code, state, 1, letGo->messages } : NotTaken(code, state));
        }
    }
    EXPECT_EQ(0, LatchSet());
}

// Codes whose low byte is one of 23 to 48 are codes of their own, taken at no
// state; the latch key's among them.
TEST_F(KeyTranslation, CodesWithTheHighByteSetAreNotTaken)
{
    const WORD highBytes[] = { 0x0100, 0x0200, 0x8000, 0xFF00 };
    const WORD states[] = { 0, 1, 2, 3, 0x0101, 0x0102 };
    for (WORD high : highBytes) {
        for (WORD state : states) {
            for (WORD low = 23; low <= 48; ++low) {
                WORD code = static_cast<WORD>(high + low);
                Check(code, state, NotTaken(code, state));
            }
        }
    }
    EXPECT_EQ(0, LatchSet());
}

TEST_F(KeyTranslation, LatchKeyFlipsTheLatchBothWays)
{
    EXPECT_EQ(0, LatchSet());
    Check(41, 1, Row(41, 1));
    EXPECT_EQ(1, LatchSet());
    Check(41, 1, Row(41, 1));
    EXPECT_EQ(0, LatchSet());
}

TEST_F(KeyTranslation, ActivatePlayerBringsTheKeyWindowToTheFront)
{
    SKIP_UNLESS_THE_FRONT_IS_OURS();
    struct FunctionCase {
        DWORD isFunction;
        DWORD index;
        DWORD state;
        BOOL taken;
    };
    const FunctionCase cases[] = {
        { 1, 0, 1, 1 },
        { 0x80000000, 0xFFFF0000, 0x00010001, 1 },
        { 0x00010000, 0, 1, 1 },
        { 1, 0, 2, 0 },
        { 1, 0, 0, 0 },
        { 1, 1, 1, 0 },
        { 1, 1, 2, 0 },
        { 1, 37, 1, 0 },
        { 1, 41, 1, 0 }, // an index, not the latch key
        { 1, 65535, 1, 0 },
        // Only all 16 bits of index and state at 0 and 1 activate.
        { 1, 0x0100, 1, 0 },
        { 1, 0x0200, 1, 0 },
        { 1, 0xFF00, 1, 0 },
        { 1, 0x8000, 1, 0 },
        { 1, 0x0100, 0x0101, 0 },
        { 1, 0, 0x0101, 0 },
        { 1, 0, 0x0201, 0 },
        { 1, 0, 0xFF01, 0 },
        { 1, 0, 0x0100, 0 },
    };
    for (const FunctionCase& event : cases) {
        SCOPED_TRACE("isFunction " + std::to_string(event.isFunction) + ", index " + std::to_string(event.index)
            + ", state " + std::to_string(event.state));
        desktop::BringToFront(other);
        EXPECT_EQ(event.taken, plugin.HandleKey(event.isFunction, event.index, event.state));
        // A hidden window, never minimized: brought to the front, not restored.
        std::vector<WindowCall> expected = event.taken ? ActivateCalls(key, false)
                                                       : std::vector<WindowCall> { FindWindowCall(kKeyWindowClass) };
        EXPECT_TRUE(SameSequence(expected, desktop::TakeCalls()));
        EXPECT_EQ(event.taken ? key : other, desktop::FrontWindow());
        EXPECT_TRUE(desktop::TakeMessages(key).empty());
    }
    EXPECT_EQ(0, LatchSet());
}

// "Activate Player" with the key window in each show state: whether it is
// restored before it is brought to the front, and the state it is left in.
struct PlacementCase {
    const char* situation;
    std::vector<int> arrange; // ShowWindow commands that put the key window so
    bool restored;
    desktop::ShowState after;
};

const PlacementCase kPlacementCases[] = {
    { "hidden, never shown", {}, false, { false, false, false } },
    { "normal", { SW_SHOWNORMAL }, false, { true, false, false } },
    { "maximized", { SW_SHOWMAXIMIZED }, false, { true, false, true } },
    { "minimized", { SW_SHOWMINIMIZED }, true, { true, false, false } },
    { "minimized from maximized", { SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED }, true, { true, false, true } },
    { "hidden", { SW_SHOWNORMAL, SW_HIDE }, false, { false, false, false } },
    { "minimized, then hidden", { SW_SHOWMINIMIZED, SW_HIDE }, false, { false, true, false } },
};

std::string Describe(const desktop::ShowState& state)
{
    return std::string(state.visible ? "visible" : "hidden") + (state.minimized ? ", minimized" : "")
        + (state.maximized ? ", maximized" : "");
}

TEST_F(KeyTranslation, ActivatePlayerRestoresAMinimizedVisiblePlayerAlone)
{
    SKIP_UNLESS_THE_FRONT_IS_OURS();
    for (const PlacementCase& c : kPlacementCases) {
        SCOPED_TRACE(c.situation);
        Remove(key);
        key = Make(kKeyWindowClass, "key window");
        for (int command : c.arrange)
            desktop::ShowNow(key, command);
        desktop::BringToFront(other);
        desktop::TakeCalls();

        EXPECT_EQ(1, Function(0, 1));
        EXPECT_TRUE(SameSequence(ActivateCalls(key, c.restored), desktop::TakeCalls()));

        std::string want = Describe(c.after);
        EXPECT_TRUE(WaitFor([&] { return Describe(desktop::StateOf(key)) == want; }, waits::kStateChanges))
            << "expected " << want << ", got " << Describe(desktop::StateOf(key));
        EXPECT_TRUE(WaitFor([&] { return desktop::FrontWindow() == key; }, waits::kComesToFront))
            << "in front: " << desktop::DescribeFront();
        EXPECT_TRUE(desktop::TakeMessages(key).empty());
    }
}

TEST_F(KeyTranslation, PlayerAbsentTakesNothing)
{
    Remove(key);
    HWND front = desktop::FrontWindow();
    for (WORD state : { 0, 1, 2, 3 }) {
        for (WORD code = 0; code <= 60; ++code) {
            EXPECT_EQ(0, Key(code, state)) << "code " << code << ", state " << state;
            EXPECT_TRUE(SameSequence({ FindWindowCall(kKeyWindowClass) }, desktop::TakeCalls()));
        }
    }
    EXPECT_EQ(0, Function(0, 1));
    EXPECT_TRUE(SameSequence({ FindWindowCall(kKeyWindowClass) }, desktop::TakeCalls()));
    EXPECT_EQ(front, desktop::FrontWindow());
    EXPECT_TRUE(desktop::TakeMessages(focus).empty());
    EXPECT_EQ(0, LatchSet());
}

TEST_F(KeyTranslation, LatchKeyWithThePlayerGoneLeavesTheLatch)
{
    Check(41, 1, Row(41, 1));
    Remove(key);
    EXPECT_EQ(0, Key(41, 1));
    EXPECT_EQ(1, LatchSet());
}

// The classes the player's own windows have: the plug-in finds the player by
// these names alone, whatever the rest of the suite calls them.
TEST_F(PluginTest, ThePlayerIsFoundByItsWindowsClassNames)
{
    SKIP_UNLESS_THE_FRONT_IS_OURS();
    HWND focus = Make("STUDIO", "the player's focus window");
    HWND key = Make("BaseWindow_RootWnd", "the player's key window");
    EXPECT_EQ(1, Key(37, 1));
    EXPECT_TRUE(SameSequence(Stroke('X'), desktop::TakeMessages(key)));
    desktop::BringToFront(focus);
    EXPECT_EQ(1, plugin.AreYouInFocus());
    desktop::TakeCalls();
}

TEST_F(KeyTranslation, PlayerGoneAndRestartedIsFoundAnew)
{
    Check(37, 1, Row(37, 1));
    Remove(key);
    EXPECT_EQ(0, Key(37, 1));
    EXPECT_TRUE(SameSequence({ FindWindowCall(kKeyWindowClass) }, desktop::TakeCalls()));

    key = Make(kKeyWindowClass, "restarted key window");
    Check(37, 1, Row(37, 1));
    Check(36, 2, Row(36, 2));
}

}
