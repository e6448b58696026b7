// The host simulator's script lines: what each form means, and a clear error
// for each kind of mistake.
#include "script.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

namespace {

struct GoodLine {
    const char* text;
    ScriptAction action;
    unsigned long number;
    unsigned long state;
    std::vector<std::string> received;
};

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
        ScriptLine line;
        std::string error;
        ASSERT_TRUE(ParseScriptLine(good.text, &line, &error)) << error;
        EXPECT_EQ(good.action, line.action);
        EXPECT_EQ(good.number, line.number);
        EXPECT_EQ(good.state, line.state);
        EXPECT_EQ(good.received, line.received);
    }
}

struct BadLine {
    const char* text;
    const char* error;
};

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
    EXPECT_FALSE(ParseScriptLine(std::string("key 3\0" "7", 7), &line, &error));
    EXPECT_EQ("a NUL byte (\\x00) at column 6: not a script character", error);
}

TEST(Script, EachMistakeIsNamed)
{
    for (const BadLine& bad : kBadLines) {
        SCOPED_TRACE(bad.text);
        ScriptLine line;
        std::string error;
        EXPECT_FALSE(ParseScriptLine(bad.text, &line, &error));
        EXPECT_EQ(bad.error, error);
    }
}

TEST(Script, AnyBytesAreReadWithoutHarm)
{
    std::mt19937 random(20261218);
    const char alphabet[] = "keyfunctiondrwsabpxmh0123456789 +-*#:\t\r\x01\xff";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        int length = static_cast<int>(random() % 40);
        for (int c = 0; c < length; ++c)
            text += alphabet[random() % (sizeof alphabet - 1)];
        ScriptLine line;
        std::string error;
        if (!ParseScriptLine(text, &line, &error)) {
            ASSERT_FALSE(error.empty()) << "no reason given for \"" << text << "\"";
        }
    }
}

TEST(Script, PrintableEscapesAndCuts)
{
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
        if (c.first.size() == 80)
            expected = c.first;
        if (c.first.size() == 81)
            expected = std::string(80, 'k') + "...";
        EXPECT_EQ(expected, Printable(c.first)) << c.first.size() << " bytes";
    }
    EXPECT_EQ("ab...", Printable("abcdef", 2));
}

TEST(Script, ReceivedAgainstExpected)
{
    struct Case {
        std::vector<std::string> expected;
        std::vector<std::string> playerLines;
        const char* difference;
    };
    const Case cases[] = {
        { { "+X", "-X" }, { "key down X wParam=0x58 lParam=0x00000000", "key up X wParam=0x58 lParam=0x00000000" }, "" },
        { {}, { "ready", "closed" }, "" },
        { { "+X", "-X" }, {}, "item 1 should be +X, was nothing more" },
        { {}, { "front key window" }, "item 1 should be nothing more, was front:key" },
        { { "+X", "-X" }, { "key down X wParam=0x58 lParam=0x00000000", "key down X wParam=0x58 lParam=0x00000000" },
            "item 2 should be -X, was +X" },
        { { "front:key" }, { "front focus window" }, "item 1 should be front:key, was front:focus" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.difference, FirstDifference(c.expected, ReceivedItems(c.playerLines)));
}

TEST(Script, RepeatedLinesCollapse)
{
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
        std::vector<std::pair<std::string, std::size_t>> got;
        for (const RepeatedLine& repeated : CollapseRepeats(c.lines))
            got.emplace_back(repeated.line, repeated.count);
        EXPECT_EQ(c.collapsed, got);
    }
}

TEST(Script, PlayerLogLinesAsReceivedItems)
{
    const std::pair<const char*, const char*> cases[] = {
        { "key down X wParam=0x58 lParam=0x00000000", "+X" },
        { "key up Down wParam=0x28 lParam=0x00000000", "-Down" },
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
    std::string bytes;
    std::vector<std::string> lines;
};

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
        ScriptReader reader([&] {
            return at < c.bytes.size() ? static_cast<unsigned char>(c.bytes[at++]) : ScriptReader::kEnd;
        });
        std::vector<std::string> lines;
        std::string text;
        while (reader.NextLine(&text))
            lines.push_back(text);
        EXPECT_EQ(c.lines, lines);
        EXPECT_FALSE(reader.Failed());
        EXPECT_FALSE(reader.NextLine(&text)) << "a line after the end";
    }
}

TEST(ScriptReader, AFailedReadEndsTheScript)
{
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
            return at < c.first.size() ? static_cast<unsigned char>(c.first[at++]) : ScriptReader::kFailed;
        });
        std::vector<std::string> lines;
        std::string text;
        while (reader.NextLine(&text))
            lines.push_back(text);
        EXPECT_EQ(c.second, lines);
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
    EXPECT_EQ(7u, at);
}

ScriptLine Parsed(const char* text)
{
    ScriptLine line;
    std::string error;
    EXPECT_TRUE(ParseScriptLine(text, &line, &error)) << text << ": " << error;
    return line;
}

TEST(Script, EachExpectationAgainstTheLastEvent)
{
    const PlayerReport notFollowed { PlayerReport::NotFollowed, "", {} };
    const PlayerReport keys { PlayerReport::Answered, "",
        { "key down X wParam=0x58 lParam=0x00000000", "key up X wParam=0x58 lParam=0x00000000" } };
    const PlayerReport marksAndStartUp { PlayerReport::Answered, "", { "ready", "mark 5.1" } };
    const PlayerReport silent { PlayerReport::NoAnswer, "the player did not answer within 3000 ms", {} };
    struct Case {
        const char* expectation;
        unsigned long lastAnswer;
        const PlayerReport& report;
        const char* difference;
    };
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
        EXPECT_EQ(c.difference, CheckExpectation(Parsed(c.expectation), c.lastAnswer, c.report));
    }
}

}
