/*
 * Rewrites the import address table of a loaded module so that its calls to the functions in
 * kHooks land in replacements here. HookProcessEnds stores the reporter, then walks the import
 * descriptors and redirects each slot whose name HookFor knows. A replacement later turns the call
 * into text and passes it to the reporter. The reporter is kept in one file-wide pointer that the
 * replacements call without a null test, so it must be set before a slot is redirected, and a
 * later HookProcessEnds call changes it for earlier modules too.
 */
#include "exit_hooks.h"

#include <cstring>

namespace {

ProcessEndReporter report = nullptr;

std::string WithCode(const char* function, unsigned long code)
{
    return std::string(function) + "(" + std::to_string(code) + ")";
}

void WINAPI ExitProcessHook(UINT code)
{
    report(WithCode("ExitProcess", code));
}

void WINAPI FatalExitHook(int code)
{
    report(WithCode("FatalExit", static_cast<unsigned long>(code)));
}

// GetCurrentProcess gives a fixed pseudo-handle, while an opened handle to the same process has
// another value, so the process ids are compared as well.
bool IsThisProcess(HANDLE process)
{
    return process == GetCurrentProcess() || GetProcessId(process) == GetCurrentProcessId();
}

BOOL WINAPI TerminateProcessHook(HANDLE process, UINT code)
{
    if (IsThisProcess(process))
        report(WithCode("TerminateProcess", code));
    return TerminateProcess(process, code);
}

void __cdecl ExitHook(int code)
{
    // The cast makes a negative code print as its unsigned 32-bit value: exit(-1) is reported as
    // "exit(4294967295)".
    report(WithCode("exit", static_cast<unsigned long>(code)));
}

void __cdecl UnderscoreExitHook(int code)
{
    report(WithCode("_exit", static_cast<unsigned long>(code)));
}

void __cdecl AbortHook()
{
    report("abort()");
}

// Declared ahead because kHooks needs its address and its body searches kHooks through HookFor.
FARPROC WINAPI GetProcAddressHook(HMODULE module, LPCSTR name);

struct Hook {
    const char* name;
    void* replacement;
};

const Hook kHooks[] = {
    { "ExitProcess", reinterpret_cast<void*>(ExitProcessHook) },
    { "FatalExit", reinterpret_cast<void*>(FatalExitHook) },
    { "TerminateProcess", reinterpret_cast<void*>(TerminateProcessHook) },
    { "exit", reinterpret_cast<void*>(ExitHook) },
    { "_exit", reinterpret_cast<void*>(UnderscoreExitHook) },
    { "_Exit", reinterpret_cast<void*>(UnderscoreExitHook) },
    { "abort", reinterpret_cast<void*>(AbortHook) },
    // A plug-in that looks them up by name gets the reporters too.
    { "GetProcAddress", reinterpret_cast<void*>(GetProcAddressHook) },
};

const Hook* HookFor(const char* name)
{
    for (const Hook& hook : kHooks) {
        if (std::strcmp(hook.name, name) == 0)
            return &hook;
    }
    return nullptr;
}

FARPROC WINAPI GetProcAddressHook(HMODULE module, LPCSTR name)
{
    // A name, not an ordinal (a number below 0x10000 in the pointer).
    const Hook* hook = reinterpret_cast<UINT_PTR>(name) > 0xFFFF ? HookFor(name) : nullptr;
    // The real lookup is made first, so a name the module does not export still gives null.
    if (hook && hook->replacement != reinterpret_cast<void*>(GetProcAddressHook) && GetProcAddress(module, name))
        return reinterpret_cast<FARPROC>(hook->replacement);
    return GetProcAddress(module, name);
}

void Redirect(void** slot, void* replacement)
{
    DWORD was;
    if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was)) {
        *slot = replacement;
        VirtualProtect(slot, sizeof *slot, was, &was);
    }
}

}

std::string HookProcessEnds(HMODULE module, ProcessEndReporter reporter)
{
    report = reporter;
    BYTE* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::string found;
    // A module without imports has 0 here; going on would read the module's own header as a
    // descriptor.
    if (imports.VirtualAddress == 0)
        return found;
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); library->Name;
         ++library) {
        // The names (OriginalFirstThunk) beside the addresses the loader wrote
        // (FirstThunk); a module bound without names cannot be matched.
        if (!library->OriginalFirstThunk)
            continue;
        auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* address = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        // The two tables run in parallel, entry for entry, so both pointers must advance together.
        // The zero that ends the name table ends the walk.
        for (; name->u1.AddressOfData; ++name, ++address) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            const Hook* hook = HookFor(reinterpret_cast<const char*>(byName->Name));
            if (!hook)
                continue;
            Redirect(reinterpret_cast<void**>(&address->u1.Function), hook->replacement);
            found += std::string(found.empty() ? "" : ", ") + hook->name;
        }
    }
    return found;
}
