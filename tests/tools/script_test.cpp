// The host simulator's script lines: what each form means, and a clear error
// for each kind of mistake.
#include "script.h"

#include <gtest/gtest.h>

#include <random>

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
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, ReceivedItem(c.first)) << c.first;
}

}
