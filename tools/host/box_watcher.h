// The About box's watcher: from a thread of its own (the box holds the
// calling thread) it watches for the dialog box that the thread calling
// Configure shows, whatever its caption, and presses OK in it when
// answering, or else tells the watcher that a person is reading it, which
// stops the call's bound, and that it was closed, which starts the bound
// again.
#ifndef TOOLS_HOST_BOX_WATCHER_H
#define TOOLS_HOST_BOX_WATCHER_H

#include <windows.h>

#include <string>

class BoxWatcher {
public:
    // Starts watching for a box of the thread, shown for script line `line`;
    // bound is the call's, within which an answering watcher gives up.
    BoxWatcher(DWORD thread, DWORD bound, bool answering, int line);

    // Once Configure has returned: whether a box appeared, and what was done
    // with it.
    bool Finish(std::string* what);

private:
    static DWORD WINAPI Main(LPVOID self);
    static BOOL CALLBACK FindText(HWND child, LPARAM found);
    static std::string Describe(HWND box);
    void Watch();
    void WaitUntilClosed(HWND box);
    void Answer(HWND box, const std::string& described);

    DWORD boxThread;
    DWORD timeoutMs;
    bool answer;
    int scriptLine;
    HANDLE stop;
    HANDLE watcher;
    HDESK desktop = nullptr; // the desktop of the thread that shows the box
    bool appeared = false;
    std::string note;
};

#endif
