// A stand-in player, or another program of the suite, in a process of its
// own, started from the folder of the running program, whatever letters and
// length its path has. It is in a job that ends it when this process lets go
// of the job, however this process ends, so no child outlives a crashed test.
#ifndef HARNESS_DESKTOP_WIN32_PLAYER_PROCESS_H
#define HARNESS_DESKTOP_WIN32_PLAYER_PROCESS_H

#include <windows.h>

#include <string>

class PlayerProcess {
public:
    // The stand-in player beside the running program, with the arguments.
    explicit PlayerProcess(const std::wstring& arguments);
    // Any program, by its full path.
    PlayerProcess(const std::wstring& program, const std::wstring& arguments);
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // The process's window of this class, once it exists; throws when it
    // never comes.
    HWND WaitForWindow(const char* className);
    bool WaitForExit();

private:
    void Start(const std::wstring& program, const std::wstring& arguments);

    HANDLE job = nullptr;
    PROCESS_INFORMATION process = {};
    std::wstring path; // as started, for the words of a failure
    bool isPlayer = false; // the stand-in player beside the running program
};

#endif
