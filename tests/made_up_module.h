// A made-up 32-bit DLL image for the tests of what is read from a module's
// bytes: each test changes it one fault at a time.
#ifndef TESTS_MADE_UP_MODULE_H
#define TESTS_MADE_UP_MODULE_H

#include <cstdint>
#include <string>
#include <vector>

namespace made_up {

// Offsets of the made-up image: one section at file offset 0x200, loaded at
// 0x1000, holding the export directory, its name table and the names.
const std::size_t kPe = 0x40;
const std::size_t kFileHeader = kPe + 4;
const std::size_t kOptional = kFileHeader + 20;
const std::size_t kSectionTable = kOptional + 224;
const std::size_t kRaw = 0x200;
const std::uint32_t kRva = 0x1000;
const std::size_t kNameTable = kRaw + 0x40;
const std::size_t kNames = kRaw + 0x80;

inline void Put16(std::string* image, std::size_t at, std::uint32_t value)
{
    (*image)[at] = static_cast<char>(value & 0xFF);
    (*image)[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

inline void Put32(std::string* image, std::size_t at, std::uint32_t value)
{
    Put16(image, at, value & 0xFFFF);
    Put16(image, at + 2, value >> 16);
}

inline std::string Image(const std::vector<std::string>& names)
{
    std::string image(kRaw + 0x400, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(&image, 0x3C, kPe);
    image.replace(kPe, 4, std::string("PE\0\0", 4));
    Put16(&image, kFileHeader, 0x14C);
    Put16(&image, kFileHeader + 2, 1);
    Put16(&image, kFileHeader + 16, 224);
    Put16(&image, kFileHeader + 18, 0x2102); // executable, 32-bit, DLL
    Put16(&image, kOptional, 0x10B);
    Put32(&image, kOptional + 92, 16);
    Put32(&image, kOptional + 96, kRva);
    Put32(&image, kOptional + 100, 0x400);
    Put32(&image, kSectionTable + 8, 0x400);
    Put32(&image, kSectionTable + 12, kRva);
    Put32(&image, kSectionTable + 16, 0x400);
    Put32(&image, kSectionTable + 20, kRaw);
    Put32(&image, kRaw + 24, static_cast<std::uint32_t>(names.size()));
    Put32(&image, kRaw + 32, kRva + 0x40);
    std::size_t at = kNames;
    for (std::size_t i = 0; i < names.size(); ++i) {
        Put32(&image, kNameTable + 4 * i, static_cast<std::uint32_t>(kRva + (at - kRaw)));
        image.replace(at, names[i].size() + 1, names[i] + '\0');
        at += names[i].size() + 1;
    }
    return image;
}

}

#endif
