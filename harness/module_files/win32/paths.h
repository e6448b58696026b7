// Paths as the user has them, in any letters: the program's own folder and
// the files beside it, read with the wide-character calls (windows_text.h
// makes text of them for output).
#ifndef HARNESS_MODULE_FILES_WIN32_PATHS_H
#define HARNESS_MODULE_FILES_WIN32_PATHS_H

#include <windows.h>

#include <cstdint>
#include <string>

// The full path of a loaded module (nullptr: the running program), however
// long; "" when Windows cannot say.
std::wstring ModuleFileName(HMODULE module);

// The folder of the running program, with its final backslash; "" when
// Windows cannot say.
std::wstring ProgramFolder();

// The file named beside the running program.
std::wstring BesideProgram(const wchar_t* name);

// The path as CreateProcessW and LoadLibraryW take it: one of MAX_PATH
// letters or more in its short (8.3) form, where its volume keeps short
// names; any other path as it is.
std::wstring Launchable(const std::wstring& path);

// Reads the file at path into bytes, most bytes and one more, so that a
// larger file shows as one. ERROR_SUCCESS, or why Windows could not.
DWORD ReadFileBytes(const std::wstring& path, std::uint64_t most, std::string* bytes);

#endif
