// The words of a crash report, for every program that writes one (the host
// simulator, selftest): what an exception code is, and where in which
// module an address lies.
#ifndef HARNESS_WIN32_CRASH_WORDS_H
#define HARNESS_WIN32_CRASH_WORDS_H

#include <windows.h>

#include <string>

// What the exception code is, in words ("access violation"), or "exception"
// for a code of no kind named here.
const char* ExceptionName(DWORD code);

// The name and the code: "access violation 0xC0000005".
std::string ExceptionText(DWORD code);

// "remotebridge.dll+0x1A2B": the file name of the module the address lies
// in, however long its path, and the offset in it; "0x00401000, in no
// module" outside every module.
std::string WhereInModule(const void* address);

#endif
