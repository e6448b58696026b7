// What a module file's bytes hold, read before anything of it runs: its
// headers, where its sections lie and the names it exports. Plain C++ over
// the bytes, every offset checked against them, so that it is tested
// natively on made-up images. module_file_words.h says what a finding
// means, in the words the host and selftest share.
#ifndef HARNESS_MODULE_FILES_PE_IMAGE_H
#define HARNESS_MODULE_FILES_PE_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

// The most of a file that is read: no module of ours is near this size.
const std::uint64_t kLargestModuleFile = 64ull * 1024 * 1024;

const std::uint16_t kMachineI386 = 0x14C;
const std::uint16_t kImageFileDll = 0x2000;
const std::uint16_t kPe32Magic = 0x10B;
const std::uint16_t kPe32PlusMagic = 0x20B;

// The parts of a module, in the order they are read.
enum class PePart {
    kDosHeader,
    kPeSignature,
    kFileHeader,
    kOptionalMagic,
    kOptionalHeader,
    kSectionTable,
    kSectionData,
    kExportDirectory,
    kExportNameTable,
    kExportName,
};

// Where the reading stopped.
enum class PeStop {
    kRead, // every part was read
    kNoMz, // it does not start with "MZ"
    kOutside, // part lies outside the bytes: past their end, or in no section
    kNoPeSignature, // no "PE\0\0" where its MS-DOS header points
    kNotPe32, // its optional header's magic is not kPe32Magic
    kShortOptionalHeader, // its optional header cannot hold the directories it counts
};

struct PeImage {
    PeStop stop = PeStop::kRead;
    PePart part = PePart::kDosHeader; // with kOutside
    // With kOutside of a header or the sections: the bytes the file would
    // need to hold them whole.
    std::uint64_t needed = 0;
    // With kOutside of an export name: which, from 1, and whether it begins
    // in the file and runs to the file's end with no NUL.
    std::uint32_t exportName = 0;
    bool exportNameRunsToEnd = false;

    // The file header's fields, once hasFileHeader.
    bool hasFileHeader = false;
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    std::uint16_t optionalSize = 0;
    std::uint16_t magic = 0;
    std::vector<std::string> exports;
    // The DLLs it imports from, by name, as far as its import directory can
    // be read: for the words of a load that failed, never for a verdict.
    std::vector<std::string> imports;
};

PeImage ReadPeImage(const std::string& bytes);

#endif
