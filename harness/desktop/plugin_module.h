// The plug-in as the tests load and call it: the built module, loaded afresh
// on a fresh desktop. On the stand-in it is the shared module opened with
// dlopen (standin_plugin.cpp); on Windows the DLL, loaded by file name from
// the program's own folder, with its imports recorded
// (win32/plugin_imports.cpp).
#ifndef HARNESS_DESKTOP_PLUGIN_MODULE_H
#define HARNESS_DESKTOP_PLUGIN_MODULE_H

#include "remote_bridge.h"

// The exports as the host calls them: every argument a full 32-bit slot, of
// which the plug-in must read only what its own types say. A second view of
// the declarations in remote_bridge.h, on purpose; its members bear the
// exports' names, and ResolveExports fails to build if one is missing.
struct PluginExports {
    DWORD(WINAPIV* WhatKeysDoYouWant)(void);
    LPCSTR(WINAPIV* EnumerateProgrammableFunction)(DWORD index);
    int(WINAPIV* Configure)(HWND owner);
    BOOL(WINAPIV* AreYouInFocus)(void);
    BOOL(WINAPIV* HandleKey)(DWORD isFunction, DWORD code, DWORD state);
};

// The names the module must export, and nothing else.
const char* const kExportNames[] = {
#define PLUGIN_EXPORT_NAME(name) #name,
    REMOTEBRIDGE_FOR_EACH_EXPORT(PLUGIN_EXPORT_NAME)
#undef PLUGIN_EXPORT_NAME
};

// Fills in every export from lookup(name), which returns the export's
// address, or throws when the module lacks it.
template <class Lookup>
PluginExports ResolveExports(Lookup lookup)
{
    PluginExports exports;
#define PLUGIN_RESOLVE_EXPORT(name) exports.name = reinterpret_cast<decltype(exports.name)>(lookup(#name));
    REMOTEBRIDGE_FOR_EACH_EXPORT(PLUGIN_RESOLVE_EXPORT)
#undef PLUGIN_RESOLVE_EXPORT
    return exports;
}

// Resets the desktop (desktop::Reset), then loads the module afresh, its
// latch at 0; the record of calls starts empty.
PluginExports LoadPlugin();
void FreePlugin();

#endif
