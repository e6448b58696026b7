// What selftest says of a plug-in file before any test loads it: a made-up
// 32-bit DLL image, changed one fault at a time.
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

// Whole sentences are compared, numbers included, so rewording a message in DllImageProblem means
// changing its case here too.
TEST(DllImageWords, WhatSelftestSaysOfEachFile)
{
    const std::string notADll = "x.dll is not a 32-bit Windows DLL: ";
    // The byte counts follow from the made-up layout. The file header starts at 68, so a cut 10
    // bytes into it leaves 78 of the 88 that its 20 bytes need; the section's data starts at 512,
    // so keeping 20 bytes of it leaves 532 of 1536. The x64 case changes just the machine and the
    // PE32+ case just the magic, so each of those checks is reached on its own.
    const Case cases[] = {
        { "a DLL", [](std::string*) {}, "" },
        { "an empty file", [](std::string* image) { image->clear(); }, "x.dll is empty (0 bytes)" },
        { "a text file", [](std::string* image) { *image = "This is not a DLL.\r\n"; },
            notADll + "it does not start with \"MZ\", as every Windows program file does" },
        { "cut within the MS-DOS header", [](std::string* image) { image->resize(0x30); },
            "x.dll is truncated: it has 48 bytes, and its headers need 64" },
        { "an MS-DOS program", [](std::string* image) { Put32(image, kPe, 0); },
            notADll + "it has no \"PE\" header where its \"MZ\" header points (an MS-DOS program?)" },
        { "cut within the file header", [](std::string* image) { image->resize(kFileHeader + 10); },
            "x.dll is truncated: it has 78 bytes, and its headers need 88" },
        { "an x64 module", [](std::string* image) { Put16(image, kFileHeader, 0x8664); },
            notADll + "it is built for x64 (machine 0x8664)" },
        { "a machine of no name here", [](std::string* image) { Put16(image, kFileHeader, 0x9041); },
            notADll + "it is built for another machine (machine 0x9041)" },
        { "a PE32+ optional header", [](std::string* image) { Put16(image, kOptional, 0x20B); },
            notADll + "its optional header is not a 32-bit one (magic 0x20B)" },
        { "a program", [](std::string* image) { Put16(image, kFileHeader + 18, 0x0102); },
            notADll + "it is a program (.exe), not a DLL" },
        { "an optional header too small for its directories", [](std::string* image) { Put16(image, kFileHeader + 16, 96); },
            notADll + "its optional header is too short (96 bytes)" },
        { "cut within its section", [](std::string* image) { image->resize(kRaw + 20); },
            "x.dll is truncated: it has 532 bytes, and its headers need 1536" },
        { "an export directory in no section", [](std::string* image) { Put32(image, kOptional + 96, 0x9000); },
            notADll + "its export directory lies outside the file" },
        // Which functions it exports is for the tests to say, by name.
        { "none of the five exported", [](std::string* image) { *image = Image({ "Other" }); }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because change alters it and one fault must not carry over
        // into the next.
        std::string image = Image({ "WhatKeysDoYouWant", "HandleKey" });
        c.change(&image);
        // A mismatch does not end the loop, so the remaining cases still run; the trace above says
        // which one failed.
        EXPECT_EQ(c.problem, DllImageProblem(image, "x.dll"));
    }
}

}
