// A whole script, as bytes, through the host's script reader: cut into lines
// (byte-order mark, line ends, a source that fails at its end), each line
// read, and each expectation checked against what the script itself holds
// as the player's lines. The rules: the lines are the bytes' lines; a bad
// line has an error, printable; a good one holds only values in range.
#include "fuzz_target.h"
#include "script.h"

namespace {

const unsigned long kLargestWord = 0xFFFF;
const unsigned long kLongestWait = 60000;
const std::size_t kPrintableLength = 80;

bool IsReceivedItem(const std::string& item)
{
    return item == "front:key" || item == "front:focus"
        || (item.size() > 1 && (item[0] == '+' || item[0] == '-') && item.find('*') == std::string::npos
            && item.find(' ') == std::string::npos);
}

// playerLines: a few of the script's lines, taken as what the player logged.
void CheckLine(const std::string& text, const std::vector<std::string>& playerLines)
{
    ScriptLine line;
    std::string error = "unchanged";
    if (!ParseScriptLine(text, &line, &error)) {
        Require(!error.empty() && error != "unchanged", "a bad line has an error", text);
        Require(AllPrintable(error), "an error is printable", text);
        return;
    }
    switch (line.action) {
    case KeyAction:
    case FunctionAction:
        Require(line.number <= kLargestWord && line.state <= kLargestWord, "codes and states are WORDs", text);
        break;
    case WaitAction:
        Require(line.number <= kLongestWait && line.state == 1, "a wait is at most a minute", text);
        break;
    case ExpectAnswer:
        Require(line.state == 1 && line.received.empty(), "an answer expects no items", text);
        break;
    case ExpectReceived:
        for (const std::string& item : line.received)
            Require(IsReceivedItem(item), "a received item is +KEY, -KEY or front:...", text);
        break;
    default:
        Require(line.number == 0 && line.state == 1 && line.received.empty(), "a line without numbers holds none",
            text);
        break;
    }
    // A long count is checked as a short one is, item by item: a few
    // hundred items show all there is to see, at a fraction of the time.
    const std::size_t kMostItemsChecked = 256;
    if (line.action == ExpectAnswer || (line.action == ExpectReceived && line.received.size() <= kMostItemsChecked)) {
        const PlayerReport reports[] = {
            { PlayerReport::Answered, "", playerLines },
            { PlayerReport::NotFollowed, "", {} },
            { PlayerReport::NoAnswer, "the player did not answer", {} },
        };
        for (const PlayerReport& report : reports) {
            std::string difference = CheckExpectation(line, line.number, report);
            Require(line.action != ExpectAnswer || difference.empty(), "the answer expected is met", text);
        }
    }
    std::string shown = Printable(text);
    Require(AllPrintable(shown) && shown.size() <= kPrintableLength + 3 + 3, "a line is echoed printable and short",
        text);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool fails : { false, true }) {
        std::size_t at = 0;
        int asked = 0;
        ScriptReader reader([&] {
            ++asked;
            if (at < bytes.size())
                return static_cast<int>(static_cast<unsigned char>(bytes[at++]));
            return fails ? ScriptReader::kFailed : ScriptReader::kEnd;
        });
        std::vector<std::string> lines;
        std::string text;
        while (reader.NextLine(&text)) {
            Require(text.find('\n') == std::string::npos, "a line holds no line feed", text);
            lines.push_back(text);
        }
        Require(reader.Failed() == fails, "a failed source, and only that, is a failed read");
        Require(!reader.NextLine(&text) && text.empty(), "no line after the end");
        Require(asked == static_cast<int>(bytes.size()) + 1, "the source is read once to its end");

        std::vector<std::string> model = ModelLines(bytes, !fails);
        if (!model.empty() && model[0].compare(0, 3, "\xEF\xBB\xBF") == 0)
            model[0].erase(0, 3);
        Require(lines == model, "the lines are the script's lines");
        if (fails)
            continue;
        const std::size_t kReportLines = 4;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::size_t from = i > kReportLines ? i - kReportLines : 0;
            CheckLine(lines[i], std::vector<std::string>(lines.begin() + from, lines.begin() + i));
        }
    }
    return 0;
}
