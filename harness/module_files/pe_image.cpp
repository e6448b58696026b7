#include "pe_image.h"

#include <algorithm>

namespace {

const std::uint64_t kDosHeaderSize = 0x40;
const std::uint64_t kFileHeaderSize = 20;
const std::uint64_t kOptionalFixedSize = 96; // a 32-bit optional header before its directories
const std::uint64_t kSectionHeaderSize = 40;
const std::uint64_t kExportDirectorySize = 40;
const std::uint32_t kMostDirectories = 16;
const std::size_t kLongestExportName = 512;
const std::uint64_t kImportDescriptorSize = 20;
const std::uint32_t kMostImports = 256;

struct Section {
    std::uint32_t address, size, rawOffset, rawSize;
};

// Little-endian reads that fail, rather than read past the bytes.
class Bytes {
public:
    explicit Bytes(const std::string& file) : bytes(file) { }

    bool Has(std::uint64_t offset, std::uint64_t size) const
    {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    }

    std::uint16_t U16(std::uint64_t offset) const
    {
        return static_cast<std::uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
    }

    std::uint32_t U32(std::uint64_t offset) const
    {
        return U16(offset) | static_cast<std::uint32_t>(U16(offset + 2)) << 16;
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

    // Whether a NUL lies at offset or after it.
    bool NulFrom(std::uint64_t offset) const
    {
        return offset < bytes.size() && bytes.find('\0', static_cast<std::string::size_type>(offset)) != std::string::npos;
    }

private:
    std::uint32_t Byte(std::uint64_t offset) const { return offset < bytes.size() ? static_cast<unsigned char>(bytes[offset]) : 0; }

    const std::string& bytes;
};

// The file offset of an address in the loaded image, through the section
// whose bytes in the file hold it.
bool FileOffset(const std::vector<Section>& sections, std::uint32_t rva, std::uint64_t* offset)
{
    for (const Section& section : sections) {
        std::uint32_t extent = std::max(section.size, section.rawSize);
        if (rva >= section.address && rva - section.address < extent) {
            if (rva - section.address >= section.rawSize)
                return false;
            *offset = static_cast<std::uint64_t>(section.rawOffset) + (rva - section.address);
            return true;
        }
    }
    return false;
}

PeImage Stopped(PeImage image, PeStop stop)
{
    image.stop = stop;
    return image;
}

PeImage Outside(PeImage image, PePart part, std::uint64_t needed = 0)
{
    image.stop = PeStop::kOutside;
    image.part = part;
    image.needed = needed;
    return image;
}

// The names of the export directory at rva.
PeImage ReadExports(PeImage image, const Bytes& bytes, const std::vector<Section>& sections, std::uint32_t rva)
{
    std::uint64_t directory = 0;
    if (!FileOffset(sections, rva, &directory) || !bytes.Has(directory, kExportDirectorySize))
        return Outside(image, PePart::kExportDirectory);
    std::uint32_t nameCount = bytes.U32(directory + 24);
    std::uint64_t names = 0;
    if (nameCount > 0
        && (!FileOffset(sections, bytes.U32(directory + 32), &names) || !bytes.Has(names, nameCount * 4ull)))
        return Outside(image, PePart::kExportNameTable);
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        std::uint64_t at = 0;
        std::string name;
        bool inFile = FileOffset(sections, bytes.U32(names + i * 4ull), &at);
        if (!inFile || !bytes.Name(at, &name)) {
            image.exportName = i + 1;
            image.exportNameRunsToEnd = inFile && bytes.Has(at, 1) && !bytes.NulFrom(at);
            return Outside(image, PePart::kExportName);
        }
        image.exports.push_back(name);
    }
    return image;
}

// The DLL names of the import directory at rva, up to its end or the first
// entry that cannot be read.
std::vector<std::string> ReadImports(const Bytes& bytes, const std::vector<Section>& sections, std::uint32_t rva)
{
    std::vector<std::string> names;
    std::uint64_t descriptor = 0;
    if (!FileOffset(sections, rva, &descriptor))
        return names;
    for (std::uint32_t i = 0; i < kMostImports && bytes.Has(descriptor, kImportDescriptorSize);
         ++i, descriptor += kImportDescriptorSize) {
        std::uint32_t nameRva = bytes.U32(descriptor + 12);
        std::uint64_t at = 0;
        std::string name;
        if (nameRva == 0 || !FileOffset(sections, nameRva, &at) || !bytes.Name(at, &name) || name.empty())
            break;
        names.push_back(name);
    }
    return names;
}

}

PeImage ReadPeImage(const std::string& file)
{
    Bytes bytes(file);
    PeImage image;
    if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z')
        return Stopped(image, PeStop::kNoMz);
    if (!bytes.Has(0, kDosHeaderSize))
        return Outside(image, PePart::kDosHeader, kDosHeaderSize);
    std::uint64_t signature = bytes.U32(0x3C);
    if (!bytes.Has(signature, 4))
        return Outside(image, PePart::kPeSignature, signature + 4);
    if (bytes.U32(signature) != 0x4550)
        return Stopped(image, PeStop::kNoPeSignature);
    std::uint64_t fileHeader = signature + 4;
    if (!bytes.Has(fileHeader, kFileHeaderSize))
        return Outside(image, PePart::kFileHeader, fileHeader + kFileHeaderSize);
    image.hasFileHeader = true;
    image.machine = bytes.U16(fileHeader);
    std::uint16_t sectionCount = bytes.U16(fileHeader + 2);
    image.optionalSize = bytes.U16(fileHeader + 16);
    image.characteristics = bytes.U16(fileHeader + 18);

    std::uint64_t optional = fileHeader + kFileHeaderSize;
    if (!bytes.Has(optional, 2))
        return Outside(image, PePart::kOptionalMagic, optional + 2);
    image.magic = bytes.U16(optional);
    if (image.magic != kPe32Magic)
        return Stopped(image, PeStop::kNotPe32);
    if (image.optionalSize < kOptionalFixedSize)
        return Stopped(image, PeStop::kShortOptionalHeader);
    if (!bytes.Has(optional, image.optionalSize))
        return Outside(image, PePart::kOptionalHeader, optional + image.optionalSize);
    std::uint32_t directories = std::min(bytes.U32(optional + 92), kMostDirectories);
    if (image.optionalSize < kOptionalFixedSize + 8ull * directories)
        return Stopped(image, PeStop::kShortOptionalHeader);

    // The file holds its headers and every section's bytes.
    std::uint64_t needed = bytes.U32(optional + 60);
    std::vector<Section> sections;
    std::uint64_t sectionTable = optional + image.optionalSize;
    if (!bytes.Has(sectionTable, sectionCount * kSectionHeaderSize))
        return Outside(image, PePart::kSectionTable, sectionTable + sectionCount * kSectionHeaderSize);
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        std::uint64_t at = sectionTable + i * kSectionHeaderSize;
        Section section { bytes.U32(at + 12), bytes.U32(at + 8), bytes.U32(at + 20), bytes.U32(at + 16) };
        if (section.rawSize)
            needed = std::max<std::uint64_t>(needed, static_cast<std::uint64_t>(section.rawOffset) + section.rawSize);
        sections.push_back(section);
    }
    if (needed > file.size())
        return Outside(image, PePart::kSectionData, needed);

    // No export directory at all: it exports nothing.
    std::uint32_t exports = directories >= 1 ? bytes.U32(optional + 96) : 0;
    if (exports) {
        image = ReadExports(image, bytes, sections, exports);
        if (image.stop != PeStop::kRead)
            return image;
    }
    std::uint32_t imports = directories >= 2 ? bytes.U32(optional + 104) : 0;
    if (imports)
        image.imports = ReadImports(bytes, sections, imports);
    return image;
}
