/*
 * Reads the bytes before asking Windows to load the file, so a malformed image is reported in
 * DllImageProblem's words and the loader's error is left for what the bytes alone do not show.
 */
#include "dll_file_check.h"

#include "dll_image_words.h"
#include "pe_image.h"
#include "paths.h"
#include "windows_text.h"

std::string DllFileProblem(const std::wstring& path, const std::string& name)
{
    std::string bytes;
    DWORD error = ReadFileBytes(path, kLargestModuleFile, &bytes);
    if (error != ERROR_SUCCESS)
        return name + " cannot be read: " + WindowsErrorText(error);
    std::string problem = DllImageProblem(bytes, name);
    if (!problem.empty())
        return problem;
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return name + " cannot be loaded: " + WindowsErrorText(GetLastError());
    FreeLibrary(module);
    return "";
}
