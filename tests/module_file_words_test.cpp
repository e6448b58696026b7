// What the host and selftest both say is wrong with a module file's bytes: a
// made-up 32-bit DLL image, changed one fault at a time.
#include "module_file_words.h"

#include "made_up_module.h"
#include "pe_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace made_up;

struct Case {
    const char* what;
    std::function<void(std::string*)> change;
    std::string problem;
};

TEST(ModuleFileWords, WhatIsWrongWithEachFile)
{
    const std::string noPe = "it has no \"PE\" header where its \"MZ\" header points (an MS-DOS program?)";
    const Case cases[] = {
        { "a DLL", [](std::string*) {}, "" },
        // Which names it exports is each caller's to judge.
        { "a DLL exporting nothing", [](std::string* image) { *image = Image({}); }, "" },
        { "no export directory", [](std::string* image) { Put32(image, kOptional + 96, 0); }, "" },
        { "no data directories", [](std::string* image) { Put32(image, kOptional + 92, 0); }, "" },
        { "an empty file", [](std::string* image) { image->clear(); }, "it is empty (0 bytes)" },
        { "a text file", [](std::string* image) { *image = "key 37\n"; },
            "it is no Windows module (it does not start with \"MZ\")" },
        { "\"M\" alone", [](std::string* image) { image->resize(1); },
            "it is no Windows module (it does not start with \"MZ\")" },
        { "cut within the MS-DOS header", [](std::string* image) { image->resize(0x30); },
            "it is cut short, at 48 bytes, where its MS-DOS header needs 64" },
        { "an MS-DOS program", [](std::string* image) { Put32(image, kPe, 0); }, noPe },
        { "an MS-DOS header alone", [](std::string* image) { image->resize(0x40); }, noPe },
        { "a PE header offset past the end", [](std::string* image) { Put32(image, 0x3C, 0xFFFFFFF0); }, noPe },
        { "cut within the file header", [](std::string* image) { image->resize(kFileHeader + 10); },
            "it is cut short, at 78 bytes, where its PE header needs 88" },
        { "cut before the optional header", [](std::string* image) { image->resize(kOptional); },
            "it is cut short, at 88 bytes, where its optional header needs 90" },
        { "cut within the optional header", [](std::string* image) { image->resize(kOptional + 100); },
            "it is cut short, at 188 bytes, where its optional header needs 312" },
        { "cut within the section table", [](std::string* image) { image->resize(kSectionTable + 20); },
            "it is cut short, at 332 bytes, where its section table needs 352" },
        { "cut within its section", [](std::string* image) { image->resize(kRaw + 20); },
            "it is cut short, at 532 bytes, where its headers and sections need 1536" },
        { "headers larger than the file", [](std::string* image) { Put32(image, kOptional + 60, 0x1000); },
            "it is cut short, at 1536 bytes, where its headers and sections need 4096" },
        { "an x64 module", [](std::string* image) { Put16(image, kFileHeader, 0x8664); },
            "it is built for x64 (machine 0x8664), not for 32-bit x86" },
        { "a machine of no name here", [](std::string* image) { Put16(image, kFileHeader, 0x9041); },
            "it is built for another machine (machine 0x9041), not for 32-bit x86" },
        { "a program", [](std::string* image) { Put16(image, kFileHeader + 18, 0x0102); },
            "it is a program, not a DLL" },
        { "a PE32+ optional header", [](std::string* image) { Put16(image, kOptional, 0x20B); },
            "it is a 64-bit module, not a 32-bit one (magic 0x20B)" },
        { "an optional header of no kind", [](std::string* image) { Put16(image, kOptional, 0x1234); },
            "its optional header is of no known kind (magic 0x1234)" },
        { "an optional header too small for its directories",
            [](std::string* image) { Put16(image, kFileHeader + 16, 96); },
            "its optional header is too short (96 bytes)" },
        { "the export directory in no section", [](std::string* image) { Put32(image, kOptional + 96, 0x9000); },
            "its export directory lies outside the file" },
        { "the export directory past its section's bytes", [](std::string* image) {
              Put32(image, kSectionTable + 8, 0x800);
              Put32(image, kOptional + 96, kRva + 0x500); },
            "its export directory lies outside the file" },
        { "a name count past the file", [](std::string* image) { Put32(image, kRaw + 24, 0x40000000); },
            "its table of export names lies outside the file" },
        { "a name table in no section", [](std::string* image) { Put32(image, kRaw + 32, 0x5000); },
            "its table of export names lies outside the file" },
        { "a name in no section", [](std::string* image) { Put32(image, kNameTable + 4, 0x7FFFFFFF); },
            "export name 2 lies outside the file or does not end" },
        { "a last name that does not end", [](std::string* image) {
              std::size_t end = image->find("HandleKey") + 9;
              image->replace(end, image->size() - end, image->size() - end, 'x'); },
            "export name 2 runs to the end of the file without a NUL" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = Image({ "WhatKeysDoYouWant", "HandleKey" });
        c.change(&image);
        EXPECT_EQ(c.problem, ModuleFileProblem(image));
    }
}

// The most that is read of a file, and one byte more: the reader stops at
// that byte, and the file is refused for its size alone.
TEST(ModuleFileWords, AFileLargerThanAnyPlugIn)
{
    std::string image = Image({ "HandleKey" });
    image.resize(kLargestModuleFile);
    EXPECT_EQ("", ModuleFileProblem(image));
    image.push_back('\0');
    EXPECT_EQ("it is larger than 64 MB, far more than any plug-in needs", ModuleFileProblem(image));
}

}
