// A file's bytes, as the host and selftest read a module before anything of
// it runs, through the one reader and the words they share. The rules: a part
// said to be cut short needs more bytes than there are; the fields come only
// with the file header; export names end and are short; each caller says the
// shared words whole when there are any; and neither says "" (a plug-in, a
// DLL) of anything but a whole 32-bit DLL, the host of nothing but one
// exporting all five names.
#include "fuzz_target.h"

#include "dll_image_words.h"
#include "module_file_words.h"
#include "pe_image.h"
#include "plugin_image.h"

#include <algorithm>

namespace {

const std::vector<std::string> kFive = { "WhatKeysDoYouWant", "EnumerateProgrammableFunction", "Configure",
    "AreYouInFocus", "HandleKey" };

bool IsWholeDll(const PeImage& image)
{
    return image.stop == PeStop::kRead && image.machine == kMachineI386 && (image.characteristics & kImageFileDll);
}

void CheckImage(const PeImage& image, std::size_t size)
{
    if (image.stop == PeStop::kOutside && image.part <= PePart::kSectionData)
        Require(image.needed > size, "a part cut short needs more bytes than the file has");
    if (!image.hasFileHeader) {
        Require(image.machine == 0 && image.characteristics == 0 && image.exports.empty(),
            "no field is read before the file header");
        Require(image.stop == PeStop::kNoMz || image.stop == PeStop::kNoPeSignature
                || (image.stop == PeStop::kOutside && image.part <= PePart::kFileHeader),
            "only the parts before it stop the reading before the file header");
    }
    for (const std::string& name : image.exports)
        Require(name.size() <= 512 && name.find('\0') == std::string::npos, "an export name ends and is short", name);
    if (!image.exports.empty())
        Require(image.stop == PeStop::kRead || image.part == PePart::kExportName, "names come from a read table");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const PeImage image = ReadPeImage(bytes);
    CheckImage(image, size);

    const std::string shared = ModuleFileProblem(bytes);
    Require(AllPrintable(shared), "the shared words are printable", shared);
    Require(shared.empty() == IsWholeDll(image), "the shared words pass a whole 32-bit DLL, alone", shared);

    const std::string host = PluginImageProblem(bytes, kFive);
    Require(shared.empty() || host == shared, "the host says the shared words as they stand", host);
    Require(AllPrintable(host), "the host's words are printable", host);
    bool allFive = std::all_of(kFive.begin(), kFive.end(), [&](const std::string& name) {
        return std::find(image.exports.begin(), image.exports.end(), name) != image.exports.end();
    });
    Require(host.empty() == (IsWholeDll(image) && allFive), "the host takes a whole DLL exporting the five, alone",
        host);

    const std::string selftest = DllImageProblem(bytes, "x.dll");
    Require(AllPrintable(selftest), "selftest's words are printable", selftest);
    Require(selftest.empty() == IsWholeDll(image), "selftest takes a whole 32-bit DLL, alone", selftest);
    const std::size_t sharedAt = selftest.size() - std::min(selftest.size(), shared.size());
    Require(selftest.compare(sharedAt, std::string::npos, shared) == 0, "selftest ends with the shared words", selftest);
    return 0;
}
