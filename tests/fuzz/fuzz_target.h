// What every fuzz target of the readers shares: the entry point libFuzzer
// calls (and replay_main.cpp, without libFuzzer), and the one way a target
// reports a broken rule: a message and abort, which both take as a fault.
#ifndef TESTS_FUZZ_FUZZ_TARGET_H
#define TESTS_FUZZ_FUZZ_TARGET_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A line as a message may show it: other bytes as \xNN, at most 80 of them.
inline std::string Shown(const std::string& text)
{
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < 80; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, c < 0x20 || c > 0x7E ? "\\x%02X" : "%c", c);
        shown += escaped;
    }
    return shown;
}

[[noreturn]] inline void Broken(const char* rule, const std::string& text)
{
    if (text.empty())
        std::fprintf(stderr, "fuzz: broken: %s\n", rule);
    else
        std::fprintf(stderr, "fuzz: broken: %s, on the line \"%s\"\n", rule, Shown(text).c_str());
    std::abort();
}

inline void Require(bool holds, const char* rule, const std::string& text = "")
{
    if (!holds)
        Broken(rule, text);
}

// Whether every byte is one a console shows as itself.
inline bool AllPrintable(const std::string& text)
{
    for (char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// The lines of bytes as the readers must cut them, written out plainly: at
// each line feed, one CR before it dropped; what follows the last line feed
// is a line only when keepTail (and not empty).
inline std::vector<std::string> ModelLines(const std::string& bytes, bool keepTail)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        line.clear();
    }
    if (keepTail && !line.empty()) {
        if (line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

#endif
