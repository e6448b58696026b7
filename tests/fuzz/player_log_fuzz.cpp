// A whole player's log, as bytes, through the host's log readers: cut into
// lines once whole and once in reads of changing sizes, each line read, and
// the lines credited to events by the marks as the host does. The rules: the
// lines are the bytes' lines whatever the reads; a line read as a kind is
// what the writer writes for it; no mark is ever an event's line.
#include "fuzz_target.h"
#include "player_log_format.h"
#include "player_log_lines.h"
#include "script.h"

namespace {

const unsigned long kRun = 77;

std::vector<std::string> Split(const std::string& bytes, bool inPieces)
{
    LogLineSplitter splitter;
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t read = 0; at < bytes.size(); ++read) {
        // Reads of 1 to 97 bytes, in a changing order, cut lines anywhere.
        std::size_t length = inPieces ? 1 + (read * 37) % 97 : bytes.size();
        for (const std::string& line : splitter.Add(bytes.substr(at, length)))
            lines.push_back(line);
        at += length;
    }
    for (const std::string& line : splitter.Add(""))
        lines.push_back(line);
    return lines;
}

void CheckRead(const std::string& text)
{
    PlayerLogLine line = ReadPlayerLogLine(text);
    switch (line.kind) {
    case ReadyLine:
        Require(text == ReadyLogLine(), "ready is written so", text);
        break;
    case ClosedLine:
        Require(text == ClosedLogLine(), "closed is written so", text);
        break;
    case FrontKeyWindowLine:
    case FrontFocusWindowLine:
        Require(text == FrontLogLine(line.kind == FrontKeyWindowLine), "a front line is written so", text);
        break;
    case KeyDownLine:
    case KeyUpLine:
    case SysKeyDownLine:
    case SysKeyUpLine: {
        Require(!line.keyName.empty() && line.keyName.find(' ') == std::string::npos, "a key name is one word", text);
        PlayerLogLine again = ReadPlayerLogLine(KeyLogLine(line.kind, line.keyName, line.wParam,
            line.lParam, line.arrival));
        Require(again.kind == line.kind && again.keyName == line.keyName && again.wParam == line.wParam
                && again.lParam == line.lParam && again.arrival.sent == line.arrival.sent
                && again.arrival.atKeyWindow == line.arrival.atKeyWindow,
            "a key line read, written and read again is the same", text);
        Require(!ReceivedItem(text).empty(), "a key line is a received item", text);
        break;
    }
    case MessageLine: {
        PlayerLogLine again = ReadPlayerLogLine(MessageLogLine(line.keyName, line.wParam, line.lParam, line.arrival));
        Require(again.kind == MessageLine && again.keyName == line.keyName && again.wParam == line.wParam
                && again.lParam == line.lParam && again.arrival.sent == line.arrival.sent
                && again.arrival.atKeyWindow == line.arrival.atKeyWindow,
            "a message line read, written and read again is the same", text);
        Require(!ReceivedItem(text).empty(), "a message line is a received item", text);
        break;
    }
    case MarkLine: {
        PlayerLogLine again = ReadPlayerLogLine(MarkLogLine(line.run, line.mark));
        Require(again.kind == MarkLine && again.run == line.run && again.mark == line.mark,
            "a mark read, written and read again is the same", text);
        Require(ReceivedItem(text).empty(), "a mark is no received item", text);
        break;
    }
    case OtherLine:
        Require(ReceivedItem(text).empty(), "another line is no received item", text);
        break;
    }
}

// The host's crediting: each event waits for its own mark, the next one.
void CheckCredit(const std::vector<std::string>& lines)
{
    unsigned long mark = 1;
    std::vector<std::string> credited;
    for (const std::string& text : lines) {
        std::size_t before = credited.size();
        bool foreign = false;
        bool reached = CreditLine(text, kRun, mark, &credited, &foreign);
        Require(!foreign || (ReadPlayerLogLine(text).kind == MarkLine && ReadPlayerLogLine(text).run != kRun),
            "only another run's mark tells of another host", text);
        // A line is added, or nothing, or the lines are dropped.
        Require(credited.size() <= before + 1, "one line credited at a time", text);
        if (credited.size() == before + 1)
            Require(credited.back() == text && ReadPlayerLogLine(text).kind != MarkLine, "no mark is an event's line",
                text);
        if (!reached)
            continue;
        // The event's lines as the host shows them.
        std::size_t shown = 0;
        std::vector<RepeatedLine> collapsed = CollapseRepeats(credited);
        for (std::size_t i = 0; i < collapsed.size(); ++i) {
            shown += collapsed[i].count;
            Require(i == 0 || collapsed[i].line != collapsed[i - 1].line, "repeats are collapsed", text);
        }
        Require(shown == credited.size(), "collapsed lines keep their count", text);
        ++mark;
        credited.clear();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> whole = Split(bytes, false);
    Require(whole == ModelLines(bytes, false), "the lines are the log's whole lines");
    Require(Split(bytes, true) == whole, "the lines do not depend on the reads");
    for (const std::string& line : whole)
        CheckRead(line);
    CheckCredit(whole);
    return 0;
}
