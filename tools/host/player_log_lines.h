// The pure part of following the stand-in player's log: cutting the bytes
// read into lines, and crediting each line to an event by the player's marks
// (player_log.h posts the marks and reads the file).
#ifndef TOOLS_HOST_PLAYER_LOG_LINES_H
#define TOOLS_HOST_PLAYER_LOG_LINES_H

#include <string>
#include <vector>

// What the player logged for one event.
struct PlayerReport {
    enum Status {
        NotFollowed, // the host was not given the player's log
        Answered,    // the player took the event's mark in time
        NoAnswer,    // it did not; why says why
    };
    Status status;
    std::string why;
    std::vector<std::string> lines; // what it logged before the mark
    bool foreign = false;           // a mark of another run came meanwhile
};

// Cuts the log's bytes, in whatever pieces they are read, into lines: a CR
// before a line end is dropped, and a line the player is still writing waits
// for the bytes that end it.
class LogLineSplitter {
public:
    // The lines that these bytes complete, in order.
    std::vector<std::string> Add(const std::string& bytes);

private:
    std::string partial;
};

// Takes one log line while waiting for mark `mark` of run `run`: true when it
// is that mark. An earlier mark of the run, come late, drops the lines before
// it (they were an earlier event's); a mark of another run is nobody's line,
// and sets *foreign: another host is driving the player; every other line
// goes to eventLines.
bool CreditLine(const std::string& line, unsigned long run, unsigned long mark, std::vector<std::string>* eventLines,
    bool* foreign);

// CreditLine over a run's whole log, which also tells another host's marks
// from an earlier run's: the player's queue keeps its order, so marks of
// earlier runs, come late, are logged before this run's first mark, and a
// mark of another run logged after it was posted while this run was on.
class MarkCredit {
public:
    explicit MarkCredit(unsigned long thisRun) : run(thisRun) { }

    // Takes one log line while waiting for mark `mark` into report (its
    // lines, and foreign once another host is seen): true when it is that
    // mark.
    bool Take(const std::string& line, unsigned long mark, PlayerReport* report);

private:
    unsigned long run;
    bool ownMarkSeen = false;
};

#endif
