// Checked walks of a loaded module's headers, import table and export names:
// each header is checked before any of its offsets is followed.
#ifndef HARNESS_MODULE_FILES_WIN32_PE_TABLES_H
#define HARNESS_MODULE_FILES_WIN32_PE_TABLES_H

#include <windows.h>

#include <string>

// One imported function by name, and the slot the loader filled in for it.
struct ImportedFunction {
    const char* dll;
    const char* name;
    ULONG_PTR* slot;
};

// The module's NT headers, or nullptr with problem set to what is wrong.
inline const IMAGE_NT_HEADERS32* NtHeaders(HMODULE module, std::string* problem)
{
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    if (!base) {
        *problem = "no module";
        return nullptr;
    }
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) {
        *problem = "no DOS signature (MZ)";
        return nullptr;
    }
    if (dos->e_lfanew <= 0) {
        *problem = "no offset of the NT headers";
        return nullptr;
    }
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) {
        *problem = "no NT signature (PE)";
        return nullptr;
    }
    if (nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        *problem = "not a 32-bit optional header";
        return nullptr;
    }
    return nt;
}

// The module's data directory of this index, or nullptr when it is empty.
inline const IMAGE_DATA_DIRECTORY* Directory(const IMAGE_NT_HEADERS32* nt, int index)
{
    if (nt->OptionalHeader.NumberOfRvaAndSizes <= static_cast<DWORD>(index))
        return nullptr;
    const IMAGE_DATA_DIRECTORY* directory = &nt->OptionalHeader.DataDirectory[index];
    return directory->VirtualAddress && directory->Size ? directory : nullptr;
}

// Calls visit(const ImportedFunction&) for each function the module imports,
// in table order. Returns "" when the walk went through, otherwise what is
// wrong with the module. A module with an empty import directory imports
// nothing.
template <class Visit>
std::string ForEachImport(HMODULE module, Visit visit)
{
    std::string problem;
    const IMAGE_NT_HEADERS32* nt = NtHeaders(module, &problem);
    if (!nt)
        return problem;
    const IMAGE_DATA_DIRECTORY* directory = Directory(nt, IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (!directory)
        return "";
    BYTE* base = reinterpret_cast<BYTE*>(module);
    for (auto imports = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory->VirtualAddress);
         imports->Name; ++imports) {
        const char* dll = reinterpret_cast<const char*>(base + imports->Name);
        // Without the original thunks the names are gone once the loader
        // has filled the slots in.
        if (!imports->OriginalFirstThunk)
            return std::string("the imports from ") + dll + " have no name table";
        auto names = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + imports->OriginalFirstThunk);
        auto slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + imports->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal))
                return std::string("a function of ") + dll + " is imported by ordinal";
            auto byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            visit(ImportedFunction { dll, reinterpret_cast<const char*>(byName->Name),
                reinterpret_cast<ULONG_PTR*>(&slots->u1.Function) });
        }
    }
    return "";
}

// Calls visit(const char* name) for each name the module exports.
template <class Visit>
std::string ForEachExportName(HMODULE module, Visit visit)
{
    std::string problem;
    const IMAGE_NT_HEADERS32* nt = NtHeaders(module, &problem);
    if (!nt)
        return problem;
    const IMAGE_DATA_DIRECTORY* directory = Directory(nt, IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (!directory)
        return "";
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory->VirtualAddress);
    auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        visit(reinterpret_cast<const char*>(base + names[i]));
    return "";
}

#endif
