// The sequence comparer every plug-in test relies on: what it lets pass, what
// it refuses, and the report it prints. A comparer that passed too much would
// let every other test pass over a fault.
#include "plugin_test.h"

namespace {

SequenceRow InOrder(const char* text)
{
    return SequenceRow { text, false };
}

SequenceRow Anywhere(const char* text)
{
    return SequenceRow { text, true };
}

struct RowsCase {
    const char* situation;
    std::vector<SequenceRow> expected;
    std::vector<SequenceRow> got;
    bool same;
};

const RowsCase kRowsCases[] = {
    { "both empty", {}, {}, true },
    { "the same rows in the same order", { InOrder("a"), InOrder("b") }, { InOrder("a"), InOrder("b") }, true },
    { "ordered rows swapped", { InOrder("a"), InOrder("b") }, { InOrder("b"), InOrder("a") }, false },
    { "any-order rows swapped", { Anywhere("a"), Anywhere("b") }, { Anywhere("b"), Anywhere("a") }, true },
    { "an any-order row moved past ordered ones", { Anywhere("l"), InOrder("a"), InOrder("b") },
        { InOrder("a"), InOrder("b"), Anywhere("l") }, true },
    { "an ordered row missing", { InOrder("a"), InOrder("b") }, { InOrder("a") }, false },
    { "an ordered row spurious", { InOrder("a") }, { InOrder("a"), InOrder("b") }, false },
    { "an ordered row repeated", { InOrder("a") }, { InOrder("a"), InOrder("a") }, false },
    { "an any-order row missing", { Anywhere("l"), InOrder("a") }, { InOrder("a") }, false },
    { "an any-order row spurious", { InOrder("a") }, { Anywhere("l"), InOrder("a") }, false },
    { "an any-order row expected twice, come once", { Anywhere("l"), Anywhere("l") }, { Anywhere("l") }, false },
    { "an any-order row expected once, come twice", { Anywhere("l") }, { Anywhere("l"), Anywhere("l") }, false },
    { "an any-order row met by an ordered one of the same text", { Anywhere("a") }, { InOrder("a") }, false },
    { "an ordered row met by an any-order one of the same text", { InOrder("a") }, { Anywhere("a") }, false },
    { "nothing expected, one row come", {}, { InOrder("a") }, false },
    { "one row expected, nothing come", { Anywhere("l") }, {}, false },
};

TEST(SequenceComparer, PassesJustTheSameRows)
{
    for (const RowsCase& c : kRowsCases) {
        ::testing::AssertionResult result = SameRows(c.expected, c.got);
        EXPECT_EQ(c.same, static_cast<bool>(result)) << c.situation << "\n" << result.message();
    }
}

// The kinds of the plug-in's calls, through the typed comparer: lookups may
// come in any order, the calls with an effect and the messages may not.
TEST(SequenceComparer, OnlyLookupsComeInAnyOrder)
{
    HWND key = reinterpret_cast<HWND>(0x10);
    HWND focus = reinterpret_cast<HWND>(0x20);
    struct CallsCase {
        const char* situation;
        std::vector<WindowCall> expected;
        std::vector<WindowCall> got;
        bool same;
    };
    const CallsCase callCases[] = {
        { "two lookups swapped", { FindWindowCall(kFocusWindowClass), GetForegroundWindowCall() },
            { GetForegroundWindowCall(), FindWindowCall(kFocusWindowClass) }, true },
        { "a lookup after an effect",
            { FindWindowCall(kKeyWindowClass), IsIconicCall(key), SetForegroundWindowCall(key) },
            { FindWindowCall(kKeyWindowClass), SetForegroundWindowCall(key), IsIconicCall(key) }, true },
        { "the owner asked of another window", { GetWindowCall(focus, GW_OWNER) }, { GetWindowCall(key, GW_OWNER) },
            false },
        { "restore and front swapped", { ShowWindowAsyncCall(key, SW_RESTORE), SetForegroundWindowCall(key) },
            { SetForegroundWindowCall(key), ShowWindowAsyncCall(key, SW_RESTORE) }, false },
        { "posts swapped", { PostCall(key, KeyDown('X')), PostCall(key, KeyUp('X')) },
            { PostCall(key, KeyUp('X')), PostCall(key, KeyDown('X')) }, false },
        { "a box and a post swapped", { MessageBoxCall(key, MB_OK), PostCall(key, KeyDown('X')) },
            { PostCall(key, KeyDown('X')), MessageBoxCall(key, MB_OK) }, false },
        { "a post's lParam", { PostCall(key, KeyDown('X')) }, { PostCall(key, PostedMessage { WM_KEYDOWN, 'X', 1 }) },
            false },
    };
    for (const CallsCase& c : callCases) {
        ::testing::AssertionResult result = SameSequence(c.expected, c.got);
        EXPECT_EQ(c.same, static_cast<bool>(result)) << c.situation << "\n" << result.message();
    }

    EXPECT_FALSE(SameSequence(Stroke('X'), { KeyUp('X'), KeyDown('X') })) << "messages keep their order";
    EXPECT_TRUE(SameSequence(Stroke('X'), { KeyDown('X'), KeyUp('X') }));
}

// The report marks just the rows that differ: the longest run of ordered rows
// common to both stays unmarked.
TEST(SequenceComparer, ReportMarksOnlyTheRowsThatDiffer)
{
    ::testing::AssertionResult result = SameRows({ InOrder("a"), Anywhere("l"), InOrder("b"), InOrder("c") },
        { InOrder("b"), InOrder("c"), InOrder("d"), Anywhere("l") });
    ASSERT_FALSE(result);
    EXPECT_EQ("the sequences differ (rows marked ~ may come in any order, the others in the order shown):\n"
              "  expected (4 rows):\n"
              "  !    0   a   <- missing\n"
              "       1 ~ l\n"
              "       2   b\n"
              "       3   c\n"
              "  got (4 rows):\n"
              "       0   b\n"
              "       1   c\n"
              "  !    2   d   <- spurious\n"
              "       3 ~ l\n",
        std::string(result.message()));

    ::testing::AssertionResult first
        = SameRows({ InOrder("a"), InOrder("b") }, { InOrder("x"), InOrder("a"), InOrder("b") });
    EXPECT_EQ("the sequences differ (rows marked ~ may come in any order, the others in the order shown):\n"
              "  expected (2 rows):\n"
              "       0   a\n"
              "       1   b\n"
              "  got (3 rows):\n"
              "  !    0   x   <- spurious\n"
              "       1   a\n"
              "       2   b\n",
        std::string(first.message()));

    ::testing::AssertionResult empty = SameRows({}, { InOrder("a") });
    EXPECT_EQ("the sequences differ (rows marked ~ may come in any order, the others in the order shown):\n"
              "  expected (0 rows):\n"
              "          (nothing)\n"
              "  got (1 row):\n"
              "  !    0   a   <- spurious\n",
        std::string(empty.message()));
}

}
