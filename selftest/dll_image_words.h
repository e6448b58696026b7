// What selftest says of a file that should hold the 32-bit plug-in DLL, told
// once and in words before any test loads it: the words of every module
// file's problems (module_file_words.h), naming the file the user must fix.
#ifndef SELFTEST_DLL_IMAGE_WORDS_H
#define SELFTEST_DLL_IMAGE_WORDS_H

#include <string>

// What the file's bytes say is wrong, or "" when they are those of a 32-bit
// DLL whose parts all lie inside the file. name is what the sentence calls
// the file.
std::string DllImageProblem(const std::string& bytes, const std::string& name);

#endif
