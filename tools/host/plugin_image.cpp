#include "plugin_image.h"

#include <cstdint>
#include <cstdio>
#include <set>

namespace {

const std::uint16_t kMachineI386 = 0x14C;
const std::uint16_t kImageFileDll = 0x2000;
const std::uint16_t kPe32Magic = 0x10B;
const std::uint16_t kPe32PlusMagic = 0x20B;
const std::size_t kLongestExportName = 512;

// Little-endian reads that fail, rather than read past the bytes.
class Image {
public:
    explicit Image(const std::string& image) : bytes(image) { }

    bool Has(std::uint64_t offset, std::uint64_t size) const
    {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    }

    bool U16(std::uint64_t offset, std::uint16_t* value) const
    {
        if (!Has(offset, 2))
            return false;
        *value = static_cast<std::uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
        return true;
    }

    bool U32(std::uint64_t offset, std::uint32_t* value) const
    {
        if (!Has(offset, 4))
            return false;
        *value = Byte(offset) | Byte(offset + 1) << 8 | Byte(offset + 2) << 16 | static_cast<std::uint32_t>(Byte(offset + 3)) << 24;
        return true;
    }

    // A NUL-ended name at offset, at most kLongestExportName bytes.
    bool Name(std::uint64_t offset, std::string* name) const
    {
        name->clear();
        for (std::uint64_t at = offset; at < bytes.size() && name->size() <= kLongestExportName; ++at) {
            if (bytes[at] == '\0')
                return true;
            *name += bytes[at];
        }
        return false;
    }

private:
    std::uint32_t Byte(std::uint64_t offset) const { return static_cast<unsigned char>(bytes[offset]); }

    const std::string& bytes;
};

struct Section {
    std::uint32_t address, size, rawOffset, rawSize;
};

// The file offset of an address in the loaded image, through the section
// that holds it.
bool FileOffset(const std::vector<Section>& sections, std::uint32_t rva, std::uint64_t* offset)
{
    for (const Section& section : sections) {
        std::uint32_t extent = section.size > section.rawSize ? section.size : section.rawSize;
        if (rva >= section.address && rva - section.address < extent) {
            if (rva - section.address >= section.rawSize)
                return false;
            *offset = static_cast<std::uint64_t>(section.rawOffset) + (rva - section.address);
            return true;
        }
    }
    return false;
}

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

}

std::string PluginImageProblem(const std::string& bytes, const std::vector<std::string>& wanted)
{
    Image image(bytes);
    std::uint16_t word = 0;
    std::uint32_t peOffset = 0;
    std::uint32_t signature = 0;
    if (!image.U16(0, &word) || word != 0x5A4D)
        return "it is no Windows module (it does not start with \"MZ\")";
    if (!image.U32(0x3C, &peOffset) || !image.U32(peOffset, &signature) || signature != 0x4550)
        return "it is no Windows module of today's kind (no PE header), such as an MS-DOS program";
    std::uint16_t machine = 0, sectionCount = 0, optionalSize = 0, characteristics = 0, magic = 0;
    std::uint64_t fileHeader = peOffset + 4ull;
    if (!image.U16(fileHeader, &machine) || !image.U16(fileHeader + 2, &sectionCount)
        || !image.U16(fileHeader + 16, &optionalSize) || !image.U16(fileHeader + 18, &characteristics))
        return "its PE header is cut short";
    if (machine != kMachineI386)
        return "it is built for another machine (" + Hex(machine) + ", not 0x14C, 32-bit x86)";
    if (!(characteristics & kImageFileDll))
        return "it is a program, not a DLL";
    std::uint64_t optional = fileHeader + 20;
    if (!image.U16(optional, &magic) || (magic != kPe32Magic && magic != kPe32PlusMagic))
        return "its optional header is missing or of no known kind";
    if (magic != kPe32Magic)
        return "it is a 64-bit module, not a 32-bit one";
    std::uint32_t directoryCount = 0, exportRva = 0, exportSize = 0;
    if (optionalSize < 104 || !image.U32(optional + 92, &directoryCount))
        return "its optional header is cut short";
    std::vector<Section> sections;
    std::uint64_t sectionTable = optional + optionalSize;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        Section section {};
        std::uint64_t at = sectionTable + i * 40ull;
        if (!image.U32(at + 8, &section.size) || !image.U32(at + 12, &section.address)
            || !image.U32(at + 16, &section.rawSize) || !image.U32(at + 20, &section.rawOffset))
            return "its section table is cut short";
        sections.push_back(section);
    }
    // No export directory at all: it exports none of them.
    std::set<std::string> exported;
    if (directoryCount >= 1 && image.U32(optional + 96, &exportRva) && image.U32(optional + 100, &exportSize)
        && exportRva != 0) {
        std::uint64_t directory = 0;
        std::uint32_t nameCount = 0, namesRva = 0;
        std::uint64_t names = 0;
        if (!FileOffset(sections, exportRva, &directory) || !image.U32(directory + 24, &nameCount)
            || !image.U32(directory + 32, &namesRva))
            return "its export directory lies outside the file";
        if (nameCount > 0 && (!FileOffset(sections, namesRva, &names) || !image.Has(names, nameCount * 4ull)))
            return "its table of export names lies outside the file";
        for (std::uint32_t i = 0; i < nameCount; ++i) {
            std::uint32_t nameRva = 0;
            std::uint64_t at = 0;
            std::string name;
            if (!image.U32(names + i * 4ull, &nameRva) || !FileOffset(sections, nameRva, &at)
                || !image.Name(at, &name))
                return "export name " + std::to_string(i + 1) + " lies outside the file or does not end";
            exported.insert(name);
        }
    }
    std::string missing;
    for (const std::string& name : wanted) {
        if (!exported.count(name))
            missing += (missing.empty() ? "" : ", ") + name;
    }
    return missing.empty() ? "" : "it does not export " + missing;
}
