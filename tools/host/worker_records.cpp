/*
 * Writes and reads the text records that carry a run's progress, and decides from them when a call
 * has run too long. ApplyRecord splits off the first word, checks the remaining fields and folds
 * them into a WorkerState, which CallOverdue then reads. A record refused with false leaves the
 * state untouched, because the checks come before the first assignment.
 */
#include "worker_records.h"

#include <sstream>

std::string Summary(const Tally& tally)
{
    // With 5 expectations and 2 unmet this says "3 of 5 expectations met".
    std::string summary = "host: " + std::to_string(tally.events) + " events; "
        + std::to_string(tally.expectations - tally.unmet) + " of " + std::to_string(tally.expectations)
        + " expectations met; " + std::to_string(tally.badLines) + " bad lines";
    if (tally.pluginFaults)
        summary += "; " + std::to_string(tally.pluginFaults) + " plug-in faults";
    if (tally.playerFaults)
        summary += "; " + std::to_string(tally.playerFaults) + " player-log faults";
    return summary;
}

std::string CallRecord(int line, const std::string& name)
{
    return "call " + std::to_string(line) + " " + name;
}

std::string TallyRecord(const Tally& tally)
{
    std::ostringstream record;
    record << "tally " << tally.events << " " << tally.expectations << " " << tally.unmet << " " << tally.badLines
           << " " << tally.pluginFaults << " " << tally.calls << " " << tally.playerFaults;
    return record.str();
}

bool ApplyRecord(const std::string& record, WorkerState* state, std::uint32_t now)
{
    std::string::size_type space = record.find(' ');
    // With no space, find gives npos and substr takes the whole record, so "done" is the word and
    // rest is empty.
    std::string word = record.substr(0, space);
    std::string rest = space == std::string::npos ? "" : record.substr(space + 1);
    std::istringstream fields(rest);
    if (word == "call") {
        int line = 0;
        std::string name;
        if (!(fields >> line) || line < 0 || !std::getline(fields >> std::ws, name) || name.empty())
            return false;
        state->inCall = true;
        state->boxShown = false;
        state->boundFrom = now;
        state->line = line;
        state->call = name;
        return true;
    }
    if (word == "done" && rest.empty()) {
        state->inCall = false;
        state->boxShown = false;
        return true;
    }
    if (word == "box" && rest.empty()) {
        if (!state->inCall)
            return false;
        state->boxShown = true;
        return true;
    }
    if (word == "closed" && rest.empty()) {
        if (!state->inCall || !state->boxShown)
            return false;
        state->boxShown = false;
        state->boundFrom = now;
        return true;
    }
    if (word == "tally") {
        Tally tally;
        std::string more;
        // Exactly seven numbers make a tally, in the order TallyRecord writes them; an eighth
        // field lands in more and refuses the record.
        if (!(fields >> tally.events >> tally.expectations >> tally.unmet >> tally.badLines >> tally.pluginFaults
                >> tally.calls >> tally.playerFaults)
            || (fields >> more))
            return false;
        state->tally = tally;
        return true;
    }
    if (word == "end" && !rest.empty()) {
        // Two threads may end the run at once: the first to say so is heard.
        if (state->over)
            return true;
        state->over = true;
        state->withSummary = true;
        state->status = 1;
        state->lastWords = rest;
        return true;
    }
    if (word == "finish" || word == "stop") {
        int status = -1;
        std::string more;
        if (!(fields >> status) || status < 0 || status > 255 || (fields >> more))
            return false;
        // Only a status from 0 to 255 gets here: "finish 256" and "finish 0 x" are refused above.
        state->over = true;
        state->withSummary = word == "finish";
        state->status = status;
        return true;
    }
    return false;
}

bool CallOverdue(const WorkerState& state, std::uint32_t now, std::uint32_t boundMs)
{
    // Unsigned subtraction survives the tick count's wrap to zero: from 0xFFFFFFF0 to 0x10 is 32
    // ms, and a bound of 32 is then already overdue.
    return state.inCall && !state.boxShown && !state.over && static_cast<std::uint32_t>(now - state.boundFrom) >= boundMs;
}

std::string CallAndLine(const std::string& call, int line)
{
    return line ? call + " (line " + std::to_string(line) + ")" : call;
}
