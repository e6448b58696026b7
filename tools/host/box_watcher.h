// The boxes a call into the plug-in shows. The host's main thread waits
// while the plug-in's thread makes a call, and looks for the dialog boxes of
// that thread every few milliseconds (Look). Configure shows one box, the
// About box, with OK: the host presses OK in it when answering, or else
// tells the watcher that a person is reading it, which stops the call's
// bound, and that it was closed, which starts the bound again. Every other
// box (a second one, one without OK, any box of another call) is a fault of
// the plug-in: it is named by its caption, text and buttons, and the host
// presses a button in it, so that the call goes on and never reads as one
// that did not return.
#ifndef TOOLS_HOST_BOX_WATCHER_H
#define TOOLS_HOST_BOX_WATCHER_H

#include <windows.h>

#include <set>
#include <string>

class BoxWatcher {
public:
    // Watches the boxes of thread during the call `call` ("Configure") for
    // script line `line`. aboutBox: the call is
    // Configure; person: a person at the display closes its box. bound is
    // the call's, within which the press of a button must be taken.
    BoxWatcher(DWORD thread, int line, const std::string& call, bool aboutBox, bool person, DWORD bound);

    // Looks once at the thread's boxes, and acts on each new one.
    void Look();

    // Once the call has returned: whether an About box appeared, and what
    // became of it; the faults said; how long a person had it up.
    bool Appeared() const { return appeared; }
    const std::string& Note() const { return note; }
    int Faults() const { return faults; }
    DWORD PersonMs() const { return personMs; }

private:
    static std::string Describe(HWND box);
    // Presses the box's OK, or else its Cancel, No or first button: the name
    // of the button pressed, or "" (why in *problem).
    std::string Press(HWND box, std::string* problem);
    void Fault(const std::string& what);

    DWORD boxThread;
    int scriptLine;
    std::string callName;
    bool about;
    bool byPerson;
    DWORD timeoutMs;
    std::set<HWND> seen;
    HWND personBox = nullptr; // the About box a person is reading
    DWORD personSince = 0;
    bool appeared = false;
    std::string note;
    int faults = 0;
    DWORD personMs = 0;
};

#endif
