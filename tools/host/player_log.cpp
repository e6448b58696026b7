#include "player_log.h"
#include "../player/player_protocol.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The mark's number when line is a mark of this run, otherwise 0.
unsigned long MarkOfRun(const std::string& line, unsigned long run)
{
    unsigned long lineRun = 0;
    unsigned long mark = 0;
    char rest = 0;
    if (std::sscanf(line.c_str(), "mark %lu.%lu%c", &lineRun, &mark, &rest) != 2 || lineRun != run)
        return 0;
    return mark;
}

bool IsMark(const std::string& line)
{
    return line.compare(0, 5, "mark ") == 0;
}

}

std::string PlayerLog::Open(const char* logPath)
{
    DWORD attributes = GetFileAttributesA(logPath);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "there is no file " + std::string(logPath) + " (start the player with --log FILE first)";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return std::string(logPath) + " is a folder, not the player's log";
    HANDLE file = CreateFileA(logPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "cannot read " + std::string(logPath) + " (Windows error " + std::to_string(GetLastError()) + ")";
    LARGE_INTEGER size;
    BOOL sized = GetFileSizeEx(file, &size);
    CloseHandle(file);
    if (!sized)
        return "cannot tell the size of " + std::string(logPath);
    path = logPath;
    offset = static_cast<unsigned long long>(size.QuadPart);
    markMessage = RegisterWindowMessageA(kPlayerMarkMessage);
    // The process number alone may come back in a later run; the clock
    // makes a repeat unlikely, and the log is read from its end anyway.
    run = (GetCurrentProcessId() * 2654435761ul ^ GetTickCount()) % 1000000000ul + 1;
    return "";
}

PlayerReport PlayerLog::UpToNextMark(DWORD timeoutMs)
{
    PlayerReport report { false, "", {} };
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
            unsigned long seen = MarkOfRun(line, run);
            if (seen == mark) {
                report.answered = true;
                return report;
            }
            // An earlier mark that came late: what came before it was an
            // earlier event's.
            if (seen != 0 && seen < mark)
                report.lines.clear();
            else if (!IsMark(line))
                report.lines.push_back(line);
        }
        if (GetTickCount() - start >= timeoutMs)
            break;
        Sleep(2);
    }
    report.why = "the player did not answer within " + std::to_string(timeoutMs) + " ms";
    return report;
}

// Queues the whole lines the player has written since the last read; a line
// it is still writing waits for the next.
void PlayerLog::ReadNewLines()
{
    FILE* log = std::fopen(path.c_str(), "rb");
    if (!log)
        return;
    std::string text;
    if (_fseeki64(log, static_cast<long long>(offset), SEEK_SET) == 0) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, log)) > 0)
            text.append(buffer, got);
    }
    std::fclose(log);
    std::string::size_type end = text.rfind('\n');
    if (end == std::string::npos)
        return;
    offset += end + 1;
    std::string::size_type begin = 0;
    while (begin <= end) {
        std::string::size_type newline = text.find('\n', begin);
        std::string line = text.substr(begin, newline - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pending.push_back(line);
        begin = newline + 1;
    }
}
