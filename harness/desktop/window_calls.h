// What a test sees of the plug-in's window-system calls, on either desktop:
// the stand-in keeps these records itself, and on Windows the recorders put
// in the DLL's import table keep them. Expected tables are written with the
// same builders.
#ifndef HARNESS_DESKTOP_WINDOW_CALLS_H
#define HARNESS_DESKTOP_WINDOW_CALLS_H

#include "user32_calls.h"
#include "window_system.h"

#include <string>

// The list of the USER32 calls the plug-in may make is the plug-in's own
// (user32_calls.h); here, what the tests make of it.
enum class Api {
#define PLUGIN_API_ENUM(name, kind) name,
    PLUGIN_FOR_EACH_USER32_CALL(PLUGIN_API_ENUM)
#undef PLUGIN_API_ENUM
};

enum class CallKind { Lookup, Effect };

struct ApiFunction {
    Api function;
    const char* name; // as USER32.dll exports it
    CallKind kind;
};

const ApiFunction kPluginApi[] = {
#define PLUGIN_API_ROW(name, kind) { Api::name, #name, CallKind::kind },
    PLUGIN_FOR_EACH_USER32_CALL(PLUGIN_API_ROW)
#undef PLUGIN_API_ROW
};

// The USER32 name of the function.
inline const char* ApiName(Api function)
{
    return kPluginApi[static_cast<int>(function)].name;
}

inline bool IsLookup(Api function)
{
    return kPluginApi[static_cast<int>(function)].kind == CallKind::Lookup;
}

// A key message as a window's queue holds it.
struct PostedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// One call and the arguments that matter; a field a function does not take
// stays at its empty value.
struct WindowCall {
    Api function = Api::FindWindowA;
    HWND window = nullptr;   // the window it names; MessageBoxA's owner
    std::string className;   // FindWindowA
    bool titleGiven = false; // FindWindowA: a title other than null
    UINT command = 0;        // GetWindow's GW_ value, ShowWindowAsync's SW_ value
    PostedMessage posted {}; // PostMessageA
    UINT boxType = 0;        // MessageBoxA
};

// The About box as the user is shown it. A box shown while no answer was
// waiting for it (desktop::AnswerNextAboutBox) is never put on the screen:
// it ends at once with 0, and answered is false.
struct AboutBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    bool answered;
};

inline WindowCall CallOn(Api function, HWND window = nullptr)
{
    WindowCall call;
    call.function = function;
    call.window = window;
    return call;
}

inline WindowCall FindWindowCall(const char* className, bool titleGiven = false)
{
    WindowCall call = CallOn(Api::FindWindowA);
    call.className = className ? className : "";
    call.titleGiven = titleGiven;
    return call;
}

inline WindowCall GetForegroundWindowCall()
{
    return CallOn(Api::GetForegroundWindow);
}

inline WindowCall GetWindowCall(HWND window, UINT command)
{
    WindowCall call = CallOn(Api::GetWindow, window);
    call.command = command;
    return call;
}

inline WindowCall IsIconicCall(HWND window)
{
    return CallOn(Api::IsIconic, window);
}

inline WindowCall IsWindowVisibleCall(HWND window)
{
    return CallOn(Api::IsWindowVisible, window);
}

inline WindowCall MessageBoxCall(HWND owner, UINT type)
{
    WindowCall call = CallOn(Api::MessageBoxA, owner);
    call.boxType = type;
    return call;
}

inline WindowCall PostCall(HWND window, const PostedMessage& message)
{
    WindowCall call = CallOn(Api::PostMessageA, window);
    call.posted = message;
    return call;
}

inline WindowCall SetForegroundWindowCall(HWND window)
{
    return CallOn(Api::SetForegroundWindow, window);
}

inline WindowCall ShowWindowAsyncCall(HWND window, int command)
{
    WindowCall call = CallOn(Api::ShowWindowAsync, window);
    call.command = static_cast<UINT>(command);
    return call;
}

#endif
