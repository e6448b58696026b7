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
// it (they were an earlier event's); any other mark is nobody's; every other
// line goes to eventLines.
bool CreditLine(const std::string& line, unsigned long run, unsigned long mark, std::vector<std::string>* eventLines);

#endif
