// A checked walk of a loaded module's import table: the headers are checked
// before any of their offsets is followed.
#ifndef TESTS_WIN32_PE_IMPORTS_H
#define TESTS_WIN32_PE_IMPORTS_H

#include <windows.h>

#include <string>

// One imported function by name, and the slot the loader filled in for it.
struct ImportedFunction {
    const char* dll;
    const char* name;
    ULONG_PTR* slot;
};

// Calls visit(const ImportedFunction&) for each function the module imports,
// in table order. Returns "" when the walk went through, otherwise what is
// wrong with the module. A module with an empty import directory imports
// nothing.
template <class Visit>
std::string ForEachImport(HMODULE module, Visit visit)
{
    BYTE* base = reinterpret_cast<BYTE*>(module);
    if (!base)
        return "no module";
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return "no DOS signature (MZ)";
    if (dos->e_lfanew <= 0)
        return "no offset of the NT headers";
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return "no NT signature (PE)";
    if (nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return "not a 32-bit optional header";
    if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
        return "";
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0 || directory.Size == 0)
        return "";
    for (auto imports = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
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

#endif
