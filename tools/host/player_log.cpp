#include "player_log.h"
#include "output.h"
#include "../player/player_log_format.h"
#include "../player/player_protocol.h"

#include <cstdio>

std::string PlayerLog::Open(const wchar_t* logPath)
{
    std::string shown = Utf8(logPath);
    DWORD attributes = GetFileAttributesW(logPath);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "there is no file " + shown + " (start the player with --log FILE first)";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return shown + " is a folder, not the player's log";
    HANDLE file = CreateFileW(logPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "cannot read " + shown + " (Windows error " + std::to_string(GetLastError()) + ")";
    LARGE_INTEGER size;
    BOOL sized = GetFileSizeEx(file, &size);
    CloseHandle(file);
    if (!sized)
        return "cannot tell the size of " + shown;
    path = logPath;
    shownPath = shown;
    offset = static_cast<unsigned long long>(size.QuadPart);
    playerWasRunning = FindWindowA(kKeyWindowClass, nullptr) != nullptr;
    markMessage = RegisterWindowMessageA(kPlayerMarkMessage);
    // The process number alone may come back in a later run; the clock
    // makes a repeat unlikely, and the log is read from its end anyway.
    run = (GetCurrentProcessId() * 2654435761ul ^ GetTickCount()) % 1000000000ul + 1;
    credit = MarkCredit(run);
    return "";
}

std::string PlayerLog::WaitUntilReady(DWORD timeoutMs)
{
    bool logged = playerWasRunning;
    DWORD start = GetTickCount();
    for (;;) {
        ReadNewLines();
        for (const std::string& line : pending) {
            if (ReadPlayerLogLine(line).kind == ReadyLine)
                logged = true;
        }
        bool window = FindWindowA(kKeyWindowClass, nullptr) != nullptr;
        if (window && logged)
            return "";
        if (GetTickCount() - start >= timeoutMs) {
            if (!window)
                return "no player is running: no window of class \"" + std::string(kKeyWindowClass) + "\" appeared within "
                    + std::to_string(timeoutMs) + " ms";
            return "the player logged no \"ready\" in " + shownPath + " within " + std::to_string(timeoutMs)
                + " ms: is it writing another log?";
        }
        Sleep(5);
    }
}

PlayerReport PlayerLog::UpToNextMark(DWORD timeoutMs)
{
    PlayerReport report { PlayerReport::NoAnswer, "", {} };
    HWND key = FindWindowA(kKeyWindowClass, nullptr);
    if (!key) {
        report.why = "no player is running: there is no window of class \"" + std::string(kKeyWindowClass) + "\"";
        return report;
    }
    unsigned long mark = ++lastMark;
    PostMessageA(key, markMessage, mark, static_cast<LPARAM>(run));
    DWORD start = GetTickCount();
    for (;;) {
        ReadNewLines();
        while (!pending.empty()) {
            std::string line = pending.front();
            pending.pop_front();
            bool reached = credit.Take(line, mark, &report);
            if (reached) {
                report.status = PlayerReport::Answered;
                return report;
            }
        }
        if (GetTickCount() - start >= timeoutMs)
            break;
        Sleep(2);
    }
    report.why = "the player did not answer within " + std::to_string(timeoutMs) + " ms";
    return report;
}

// Queues the whole lines the player has written since the last read; a line
// it is still writing waits for the next. A log shorter than what was read
// of it was begun anew: what was queued of the old one is dropped.
void PlayerLog::ReadNewLines()
{
    FILE* log = _wfopen(path.c_str(), L"rb");
    if (!log)
        return;
    std::string text;
    if (_fseeki64(log, 0, SEEK_END) == 0) {
        long long size = _ftelli64(log);
        if (size >= 0 && static_cast<unsigned long long>(size) < offset) {
            offset = 0;
            splitter = LogLineSplitter();
            pending.clear();
        }
    }
    if (_fseeki64(log, static_cast<long long>(offset), SEEK_SET) == 0) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, log)) > 0)
            text.append(buffer, got);
    }
    std::fclose(log);
    offset += text.size();
    for (const std::string& line : splitter.Add(text))
        pending.push_back(line);
}
