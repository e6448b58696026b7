// The host's reading of a module before it loads it: a made-up 32-bit DLL
// image, changed one fault at a time, and what the host says of each.
#include "plugin_image.h"

#include "made_up_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace made_up;

const std::vector<std::string> kFive = { "WhatKeysDoYouWant", "EnumerateProgrammableFunction", "Configure",
    "AreYouInFocus", "HandleKey" };

struct Case {
    const char* what;
    std::function<void(std::string*)> change;
    std::string problem;
};

TEST(PluginImage, WhatTheHostSaysOfEachModule)
{
    const Case cases[] = {
        { "a plug-in", [](std::string*) {}, "" },
        { "a plug-in exporting more", [](std::string* image) { *image = Image({ "Extra", "WhatKeysDoYouWant",
              "EnumerateProgrammableFunction", "Configure", "AreYouInFocus", "HandleKey", "More" }); },
            "" },
        { "an empty file", [](std::string* image) { image->clear(); }, "it is no Windows module (it does not start with \"MZ\")" },
        { "a text file", [](std::string* image) { *image = "key 37\n"; },
            "it is no Windows module (it does not start with \"MZ\")" },
        { "an MS-DOS program", [](std::string* image) { image->resize(0x40); },
            "it is no Windows module of today's kind (no PE header), such as an MS-DOS program" },
        { "a PE header offset past the end", [](std::string* image) { Put32(image, 0x3C, 0xFFFFFFF0); },
            "it is no Windows module of today's kind (no PE header), such as an MS-DOS program" },
        { "cut within the file header", [](std::string* image) { image->resize(kFileHeader + 10); },
            "its PE header is cut short" },
        { "an x64 module", [](std::string* image) { Put16(image, kFileHeader, 0x8664); },
            "it is built for another machine (0x8664, not 0x14C, 32-bit x86)" },
        { "a program", [](std::string* image) { Put16(image, kFileHeader + 18, 0x0102); }, "it is a program, not a DLL" },
        { "a PE32+ optional header", [](std::string* image) { Put16(image, kOptional, 0x20B); },
            "it is a 64-bit module, not a 32-bit one" },
        { "an optional header of no kind", [](std::string* image) { Put16(image, kOptional, 0x1234); },
            "its optional header is missing or of no known kind" },
        { "an optional header too small for the directories", [](std::string* image) { Put16(image, kFileHeader + 16, 96); },
            "its optional header is cut short" },
        { "cut within the section table", [](std::string* image) { image->resize(kSectionTable + 20); },
            "its section table is cut short" },
        { "no export directory", [](std::string* image) { Put32(image, kOptional + 96, 0); },
            "it does not export WhatKeysDoYouWant, EnumerateProgrammableFunction, Configure, AreYouInFocus, HandleKey" },
        { "no data directories", [](std::string* image) { Put32(image, kOptional + 92, 0); },
            "it does not export WhatKeysDoYouWant, EnumerateProgrammableFunction, Configure, AreYouInFocus, HandleKey" },
        { "two of the five missing", [](std::string* image) {
              *image = Image({ "WhatKeysDoYouWant", "EnumerateProgrammableFunction", "AreYouInFocus" }); },
            "it does not export Configure, HandleKey" },
        { "a name that differs in case", [](std::string* image) { (*image)[kNames] = 'w'; },
            "it does not export WhatKeysDoYouWant" },
        { "the export directory in no section", [](std::string* image) { Put32(image, kOptional + 96, 0x9000); },
            "its export directory lies outside the file" },
        { "cut within its section", [](std::string* image) { image->resize(kRaw + 20); },
            "its sections run past the end of the file (it has 532 bytes, they need 1536)" },
        { "headers larger than the file", [](std::string* image) { Put32(image, kOptional + 60, 0x1000); },
            "its sections run past the end of the file (it has 1536 bytes, they need 4096)" },
        { "the export directory past its section's bytes", [](std::string* image) {
              Put32(image, kSectionTable + 8, 0x800);
              Put32(image, kOptional + 96, kRva + 0x500); },
            "its export directory lies outside the file" },
        { "a name count past the file", [](std::string* image) { Put32(image, kRaw + 24, 0x40000000); },
            "its table of export names lies outside the file" },
        { "a name table in no section", [](std::string* image) { Put32(image, kRaw + 32, 0x5000); },
            "its table of export names lies outside the file" },
        { "a name in no section", [](std::string* image) { Put32(image, kNameTable + 8, 0x7FFFFFFF); },
            "export name 3 lies outside the file or does not end" },
        { "a last name that does not end", [](std::string* image) {
              std::size_t end = image->find("HandleKey") + 9;
              image->replace(end, image->size() - end, image->size() - end, 'x'); },
            "export name 5 runs to the end of the file without a NUL" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = Image(kFive);
        c.change(&image);
        EXPECT_EQ(c.problem, PluginImageProblem(image, kFive));
    }
}

}
