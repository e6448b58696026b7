// What is wrong with a module file's bytes, in the one set of words the host
// and selftest both say: the findings of the module-file reader (pe_image.h)
// and the file's size, before anything of it runs.
#ifndef HARNESS_MODULE_FILES_MODULE_FILE_WORDS_H
#define HARNESS_MODULE_FILES_MODULE_FILE_WORDS_H

#include <string>

// "" when bytes are those of a 32-bit x86 DLL whose every part lies inside
// the file; otherwise what it is or lacks, a phrase to follow the caller's
// "FILE is not a ...: ", such as "it is a program, not a DLL". Which names
// it exports is the caller's to judge.
std::string ModuleFileProblem(const std::string& bytes);

#endif
