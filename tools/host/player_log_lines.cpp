#include "player_log_lines.h"
#include "../player/player_log_format.h"

std::vector<std::string> LogLineSplitter::Add(const std::string& bytes)
{
    std::vector<std::string> lines;
    partial += bytes;
    std::string::size_type begin = 0;
    std::string::size_type newline;
    while ((newline = partial.find('\n', begin)) != std::string::npos) {
        std::string line = partial.substr(begin, newline - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        begin = newline + 1;
    }
    partial.erase(0, begin);
    return lines;
}

bool CreditLine(const std::string& line, unsigned long run, unsigned long mark, std::vector<std::string>* eventLines,
    bool* foreign)
{
    PlayerLogLine read = ReadPlayerLogLine(line);
    if (read.kind != MarkLine) {
        eventLines->push_back(line);
        return false;
    }
    if (read.run != run) {
        *foreign = true;
        return false;
    }
    if (read.mark == mark)
        return true;
    if (read.mark < mark)
        eventLines->clear();
    return false;
}

bool MarkCredit::Take(const std::string& line, unsigned long mark, PlayerReport* report)
{
    bool foreign = false;
    bool reached = CreditLine(line, run, mark, &report->lines, &foreign);
    if (foreign && ownMarkSeen)
        report->foreign = true;
    PlayerLogLine read = ReadPlayerLogLine(line);
    ownMarkSeen = ownMarkSeen || (read.kind == MarkLine && read.run == run);
    return reached;
}
