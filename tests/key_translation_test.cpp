// HandleKey against the key tables: every row, an exhaustive sweep of codes
// and states, argument slots, and a player that is absent, gone or restarted.
#include "plugin_test.h"

namespace {

// One event and what must come of it: HandleKey's result and the messages the key window receives.
// Taken with no messages is a valid row, as for codes 28, 29, 41 and 48.
struct KeyCase {
    WORD code;
    BOOL taken;
    std::vector<PostedMessage> messages;
};

std::vector<PostedMessage> Burst()
{
    std::vector<PostedMessage> messages(25, KeyDown(VK_DOWN));
    messages.push_back(KeyUp(VK_DOWN));
    return messages;
}

// State 1, codes 23 to 48; no other code is taken at state 1.
const KeyCase kPressedCases[] = {
    { 23, 1, Stroke('B') },
    { 24, 1, Stroke('Z') },
    { 25, 1, Stroke(VK_UP) },
    { 26, 1, Stroke(VK_DOWN) },
    { 27, 1, Burst() },
    { 28, 1, {} },
    { 29, 1, {} },
    { 30, 0, {} },
    { 31, 0, {} },
    { 32, 0, {} },
    { 33, 0, {} },
    { 34, 0, {} },
    { 35, 1, Stroke(VK_RIGHT) },
    { 36, 1, Stroke(VK_LEFT) },
    { 37, 1, Stroke('X') },
    { 38, 1, Stroke('C') },
    { 39, 1, Stroke('V') },
    { 40, 0, {} },
    { 41, 1, {} }, // flips the focus latch
    { 42, 0, {} },
    { 43, 0, {} },
    { 44, 0, {} },
    { 45, 0, {} },
    { 46, 0, {} },
    { 47, 0, {} },
    { 48, 1, {} },
};

// Every state but 1: the arrows alone, key down at state 2, key up otherwise.
struct ArrowCase {
    WORD code;
    WPARAM key;
};

const ArrowCase kArrowCases[] = {
    { 25, VK_UP },
    { 26, VK_DOWN },
    { 35, VK_RIGHT },
    { 36, VK_LEFT },
};

// States 0, 3 and 65535 stand for anything but 1 and 2, 65535 being the largest 16-bit value. The
// sweep's final count depends on there being five entries.
const WORD kSweepStates[] = { 0, 1, 2, 3, 65535 };

// Model of HandleKey for keys, with 16-bit arguments. At state 1 a code without a row comes out
// the same as a row with taken 0; at other states the arrow table decides. So (25, 2) gives a
// VK_UP key-down, (25, 3) a VK_UP key-up and (23, 2) nothing.
KeyCase Expected(WORD code, WORD state)
{
    if (state == 1) {
        for (const KeyCase& pressed : kPressedCases) {
            if (pressed.code == code)
                return pressed;
        }
        return KeyCase { code, 0, {} };
    }
    for (const ArrowCase& arrow : kArrowCases) {
        if (arrow.code == code)
            return KeyCase { code, 1, { state == 2 ? KeyDown(arrow.key) : KeyUp(arrow.key) } };
    }
    return KeyCase { code, 0, {} };
}

// One key lookup, then one post per expected message.
std::vector<WindowCall> ExpectedCalls(HWND keyWindow, const std::vector<PostedMessage>& messages)
{
    std::vector<WindowCall> calls { FindWindowCall(kKeyClass) };
    for (const PostedMessage& message : messages)
        calls.push_back(PostCall(keyWindow, message));
    return calls;
}

class KeyTranslation : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        focus = Make(kFocusClass, "focus window");
        key = Make(kKeyClass, "key window");
        other = Make(kOtherClass, "other window");
        // An unrelated window in front leaves the latch alone to decide AreYouInFocus, which
        // LatchSet relies on.
        fixture::BringToFront(other);
    }

    // Sends one event and checks its result, its calls and its messages.
    void Check(DWORD codeSlot, DWORD stateSlot, const KeyCase& expected)
    {
        SCOPED_TRACE("code " + std::to_string(codeSlot) + ", state " + std::to_string(stateSlot));
        EXPECT_EQ(expected.taken, Key(codeSlot, stateSlot));
        // Taking the calls and messages also empties the records, so the next Check starts from
        // nothing.
        EXPECT_TRUE(SameSequence(ExpectedCalls(key, expected.messages), fixture::TakeCalls()));
        EXPECT_TRUE(SameSequence(expected.messages, fixture::TakeMessages(key)));
    }

    // Whether the focus latch is set, seen through the focus test while a
    // window of another application is in front.
    BOOL LatchSet()
    {
        BOOL set = plugin.AreYouInFocus();
        // Drops the lookups of the probe itself, so a following Check sees its own calls alone.
        fixture::TakeCalls();
        return set;
    }

    HWND focus = nullptr;
    HWND key = nullptr;
    HWND other = nullptr;
};

TEST_F(KeyTranslation, EveryPressedRow)
{
    for (const KeyCase& row : kPressedCases)
        Check(row.code, 1, row);
}

TEST_F(KeyTranslation, ArrowsAtEveryOtherState)
{
    for (WORD state : { 0, 2, 3, 4, 65535 }) {
        for (const ArrowCase& arrow : kArrowCases)
            Check(arrow.code, state, Expected(arrow.code, state));
    }
}

// Codes 23, 37 and 41 are taken at state 1 but not at the other states tried here; the latch
// staying clear shows that 41 at state 2 was not acted on.
TEST_F(KeyTranslation, OtherStatesActOnTheArrowsAlone)
{
    Check(23, 2, KeyCase { 23, 0, {} });
    Check(37, 0, KeyCase { 37, 0, {} });
    Check(41, 2, KeyCase { 41, 0, {} });
    EXPECT_EQ(0, LatchSet());
    Check(25, 0, KeyCase { 25, 1, { KeyUp(VK_UP) } });
    Check(25, 3, KeyCase { 25, 1, { KeyUp(VK_UP) } });
}

// Sends 5 times 65536, or 327680, events through one loaded plug-in. In all they are expected to
// post 60 messages: 44 at state 1 and one per arrow at each of the four other states.
TEST_F(KeyTranslation, SweepOfEveryCodeAtEachState)
{
    // Per event, the calls alone show what was posted; the queue is checked
    // once, whole, at the end.
    std::vector<PostedMessage> allExpected;
    unsigned long events = 0;
    for (WORD state : kSweepStates) {
        // A DWORD counter, because a WORD would wrap from 0xFFFF to 0 and the loop would never
        // end.
        for (DWORD code = 0; code <= 0xFFFF; ++code) {
            KeyCase expected = Expected(static_cast<WORD>(code), state);
            BOOL taken = Key(code, state);
            std::vector<WindowCall> calls = fixture::TakeCalls();
            ::testing::AssertionResult same = SameSequence(ExpectedCalls(key, expected.messages), calls);
            // ASSERT stops at the first bad event; a fault common to many codes could otherwise
            // print hundreds of thousands of failures.
            ASSERT_TRUE(taken == expected.taken && same)
                << "code " << code << ", state " << state << ": taken " << taken << ", expected "
                << expected.taken << "\n" << same.message();
            allExpected.insert(allExpected.end(), expected.messages.begin(), expected.messages.end());
            ++events;
        }
    }
    EXPECT_TRUE(SameSequence(allExpected, fixture::TakeMessages(key)));
    // Guards against a sweep cut short: change the 5 along with kSweepStates.
    EXPECT_EQ(5ul * 65536, events);
    // Code 41 at state 1 came once: the latch is set.
    EXPECT_EQ(1, LatchSet());
}

TEST_F(KeyTranslation, OnlyTheLow16BitsOfCodeAndStateCount)
{
    struct SlotCase {
        DWORD codeSlot;
        DWORD stateSlot;
        WORD code;
        WORD state;
    };
    // Each row gives the raw slots and the 16-bit values they must act as: 0x12340019 keeps
    // 0x0019, which is 25, and 0x00010002 keeps 2, so VK_UP goes down.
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
    for (const SlotCase& slot : cases)
        Check(slot.codeSlot, slot.stateSlot, Expected(slot.code, slot.state));

    EXPECT_EQ(1, Key(0x00010029, 0xFFFF0001)); // 41 at state 1
    fixture::TakeCalls();
    EXPECT_EQ(1, LatchSet());
}

TEST_F(KeyTranslation, LatchKeyFlipsTheLatchBothWays)
{
    EXPECT_EQ(0, LatchSet());
    Check(41, 1, KeyCase { 41, 1, {} });
    EXPECT_EQ(1, LatchSet());
    Check(41, 1, KeyCase { 41, 1, {} });
    EXPECT_EQ(0, LatchSet());
}

TEST_F(KeyTranslation, ActivatePlayerBringsTheKeyWindowToTheFront)
{
    struct FunctionCase {
        // Any set bit marks a function: 0x80000000 and 0x00010000 have nothing in the low 16 bits
        // and are still taken, unlike index and state, where just the low 16 bits count.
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
    };
    for (const FunctionCase& event : cases) {
        SCOPED_TRACE("isFunction " + std::to_string(event.isFunction) + ", index " + std::to_string(event.index)
            + ", state " + std::to_string(event.state));
        // A taken event leaves the key window in front, so the front is reset before each one;
        // otherwise an untaken event could not be told from it.
        fixture::BringToFront(other);
        EXPECT_EQ(event.taken, plugin.HandleKey(event.isFunction, event.index, event.state));
        std::vector<WindowCall> expected { FindWindowCall(kKeyClass) };
        if (event.taken)
            expected.push_back(SetForegroundWindowCall(key));
        EXPECT_TRUE(SameSequence(expected, fixture::TakeCalls()));
        EXPECT_EQ(event.taken ? key : other, fixture::FrontWindow());
        EXPECT_TRUE(fixture::TakeMessages(key).empty());
    }
    // Index 41 at state 1 was among the events and must not have reached the latch.
    EXPECT_EQ(0, LatchSet());
}

TEST_F(KeyTranslation, PlayerAbsentTakesNothing)
{
    Remove(key);
    for (WORD state : { 0, 1, 2, 3 }) {
        for (WORD code = 0; code <= 60; ++code) {
            EXPECT_EQ(0, Key(code, state)) << "code " << code << ", state " << state;
            EXPECT_TRUE(SameSequence({ FindWindowCall(kKeyClass) }, fixture::TakeCalls()));
        }
    }
    EXPECT_EQ(0, Function(0, 1));
    EXPECT_TRUE(SameSequence({ FindWindowCall(kKeyClass) }, fixture::TakeCalls()));
    EXPECT_EQ(other, fixture::FrontWindow());
    EXPECT_TRUE(fixture::TakeMessages(focus).empty());
    EXPECT_EQ(0, LatchSet());
}

TEST_F(KeyTranslation, LatchKeyWithThePlayerGoneLeavesTheLatch)
{
    Check(41, 1, KeyCase { 41, 1, {} });
    Remove(key);
    // With no key window code 41 is refused like the rest, so the latch keeps the 1 it got above.
    EXPECT_EQ(0, Key(41, 1));
    EXPECT_EQ(1, LatchSet());
}

TEST_F(KeyTranslation, PlayerGoneAndRestartedIsFoundAnew)
{
    Check(37, 1, Expected(37, 1));
    Remove(key);
    EXPECT_EQ(0, Key(37, 1));
    EXPECT_TRUE(SameSequence({ FindWindowCall(kKeyClass) }, fixture::TakeCalls()));

    // Check compares against the member, so it has to hold the new handle; a plug-in that kept the
    // old one would post to the wrong window.
    key = Make(kKeyClass, "restarted key window");
    Check(37, 1, Expected(37, 1));
    Check(36, 2, Expected(36, 2));
}

}
