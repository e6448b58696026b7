// What is wrong with a file that should hold a 32-bit Windows DLL, told once
// and in words before any test loads it: empty, not a Windows program, built
// for another machine, a program instead of a DLL, cut short, or refused by
// the loader with its Windows error.
#ifndef TESTS_WIN32_DLL_FILE_CHECK_H
#define TESTS_WIN32_DLL_FILE_CHECK_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// What the file's first bytes say is wrong, or "" when its headers are those
// of a 32-bit DLL whose parts all lie inside the file. head holds the start
// of the file, fileSize its whole length; name is what the sentence calls
// the file.
std::string DllHeadProblem(const std::vector<unsigned char>& head, std::uint64_t fileSize, const std::string& name);

// The same for the file at path, then whether Windows loads it: "" when it
// does (it is unloaded again).
std::string DllFileProblem(const std::wstring& path, const std::string& name);

#endif
