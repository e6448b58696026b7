// The host's reading of a module before it loads it: a made-up 32-bit DLL
// image and what the host says of it beyond the words every module file's
// problems share (module_file_words_test.cpp): the five exports it needs.
#include "plugin_image.h"

#include "pe_image.h"

#include "made_up_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace {

using namespace made_up;

// The names serve twice: Image(kFive) builds a module that exports them, and PluginImageProblem is
// asked for the same list. Their order shows in the answers. Missing names are reported in it, as
// in "Configure, HandleKey", and a bad entry is named by its place counted from 1, so HandleKey is
// export name 5.
const std::vector<std::string> kFive = { "WhatKeysDoYouWant", "EnumerateProgrammableFunction", "Configure",
    "AreYouInFocus", "HandleKey" };

// One row is one fault. The change edits a fresh, good image in place, or replaces it whole.
struct Case {
    const char* what;
    std::function<void(std::string*)> change;
    // The whole answer expected, word for word; an empty string means the module is accepted.
    std::string problem;
};

TEST(PluginImage, WhatTheHostSaysOfEachModule)
{
    const Case cases[] = {
        { "a plug-in", [](std::string*) {}, "" },
        { "a plug-in exporting more", [](std::string* image) { *image = Image({ "Extra", "WhatKeysDoYouWant",
              "EnumerateProgrammableFunction", "Configure", "AreYouInFocus", "HandleKey", "More" }); },
            "" },
        { "no export directory", [](std::string* image) { Put32(image, kOptional + 96, 0); },
            "it does not export WhatKeysDoYouWant, EnumerateProgrammableFunction, Configure, AreYouInFocus, HandleKey" },
        { "no data directories", [](std::string* image) { Put32(image, kOptional + 92, 0); },
            "it does not export WhatKeysDoYouWant, EnumerateProgrammableFunction, Configure, AreYouInFocus, HandleKey" },
        { "two of the five missing", [](std::string* image) {
              *image = Image({ "WhatKeysDoYouWant", "EnumerateProgrammableFunction", "AreYouInFocus" }); },
            "it does not export Configure, HandleKey" },
        { "a name that differs in case", [](std::string* image) { (*image)[kNames] = 'w'; },
            "it does not export WhatKeysDoYouWant" },
        // What is wrong with the file comes before what it lacks.
        { "a program exporting the five", [](std::string* image) { Put16(image, kFileHeader + 18, 0x0102); },
            "it is a program, not a DLL" },
        { "a DLL exporting none of them, cut short", [](std::string* image) {
              *image = Image({ "Other" });
              image->resize(kRaw + 20); },
            "it is cut short, at 532 bytes, where its headers and sections need 1536" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = Image(kFive);
        c.change(&image);
        EXPECT_EQ(c.problem, PluginImageProblem(image, kFive));
    }
}

// The DLLs a module imports, read from its import directory for the words
// of a load that failed: as far as the directory can be read, never past it.
TEST(PluginImage, TheDllsAModuleImports)
{
    const std::size_t kDescriptors = kRaw + 0x300;
    const std::uint32_t kDescriptorsRva = kRva + 0x300;
    const std::size_t kImportNames = kRaw + 0x380;
    // Descriptors at 0x300, one a name in names, ended by a zeroed one.
    auto withImports = [&](const std::vector<std::string>& names) {
        std::string image = Image(kFive);
        Put32(&image, kOptional + 104, kDescriptorsRva);
        std::size_t at = kImportNames;
        for (std::size_t i = 0; i < names.size(); ++i) {
            Put32(&image, kDescriptors + 20 * i + 12, static_cast<std::uint32_t>(kRva + (at - kRaw)));
            image.replace(at, names[i].size() + 1, names[i] + '\0');
            at += names[i].size() + 1;
        }
        return image;
    };
    struct ImportCase {
        const char* what;
        std::function<void(std::string*)> change;
        std::vector<std::string> imports;
    };
    const ImportCase cases[] = {
        { "two DLLs", [](std::string*) {}, { "USER32.dll", "libgcc_s_dw2-1.dll" } },
        { "no import directory", [](std::string* image) { Put32(image, kOptional + 104, 0); }, {} },
        { "one data directory alone", [](std::string* image) { Put32(image, kOptional + 92, 1); }, {} },
        { "the directory outside every section",
            [](std::string* image) { Put32(image, kOptional + 104, 0x9000); }, {} },
        { "a name outside every section: the names before it",
            [&](std::string* image) { Put32(image, kDescriptors + 20 + 12, 0x9000); }, { "USER32.dll" } },
        { "a name that runs to the end of the file",
            [&](std::string* image) {
                image->resize(kImportNames + 4);
                Put32(image, kSectionTable + 16, static_cast<std::uint32_t>(image->size() - kRaw));
            },
            {} },
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = withImports({ "USER32.dll", "libgcc_s_dw2-1.dll" });
        c.change(&image);
        EXPECT_EQ(c.imports, ReadPeImage(image).imports);
    }
}

// What the host says of a plug-in that did not load for a DLL it imports
// that is not there: which, and what usually brings it.
TEST(PluginImage, WhatTheHostSaysOfAMissingImport)
{
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        { { "libgcc_s_dw2-1.dll" },
            "it imports libgcc_s_dw2-1.dll, which is neither beside it nor on the DLL search path: a mingw build "
            "links its runtime in with -static-libgcc -static-libstdc++" },
        { { "LIBSTDC++-6.DLL", "libgcc_s_seh-1.dll" },
            "it imports LIBSTDC++-6.DLL and libgcc_s_seh-1.dll, which are neither beside it nor on the DLL search "
            "path: a mingw build links its runtime in with -static-libgcc -static-libstdc++" },
        { { "libwinpthread-1.dll" },
            "it imports libwinpthread-1.dll, which is neither beside it nor on the DLL search path: a mingw build "
            "links its threads library in with -static" },
        { { "VCRUNTIME140.dll" },
            "it imports VCRUNTIME140.dll, which is neither beside it nor on the DLL search path: a Visual C++ build "
            "links its runtime in with /MT" },
        { { "a.dll", "b.dll", "c.dll" },
            "it imports a.dll, b.dll and c.dll, which are neither beside it nor on the DLL search path: ship each "
            "beside the plug-in, or link it in" },
        { {}, "every DLL it imports is here, so one that one of them imports is missing" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, MissingImportsWords(c.first));
}

// The file loaded is the file checked. Wine reports the path it was asked
// for, so only these inputs can show the check: decided here, natively.
TEST(PluginImage, TheModuleLoadedIsTheFileChecked_DecidedOnItsInputsAsWineCannotShowIt)
{
    struct FileCase {
        const wchar_t* loaded;
        bool same;
    };
    const wchar_t* checked = L"C:\\Users\\me\\ext\\plug";
    const FileCase cases[] = {
        { L"C:\\Users\\me\\ext\\plug", true },
        { L"c:\\users\\ME\\EXT\\Plug", true },
        { L"C:\\Users\\me\\ext\\plug.", true }, // the host's own "." for no extension
        { L"C:\\Users\\me\\ext\\plug..", true },
        { L"C:\\Users\\me\\ext\\plug.dll", false }, // Windows added ".dll": another file
        { L"C:\\Windows\\System32\\plug", false },
        { L"C:\\Users\\me\\ext\\plu", false },
        { L"C:\\Users\\me\\ext\\plugs", false },
        { L"", false },
    };
    for (const FileCase& c : cases)
        EXPECT_EQ(c.same, IsFileChecked(c.loaded, checked)) << std::wstring(c.loaded).size();
}

}
