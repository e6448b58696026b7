// The calls into the plug-in: its five exports, found by name in the module
// loaded, each call made on the plug-in's own thread as a cdecl caller makes
// it, told to the watcher (which bounds it) and checked for what it left
// behind: the stack and the registers a cdecl caller relies on, the host's
// standard handles, the boxes it showed, the keys it sent the host's own
// windows, and how long it took.
#ifndef TOOLS_HOST_PLUGIN_CALLS_H
#define TOOLS_HOST_PLUGIN_CALLS_H

#include "plugin_thread.h"
#include "worker_records.h"

#include <windows.h>

#include "../../plugin/remote_bridge.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// The five exports, as found by name in the loaded module, with the types
// the plug-in's own header gives them.
struct Plugin {
#define HOST_PLUGIN_MEMBER(name) name##Function name;
    REMOTEBRIDGE_FOR_EACH_EXPORT(HOST_PLUGIN_MEMBER)
#undef HOST_PLUGIN_MEMBER
};

// One call into the plug-in at a time, on the plug-in's thread; the watcher
// bounds it.
class Calls {
public:
    // counts: the run's, which each call's faults add to.
    Calls(DWORD bound, Tally* counts) : tally(*counts), timeoutMs(bound) { }

    Tally& Counts() { return tally; }

    // Starts the plug-in's thread, with the host's window on it.
    bool Start();

    // Runs job as the call `name` for script line `line` (0: outside the
    // script); a call that ends its thread ends the run.
    void Make(int line, const char* name, const std::function<void()>& job);

    // Calls an export with 32-bit argument slots, as the host's cdecl caller
    // does, and says once per export when it removed its arguments itself
    // or changed what a cdecl function keeps.
    DWORD Export(int line, const char* name, const void* function, std::vector<DWORD> slots);

    // The next call is Configure, which shows the About box; person: a
    // person at the display closes it. Afterwards: whether it appeared, and
    // what became of it.
    void NextShowsAboutBox(bool person);
    bool AboutBoxAppeared() const { return aboutAppeared; }
    const std::string& AboutBoxNote() const { return aboutNote; }

    DWORD ThreadId() const { return thread.Id(); }
    HWND Window() const { return thread.Window(); }
    DWORD TimeoutMs() const { return timeoutMs; }

private:
    // The process's standard handles, as a call found them.
    struct StandardHandles {
        HANDLE handles[3] = { GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
            GetStdHandle(STD_ERROR_HANDLE) };
    };

    void CheckHandles(int line, const char* name, const StandardHandles& before);
    void CheckHostWindows(int line, const char* name);
    void CheckTime(int line, const char* name, DWORD ms);

    PluginThread thread;
    Tally& tally;
    DWORD timeoutMs;
    std::set<std::string> slipped;
    std::set<std::string> keptChanged;
    std::set<int> handlesTouched;
    bool aboutNext = false;
    bool personNext = false;
    bool aboutAppeared = false;
    std::string aboutNote;
};

template <class Function>
const void* Address(Function function)
{
    return reinterpret_cast<const void*>(function);
}

// Loads the file named (a full path, made so by the watcher, whose bytes it
// checked), exactly that file: never a DLL of that name found elsewhere by
// the search order, nor one with ".dll" added; and says so before anything
// else. False, said, when it cannot or the module is no plug-in.
bool LoadPlugin(Calls* calls, const std::wstring& path, HMODULE* loaded, Plugin* plugin);

// Prints the wanted-keys mask and the programmable functions' names.
void DescribePlugin(Calls* calls, const Plugin& plugin);

#endif
