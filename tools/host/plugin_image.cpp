/*
 * Judges a plug-in file from its bytes, matches a loaded module's name against the path that was
 * checked, and words a load that failed on a missing import. The functions keep no state and load
 * nothing themselves: callers hand them the bytes, names or list. The text they return is the tail
 * of a caller's sentence, so any new wording must still read on from it; from PluginImageProblem
 * an empty string means no problem.
 */
#include "plugin_image.h"

#include "module_file_words.h"
#include "pe_image.h"

#include <algorithm>
#include <cwctype>

std::string PluginImageProblem(const std::string& bytes, const std::vector<std::string>& wanted)
{
    // A problem with the file as a whole is reported ahead of missing exports, which are looked up
    // only when there is none.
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

bool IsFileChecked(const std::wstring& loaded, const std::wstring& checked)
{
    std::wstring plain = loaded;
    while (!plain.empty() && plain.back() == L'.')
        plain.pop_back();
    // Only the loaded name has lost its trailing dots. Equal lengths here let the loop below index
    // both strings with i.
    if (plain.size() != checked.size())
        return false;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (std::towlower(plain[i]) != std::towlower(checked[i]))
            return false;
    }
    return true;
}

namespace {

// DLLs that a build links to unless told otherwise, and what tells it.
struct RuntimeHint {
    const char* prefix;
    const char* fix;
};

const RuntimeHint kRuntimeHints[] = {
    { "libgcc_s", "a mingw build links its runtime in with -static-libgcc -static-libstdc++" },
    { "libstdc++", "a mingw build links its runtime in with -static-libgcc -static-libstdc++" },
    { "libwinpthread", "a mingw build links its threads library in with -static" },
    { "libc++", "a clang build links its runtime in with -static" },
    { "libunwind", "a clang build links its runtime in with -static" },
    { "vcruntime", "a Visual C++ build links its runtime in with /MT" },
    { "msvcp", "a Visual C++ build links its runtime in with /MT" },
};

// Only text is lowered, so a prefix must be given in lower case: LIBSTDC++-6.DLL matches
// libstdc++. A text shorter than the prefix simply compares unequal.
bool StartsWith(const std::string& text, const char* prefix)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}

std::string MissingImportsWords(const std::vector<std::string>& missing)
{
    if (missing.empty())
        return "every DLL it imports is here, so one that one of them imports is missing";
    std::string names;
    const char* fix = nullptr;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        // Two names become "a and b", three "a, b and c".
        names += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
        for (const RuntimeHint& hint : kRuntimeHints) {
            // The first match settles the advice for the whole list, even when a later name
            // matches another hint.
            if (!fix && StartsWith(missing[i], hint.prefix))
                fix = hint.fix;
        }
    }
    std::string words = "it imports " + names + (missing.size() == 1 ? ", which is" : ", which are")
        + " neither beside it nor on the DLL search path";
    return words + ": " + (fix ? fix : "ship each beside the plug-in, or link it in");
}
