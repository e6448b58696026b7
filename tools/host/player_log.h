// Follows the stand-in player's log. After each event a mark is posted to
// the player; the lines it logs after the previous mark of this run and
// before this one are that event's, and nothing else is.
#ifndef TOOLS_HOST_PLAYER_LOG_H
#define TOOLS_HOST_PLAYER_LOG_H

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

// What the player logged for one event.
struct PlayerReport {
    bool answered;                  // it took the event's mark in time
    std::string why;                // when not, why not
    std::vector<std::string> lines; // what it logged before the mark
};

class PlayerLog {
public:
    // Starts following the log at its present end: whatever is already in it
    // belongs to earlier runs. Returns "" or what is wrong with the file.
    std::string Open(const char* logPath);

    bool Active() const { return !path.empty(); }

    // Marks the player's queue and reads its log up to that mark.
    PlayerReport UpToNextMark(DWORD timeoutMs);

private:
    void ReadNewLines();

    std::string path;
    UINT markMessage = 0;
    unsigned long run = 0; // tells this run's marks from any other's
    unsigned long lastMark = 0;
    unsigned long long offset = 0;
    std::deque<std::string> pending;
};

#endif
