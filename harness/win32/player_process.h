// A stand-in player in a process of its own, started from the folder of the
// running program, whatever letters its path holds. It is in a job that ends it when this process lets go of
// the job, however this process ends, so no player outlives a crashed test.
#ifndef HARNESS_WIN32_PLAYER_PROCESS_H
#define HARNESS_WIN32_PLAYER_PROCESS_H

#include <windows.h>

#include <string>

class PlayerProcess {
public:
    explicit PlayerProcess(const std::wstring& arguments);
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // The player's window of this class, once it exists; throws when it
    // never comes.
    HWND WaitForWindow(const char* className);
    bool WaitForExit();

private:
    HANDLE job = nullptr;
    PROCESS_INFORMATION process = {};
};

#endif
