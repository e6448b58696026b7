// The stand-in player's log: each kind of line as the player writes it and as
// the readers take it, lines that are none of them, the cutting of the bytes
// read into lines, and the crediting of lines to events by the marks.
#include "player_log_format.h"
#include "player_log_lines.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

const char* KindName(PlayerLogKind kind)
{
    switch (kind) {
    case ReadyLine: return "ready";
    case KeyDownLine: return "key down";
    case KeyUpLine: return "key up";
    case SysKeyDownLine: return "syskey down";
    case SysKeyUpLine: return "syskey up";
    case MessageLine: return "message";
    case FrontKeyWindowLine: return "front key window";
    case FrontFocusWindowLine: return "front focus window";
    case MarkLine: return "mark";
    case ClosedLine: return "closed";
    case OtherLine: return "other";
    }
    return "?";
}

struct ReadCase {
    std::string text;
    PlayerLogKind kind;
    const char* keyName;
    unsigned long wParam;
    unsigned long lParam;
    unsigned long run;
    unsigned long mark;
    Arrival arrival = kPostedToKeyWindow;
};

const Arrival kSentToKeyWindow = { true, true };
const Arrival kPostedToFocusWindow = { false, false };
const Arrival kSentToFocusWindow = { true, false };

const ReadCase kReadCases[] = {
    { "ready", ReadyLine, "", 0, 0, 0, 0 },
    { "closed", ClosedLine, "", 0, 0, 0, 0 },
    { "front key window", FrontKeyWindowLine, "", 0, 0, 0, 0 },
    { "front focus window", FrontFocusWindowLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x58 lParam=0x00000000 posted to the key window", KeyDownLine, "X", 0x58, 0, 0, 0 },
    { "key up Down wParam=0x28 lParam=0x00000000 posted to the key window", KeyUpLine, "Down", 0x28, 0, 0, 0 },
    { "key down 0x1B wParam=0x1B lParam=0xC0010001 posted to the key window", KeyDownLine, "0x1B", 0x1B, 0xC0010001, 0, 0 },
    { "key up Left wParam=0x25 lParam=0xffffffff posted to the key window", KeyUpLine, "Left", 0x25, 0xFFFFFFFF, 0, 0 },
    { "key down X wParam=0x158 lParam=0x1 posted to the key window", KeyDownLine, "X", 0x158, 1, 0, 0 },
    { "syskey down X wParam=0x58 lParam=0x20000000 posted to the key window", SysKeyDownLine, "X", 0x58, 0x20000000, 0, 0 },
    { "syskey up X wParam=0x58 lParam=0xE0000000 posted to the key window", SysKeyUpLine, "X", 0x58, 0xE0000000, 0, 0 },
    { "message WM_CHAR wParam=0x78 lParam=0x00000000 posted to the key window", MessageLine, "WM_CHAR", 0x78, 0, 0, 0 },
    { "message 0x0108 wParam=0x01 lParam=0x00000002 posted to the key window", MessageLine, "0x0108", 1, 2, 0, 0 },
    { "key down X wParam=0x58 lParam=0x00000000 sent to the key window", KeyDownLine, "X", 0x58, 0, 0, 0,
        kSentToKeyWindow },
    { "key up X wParam=0x58 lParam=0x00000000 posted to the focus window", KeyUpLine, "X", 0x58, 0, 0, 0,
        kPostedToFocusWindow },
    { "message WM_CHAR wParam=0x78 lParam=0x00000000 sent to the focus window", MessageLine, "WM_CHAR", 0x78, 0, 0,
        0, kSentToFocusWindow },
    { "mark 12345.3", MarkLine, "", 0, 0, 12345, 3 },
    { "mark 1.1", MarkLine, "", 0, 0, 1, 1 },
    { "mark 4294967295.4294967295", MarkLine, "", 0, 0, 4294967295ul, 4294967295ul },

    // Cut short, garbled or spaced otherwise: none of the kinds.
    { "", OtherLine, "", 0, 0, 0, 0 },
    { "ready ", OtherLine, "", 0, 0, 0, 0 },
    { " ready", OtherLine, "", 0, 0, 0, 0 },
    { "Ready", OtherLine, "", 0, 0, 0, 0 },
    { "rea", OtherLine, "", 0, 0, 0, 0 },
    { "closed now", OtherLine, "", 0, 0, 0, 0 },
    { "front key", OtherLine, "", 0, 0, 0, 0 },
    { "front  key window", OtherLine, "", 0, 0, 0, 0 },
    { "front host window", OtherLine, "", 0, 0, 0, 0 },
    { "key down X", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x58", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x58 lParam=", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x58 lParam=0x", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=58 lParam=0x00000000 posted to the key window", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x5G lParam=0x00000000 posted to the key window", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x58 lParam=0x100000000 posted to the key window", OtherLine, "", 0, 0, 0, 0 },
    { "key down X lParam=0x00000000 wParam=0x58 posted to the key window", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x58 lParam=0x00000000 posted to the key window extra", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x58 lParam=0x00000000 posted to the key window ", OtherLine, "", 0, 0, 0, 0 },
    { "key down  X wParam=0x58 lParam=0x00000000 posted to the key window", OtherLine, "", 0, 0, 0, 0 },
    { "key down  wParam=0x58 lParam=0x00000000 posted to the key window", OtherLine, "", 0, 0, 0, 0 }, // no name
    { "key sideways X wParam=0x58 lParam=0x00000000 posted to the key window", OtherLine, "", 0, 0, 0, 0 },
    { "syskey X wParam=0x58 lParam=0x00000000 posted to the key window", OtherLine, "", 0, 0, 0, 0 },
    { "sys key down X wParam=0x58 lParam=0x00000000 posted to the key window", OtherLine, "", 0, 0, 0, 0 },
    { "message WM_CHAR wParam=0x78", OtherLine, "", 0, 0, 0, 0 },
    { "message WM_CHAR X wParam=0x78 lParam=0x00000000 posted to the key window", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x58 lParam=0x00000000", OtherLine, "", 0, 0, 0, 0 }, // not said how it came
    { "key down X wParam=0x58 lParam=0x00000000 posted to the key", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x58 lParam=0x00000000 posted to the host window", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x58 lParam=0x00000000 dropped to the key window", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x58 lParam=0x00000000 posted at the key window", OtherLine, "", 0, 0, 0, 0 },
    { "message WM_CHAR wParam=0x78 lParam=0x00000000", OtherLine, "", 0, 0, 0, 0 },
    { "key down X wParam=0x58 lParam=0x00000000 posted to the key window\r", OtherLine, "", 0, 0, 0, 0 },
    { "mark", OtherLine, "", 0, 0, 0, 0 },
    { "mark 3", OtherLine, "", 0, 0, 0, 0 },
    { "mark .3", OtherLine, "", 0, 0, 0, 0 },
    { "mark 3.", OtherLine, "", 0, 0, 0, 0 },
    { "mark 1.2x", OtherLine, "", 0, 0, 0, 0 },
    { "mark 1.2.3", OtherLine, "", 0, 0, 0, 0 },
    { "mark -1.2", OtherLine, "", 0, 0, 0, 0 },
    { "mark +1.2", OtherLine, "", 0, 0, 0, 0 },
    { "mark 1.2 ", OtherLine, "", 0, 0, 0, 0 },
    { "mark 4294967296.1", OtherLine, "", 0, 0, 0, 0 },
    { "mark 0x10.1", OtherLine, "", 0, 0, 0, 0 },
    { std::string("ready\0", 6), OtherLine, "", 0, 0, 0, 0 },
};

TEST(PlayerLog, EachKindOfLineAndWhatIsNone)
{
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        PlayerLogLine line = ReadPlayerLogLine(c.text);
        EXPECT_STREQ(KindName(c.kind), KindName(line.kind));
        EXPECT_EQ(c.keyName, line.keyName);
        EXPECT_EQ(c.wParam, line.wParam);
        EXPECT_EQ(c.lParam, line.lParam);
        EXPECT_EQ(c.run, line.run);
        EXPECT_EQ(c.mark, line.mark);
        EXPECT_EQ(c.arrival.sent, line.arrival.sent);
        EXPECT_EQ(c.arrival.atKeyWindow, line.arrival.atKeyWindow);
    }
}

// Each keyboard message is logged as its kind: the four key messages by
// their own, any other as a message.
TEST(PlayerLog, EachKeyboardMessageIsItsKind)
{
    const std::pair<unsigned, PlayerLogKind> cases[] = {
        { 0x0100, KeyDownLine }, { 0x0101, KeyUpLine }, { 0x0104, SysKeyDownLine }, { 0x0105, SysKeyUpLine },
        { 0x0102, MessageLine }, { 0x0103, MessageLine }, { 0x0106, MessageLine }, { 0x0109, MessageLine },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(KindName(c.second), KindName(KindOfKeyboardMessage(c.first))) << "message 0x" << std::hex << c.first;
}

// The player names each key it logs: a key of the plug-in's by its name,
// a letter or digit by itself, any other by its code.
TEST(PlayerLog, EachKeyIsNamed)
{
    const std::pair<unsigned long, const char*> cases[] = {
        { 0x25, "Left" }, { 0x26, "Up" }, { 0x27, "Right" }, { 0x28, "Down" },
        { 0x0D, "Return" }, { 0x20, "Space" }, { 0x1B, "Escape" },
        { 'A', "A" }, { 'X', "X" }, { 'Z', "Z" },
        { '0', "0" }, { '7', "7" }, { '9', "9" },
        { 0x2F, "0x2F" }, { 0x3A, "0x3A" }, { 0x40, "0x40" }, { 0x5B, "0x5B" }, // just past a range
        { 0x00, "0x00" }, { 0x70, "0x70" }, { 0x158, "0x158" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, KeyName(c.first)) << "virtual key 0x" << std::hex << c.first;
}

// The player's lines as a person reads them in the demo and the README.
TEST(PlayerLog, TheWriterWritesEachKindSo)
{
    const std::pair<std::string, const char*> cases[] = {
        { ReadyLogLine(), "ready" },
        { ClosedLogLine(), "closed" },
        { FrontLogLine(true), "front key window" },
        { FrontLogLine(false), "front focus window" },
        { KeyLogLine(KeyDownLine, "X", 0x58, 0, kPostedToKeyWindow),
            "key down X wParam=0x58 lParam=0x00000000 posted to the key window" },
        { KeyLogLine(KeyUpLine, "Down", 0x28, 0, kSentToFocusWindow),
            "key up Down wParam=0x28 lParam=0x00000000 sent to the focus window" },
        { KeyLogLine(KeyDownLine, "0x0D", 0x0D, 0xC0010001, kSentToKeyWindow),
            "key down 0x0D wParam=0x0D lParam=0xC0010001 sent to the key window" },
        { KeyLogLine(KeyUpLine, "X", 0x158, 0xFFFFFFFF, kPostedToFocusWindow),
            "key up X wParam=0x158 lParam=0xFFFFFFFF posted to the focus window" },
        { KeyLogLine(SysKeyDownLine, "X", 0x58, 0x20000000, kPostedToKeyWindow),
            "syskey down X wParam=0x58 lParam=0x20000000 posted to the key window" },
        { KeyLogLine(SysKeyUpLine, "X", 0x58, 0xE0000000, kPostedToKeyWindow),
            "syskey up X wParam=0x58 lParam=0xE0000000 posted to the key window" },
        { MessageLogLine("WM_CHAR", 0x78, 0, kPostedToKeyWindow),
            "message WM_CHAR wParam=0x78 lParam=0x00000000 posted to the key window" },
        { MarkLogLine(12345, 3), "mark 12345.3" },
        { MarkLogLine(1000000000, 4294967295ul), "mark 1000000000.4294967295" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, c.first);
}

// Whatever the player writes, the readers take back as written.
TEST(PlayerLog, WhatIsWrittenReadsBack)
{
    const char* names[] = { "X", "Down", "0x1B", "Return" };
    const unsigned long values[] = { 0, 1, 0x58, 0xFF, 0x100, 0x7FFFFFFF, 0xFFFFFFFF };
    for (PlayerLogKind kind : { KeyDownLine, KeyUpLine, SysKeyDownLine, SysKeyUpLine }) {
        for (const char* name : names) {
            for (unsigned long value : values) {
                Arrival arrival = { (value & 1) != 0, (value & 2) != 0 };
                std::string text = KeyLogLine(kind, name, value, value ^ 0xA5A5A5A5ul, arrival);
                SCOPED_TRACE(text);
                PlayerLogLine line = ReadPlayerLogLine(text);
                EXPECT_EQ(kind, line.kind);
                EXPECT_EQ(name, line.keyName);
                EXPECT_EQ(value, line.wParam);
                EXPECT_EQ(value ^ 0xA5A5A5A5ul, line.lParam);
                EXPECT_EQ(arrival.sent, line.arrival.sent);
                EXPECT_EQ(arrival.atKeyWindow, line.arrival.atKeyWindow);
            }
        }
    }
    for (unsigned long value : values) {
        PlayerLogLine line = ReadPlayerLogLine(MarkLogLine(value, value ^ 0xA5A5A5A5ul));
        EXPECT_EQ(MarkLine, line.kind) << value;
        EXPECT_EQ(value, line.run);
        EXPECT_EQ(value ^ 0xA5A5A5A5ul, line.mark);
    }
    EXPECT_EQ(ReadyLine, ReadPlayerLogLine(ReadyLogLine()).kind);
    EXPECT_EQ(ClosedLine, ReadPlayerLogLine(ClosedLogLine()).kind);
    EXPECT_EQ(FrontKeyWindowLine, ReadPlayerLogLine(FrontLogLine(true)).kind);
    EXPECT_EQ(FrontFocusWindowLine, ReadPlayerLogLine(FrontLogLine(false)).kind);
}

// The bytes of each read, in turn, and the lines complete after each.
TEST(PlayerLog, BytesReadBecomeWholeLines)
{
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        std::vector<std::vector<std::string>> lines;
    };
    const Case cases[] = {
        { "one line", { "ready\n" }, { { "ready" } } },
        { "nothing read", { "" }, { {} } },
        { "two lines in one read", { "ready\nclosed\n" }, { { "ready", "closed" } } },
        { "a line cut in two", { "rea", "dy\n" }, { {}, { "ready" } } },
        { "a line cut at its CR", { "ready\r", "\nclosed\r\n" }, { {}, { "ready", "closed" } } },
        { "a line still being written", { "ready\nclo" }, { { "ready" } } },
        { "the rest of it, later", { "ready\nclo", "", "sed\n" }, { { "ready" }, {}, { "closed" } } },
        { "CR only before the line end", { "a\rb\r\n" }, { { "a\rb" } } },
        { "two CRs: one is dropped", { "a\r\r\n" }, { { "a\r" } } },
        { "empty lines", { "\n\r\n\n" }, { { "", "", "" } } },
        { "a NUL in a line", { std::string("a\0b\n", 4) }, { { std::string("a\0b", 3) } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogLineSplitter splitter;
        for (std::size_t i = 0; i < c.reads.size(); ++i)
            EXPECT_EQ(c.lines[i], splitter.Add(c.reads[i])) << "after read " << i + 1;
    }
}

// The lines the log holds when the host waits for mark 3 of run 77, and
// what it credits to the event.
TEST(PlayerLog, LinesAreCreditedByTheMarks)
{
    const unsigned long kRun = 77;
    const unsigned long kMark = 3;
    struct Case {
        const char* what;
        std::vector<std::string> log;
        bool reachesMark;
        std::vector<std::string> credited;
        bool foreign; // another run's mark among them
    };
    const Case cases[] = {
        { "the event's keys, then its mark",
            { "key down X wParam=0x58 lParam=0x00000000 posted to the key window",
                "key up X wParam=0x58 lParam=0x00000000 posted to the key window", "mark 77.3" }, true,
            { "key down X wParam=0x58 lParam=0x00000000 posted to the key window",
                "key up X wParam=0x58 lParam=0x00000000 posted to the key window" },
            false },
        { "nothing before the mark", { "mark 77.3" }, true, {}, false },
        { "no mark yet", { "front key window" }, false, { "front key window" }, false },
        { "an earlier mark come late drops what came before it",
            { "key down B wParam=0x42 lParam=0x00000000 posted to the key window", "mark 77.2", "front key window", "mark 77.3" }, true,
            { "front key window" }, false },
        { "another run's marks are nobody's lines, and tell of another host",
            { "mark 76.3", "mark 78.1", "ready", "mark 77.3" }, true, { "ready" }, true },
        { "a later mark of the run is nobody's", { "mark 77.4", "mark 77.3" }, true, {}, false },
        { "a garbled mark is shown, not taken as the mark", { "mark 77.3x", "mark 77", "mark 77.3" }, true,
            { "mark 77.3x", "mark 77" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> credited;
        bool reached = false;
        bool foreign = false;
        for (const std::string& line : c.log) {
            if (CreditLine(line, kRun, kMark, &credited, &foreign)) {
                reached = true;
                break;
            }
        }
        EXPECT_EQ(c.reachesMark, reached);
        EXPECT_EQ(c.credited, credited);
        EXPECT_EQ(c.foreign, foreign);
    }
}

// A run's marks over its whole log: another run's mark tells of another
// host only once this run's first mark has been logged.
TEST(PlayerLog, AnotherHostIsToldFromAnEarlierRunsLateMarks)
{
    struct Case {
        const char* what;
        unsigned long firstWaited; // 2: the host's first mark timed out
        std::vector<std::string> log; // waited for as marks of run 77, in turn
        bool foreign;
    };
    const Case cases[] = {
        { "this run's marks alone", 1, { "mark 77.1", "mark 77.2", "mark 77.3" }, false },
        { "an earlier run's mark before this run's first", 1,
            { "mark 76.9", "mark 77.1", "key down X wParam=0x58 lParam=0x00000000 posted to the key window", "mark 77.2", "mark 77.3" }, false },
        { "an earlier run's late mark, while this run's first came late too", 2,
            { "mark 76.9", "mark 77.1", "mark 77.2", "mark 77.3" }, false },
        { "another run's mark between two of this run's", 1, { "mark 77.1", "mark 78.1", "mark 77.2", "mark 77.3" },
            true },
        { "another run's mark after this run's first came late", 2, { "mark 77.1", "mark 78.1", "mark 77.2" }, true },
        { "another run's marks after this run's last", 1, { "mark 77.1", "mark 77.2", "mark 77.3", "mark 78.4" }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkCredit credit(77);
        bool foreign = false;
        unsigned long mark = c.firstWaited;
        PlayerReport report { PlayerReport::NoAnswer, "", {} };
        for (const std::string& line : c.log) {
            if (credit.Take(line, mark, &report)) {
                foreign = foreign || report.foreign;
                report = PlayerReport { PlayerReport::NoAnswer, "", {} };
                ++mark;
            }
        }
        foreign = foreign || report.foreign;
        EXPECT_EQ(c.foreign, foreign);
    }
}

}
