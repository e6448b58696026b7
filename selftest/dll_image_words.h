// What selftest says of a file that should hold the 32-bit plug-in DLL, told
// once and in words before any test loads it: empty, not a Windows program,
// built for another machine, a program instead of a DLL, or cut short.
#ifndef SELFTEST_DLL_IMAGE_WORDS_H
#define SELFTEST_DLL_IMAGE_WORDS_H

#include <string>

// What the file's bytes say is wrong, or "" when they are those of a 32-bit
// DLL whose parts all lie inside the file. name is what the sentence calls
// the file.
std::string DllImageProblem(const std::string& bytes, const std::string& name);

#endif
