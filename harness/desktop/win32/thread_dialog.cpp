#include "thread_dialog.h"

namespace {

struct Search {
    bool visibleOnly;
    HWND found;
};

BOOL CALLBACK NoteDialog(HWND window, LPARAM lParam)
{
    Search* search = reinterpret_cast<Search*>(lParam);
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpA(className, "#32770") != 0 || (search->visibleOnly && !IsWindowVisible(window)))
        return TRUE;
    search->found = window;
    return FALSE;
}

}

HWND DialogOfThread(DWORD thread, bool visibleOnly)
{
    Search search = { visibleOnly, nullptr };
    if (thread)
        EnumThreadWindows(thread, NoteDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}
