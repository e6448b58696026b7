// Whether selftest can use the plug-in file at all, told once and in words
// before any test loads it: what its bytes say is wrong, or that Windows
// does not load it, with the Windows error.
#ifndef SELFTEST_DLL_FILE_CHECK_H
#define SELFTEST_DLL_FILE_CHECK_H

#include <string>

// "" when the file at path is a 32-bit DLL that Windows loads (it is
// unloaded again); otherwise what is wrong, name being what the sentence
// calls the file.
std::string DllFileProblem(const std::wstring& path, const std::string& name);

#endif
