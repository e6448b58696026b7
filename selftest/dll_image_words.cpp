#include "dll_image_words.h"

#include "module_file_words.h"

std::string DllImageProblem(const std::string& bytes, const std::string& name)
{
    // Which functions it exports is for the tests to say, each by name.
    std::string problem = ModuleFileProblem(bytes);
    return problem.empty() ? "" : name + " is not a 32-bit Windows DLL: " + problem;
}
