// Text for output on Windows, in any letters: UTF-8 of wide text, Windows'
// own words for an error, and a line printed as the letters it holds.
#ifndef HARNESS_TEXT_WIN32_WINDOWS_TEXT_H
#define HARNESS_TEXT_WIN32_WINDOWS_TEXT_H

#include <windows.h>

#include <string>

std::string Utf8(const std::wstring& text);

// What Windows says of the error, on one line, in UTF-8.
std::string WindowsErrorText(DWORD error);

// Prints the UTF-8 line to standard output: in a console as the letters it
// holds, anywhere else as UTF-8 bytes.
void PrintLine(const std::string& line);

#endif
