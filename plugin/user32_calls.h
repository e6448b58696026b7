// The USER32 functions the plug-in may call, and nothing else: the one list
// of them, beside the list of its exports (remote_bridge.h). Every check of
// the DLL's imports, the test recorders of both desktops and the names in a
// failure's report come from it; a call the plug-in starts to make goes here
// first. X(name, kind): a Lookup only asks, so its order and number are
// nothing a user could see; an Effect posts, shows or brings to the front,
// and its order is what the user sees.
#ifndef REMOTEBRIDGE_USER32_CALLS_H
#define REMOTEBRIDGE_USER32_CALLS_H

#define PLUGIN_FOR_EACH_USER32_CALL(X) \
    X(FindWindowA, Lookup)             \
    X(GetForegroundWindow, Lookup)     \
    X(GetWindow, Lookup)               \
    X(IsIconic, Lookup)                \
    X(IsWindowVisible, Lookup)         \
    X(MessageBoxA, Effect)             \
    X(PostMessageA, Effect)            \
    X(SetForegroundWindow, Effect)     \
    X(ShowWindowAsync, Effect)

#endif
