// Follows the stand-in player's log. After each event a mark is posted to
// the player; the lines it logs after the previous mark of this run and
// before this one are that event's, and nothing else is (player_log_lines.h).
#ifndef TOOLS_HOST_PLAYER_LOG_H
#define TOOLS_HOST_PLAYER_LOG_H

#include "player_log_lines.h"

#include <windows.h>

#include <deque>
#include <string>

class PlayerLog {
public:
    // Starts following the log at its present end: whatever is already in it
    // belongs to earlier runs. A log that shrinks later was begun anew by a
    // player started since, and is read from its start. Returns "" or what
    // is wrong with the file.
    std::string Open(const wchar_t* logPath);

    bool Active() const { return !path.empty(); }

    // Waits up to timeoutMs for the player to be ready: its key window
    // exists, and, unless it was running when the log was opened, it has
    // logged its "ready". Returns "" or why it is not ready.
    std::string WaitUntilReady(DWORD timeoutMs);

    // Marks the player's queue and reads its log up to that mark.
    PlayerReport UpToNextMark(DWORD timeoutMs);

private:
    void ReadNewLines();

    std::wstring path;
    std::string shownPath;
    UINT markMessage = 0;
    unsigned long run = 0; // tells this run's marks from any other's
    unsigned long lastMark = 0;
    unsigned long long offset = 0;
    bool playerWasRunning = false;
    MarkCredit credit { 0 };
    LogLineSplitter splitter;
    std::deque<std::string> pending;
};

#endif
