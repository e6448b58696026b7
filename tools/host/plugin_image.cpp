#include "plugin_image.h"

#include "module_file_words.h"
#include "pe_image.h"

#include <algorithm>

std::string PluginImageProblem(const std::string& bytes, const std::vector<std::string>& wanted)
{
    std::string problem = ModuleFileProblem(bytes);
    if (!problem.empty())
        return problem;
    // The host alone asks for the five exports: a DLL without them is no
    // plug-in, however whole.
    const std::vector<std::string> exports = ReadPeImage(bytes).exports;
    std::string missing;
    for (const std::string& name : wanted) {
        if (std::find(exports.begin(), exports.end(), name) == exports.end())
            missing += (missing.empty() ? "" : ", ") + name;
    }
    return missing.empty() ? "" : "it does not export " + missing;
}
