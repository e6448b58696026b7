// Whether a file is a plug-in the host can load, read from its bytes before
// anything of it runs: a whole 32-bit x86 DLL (module_file_words.h) whose
// export directory names the five functions.
#ifndef TOOLS_HOST_PLUGIN_IMAGE_H
#define TOOLS_HOST_PLUGIN_IMAGE_H

#include <string>
#include <vector>

// "" when the file's bytes are such a DLL exporting every name in wanted;
// otherwise what it is or lacks, to follow "is not a plug-in: ", such as "it
// is a program, not a DLL" or "it does not export Configure".
std::string PluginImageProblem(const std::string& bytes, const std::vector<std::string>& wanted);

// Whether the module Windows loaded, by the name it gives it, is the file
// the host checked (a full path): the same name but for case, and for the
// "." the host ends a name without an extension with, which Windows drops.
bool IsFileChecked(const std::wstring& loaded, const std::wstring& checked);

// Why a plug-in whose load failed for a module Windows could not find did
// not load, to follow "cannot load the plug-in NAME: ": the DLLs it imports
// that are missing, and what usually brings each, such as "it imports
// libgcc_s_dw2-1.dll, which is not here (...): a mingw build links its
// runtime in with -static-libgcc -static-libstdc++".
std::string MissingImportsWords(const std::vector<std::string>& missing);

#endif
