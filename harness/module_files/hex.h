// A number in hexadecimal as every report of the project writes it: "0x1A2B",
// in capitals, padded with zeros to at least digits digits.
#ifndef HARNESS_HEX_H
#define HARNESS_HEX_H

#include <cstdio>
#include <string>

inline std::string Hex(unsigned long long value, int digits = 1)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, value);
    return text;
}

#endif
