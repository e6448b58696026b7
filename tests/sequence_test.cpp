// The sequence comparer every plug-in test relies on: what it lets pass, what
// it refuses, and the report it prints. A comparer that passed too much would
// let every other test pass over a fault.
#include "plugin_fixture.h"

namespace {

SequenceRow InOrder(const char* text)
{
    return SequenceRow { text, false };
}

SequenceRow Optional(const char* text)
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
    { "optional rows swapped", { Optional("a"), Optional("b") }, { Optional("b"), Optional("a") }, true },
    { "an optional row moved past ordered ones", { Optional("l"), InOrder("a"), InOrder("b") },
        { InOrder("a"), InOrder("b"), Optional("l") }, true },
    { "an ordered row missing", { InOrder("a"), InOrder("b") }, { InOrder("a") }, false },
    { "an ordered row spurious", { InOrder("a") }, { InOrder("a"), InOrder("b") }, false },
    { "an ordered row repeated", { InOrder("a") }, { InOrder("a"), InOrder("a") }, false },
    { "an optional row not come", { Optional("l"), InOrder("a") }, { InOrder("a") }, true },
    { "an optional row come three times", { Optional("l"), InOrder("a") },
        { Optional("l"), InOrder("a"), Optional("l"), Optional("l") }, true },
    { "an optional row listed twice, come once", { Optional("l"), Optional("l") }, { Optional("l") }, true },
    { "only optional rows expected, nothing come", { Optional("l"), Optional("m") }, {}, true },
    { "an optional row not listed", { InOrder("a") }, { Optional("l"), InOrder("a") }, false },
    { "an optional row of another text", { Optional("l") }, { Optional("m") }, false },
    { "an ordered row missing among optional ones", { Optional("l"), InOrder("a"), Optional("m") },
        { Optional("m"), Optional("l") }, false },
    { "an optional row met by an ordered one of the same text", { Optional("a") }, { InOrder("a") }, false },
    { "an ordered row met by an optional one of the same text", { InOrder("a") }, { Optional("a") }, false },
    { "nothing expected, one row come", {}, { InOrder("a") }, false },
    { "one ordered row expected, nothing come", { InOrder("a") }, {}, false },
};

TEST(SequenceComparer, PassesJustTheSameRows)
{
    for (const RowsCase& c : kRowsCases) {
        ::testing::AssertionResult result = SameRows(c.expected, c.got);
        EXPECT_EQ(c.same, static_cast<bool>(result)) << c.situation << "\n" << result.message();
    }
}

// The kinds of the plug-in's calls, through the typed comparer: lookups are
// optional, the calls with an effect and the messages are not.
TEST(SequenceComparer, OnlyLookupsAreOptional)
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
        { "the key window's two lookups asked the other way round, one of them not at all",
            { IsIconicCall(key), IsWindowVisibleCall(key), SetForegroundWindowCall(key) },
            { IsWindowVisibleCall(key), SetForegroundWindowCall(key) }, true },
        { "a lookup asked twice", { FindWindowCall(kKeyWindowClass), PostCall(key, KeyDown('X')) },
            { FindWindowCall(kKeyWindowClass), FindWindowCall(kKeyWindowClass), PostCall(key, KeyDown('X')) }, true },
        { "a lookup of a class not listed", { FindWindowCall(kKeyWindowClass) }, { FindWindowCall(kFocusWindowClass) },
            false },
        { "an effect dropped", { IsIconicCall(key), ShowWindowAsyncCall(key, SW_RESTORE), SetForegroundWindowCall(key) },
            { IsIconicCall(key), SetForegroundWindowCall(key) }, false },
        { "an effect added", { IsIconicCall(key), SetForegroundWindowCall(key) },
            { IsIconicCall(key), ShowWindowAsyncCall(key, SW_RESTORE), SetForegroundWindowCall(key) }, false },
        { "a box shown twice", { MessageBoxCall(key, MB_OK) }, { MessageBoxCall(key, MB_OK), MessageBoxCall(key, MB_OK) },
            false },
    };
    for (const CallsCase& c : callCases) {
        ::testing::AssertionResult result = SameSequence(c.expected, c.got);
        EXPECT_EQ(c.same, static_cast<bool>(result)) << c.situation << "\n" << result.message();
    }

    EXPECT_FALSE(SameSequence(Stroke('X'), { KeyUp('X'), KeyDown('X') })) << "messages keep their order";
    EXPECT_TRUE(SameSequence(Stroke('X'), { KeyDown('X'), KeyUp('X') }));
}

// The report says where the two first differ, then prints both whole and
// marks just the rows that differ: the longest run of ordered rows common to
// both stays unmarked.
TEST(SequenceComparer, ReportNamesTheFirstDifferenceAndMarksOnlyTheRowsThatDiffer)
{
    const std::string legend = "(rows marked ~ may come in any order, any number of times or not at all; the "
                               "others each once, in the order shown)\n";
    ::testing::AssertionResult result = SameRows({ InOrder("a"), Optional("l"), InOrder("b"), InOrder("c") },
        { InOrder("b"), InOrder("c"), InOrder("d"), Optional("l") });
    ASSERT_FALSE(result);
    EXPECT_EQ("the sequences differ: first, expected row 0 a; got row 0 b\n" + legend
            + "  expected (4 rows):\n"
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
    EXPECT_EQ("the sequences differ: first, expected row 0 a; got row 0 x\n" + legend
            + "  expected (2 rows):\n"
              "       0   a\n"
              "       1   b\n"
              "  got (3 rows):\n"
              "  !    0   x   <- spurious\n"
              "       1   a\n"
              "       2   b\n",
        std::string(first.message()));

    ::testing::AssertionResult empty = SameRows({}, { InOrder("a") });
    EXPECT_EQ("the sequences differ: first, expected nothing more; got row 0 a\n" + legend
            + "  expected (0 rows):\n"
              "          (nothing)\n"
              "  got (1 row):\n"
              "  !    0   a   <- spurious\n",
        std::string(empty.message()));

    // The first difference as it is read down what came: the ordered rows
    // at their places among the ordered rows, past the optional ones.
    struct FirstCase {
        std::vector<SequenceRow> expected;
        std::vector<SequenceRow> got;
        const char* first;
    };
    const FirstCase firsts[] = {
        { { Optional("l"), InOrder("a"), InOrder("b") }, { Optional("l"), Optional("l"), InOrder("a") },
            "expected row 2 b; got nothing more" },
        { { InOrder("a"), Optional("l"), InOrder("b") }, { InOrder("a"), Optional("l"), InOrder("c"), InOrder("b") },
            "expected row 2 b; got row 2 c" },
        { { InOrder("a"), Optional("l") }, { InOrder("a"), Optional("m"), InOrder("b") },
            "got row 1 m, a row nothing expected" },
        { { InOrder("a") }, { InOrder("a"), InOrder("b"), Optional("m") }, "expected nothing more; got row 1 b" },
    };
    for (const FirstCase& c : firsts) {
        std::string message = SameRows(c.expected, c.got).message();
        EXPECT_EQ("the sequences differ: first, " + std::string(c.first), message.substr(0, message.find('\n')));
    }
}

}
