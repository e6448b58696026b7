#include "plugin_calls.h"

#include "box_watcher.h"
#include "pe_image.h"
#include "plugin_image.h"
#include "output.h"
#include "paths.h"
#include "player_log_format.h"
#include "script.h"
#include "stack_probe.h"
#include "worker_link.h"

#include <cstdio>

namespace {

const char kHostClass[] = "HostSimulatorWindow";
// A call that holds the host's thread longer is slow: the remote waits with
// it. Time a person has the About box up does not count.
const DWORD kSlowCallMs = 1000;
// How much of a returned name is read at most.
const size_t kLongestFunctionName = 4096;
const unsigned kMostProgrammableFunctions = 256;

}

bool Calls::Start()
{
    bool started = thread.Start(kHostClass, "Host simulator");
    SetPluginThread(thread.Id());
    return started;
}

void Calls::Make(int line, const char* name, const std::function<void()>& job)
{
    BeginCall(line, name);
    // The counts as they stand, for a run that ends in this call.
    SendTally();
    Record(CallRecord(line, name));
    StandardHandles before;
    BoxWatcher boxes(thread.Id(), line, name, aboutNext, personNext, timeoutMs);
    aboutNext = false;
    DWORD start = GetTickCount();
    if (!thread.Run(job, [&] { boxes.Look(); }))
        EndRunFailed("host: the plug-in ended the calling thread in " + CallInProgress());
    DWORD took = GetTickCount() - start - boxes.PersonMs();
    // What the plug-in printed with the C runtime the host shares goes
    // out now, to the watcher, as the plug-in's.
    std::fflush(stdout);
    std::fflush(stderr);
    Record("done");
    aboutAppeared = boxes.Appeared();
    aboutNote = boxes.Note();
    tally.pluginFaults += boxes.Faults();
    CheckHandles(line, name, before);
    CheckHostWindows(line, name);
    CheckTime(line, name, took);
    SendTally();
    EndCall();
}

void Calls::NextShowsAboutBox(bool person)
{
    aboutNext = true;
    personNext = person;
}

DWORD Calls::Export(int line, const char* name, const void* function, std::vector<DWORD> slots)
{
    DWORD result = 0;
    CallEffects effects = {};
    Make(line, name, [&] { result = CallWithSlots(function, slots.data(), static_cast<int>(slots.size()), &effects); });
    std::string where = line ? "line " + std::to_string(line) : "host";
    if (effects.bytesRemoved != 0 && slipped.insert(name).second) {
        ++tally.pluginFaults;
        SendTally();
        Say("%s: %s removed %d bytes of its arguments: the host expects cdecl\n", where.c_str(), name,
            effects.bytesRemoved);
    }
    std::string changed = KeptChanged(effects.before, effects.after);
    if (!changed.empty() && keptChanged.insert(name).second) {
        ++tally.pluginFaults;
        SendTally();
        Say("%s: %s returned with %s: a cdecl function keeps EBX, ESI, EDI and EBP, the direction flag clear, and "
            "the x87 control word and MXCSR as it found them\n",
            where.c_str(), name, changed.c_str());
    }
    return result;
}

// The host's own windows take no key: one posted to the window in front
// (the host's), or broadcast to every window (the hidden bystander too),
// was meant for the player's key window.
void Calls::CheckHostWindows(int line, const char* name)
{
    std::vector<HostWindowKey> keys = thread.TakeKeys();
    if (keys.empty())
        return;
    bool broadcast = false;
    std::string items;
    for (const HostWindowKey& key : keys) {
        broadcast = broadcast || key.atBystander;
        if (key.atBystander)
            continue;
        PlayerLogKind kind = KindOfKeyboardMessage(key.message);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", key.message);
        Arrival arrival = { key.sent, true };
        unsigned long wParam = static_cast<unsigned long>(key.wParam);
        unsigned long lParam = static_cast<unsigned long>(key.lParam);
        std::string logged = kind == MessageLine ? MessageLogLine(hex, wParam, lParam, arrival)
                                                 : KeyLogLine(kind, KeyName(wParam), wParam, lParam, arrival);
        items += (items.empty() ? "" : ", ") + ReceivedItem(logged);
    }
    ++tally.pluginFaults;
    std::string where = line ? "line " + std::to_string(line) : "host";
    if (broadcast)
        Say("%s: %s sent keys to every window: a hidden window of the host's, which no plug-in has reason to touch, "
            "received them (HWND_BROADCAST?): a plug-in posts its keys to the player's key window alone\n",
            where.c_str(), name);
    else
        Say("%s: %s sent keys to the window in front, the host's own, which received %s: a plug-in posts its keys "
            "to the player's key window, found by its class, wherever the front is\n",
            where.c_str(), name, Printable(items, 120).c_str());
}

void Calls::CheckTime(int line, const char* name, DWORD ms)
{
    if (ms <= kSlowCallMs)
        return;
    ++tally.pluginFaults;
    Say("%s: %s took %lu.%lu s to return: the host's thread, and the remote with it, waits that long; a call "
        "should return within %lu s\n",
        line ? ("line " + std::to_string(line)).c_str() : "host", name,
        static_cast<unsigned long>(ms / 1000), static_cast<unsigned long>(ms % 1000 / 100),
        static_cast<unsigned long>(kSlowCallMs / 1000));
}

// A plug-in shares the host's standard handles: one it replaced is put
// back, and one it closed or replaced is a fault, said once a handle.
void Calls::CheckHandles(int line, const char* name, const StandardHandles& before)
{
    static const DWORD kWhich[] = { STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE };
    static const char* const kNames[] = { "input", "output", "error" };
    for (int i = 0; i < 3; ++i) {
        HANDLE was = before.handles[i];
        DWORD flags = 0;
        const char* what = nullptr;
        if (GetStdHandle(kWhich[i]) != was) {
            SetStdHandle(kWhich[i], was);
            what = "replaced";
        } else if (was && was != INVALID_HANDLE_VALUE && !GetHandleInformation(was, &flags)) {
            what = "closed";
        }
        if (!what || !handlesTouched.insert(i).second)
            continue;
        ++tally.pluginFaults;
        SendTally();
        Say("%s: %s %s the standard %s handle: a plug-in must leave the host's alone\n",
            line ? ("line " + std::to_string(line)).c_str() : "host", name, what, kNames[i]);
    }
}

namespace {

template <class Function>
void Resolve(HMODULE module, const char* name, Function* function, std::string* missing)
{
    FARPROC address = GetProcAddress(module, name);
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
    if (!address)
        *missing += std::string(missing->empty() ? "" : ", ") + name;
}

// The name to give LoadLibraryExW for the file at path: a name without an
// extension gets ".dll" added, unless it ends in a ".", which Windows drops.
std::wstring LoadName(const std::wstring& path)
{
    std::wstring::size_type slash = path.find_last_of(L"\\/");
    std::wstring::size_type dot = path.find_last_of(L'.');
    bool extension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
    return extension ? path : path + L".";
}

// The DLLs the module file at path imports that are neither beside it
// (where its load looks first) nor found by the DLL search order.
std::vector<std::string> MissingImports(const std::wstring& path)
{
    std::string bytes;
    std::vector<std::string> missing;
    if (ReadFileBytes(path, kLargestModuleFile, &bytes) != ERROR_SUCCESS)
        return missing;
    std::wstring folder = path.substr(0, path.find_last_of(L"\\/") + 1);
    for (const std::string& name : ReadPeImage(bytes).imports) {
        std::wstring wide(name.begin(), name.end());
        if (GetFileAttributesW((folder + wide).c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        // Mapped, not run: none of its code, nor of what it imports.
        HMODULE found = LoadLibraryExW(wide.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        if (found)
            FreeLibrary(found);
        else
            missing.push_back(name);
    }
    return missing;
}

// Whether the module Windows loaded is the file at path (the file checked).
bool IsFile(HMODULE module, const std::wstring& path, std::wstring* name)
{
    *name = ModuleFileName(module);
    return IsFileChecked(*name, path);
}

// Whether size bytes from address may be read, page by page as the memory
// manager sees them.
bool Readable(const char* address, size_t size)
{
    while (size > 0) {
        MEMORY_BASIC_INFORMATION region;
        if (!VirtualQuery(address, &region, sizeof region) || region.State != MEM_COMMIT
            || (region.Protect & (PAGE_NOACCESS | PAGE_GUARD))
            || !(region.Protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ
                | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)))
            return false;
        size_t left = static_cast<size_t>(static_cast<const char*>(region.BaseAddress) + region.RegionSize - address);
        if (left >= size)
            return true;
        address += left;
        size -= left;
    }
    return true;
}

// The NUL-ended string at address, if every byte of it up to its NUL (and
// at most kLongestFunctionName of them) can be read.
bool ReadName(const char* address, std::string* name)
{
    name->clear();
    for (size_t i = 0; i < kLongestFunctionName; ++i) {
        if (!Readable(address + i, 1))
            return false;
        if (address[i] == '\0')
            return true;
        *name += address[i];
    }
    return false;
}

}

bool LoadPlugin(Calls* calls, const std::wstring& path, HMODULE* loaded, Plugin* plugin)
{
    HMODULE module = nullptr;
    DWORD error = 0;
    std::wstring name = LoadName(path);
    calls->Make(0, "DllMain (loading the plug-in)", [&] {
        module = LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        error = GetLastError();
    });
    if (!module && error == ERROR_DLL_INIT_FAILED) {
        // The plug-in's own code said no: a fault of the plug-in, counted.
        Say("host: the plug-in refused to load: its DllMain returned FALSE (Windows error %lu)\n", error);
        ++calls->Counts().pluginFaults;
        return false;
    }
    if (!module && error == ERROR_MOD_NOT_FOUND) {
        // The file is there (the watcher read it): a DLL it imports is not.
        Say("host: cannot load the plug-in %s (Windows error %lu): %s\n", Utf8(path.c_str()).c_str(), error,
            MissingImportsWords(MissingImports(path)).c_str());
        ++calls->Counts().pluginFaults;
        return false;
    }
    if (!module) {
        Complain("host: cannot load the plug-in %s (Windows error %lu)\n", Utf8(path.c_str()).c_str(), error);
        return false;
    }
    std::wstring loadedName;
    if (!IsFile(module, path, &loadedName)) {
        Complain("host: asked to load %s, Windows loaded %s, which is not the file checked\n",
            Utf8(path.c_str()).c_str(), Utf8(loadedName.c_str()).c_str());
        return false;
    }
    Say("host: loaded %s\n", Utf8(loadedName.c_str()).c_str());
    std::string missing;
#define HOST_RESOLVE(export_name) Resolve(module, #export_name, &plugin->export_name, &missing);
    REMOTEBRIDGE_FOR_EACH_EXPORT(HOST_RESOLVE)
#undef HOST_RESOLVE
    if (!missing.empty()) {
        Complain("host: %s is not a plug-in: it does not export %s\n", Utf8(path.c_str()).c_str(), missing.c_str());
        return false;
    }
    *loaded = module;
    return true;
}

void DescribePlugin(Calls* calls, const Plugin& plugin)
{
    DWORD mask = calls->Export(0, "WhatKeysDoYouWant", Address(plugin.WhatKeysDoYouWant), {});
    Say("wanted-keys mask: 0x%04lX\n", static_cast<unsigned long>(mask));
    // The host stops at the first null name; so does this, but not forever.
    WORD index = 0;
    for (; index < kMostProgrammableFunctions; ++index) {
        DWORD name = calls->Export(0, "EnumerateProgrammableFunction",
            Address(plugin.EnumerateProgrammableFunction), { index });
        if (!name)
            break;
        std::string text;
        if (!ReadName(reinterpret_cast<const char*>(static_cast<UINT_PTR>(name)), &text)) {
            ++calls->Counts().pluginFaults;
            SendTally();
            Say("host: EnumerateProgrammableFunction(%u) returned 0x%08lX, which is no name the host can read "
                "(no readable memory up to a NUL within %u bytes)\n",
                index, static_cast<unsigned long>(name), static_cast<unsigned>(kLongestFunctionName));
            return;
        }
        Say("programmable function %u: \"%s\"\n", index, Printable(text).c_str());
    }
    if (index == 0)
        Say("programmable functions: none\n");
}
