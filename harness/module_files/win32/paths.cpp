#include "paths.h"

std::wstring ModuleFileName(HMODULE module)
{
    // A path may be longer than MAX_PATH: grow until the whole of it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return L"";
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768)
            return L"";
        path.resize(path.size() * 2);
    }
}

std::wstring ProgramFolder()
{
    std::wstring path = ModuleFileName(nullptr);
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
}

std::wstring BesideProgram(const wchar_t* name)
{
    return ProgramFolder() + name;
}

std::wstring Launchable(const std::wstring& path)
{
    if (path.size() < MAX_PATH)
        return path;
    // The long form reaches GetShortPathNameW whatever its length.
    std::wstring whole = path.compare(0, 4, L"\\\\?\\") == 0 ? path : L"\\\\?\\" + path;
    DWORD size = GetShortPathNameW(whole.c_str(), nullptr, 0);
    if (size == 0)
        return path;
    std::wstring shortPath(size, L'\0');
    DWORD length = GetShortPathNameW(whole.c_str(), &shortPath[0], size);
    if (length == 0 || length >= size)
        return path;
    shortPath.resize(length);
    if (shortPath.compare(0, 4, L"\\\\?\\") == 0)
        shortPath.erase(0, 4);
    return shortPath.size() < MAX_PATH ? shortPath : path;
}

DWORD ReadFileBytes(const std::wstring& path, std::uint64_t most, std::string* bytes)
{
    bytes->clear();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD error = ERROR_SUCCESS;
    char buffer[65536];
    while (bytes->size() <= most) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            error = GetLastError();
            break;
        }
        if (got == 0)
            break;
        bytes->append(buffer, got);
    }
    CloseHandle(file);
    return error;
}
