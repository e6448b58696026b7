// The host simulator's script lines: what each form means, and a clear error
// for each kind of mistake.
#include "script.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

namespace {

// A line that must parse, with everything ParseScriptLine should leave in the ScriptLine. The text
// is a C string and ends at its first NUL, so a line that holds a NUL byte needs a test of its
// own.
struct GoodLine {
    const char* text;
    ScriptAction action;
    // The key code, function index, milliseconds or expected answer, as the action has it; 0 for a
    // line that carries no number.
    unsigned long number;
    // The state is 1 wherever the line gives none, also for actions that take no state, such as
    // focus or wait.
    unsigned long state;
    // The items with their counts already expanded: "+Down*3 -Down front:key" is five items.
    // "expect received nothing" leaves this empty, as does a line that is no expectation, so only
    // the action tells the two apart.
    std::vector<std::string> received;
};

// The rows with leading zeros are chosen so that reading them as octal would show: "037" would
// come out as 31, "010" as 8, and "08" would not be a number at all.
const GoodLine kGoodLines[] = {
    { "", BlankLine, 0, 1, {} },
    { "   # only a comment", BlankLine, 0, 1, {} },
    { "key 37", KeyAction, 37, 1, {} },
    { "key 25 2", KeyAction, 25, 2, {} },
    { "  key\t0x1B   0  # burst", KeyAction, 27, 0, {} },
    { "key 65535 65535", KeyAction, 65535, 65535, {} },
    { "function 0", FunctionAction, 0, 1, {} },
    { "function 1 2", FunctionAction, 1, 2, {} },
    { "focus", FocusAction, 0, 1, {} },
    { "about", AboutAction, 0, 1, {} },
    { "front host", FrontHostAction, 0, 1, {} },
    { "front player", FrontPlayerAction, 0, 1, {} },
    { "wait 250", WaitAction, 250, 1, {} },
    { "quit", QuitAction, 0, 1, {} },
    { "key 037", KeyAction, 37, 1, {} }, // decimal, never octal
    { "key 08 010", KeyAction, 8, 10, {} },
    { "key 0X1b 0x0", KeyAction, 27, 0, {} },
    { "key\t37\t2", KeyAction, 37, 2, {} },
    { "key 37 # \xC3\xA9 in a comment", KeyAction, 37, 1, {} },
    { "expect answer 0", ExpectAnswer, 0, 1, {} },
    { "expect answer 1", ExpectAnswer, 1, 1, {} },
    { "expect received nothing", ExpectReceived, 0, 1, {} },
    { "expect received +X -X", ExpectReceived, 0, 1, { "+X", "-X" } },
    { "expect received +Down*3 -Down front:key", ExpectReceived, 0, 1, { "+Down", "+Down", "+Down", "-Down", "front:key" } },
    { "expect received front:focus", ExpectReceived, 0, 1, { "front:focus" } },
};

TEST(Script, EachFormOfLine)
{
    for (const GoodLine& good : kGoodLines) {
        SCOPED_TRACE(good.text);
        // A new ScriptLine for each row, so a field the parser failed to set cannot pass on the
        // value of the row before.
        ScriptLine line;
        std::string error;
        // If the line is refused its fields mean nothing, so the test stops here, and the rows
        // after it are not tried in that run.
        ASSERT_TRUE(ParseScriptLine(good.text, &line, &error)) << error;
        EXPECT_EQ(good.action, line.action);
        EXPECT_EQ(good.number, line.number);
        EXPECT_EQ(good.state, line.state);
        EXPECT_EQ(good.received, line.received);
    }
}

// A line that must be refused, with the whole text of its error. EachMistakeIsNamed compares every
// character, so the wording, the quoting and the column are all part of what is held.
struct BadLine {
    const char* text;
    const char* error;
};

// Columns count from 1: in "key 37\x1A" six bytes come before the control byte, which is at column
// 7. A quoted word is cut after 40 bytes, so the 45 bytes of "press1234..." show "press" and 35
// digits before the dots. The literal "key 3\x7F" "7" is in two parts because a hexadecimal escape
// takes in every hexadecimal digit after it, and the 7 would become part of it.
const BadLine kBadLines[] = {
    { "press 37", "unknown event \"press\"" },
    { "press 37 # a comment, ignored", "unknown event \"press\"" },
    { "KEY 37", "unknown event \"KEY\"" },
    { "key", "key needs a code and, optionally, a state" },
    { "key 1 2 3", "key needs a code and, optionally, a state" },
    { "key 65536", "key code \"65536\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)" },
    { "key -1", "key code \"-1\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)" },
    { "key +1", "key code \"+1\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)" },
    { "key 12abc", "key code \"12abc\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)" },
    { "key 0x", "key code \"0x\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)" },
    { "key 0x1g", "key code \"0x1g\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)" },
    { "key 99999999999999999999",
        "key code \"99999999999999999999\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)" },
    { "key 37 x", "key state \"x\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)" },
    { "key \xC3\xA9", "key code \"\\xC3\\xA9\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)" },
    { "quit now", "quit takes no arguments" },
    { "key 37\x1A", "a control byte \\x1A (Ctrl-Z) at column 7: not a script character; to end the run, type quit" },
    { "\x04", "a control byte \\x04 (Ctrl-D) at column 1: not a script character; to end the run, type quit" },
    { "key 3\x7F" "7", "a control byte \\x7F at column 6: not a script character" },
    { "press1234567890123456789012345678901234567890", "unknown event \"press12345678901234567890123456789012345...\"" },
    { "function", "function needs an index and, optionally, a state" },
    { "function 0x10000", "function index \"0x10000\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)" },
    { "focus now", "focus takes no arguments" },
    { "about 1", "about takes no arguments" },
    { "front", "front needs \"host\" or \"player\"" },
    { "front desk", "front needs \"host\" or \"player\"" },
    { "wait", "wait needs one number of milliseconds, at most 60000" },
    { "wait 60001", "wait needs one number of milliseconds, at most 60000" },
    { "expect", "expect needs \"answer N\" or \"received ...\"" },
    { "expect reply 1", "expect needs \"answer N\" or \"received ...\", not \"reply\"" },
    { "expect answer", "expect answer needs one number" },
    { "expect answer yes", "expect answer needs one number" },
    { "expect received", "expect received needs items, or \"nothing\"" },
    { "expect received X", "\"X\" is not a received item: write +KEY, -KEY, front:key or front:focus" },
    { "expect received +", "\"+\" is not a received item: write +KEY, -KEY, front:key or front:focus" },
    { "expect received +X*0", "\"+X*0\": the count after * must be a number from 1 to 10000" },
    { "expect received +X*many", "\"+X*many\": the count after * must be a number from 1 to 10000" },
};

TEST(Script, ANulByteIsABadLine)
{
    ScriptLine line;
    std::string error;
    // The length 7 is given because a string made from the bare literal would end at the NUL. The
    // 7 stands in a literal of its own, since "\07" would be one octal escape, a single other
    // byte. Five bytes come before the NUL, which puts it at column 6.
    EXPECT_FALSE(ParseScriptLine(std::string("key 3\0" "7", 7), &line, &error));
    EXPECT_EQ("a NUL byte (\\x00) at column 6: not a script character", error);
}

TEST(Script, EachMistakeIsNamed)
{
    for (const BadLine& bad : kBadLines) {
        SCOPED_TRACE(bad.text);
        ScriptLine line;
        std::string error;
        // The return value and the error are checked separately, so a parser that wrote an error
        // but still returned true would fail here.
        EXPECT_FALSE(ParseScriptLine(bad.text, &line, &error));
        EXPECT_EQ(bad.error, error);
    }
}

// What a line may hold and expand to: up to the limit a line is read, one
// byte or one item more is a bad line that says the limit.
struct LimitCase {
    const char* what;
    // A std::string, not a C string as in the tables above, because these texts are built to a
    // length.
    std::string text;
    const char* error; // "" for a good line
    // How many items the line expands to. It is compared only for a line that was read, and is 0
    // for a good line that expects nothing.
    std::size_t items;
};

std::string Padded(const std::string& text, std::size_t length)
{
    // The text must not be longer than length: the subtraction is unsigned and would wrap to a
    // huge count. For "key 37" and 4096 it adds 4090 spaces.
    return text + std::string(length - text.size(), ' ');
}

std::string Repeated(const std::string& word, std::size_t times)
{
    // Each word gets a space before it, so the result can follow "expect received" directly, and
    // zero times gives an empty string.
    std::string words;
    for (std::size_t i = 0; i < times; ++i)
        words += " " + word;
    return words;
}

// The pairs sit on either side of each limit: 4096 bytes pass and 4097 do not, 10000 items pass
// and 10001 do not. The last row has 400 counts that are each allowed and fills only 3615 bytes,
// so the line length does not refuse it; the sum of 4000000 items must.
const LimitCase kLimitCases[] = {
    { "the longest line", Padded("key 37", kLongestScriptLine), "", 0 },
    { "a byte longer", Padded("key 37", kLongestScriptLine + 1), "the line is longer than 4096 bytes", 0 },
    { "a long comment counts", Padded("key 37 #", kLongestScriptLine + 1) + "x", "the line is longer than 4096 bytes", 0 },
    { "the most items by one count", "expect received +X*10000", "", 10000 },
    { "the most items by two counts", "expect received +X*5000 -X*5000", "", 10000 },
    { "one item more", "expect received +X*10000 -X", "expect received may hold at most 10000 items, each *COUNT counted", 0 },
    { "many counts, each within its own limit", "expect received" + Repeated("+X*10000", 400),
        "expect received may hold at most 10000 items, each *COUNT counted", 0 },
};

TEST(Script, LimitsOfALine)
{
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.what);
        ScriptLine line;
        std::string error;
        bool read = ParseScriptLine(c.text, &line, &error);
        EXPECT_EQ(c.error, error);
        // Ties the two results together in both directions: a line is read exactly when no error
        // is expected. With the check above, a good line must also leave the error empty.
        EXPECT_EQ(*c.error == '\0', read);
        if (read) {
            EXPECT_EQ(c.items, line.received.size());
        }
    }
}

// A line of any length costs the reader no more than the limit: it keeps a
// byte past it, for the error, and the next line is whole.
TEST(ScriptReader, AHugeLineIsCutAtTheLimit)
{
    // Two million bytes before the first line end, far past what a line may hold, then an ordinary
    // line to show that the reader finds its place again.
    const std::string bytes = std::string(2000000, 'k') + "\nfocus\n";
    std::size_t at = 0;
    // The cast hands the reader bytes as 0 to 255. A plain char may be signed, and a byte above
    // 0x7F would then turn negative. The end is given again on each further call, since at no
    // longer moves.
    ScriptReader reader([&] { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : ScriptReader::kEnd; });
    std::string text;
    ASSERT_TRUE(reader.NextLine(&text));
    // 4097 bytes are kept. That one byte past the limit is what lets ParseScriptLine tell this
    // line from one of exactly 4096, which is good.
    EXPECT_EQ(kLongestScriptLine + 1, text.size());
    ScriptLine line;
    std::string error;
    EXPECT_FALSE(ParseScriptLine(text, &line, &error));
    EXPECT_EQ("the line is longer than 4096 bytes", error);
    // The other 1995903 bytes of the long line must have been read and dropped by now. If the
    // reader had merely stopped at the limit, this call would return more of the k's instead of
    // "focus".
    ASSERT_TRUE(reader.NextLine(&text));
    EXPECT_EQ("focus", text);
}

TEST(Script, AnyBytesAreReadWithoutHarm)
{
    // The seed is fixed and the standard lays down what mt19937 yields for it, so each run tries
    // the same lines and a failure can be repeated.
    std::mt19937 random(20261218);
    // Letters from the script's own words, with digits and signs, so that some of the noise comes
    // close to real lines and gets past the first checks. The tab, the CR, the 0x01 and the 0xFF
    // bring in blanks, control bytes and bytes outside ASCII.
    const char alphabet[] = "keyfunctiondrwsabpxmh0123456789 +-*#:\t\r\x01\xff";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // From 0 to 39 bytes, so empty lines come up too.
        int length = static_cast<int>(random() % 40);
        // The "- 1" below leaves out the literal's closing NUL, which sizeof counts.
        for (int c = 0; c < length; ++c)
            text += alphabet[random() % (sizeof alphabet - 1)];
        ScriptLine line;
        std::string error;
        // Nothing is asked of a line that happens to parse. What is held is that the parser comes
        // back from each line, and that a refusal says why.
        if (!ParseScriptLine(text, &line, &error)) {
            ASSERT_FALSE(error.empty()) << "no reason given for \"" << text << "\"";
        }
    }
}

TEST(Script, PrintableEscapesAndCuts)
{
    // The two rows of k's leave the expected text empty, because the loop makes it from their
    // size. They stand at the default cut: 80 bytes are shown whole and 81 are not. The NUL row
    // gives its length, or the string would be just "a".
    const std::pair<std::string, const char*> cases[] = {
        { "key 37", "key 37" },
        { std::string("a\0b", 3), "a\\x00b" },
        { "tab\there", "tab\\x09here" },
        // The bytes either side of the printable ones: 0x1F and 0x7F escaped, space and ~ as they are.
        { "a\x1F", "a\\x1F" },
        { "a\x7F", "a\\x7F" },
        { "~ ~", "~ ~" },
        { "\xEF\xBB\xBFkey", "\\xEF\\xBB\\xBFkey" },
        { std::string(80, 'k'), "" },
        { std::string(81, 'k'), "" },
    };
    for (const auto& c : cases) {
        std::string expected = c.second;
        // The size alone picks out these two rows, so another row of 80 or 81 bytes would have its
        // own expected text overwritten.
        if (c.first.size() == 80)
            expected = c.first;
        // The dots are added after the 80 bytes kept, not counted among them: 81 bytes in give 83
        // characters out.
        if (c.first.size() == 81)
            expected = std::string(80, 'k') + "...";
        EXPECT_EQ(expected, Printable(c.first)) << c.first.size() << " bytes";
    }
    // The cut can be given by the caller, and again counts without the dots: two bytes kept of
    // six.
    EXPECT_EQ("ab...", Printable("abcdef", 2));
}

// Runs the log through ReceivedItems and then FirstDifference, the two steps that lie between a
// player's log and the words of an unmet expectation.
TEST(Script, ReceivedAgainstExpected)
{
    struct Case {
        std::vector<std::string> expected;
        // Raw lines as the player logs them. Lines that are not about receiving, such as "ready",
        // make no item and do not count in the positions.
        std::vector<std::string> playerLines;
        // Empty when the two lists agree. Otherwise it names the first position that differs,
        // counted from 1, with "nothing more" for whichever list ran out.
        const char* difference;
    };
    // A key that came in an unusual way keeps its difference as extra words on the item, so it
    // cannot equal the plain "+X". In the last row each key arrives twice, once at each window, so
    // the second item is the "+X" at the focus window and not the awaited "-X".
    const Case cases[] = {
        { { "+X", "-X" }, { "key down X wParam=0x58 lParam=0x00000000 posted to the key window", "key up X wParam=0x58 lParam=0x00000000 posted to the key window" }, "" },
        { {}, { "ready", "closed" }, "" },
        { { "+X", "-X" }, {}, "item 1 should be +X, was nothing more" },
        { {}, { "front key window" }, "item 1 should be nothing more, was front:key" },
        { { "+X", "-X" }, { "key down X wParam=0x58 lParam=0x00000000 posted to the key window", "key down X wParam=0x58 lParam=0x00000000 posted to the key window" },
            "item 2 should be -X, was +X" },
        { { "front:key" }, { "front focus window" }, "item 1 should be front:key, was front:focus" },
        // Only WM_KEYDOWN and WM_KEYUP with lParam 0 are +X and -X.
        { { "+X", "-X" }, { "syskey down X wParam=0x58 lParam=0x20000000 posted to the key window", "syskey up X wParam=0x58 lParam=0xE0000000 posted to the key window" },
            "item 1 should be +X, was +X as WM_SYSKEYDOWN with lParam 0x20000000" },
        { { "+X", "-X" }, { "syskey down X wParam=0x58 lParam=0x00000000 posted to the key window", "key up X wParam=0x58 lParam=0x00000000 posted to the key window" },
            "item 1 should be +X, was +X as WM_SYSKEYDOWN" },
        { { "+X", "-X" }, { "key down X wParam=0x58 lParam=0x00000001 posted to the key window", "key up X wParam=0x58 lParam=0x00000001 posted to the key window" },
            "item 1 should be +X, was +X with lParam 0x00000001" },
        { { "+X", "-X" }, { "key down X wParam=0x58 lParam=0x00000000 posted to the key window", "key up X wParam=0x58 lParam=0xC0000001 posted to the key window" },
            "item 2 should be -X, was -X with lParam 0xC0000001" },
        { {}, { "message WM_CHAR wParam=0x78 lParam=0x00000000 posted to the key window" },
            "item 1 should be nothing more, was WM_CHAR wParam=0x78 lParam=0x00000000" },
        // Only a key posted to the key window is +X: a sent one, or one at
        // the focus window (a broadcast reaches both), says so.
        { { "+X", "-X" },
            { "key down X wParam=0x58 lParam=0x00000000 sent to the key window",
                "key up X wParam=0x58 lParam=0x00000000 sent to the key window" },
            "item 1 should be +X, was +X sent, not posted" },
        { { "+X", "-X" },
            { "key down X wParam=0x58 lParam=0x00000000 posted to the key window",
                "key down X wParam=0x58 lParam=0x00000000 posted to the focus window",
                "key up X wParam=0x58 lParam=0x00000000 posted to the key window",
                "key up X wParam=0x58 lParam=0x00000000 posted to the focus window" },
            "item 2 should be -X, was +X at the focus window" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.difference, FirstDifference(c.expected, ReceivedItems(c.playerLines)));
}

TEST(Script, RepeatedLinesCollapse)
{
    // Only neighbours are joined: "a", "b", "a" stays three entries of one each, because the order
    // of the lines must still be readable afterwards.
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::pair<std::string, std::size_t>> collapsed;
    };
    const Case cases[] = {
        { {}, {} },
        { { "a" }, { { "a", 1 } } },
        { { "a", "a", "a", "b" }, { { "a", 3 }, { "b", 1 } } },
        { { "a", "b", "a" }, { { "a", 1 }, { "b", 1 }, { "a", 1 } } },
    };
    for (const Case& c : cases) {
        // Turned into pairs of text and count, which the standard library can compare and
        // GoogleTest can print when a case fails.
        std::vector<std::pair<std::string, std::size_t>> got;
        for (const RepeatedLine& repeated : CollapseRepeats(c.lines))
            got.emplace_back(repeated.line, repeated.count);
        EXPECT_EQ(c.collapsed, got);
    }
}

// One log line at a time, where ReceivedAgainstExpected takes whole logs. An empty result means
// that the line is no received item.
TEST(Script, PlayerLogLinesAsReceivedItems)
{
    // The log line has to match to its end: "front key window " with a space after it is nothing,
    // and so is a key line without "posted to" or "sent to" and a window. A key item leaves out
    // the wParam, as the key's name says it, while another message keeps it. An lParam of zero,
    // the posting and the key window are the normal case and go unmentioned; "sent to the focus
    // window" names both departures at once.
    const std::pair<const char*, const char*> cases[] = {
        { "key down X wParam=0x58 lParam=0x00000000 posted to the key window", "+X" },
        { "key up Down wParam=0x28 lParam=0x00000000 posted to the key window", "-Down" },
        { "syskey down X wParam=0x58 lParam=0x20000000 posted to the key window", "+X as WM_SYSKEYDOWN with lParam 0x20000000" },
        { "syskey up X wParam=0x58 lParam=0x00000000 posted to the key window", "-X as WM_SYSKEYUP" },
        { "key down X wParam=0x58 lParam=0x00000001 posted to the key window", "+X with lParam 0x00000001" },
        { "message WM_CHAR wParam=0x78 lParam=0x00000000 posted to the key window", "WM_CHAR wParam=0x78 lParam=0x00000000" },
        { "key down X wParam=0x58 lParam=0x00000000 sent to the key window", "+X sent, not posted" },
        { "key up X wParam=0x58 lParam=0x00000000 posted to the focus window", "-X at the focus window" },
        { "key down X wParam=0x58 lParam=0x00000001 sent to the focus window",
            "+X with lParam 0x00000001 sent to the focus window" },
        { "message WM_CHAR wParam=0x78 lParam=0x00000000 sent to the key window",
            "WM_CHAR wParam=0x78 lParam=0x00000000 sent to the key window" },
        { "key down X wParam=0x58 lParam=0x00000000", "" },
        { "front key window", "front:key" },
        { "front focus window", "front:focus" },
        { "ready", "" },
        { "mark 3", "" },
        { "mark 12345.3", "" },
        { "closed", "" },
        { "key sideways X", "" },
        { "key down X", "" },
        { "key down X wParam=0x58", "" },
        { "mark 12345.3 key down X wParam=0x58 lParam=0x00000000", "" },
        { "front key window ", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, ReceivedItem(c.first)) << c.first;
}

// A script's bytes, and the lines the reader makes of them.
struct SplitCase {
    const char* what;
    // May hold NUL bytes, for which the row gives the length.
    std::string bytes;
    // What NextLine gives in turn, without the line ends.
    std::vector<std::string> lines;
};

// A line ends at LF or at the end of the script, and one CR just before either is dropped. No
// bytes give no line, but a byte-order mark alone gives one empty line. The mark is skipped once,
// at the very start, and only if all three of its bytes are there. Blank lines are kept, which
// keeps the line numbers right. Ctrl-Z and Ctrl-D stay in their line, so that ParseScriptLine can
// refuse them by name.
const SplitCase kSplitCases[] = {
    { "nothing", "", {} },
    { "one line", "key 37\n", { "key 37" } },
    { "a last line without its end", "key 37\nfocus", { "key 37", "focus" } },
    { "CR LF line ends", "key 37\r\nfocus\r\n", { "key 37", "focus" } },
    { "a CR before the end of the script", "focus\r", { "focus" } },
    { "one CR of two is dropped", "focus\r\r\n", { "focus\r" } },
    { "a CR inside a line stays", "fo\rcus\n", { "fo\rcus" } },
    { "blank lines count", "\n\r\n\nfocus\n", { "", "", "", "focus" } },
    { "a byte-order mark at the start", "\xEF\xBB\xBFkey 37\nfocus\n", { "key 37", "focus" } },
    { "a byte-order mark alone", "\xEF\xBB\xBF", { "" } },
    { "a byte-order mark and CR LF", "\xEF\xBB\xBF\r\nfocus", { "", "focus" } },
    { "a byte-order mark on a later line stays", "focus\n\xEF\xBB\xBF" "focus\n", { "focus", "\xEF\xBB\xBF" "focus" } },
    { "half a byte-order mark stays", "\xEF\xBB" "focus\n", { "\xEF\xBB" "focus" } },
    { "two byte-order marks: one is skipped", "\xEF\xBB\xBF\xEF\xBB\xBF" "focus\n", { "\xEF\xBB\xBF" "focus" } },
    { "NUL is a byte of its line", std::string("key 3\0" "7\nfocus\n", 14), { std::string("key 3\0" "7", 7), "focus" } },
    { "Ctrl-Z is a byte of its line, not the end", "\x1A\nfocus\n", { "\x1A", "focus" } },
    { "Ctrl-D too", "key 37\x04\nfocus", { "key 37\x04", "focus" } },
    { "bytes above 0x7F", "\xFF\x80\n", { "\xFF\x80" } },
};

TEST(ScriptReader, BytesIntoLines)
{
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.what);
        std::size_t at = 0;
        // The lambda stands in for a file or console and gives one byte a call. It holds at by
        // reference and reads c, so the reader must not be used beyond this turn of the loop.
        ScriptReader reader([&] {
            return at < c.bytes.size() ? static_cast<unsigned char>(c.bytes[at++]) : ScriptReader::kEnd;
        });
        std::vector<std::string> lines;
        std::string text;
        while (reader.NextLine(&text))
            lines.push_back(text);
        EXPECT_EQ(c.lines, lines);
        // Reaching the end in the normal way must not look like a failed read, which ends the loop
        // above in the same manner.
        EXPECT_FALSE(reader.Failed());
        // Asking again after the end gives false again. A last line without its line end must not
        // be given twice, nor an empty one after it.
        EXPECT_FALSE(reader.NextLine(&text)) << "a line after the end";
    }
}

TEST(ScriptReader, AFailedReadEndsTheScript)
{
    // The bytes that arrive before the read fails, and the lines that may still be given. Whole
    // lines before the failure count; the third row's "key 3" does not, as it might be the start
    // of "key 37".
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        { "", {} },
        { "key 37\n", { "key 37" } },
        // The line the failure cut short is not acted on.
        { "key 37\nkey 3", { "key 37" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::size_t at = 0;
        ScriptReader reader([&] {
            // kFailed in place of kEnd is the only difference from BytesIntoLines, where a last
            // line without its line end is given as a line.
            return at < c.first.size() ? static_cast<unsigned char>(c.first[at++]) : ScriptReader::kFailed;
        });
        std::vector<std::string> lines;
        std::string text;
        while (reader.NextLine(&text))
            lines.push_back(text);
        EXPECT_EQ(c.second, lines);
        // NextLine returns false for an end and for a failure alike, so Failed is how a caller
        // tells a script that was cut off from one that is over.
        EXPECT_TRUE(reader.Failed());
    }
}

// One line is read as soon as its end arrives: the reader asks for no byte
// past it, as a console user types the next line only after seeing the answer.
TEST(ScriptReader, ReadsNoFurtherThanTheLineEnd)
{
    const std::string bytes = "key 37\nfocus\n";
    std::size_t at = 0;
    ScriptReader reader([&] { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : ScriptReader::kEnd; });
    std::string text;
    ASSERT_TRUE(reader.NextLine(&text));
    EXPECT_EQ("key 37", text);
    // "key 37" and its LF are seven bytes, and at counts the bytes asked for. An eighth would mean
    // that the reader waits for input the user has not typed yet.
    EXPECT_EQ(7u, at);
}

// Parses a line that the caller takes to be good, for tests about something else.
ScriptLine Parsed(const char* text)
{
    ScriptLine line;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in a void
    // function. A line that fails is reported here and returned all the same, so further failures
    // may follow from it.
    EXPECT_TRUE(ParseScriptLine(text, &line, &error)) << text << ": " << error;
    return line;
}

TEST(Script, EachExpectationAgainstTheLastEvent)
{
    // The four reports stand for a player that is not followed, one that got a key stroke, one
    // whose lines hold no item, and one that gave no answer. The cases hold references to them, so
    // they must be declared before the table and outlive it.
    const PlayerReport notFollowed { PlayerReport::NotFollowed, "", {} };
    const PlayerReport keys { PlayerReport::Answered, "",
        { "key down X wParam=0x58 lParam=0x00000000 posted to the key window", "key up X wParam=0x58 lParam=0x00000000 posted to the key window" } };
    const PlayerReport marksAndStartUp { PlayerReport::Answered, "", { "ready", "mark 5.1" } };
    const PlayerReport silent { PlayerReport::NoAnswer, "the player did not answer within 3000 ms", {} };
    struct Case {
        const char* expectation;
        // The largest answer tried is 4294967295, the most a 32-bit unsigned long can hold, as on
        // Windows.
        unsigned long lastAnswer;
        const PlayerReport& report;
        const char* difference;
    };
    // An answer is judged even when the player is not followed, and received items are judged
    // whatever the last answer was. "expect received nothing" against a player not followed, or
    // silent, is a difference and not a pass: knowing nothing of what arrived does not show that
    // nothing did.
    const Case cases[] = {
        { "expect answer 1", 1, notFollowed, "" },
        { "expect answer 0", 1, notFollowed, "the answer was 1" },
        { "expect answer 1", 0, keys, "the answer was 0" },
        { "expect answer 0x1", 1, keys, "" },
        { "expect answer 4294967295", 4294967295ul, keys, "" },
        { "expect received +X -X", 1, keys, "" },
        { "expect received +X*2", 1, keys, "item 2 should be +X, was -X" },
        { "expect received nothing", 1, keys, "item 1 should be nothing more, was +X" },
        { "expect received +X -X front:key", 1, keys, "item 3 should be front:key, was nothing more" },
        { "expect received nothing", 1, marksAndStartUp, "" },
        { "expect received +X", 1, notFollowed, "what the player received is known only with --player-log" },
        { "expect received nothing", 0, notFollowed, "what the player received is known only with --player-log" },
        { "expect received nothing", 1, silent,
            "the player did not say what it received: the player did not answer within 3000 ms" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectation);
        // An empty difference means that the expectation was met. The expectation itself goes
        // through the parser, so "+X*2" is tested here as the two items it becomes.
        EXPECT_EQ(c.difference, CheckExpectation(Parsed(c.expectation), c.lastAnswer, c.report));
    }
}

// Every form of number, at the edges of each field that takes one: decimal
// (leading zeros too), 0x or 0X with hexadecimal digits in either case, and
// every digit 0-9, a-f and A-F at least once. kHuge is a value beyond any
// field's reach.
const unsigned long long kHuge = ~0ull;

// A word that is a well-formed number, and its value. The table does not say whether it is taken:
// that depends on the field, and EachFormOfNumberInEachField works it out from the field's range.
struct Number {
    const char* word;
    unsigned long long value;
};

const Number kNumbers[] = {
    { "0", 0 },
    { "00", 0 },
    { "0000000000000000000000000000001", 1 },
    { "1", 1 },
    { "9", 9 },
    { "09", 9 },
    { "19", 19 },
    { "2468", 2468 },
    { "13579", 13579 },
    { "9999", 9999 },
    { "10000", 10000 },
    { "10001", 10001 },
    { "59999", 59999 },
    { "60000", 60000 },
    { "60001", 60001 },
    { "65535", 65535 },
    { "065535", 65535 },
    { "65536", 65536 },
    { "99999", 99999 },
    { "4294967295", 4294967295ull },
    { "4294967296", 4294967296ull },
    { "99999999999999999999", kHuge },
    { "0x0", 0 },
    { "0X0", 0 },
    { "0x00000", 0 },
    { "0x1", 1 },
    { "0x9", 9 },
    { "0xa", 10 },
    { "0XA", 10 },
    { "0xf", 15 },
    { "0xff", 255 },
    { "0xFF", 255 },
    { "0x1234", 0x1234 },
    { "0x5678", 0x5678 },
    { "0x9abc", 0x9ABC },
    { "0x9ABC", 0x9ABC },
    { "0xdef0", 0xDEF0 },
    { "0XDEF0", 0xDEF0 },
    { "0x2710", 10000 },
    { "0x2711", 10001 },
    { "0xea60", 60000 },
    { "0xEA61", 60001 },
    { "0xfFfF", 65535 },
    { "0x0000ffff", 65535 },
    { "0xFFFF", 65535 },
    { "0x10000", 65536 },
    { "0xabcdef", 0xABCDEF },
    { "0xffffffff", 0xFFFFFFFFull },
    { "0x100000000", 0x100000000ull },
    { "0xffffffffffffffffffff", kHuge },
};

// Words that are no number at all, in any field.
const char* const kNotNumbers[] = {
    "x", "0x", "0X", "x1", "1x", "0xg", "0xG", "0x-1", "00x1", "0xx1", "0x0x1", "-1", "+1", "-0", "1.0", "1e3", "0b1",
    "0o7", "1,000", "1_000", "٣", "\xEF\xBC\x91", "0x\xEF\xBC\x91", "one",
};

// Each field that holds a number: the line that carries it, where the
// reader puts it, and the error for a word that is not one it takes.
struct NumberField {
    const char* what;
    // The line up to the number, ending in the blank or the * that comes right before it. For a
    // state it already holds a code or an index, so that the word lands in the second field.
    const char* before;
    // The range is inclusive at both ends. It starts at 1 for a count alone, so "0", "00" and
    // "0x0" are good words elsewhere and errors there.
    unsigned long long smallest;
    unsigned long long largest;
    // A plain function pointer, which the lambdas in the table can become because they capture
    // nothing.
    unsigned long (*value)(const ScriptLine&);
    // Gets the word as the error shows it, already escaped. Fields whose error does not quote the
    // word ignore it.
    std::string (*error)(const std::string& word);
};

std::string WordError(const char* field, const std::string& word)
{
    // The ending that key codes, key states, function indexes and function states share; only the
    // name of the field differs.
    return std::string(field) + " \"" + word + "\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)";
}

// Every item of a count is the item counted.
unsigned long CountOf(const ScriptLine& line)
{
    // A wrong item makes the result 0, which cannot pass for a right count, as the smallest count
    // is 1. Without this, a line expanded to the right number of wrong items would go unnoticed.
    for (const std::string& item : line.received) {
        if (item != "+X")
            return 0;
    }
    return static_cast<unsigned long>(line.received.size());
}

// The expected answer reaches to 0xFFFFFFFF where codes, indexes and states stop at 65535, so
// 65536 must be refused by those and taken here. The count is read back from the length of the
// expanded list, since the line keeps no count of its own.
const NumberField kNumberFields[] = {
    { "key code", "key ", 0, 65535, [](const ScriptLine& l) { return l.number; },
        [](const std::string& w) { return WordError("key code", w); } },
    { "key state", "key 37 ", 0, 65535, [](const ScriptLine& l) { return l.state; },
        [](const std::string& w) { return WordError("key state", w); } },
    { "function index", "function ", 0, 65535, [](const ScriptLine& l) { return l.number; },
        [](const std::string& w) { return WordError("function index", w); } },
    { "function state", "function 0 ", 0, 65535, [](const ScriptLine& l) { return l.state; },
        [](const std::string& w) { return WordError("function state", w); } },
    { "wait", "wait ", 0, 60000, [](const ScriptLine& l) { return l.number; },
        [](const std::string&) { return std::string("wait needs one number of milliseconds, at most 60000"); } },
    { "expected answer", "expect answer ", 0, 0xFFFFFFFFull, [](const ScriptLine& l) { return l.number; },
        [](const std::string&) { return std::string("expect answer needs one number"); } },
    { "count", "expect received +X*", 1, 10000, CountOf,
        [](const std::string& w) {
            // The error quotes the whole item and not just the number, so the "+X*" from the start
            // of the line is put back before the word.
            return "\"+X*" + w + "\": the count after * must be a number from 1 to 10000";
        } },
};

// Puts the word into the field's line and holds the parser to one of two outcomes: this value, or
// this field's error. value is not used when takes is false.
void ExpectNumberRead(const NumberField& field, const std::string& word, bool takes, unsigned long long value)
{
    std::string text = field.before + word;
    SCOPED_TRACE(text);
    ScriptLine line;
    std::string error;
    bool read = ParseScriptLine(text, &line, &error);
    if (!takes) {
        EXPECT_FALSE(read) << field.what << " " << word << " taken as " << field.value(line);
        // Words outside ASCII appear escaped in the error, so the expected one is put through
        // Printable as well. The cut at 40 bytes is that of a quoted word, and no word of the two
        // tables reaches it.
        EXPECT_EQ(field.error(Printable(word, 40)), error);
        return;
    }
    // In this helper a failed ASSERT leaves only the helper, so the caller goes on to the next
    // word and one run shows every word that is read wrongly.
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(value, field.value(line));
}

TEST(Script, EachFormOfNumberInEachField)
{
    for (const NumberField& field : kNumberFields) {
        for (const Number& number : kNumbers) {
            // The same word can go either way: "60001" is a good key code but too long a wait, and
            // "65536" is good only as an expected answer.
            bool takes = number.value >= field.smallest && number.value <= field.largest;
            ExpectNumberRead(field, number.word, takes, number.value);
        }
        // These are refused in every field, whatever its range, so no value is worked out for
        // them.
        for (const char* word : kNotNumbers)
            ExpectNumberRead(field, word, false, 0);
    }
}

// The other fields of a line keep their values whatever number a field holds.
TEST(Script, ANumberGoesToItsOwnField)
{
    struct Case {
        const char* text;
        unsigned long number;
        unsigned long state;
    };
    // "key 0 65535" and "key 65535 0" come as a pair, because a parser that swapped the two
    // fields, or wrote one number into both, would fail on them. The last two rows give no state
    // and must still have 1, not the number just read.
    const Case cases[] = {
        { "key 0x9 0Xa", 9, 10 },
        { "key 0xfedc 0x0", 0xFEDC, 0 },
        { "key 0 65535", 0, 65535 },
        { "key 65535 0", 65535, 0 },
        { "function 9 0xB", 9, 11 },
        { "function 0xffff 0XFFFF", 65535, 65535 },
        { "key 37", 37, 1 },
        { "function 1", 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A line that is refused is reported inside Parsed, and the two checks below then compare
        // whatever the parser left.
        ScriptLine line = Parsed(c.text);
        EXPECT_EQ(c.number, line.number);
        EXPECT_EQ(c.state, line.state);
    }
}

// Each kind of line with a word too many or too few, and with the extra
// words after a comment, where they are no words of the line.
TEST(Script, EachKindOfLineWithWordsTooManyOrTooFew)
{
    // "nothing" is a word of its own only when it stands alone after "expect received"; beside
    // another word it is read as an item and refused as one. "expect answer 1 1" is refused
    // although both numbers agree. In "+X*2*3" the count is all that follows the first *, that is
    // "2*3", which is no number.
    const BadLine bad[] = {
        { "key", "key needs a code and, optionally, a state" },
        { "key 37 1 2", "key needs a code and, optionally, a state" },
        { "key 37 1 2 3", "key needs a code and, optionally, a state" },
        { "function", "function needs an index and, optionally, a state" },
        { "function 0 1 2", "function needs an index and, optionally, a state" },
        { "focus 1", "focus takes no arguments" },
        { "focus focus", "focus takes no arguments" },
        { "about now", "about takes no arguments" },
        { "quit 0", "quit takes no arguments" },
        { "front", "front needs \"host\" or \"player\"" },
        { "front host now", "front needs \"host\" or \"player\"" },
        { "front player 1", "front needs \"host\" or \"player\"" },
        { "front host player", "front needs \"host\" or \"player\"" },
        { "front Host", "front needs \"host\" or \"player\"" },
        { "wait", "wait needs one number of milliseconds, at most 60000" },
        { "wait 1 2", "wait needs one number of milliseconds, at most 60000" },
        { "wait 1 ms", "wait needs one number of milliseconds, at most 60000" },
        { "expect", "expect needs \"answer N\" or \"received ...\"" },
        { "expect answer", "expect answer needs one number" },
        { "expect answer 1 2", "expect answer needs one number" },
        { "expect answer 1 1", "expect answer needs one number" },
        { "expect answer 0x1 x", "expect answer needs one number" },
        { "expect received", "expect received needs items, or \"nothing\"" },
        { "expect received nothing nothing",
            "\"nothing\" is not a received item: write +KEY, -KEY, front:key or front:focus" },
        { "expect received nothing +X",
            "\"nothing\" is not a received item: write +KEY, -KEY, front:key or front:focus" },
        { "expect received +X nothing",
            "\"nothing\" is not a received item: write +KEY, -KEY, front:key or front:focus" },
        { "expect received +X*2*3", "\"+X*2*3\": the count after * must be a number from 1 to 10000" },
        { "expect received +X*", "\"+X*\": the count after * must be a number from 1 to 10000" },
    };
    for (const BadLine& c : bad) {
        SCOPED_TRACE(c.text);
        ScriptLine line;
        std::string error;
        EXPECT_FALSE(ParseScriptLine(c.text, &line, &error));
        EXPECT_EQ(c.error, error);
    }
    // The same kinds of line with the surplus behind a #. No blank is needed before it: "key 37#2"
    // is key 37 with state 1, not 2, and "front player#host" is the player. A comment does not
    // complete a line either; each row here has all its words before the #.
    const GoodLine good[] = {
        { "key 37 2 # 3", KeyAction, 37, 2, {} },
        { "key 37#2", KeyAction, 37, 1, {} },
        { "function 0 # 1 2", FunctionAction, 0, 1, {} },
        { "focus # now", FocusAction, 0, 1, {} },
        { "about #1", AboutAction, 0, 1, {} },
        { "quit # now", QuitAction, 0, 1, {} },
        { "front host # player", FrontHostAction, 0, 1, {} },
        { "front player#host", FrontPlayerAction, 0, 1, {} },
        { "wait 5 # 6", WaitAction, 5, 1, {} },
        { "expect answer 9 # 2", ExpectAnswer, 9, 1, {} },
        { "expect received nothing # +X", ExpectReceived, 0, 1, {} },
        { "expect received -X # nothing", ExpectReceived, 0, 1, { "-X" } },
    };
    for (const GoodLine& c : good) {
        SCOPED_TRACE(c.text);
        ScriptLine line;
        std::string error;
        // As in EachFormOfLine, the first good line refused ends the test, after the bad lines
        // above have all been tried.
        ASSERT_TRUE(ParseScriptLine(c.text, &line, &error)) << error;
        EXPECT_EQ(c.action, line.action);
        EXPECT_EQ(c.number, line.number);
        EXPECT_EQ(c.state, line.state);
        EXPECT_EQ(c.received, line.received);
    }
}

}
