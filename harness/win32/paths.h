// Paths as the user has them, in any letters: the program's own folder, read
// with the wide-character calls, and text made of such paths for output.
#ifndef HARNESS_WIN32_PATHS_H
#define HARNESS_WIN32_PATHS_H

#include <windows.h>

#include <string>

// The folder of the running program, with its final backslash; "" when
// Windows cannot say.
std::wstring ProgramFolder();

// The file named beside the running program.
std::wstring BesideProgram(const wchar_t* name);

std::string Utf8(const std::wstring& text);

// What Windows says of the error, on one line, in UTF-8.
std::string WindowsErrorText(DWORD error);

// Prints the UTF-8 line to standard output: in a console as the letters it
// holds, anywhere else as UTF-8 bytes.
void PrintLine(const std::string& line);

#endif
