#include "dll_image_words.h"

#include "hex.h"
#include "pe_image.h"

namespace {

struct Machine {
    std::uint16_t code;
    const char* name;
};

const Machine kOtherMachines[] = {
    { 0x8664, "x64" },
    { 0xAA64, "ARM64" },
    { 0x01C0, "ARM" },
    { 0x01C4, "ARM" },
    { 0x0200, "Itanium" },
};

std::string MachineName(std::uint16_t code)
{
    for (const Machine& machine : kOtherMachines) {
        if (machine.code == code)
            return machine.name;
    }
    return "another machine";
}

}

std::string DllImageProblem(const std::string& bytes, const std::string& name)
{
    const std::string notADll = name + " is not a 32-bit Windows DLL: ";
    if (bytes.empty())
        return name + " is empty (0 bytes)";
    if (bytes.size() > kLargestModuleFile)
        return name + " is larger than " + std::to_string(kLargestModuleFile / 1024 / 1024)
            + " MB, which no build of the plug-in is";
    const PeImage image = ReadPeImage(bytes);
    if (image.stop == PeStop::kNoMz)
        return notADll + "it does not start with \"MZ\", as every Windows program file does";
    const std::string truncated = name + " is truncated: it has " + std::to_string(bytes.size())
        + " bytes, and its headers need " + std::to_string(image.needed);
    if (!image.hasFileHeader) {
        return image.stop == PeStop::kNoPeSignature
            ? notADll + "it has no \"PE\" header where its \"MZ\" header points (an MS-DOS program?)"
            : truncated;
    }
    if (image.machine != kMachineI386)
        return notADll + "it is built for " + MachineName(image.machine) + " (machine " + Hex(image.machine, 4) + ")";
    if (image.stop == PeStop::kNotPe32)
        return notADll + "its optional header is not a 32-bit one (magic " + Hex(image.magic, 3) + ")";
    if (!(image.characteristics & kImageFileDll))
        return notADll + "it is a program (.exe), not a DLL";
    if (image.stop == PeStop::kShortOptionalHeader)
        return notADll + "its optional header is too short (" + std::to_string(image.optionalSize) + " bytes)";
    if (image.stop == PeStop::kOutside && image.part <= PePart::kSectionData)
        return truncated;
    if (image.stop != PeStop::kOutside)
        return "";
    switch (image.part) {
    case PePart::kExportDirectory:
        return notADll + "its export directory lies outside the file";
    case PePart::kExportNameTable:
        return notADll + "its table of export names lies outside the file";
    case PePart::kExportName:
        return notADll + "export name " + std::to_string(image.exportName) + " lies outside the file or does not end";
    default:
        return "";
    }
}
