#include "plugin_image.h"

#include "hex.h"
#include "pe_image.h"

#include <algorithm>

namespace {

// What lies outside the file, as the host says it.
std::string OutsideProblem(const PeImage& image, std::uint64_t fileSize)
{
    switch (image.part) {
    case PePart::kDosHeader:
    case PePart::kPeSignature:
        return "it is no Windows module of today's kind (no PE header), such as an MS-DOS program";
    case PePart::kFileHeader:
        return "its PE header is cut short";
    case PePart::kOptionalMagic:
        return "its optional header is missing or of no known kind";
    case PePart::kOptionalHeader:
        return "its optional header is cut short";
    case PePart::kSectionTable:
        return "its section table is cut short";
    case PePart::kSectionData:
        return "its sections run past the end of the file (it has " + std::to_string(fileSize) + " bytes, they need "
            + std::to_string(image.needed) + ")";
    case PePart::kExportDirectory:
        return "its export directory lies outside the file";
    case PePart::kExportNameTable:
        return "its table of export names lies outside the file";
    case PePart::kExportName:
        break;
    }
    // The loader reads such a name on into the zeros past the file's bytes
    // and loads the module; the host does not guess what it would find.
    if (image.exportNameRunsToEnd)
        return "export name " + std::to_string(image.exportName) + " runs to the end of the file without a NUL";
    return "export name " + std::to_string(image.exportName) + " lies outside the file or does not end";
}

}

std::string PluginImageProblem(const std::string& bytes, const std::vector<std::string>& wanted)
{
    const PeImage image = ReadPeImage(bytes);
    if (image.stop == PeStop::kNoMz)
        return "it is no Windows module (it does not start with \"MZ\")";
    if (image.stop == PeStop::kNoPeSignature)
        return "it is no Windows module of today's kind (no PE header), such as an MS-DOS program";
    if (!image.hasFileHeader)
        return OutsideProblem(image, bytes.size());
    if (image.machine != kMachineI386)
        return "it is built for another machine (" + Hex(image.machine) + ", not 0x14C, 32-bit x86)";
    if (!(image.characteristics & kImageFileDll))
        return "it is a program, not a DLL";
    switch (image.stop) {
    case PeStop::kNotPe32:
        return image.magic == kPe32PlusMagic ? "it is a 64-bit module, not a 32-bit one"
                                             : "its optional header is missing or of no known kind";
    case PeStop::kShortOptionalHeader:
        return "its optional header is cut short";
    case PeStop::kOutside:
        return OutsideProblem(image, bytes.size());
    default:
        break;
    }
    std::string missing;
    for (const std::string& name : wanted) {
        if (std::find(image.exports.begin(), image.exports.end(), name) == image.exports.end())
            missing += (missing.empty() ? "" : ", ") + name;
    }
    return missing.empty() ? "" : "it does not export " + missing;
}
