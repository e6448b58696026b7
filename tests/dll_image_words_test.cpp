// What selftest says of a plug-in file before any test loads it, beyond the
// words every module file's problems share (module_file_words_test.cpp): the
// file named, and no judgement of its exports.
#include "dll_image_words.h"

#include "made_up_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace made_up;

struct Case {
    const char* what;
    // Edits the image in place, so a case can patch one field, cut the file short or replace it
    // whole.
    std::function<void(std::string*)> change;
    std::string problem;
};

TEST(DllImageWords, WhatSelftestSaysOfEachFile)
{
    const Case cases[] = {
        { "a DLL", [](std::string*) {}, "" },
        // Which functions it exports is for the tests to say, by name.
        { "none of the five exported", [](std::string* image) { *image = Image({ "Other" }); }, "" },
        { "an empty file", [](std::string* image) { image->clear(); },
            "x.dll is not a 32-bit Windows DLL: it is empty (0 bytes)" },
        { "an x64 module", [](std::string* image) { Put16(image, kFileHeader, 0x8664); },
            "x.dll is not a 32-bit Windows DLL: it is built for x64 (machine 0x8664), not for 32-bit x86" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = Image({ "WhatKeysDoYouWant", "HandleKey" });
        c.change(&image);
        EXPECT_EQ(c.problem, DllImageProblem(image, "x.dll"));
    }
}

}
