#include "dll_file_check.h"
#include "paths_and_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Headers beyond this are nothing a DLL of ours could have.
const std::uint64_t kHeadBytes = 1 << 20;

struct Machine {
    WORD code;
    const char* name;
};

const Machine kOtherMachines[] = {
    { 0x8664, "x64" },
    { 0xAA64, "ARM64" },
    { 0x01C0, "ARM" },
    { 0x01C4, "ARM" },
    { 0x0200, "Itanium" },
};

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string MachineName(WORD code)
{
    for (const Machine& machine : kOtherMachines) {
        if (machine.code == code)
            return machine.name;
    }
    return "another machine";
}

// Reads a header of type T at offset, if the head holds it whole.
template <class T>
bool Read(const std::vector<unsigned char>& head, std::uint64_t offset, T* value)
{
    if (offset + sizeof(T) > head.size())
        return false;
    std::memcpy(value, head.data() + offset, sizeof(T));
    return true;
}

}

std::string DllHeadProblem(const std::vector<unsigned char>& head, std::uint64_t fileSize, const std::string& name)
{
    const std::string notADll = name + " is not a 32-bit Windows DLL: ";
    auto truncated = [&](std::uint64_t needed) {
        return name + " is truncated: it has " + std::to_string(fileSize) + " bytes, and its headers need "
            + std::to_string(needed);
    };
    if (fileSize == 0)
        return name + " is empty (0 bytes)";
    if (head.size() < 2 || head[0] != 'M' || head[1] != 'Z')
        return notADll + "it does not start with \"MZ\", as every Windows program file does";
    IMAGE_DOS_HEADER dos;
    if (!Read(head, 0, &dos))
        return truncated(sizeof dos);
    std::uint64_t ntOffset = static_cast<std::uint32_t>(dos.e_lfanew);
    DWORD signature = 0;
    IMAGE_FILE_HEADER file;
    if (!Read(head, ntOffset, &signature) || !Read(head, ntOffset + sizeof signature, &file)) {
        if (ntOffset + sizeof signature + sizeof file > fileSize)
            return truncated(ntOffset + sizeof signature + sizeof file);
        return notADll + "its headers are too large to be a DLL's";
    }
    if (signature != IMAGE_NT_SIGNATURE)
        return notADll + "it has no \"PE\" header where its \"MZ\" header points (an MS-DOS program?)";
    if (file.Machine != IMAGE_FILE_MACHINE_I386)
        return notADll + "it is built for " + MachineName(file.Machine) + " (machine " + Hex(file.Machine, 4) + ")";
    std::uint64_t optionalOffset = ntOffset + sizeof signature + sizeof file;
    WORD magic = 0;
    if (!Read(head, optionalOffset, &magic))
        return truncated(optionalOffset + sizeof magic);
    if (magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return notADll + "its optional header is not a 32-bit one (magic " + Hex(magic, 3) + ")";
    if (!(file.Characteristics & IMAGE_FILE_DLL))
        return notADll + "it is a program (.exe), not a DLL";
    IMAGE_OPTIONAL_HEADER32 optional;
    if (file.SizeOfOptionalHeader < sizeof optional)
        return notADll + "its optional header is too short (" + std::to_string(file.SizeOfOptionalHeader) + " bytes)";
    if (!Read(head, optionalOffset, &optional))
        return truncated(optionalOffset + sizeof optional);
    // The file must hold its headers and every section's bytes.
    std::uint64_t needed = optional.SizeOfHeaders;
    std::uint64_t sectionOffset = optionalOffset + file.SizeOfOptionalHeader;
    for (WORD i = 0; i < file.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section;
        std::uint64_t at = sectionOffset + i * sizeof section;
        if (!Read(head, at, &section))
            return at + sizeof section > fileSize ? truncated(at + sizeof section)
                                                  : notADll + "its section table is too large to be a DLL's";
        if (section.SizeOfRawData)
            needed = std::max<std::uint64_t>(needed,
                static_cast<std::uint64_t>(section.PointerToRawData) + section.SizeOfRawData);
    }
    if (needed > fileSize)
        return truncated(needed);
    return "";
}

std::string DllFileProblem(const std::wstring& path, const std::string& name)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return name + " cannot be read: " + WindowsErrorText(GetLastError());
    LARGE_INTEGER size = {};
    std::vector<unsigned char> head;
    bool read = GetFileSizeEx(file, &size) != FALSE;
    if (read) {
        head.resize(static_cast<size_t>(std::min<std::uint64_t>(size.QuadPart, kHeadBytes)));
        DWORD got = 0;
        read = head.empty() || (ReadFile(file, head.data(), static_cast<DWORD>(head.size()), &got, nullptr) && got == head.size());
    }
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!read)
        return name + " cannot be read: " + WindowsErrorText(error);
    std::string problem = DllHeadProblem(head, static_cast<std::uint64_t>(size.QuadPart), name);
    if (!problem.empty())
        return problem;
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return name + " cannot be loaded: " + WindowsErrorText(GetLastError());
    FreeLibrary(module);
    return "";
}
