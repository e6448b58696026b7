// The plug-in on the tests' Win32 desktop: the built DLL, loaded by file
// name from the program's own folder, its USER32 imports pointed at
// recorders that log each call and pass it on, so the tests see every
// window-system call it makes.
#include "desktop.h"
#include "plugin_module.h"
#include "paths.h"
#include "windows_text.h"
#include "win32/pe_tables.h"
#include "win32_desktop_parts.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

HMODULE module = nullptr;
std::vector<WindowCall> calls;

// FindWindowA's answers, once desktop::RememberFoundWindows has asked for
// them: the class asked for (no title given) and the window found.
bool remembering = false;
std::vector<std::pair<std::string, HWND>> found;

void Record(const WindowCall& call)
{
    calls.push_back(call);
}

HWND WINAPI RecordFindWindowA(LPCSTR className, LPCSTR windowName)
{
    Record(FindWindowCall(className, windowName != nullptr));
    if (!remembering || !className || windowName || IS_INTRESOURCE(className))
        return FindWindowA(className, windowName);
    for (const auto& answer : found) {
        if (answer.first == className)
            return answer.second;
    }
    HWND window = FindWindowA(className, nullptr);
    found.emplace_back(className, window);
    return window;
}

HWND WINAPI RecordGetForegroundWindow(void)
{
    Record(GetForegroundWindowCall());
    return GetForegroundWindow();
}

HWND WINAPI RecordGetWindow(HWND window, UINT command)
{
    Record(GetWindowCall(window, command));
    return GetWindow(window, command);
}

BOOL WINAPI RecordIsIconic(HWND window)
{
    Record(IsIconicCall(window));
    return IsIconic(window);
}

BOOL WINAPI RecordIsWindowVisible(HWND window)
{
    Record(IsWindowVisibleCall(window));
    return IsWindowVisible(window);
}

BOOL WINAPI RecordPostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Record(PostCall(window, PostedMessage { message, wParam, lParam }));
    BOOL posted = PostMessageA(window, message, wParam, lParam);
    if (posted && message >= WM_KEYFIRST && message <= WM_KEYLAST)
        win32_desktop::NotePluginKey(window, PostedMessage { message, wParam, lParam });
    return posted;
}

BOOL WINAPI RecordSetForegroundWindow(HWND window)
{
    Record(SetForegroundWindowCall(window));
    return win32_desktop::SetForegroundUnlessRefused(window);
}

BOOL WINAPI RecordShowWindowAsync(HWND window, int command)
{
    Record(ShowWindowAsyncCall(window, command));
    return ShowWindowAsync(window, command);
}

int WINAPI RecordMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    Record(MessageBoxCall(owner, type));
    return win32_desktop::ShowAboutBox(owner, text, caption, type);
}

struct Recorder {
    Api function;
    void* recorder;
};

const Recorder kRecorders[] = {
    { Api::FindWindowA, reinterpret_cast<void*>(RecordFindWindowA) },
    { Api::GetForegroundWindow, reinterpret_cast<void*>(RecordGetForegroundWindow) },
    { Api::GetWindow, reinterpret_cast<void*>(RecordGetWindow) },
    { Api::IsIconic, reinterpret_cast<void*>(RecordIsIconic) },
    { Api::IsWindowVisible, reinterpret_cast<void*>(RecordIsWindowVisible) },
    { Api::MessageBoxA, reinterpret_cast<void*>(RecordMessageBoxA) },
    { Api::PostMessageA, reinterpret_cast<void*>(RecordPostMessageA) },
    { Api::SetForegroundWindow, reinterpret_cast<void*>(RecordSetForegroundWindow) },
    { Api::ShowWindowAsync, reinterpret_cast<void*>(RecordShowWindowAsync) },
};

// Exactly what the plug-in may import (window_calls.h): anything else fails
// the load.
void* RecorderFor(const char* name)
{
    for (const ApiFunction& allowed : kPluginApi) {
        if (std::string(allowed.name) != name)
            continue;
        for (const Recorder& recorder : kRecorders) {
            if (recorder.function == allowed.function)
                return recorder.recorder;
        }
        throw std::runtime_error(std::string("the test desktop has no recorder for ") + name);
    }
    throw std::runtime_error(std::string("the plug-in imports ") + name + ", which it may not call");
}

// Points every slot of the module's import address table at its recorder.
void RecordImports(HMODULE dll)
{
    std::string problem = ForEachImport(dll, [](const ImportedFunction& imported) {
        void* recorder = RecorderFor(imported.name);
        DWORD protection;
        win32_desktop::Check(
            VirtualProtect(imported.slot, sizeof *imported.slot, PAGE_READWRITE, &protection), "VirtualProtect");
        *imported.slot = reinterpret_cast<ULONG_PTR>(recorder);
        win32_desktop::Check(
            VirtualProtect(imported.slot, sizeof *imported.slot, protection, &protection), "VirtualProtect");
    });
    if (!problem.empty())
        throw std::runtime_error("cannot read the plug-in's imports: " + problem);
}

void* Export(const char* name)
{
    FARPROC address = GetProcAddress(module, name);
    if (!address)
        throw std::runtime_error(std::string("the plug-in does not export ") + name);
    return reinterpret_cast<void*>(address);
}

}

PluginExports LoadPlugin()
{
    desktop::Reset();
    // By its full path, so no other file of the name is loaded instead, and
    // in wide characters, so the folder may have any name.
    std::wstring path = BesideProgram(L"" PLUGIN_FILE_NAME);
    module = LoadLibraryW(Launchable(path).c_str());
    if (!module)
        throw std::runtime_error("cannot load " + Utf8(path) + ": " + WindowsErrorText(GetLastError()));
    static bool named = false;
    if (!named) {
        // Which file the tests ran against, once per run.
        std::wstring loaded(32768, L'\0');
        loaded.resize(GetModuleFileNameW(module, &loaded[0], static_cast<DWORD>(loaded.size())));
        PrintLine("plug-in: " + Utf8(loaded));
        named = true;
    }
    RecordImports(module);
    calls.clear();
    return ResolveExports(Export);
}

void FreePlugin()
{
    // A box comes only from a call into the loaded plug-in.
    win32_desktop::CallOffAboutBoxCloser();
    if (module)
        win32_desktop::Check(FreeLibrary(module) != FALSE, "FreeLibrary");
    module = nullptr;
}

namespace win32_desktop {

void ForgetCalls()
{
    calls.clear();
    remembering = false;
    found.clear();
}

}

namespace desktop {

void RememberFoundWindows()
{
    remembering = true;
}

std::vector<WindowCall> TakeCalls()
{
    std::vector<WindowCall> taken;
    taken.swap(calls);
    return taken;
}

}
