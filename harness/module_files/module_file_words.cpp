#include "module_file_words.h"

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

struct CutPart {
    PePart part;
    const char* what; // with its verb, to follow "where"
};

// The parts that a file cut short can lack, whose size the reader knows.
const CutPart kCutParts[] = {
    { PePart::kDosHeader, "its MS-DOS header needs" },
    { PePart::kFileHeader, "its PE header needs" },
    { PePart::kOptionalMagic, "its optional header needs" },
    { PePart::kOptionalHeader, "its optional header needs" },
    { PePart::kSectionTable, "its section table needs" },
    { PePart::kSectionData, "its headers and sections need" },
};

const char kNoPeHeader[] = "it has no \"PE\" header where its \"MZ\" header points (an MS-DOS program?)";

std::string Outside(const PeImage& image, std::uint64_t fileSize)
{
    for (const CutPart& cut : kCutParts) {
        if (cut.part == image.part)
            return "it is cut short, at " + std::to_string(fileSize) + " bytes, where " + cut.what + " "
                + std::to_string(image.needed);
    }
    switch (image.part) {
    case PePart::kPeSignature:
        // Its "MZ" header points past the end: most likely no PE header at
        // all, rather than a file cut some gigabytes short.
        return kNoPeHeader;
    case PePart::kExportDirectory:
        return "its export directory lies outside the file";
    case PePart::kExportNameTable:
        return "its table of export names lies outside the file";
    default:
        break;
    }
    // The loader reads such a name on into the zeros past the file's bytes
    // and loads the module; what it would find there is not guessed.
    if (image.exportNameRunsToEnd)
        return "export name " + std::to_string(image.exportName) + " runs to the end of the file without a NUL";
    return "export name " + std::to_string(image.exportName) + " lies outside the file or does not end";
}

}

std::string ModuleFileProblem(const std::string& bytes)
{
    if (bytes.empty())
        return "it is empty (0 bytes)";
    if (bytes.size() > kLargestModuleFile)
        return "it is larger than " + std::to_string(kLargestModuleFile / 1024 / 1024)
            + " MB, far more than any plug-in needs";
    const PeImage image = ReadPeImage(bytes);
    if (image.stop == PeStop::kNoMz)
        return "it is no Windows module (it does not start with \"MZ\")";
    if (image.stop == PeStop::kNoPeSignature)
        return kNoPeHeader;
    if (!image.hasFileHeader)
        return Outside(image, bytes.size());
    if (image.machine != kMachineI386)
        return "it is built for " + MachineName(image.machine) + " (machine " + Hex(image.machine, 4)
            + "), not for 32-bit x86";
    if (!(image.characteristics & kImageFileDll))
        return "it is a program, not a DLL";
    switch (image.stop) {
    case PeStop::kNotPe32:
        if (image.magic == kPe32PlusMagic)
            return "it is a 64-bit module, not a 32-bit one (magic 0x20B)";
        return "its optional header is of no known kind (magic " + Hex(image.magic, 3) + ")";
    case PeStop::kShortOptionalHeader:
        return "its optional header is too short (" + std::to_string(image.optionalSize) + " bytes)";
    case PeStop::kOutside:
        return Outside(image, bytes.size());
    default:
        return "";
    }
}
