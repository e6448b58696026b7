// The host's reading of a module before it loads it: a made-up 32-bit DLL
// image and what the host says of it beyond the words every module file's
// problems share (module_file_words_test.cpp): the five exports it needs.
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

}
