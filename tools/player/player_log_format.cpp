/*
 * Turns player events into single lines of text and parses such lines back into PlayerLogLine
 * values. The writers put the fields together with single spaces, and ReadPlayerLogLine first
 * compares the whole text with the fixed lines, then splits it into words and picks a parser by
 * word count and leading words. Writer and reader share the constants for the fixed lines, but the
 * other words and field names are spelled out on both sides and must change together. No state is
 * kept between calls.
 */
#include "player_log_format.h"

#include <cstdio>
#include <vector>

namespace {

const char kReady[] = "ready";
const char kClosed[] = "closed";
const char kFrontKeyWindow[] = "front key window";
const char kFrontFocusWindow[] = "front focus window";

// Reads digits of the base given, the whole of text, as a value of 32 bits.
bool ReadDigits(const std::string& text, unsigned base, unsigned long* value)
{
    // Without this, a field with no digits, such as "wParam=0x", would read as zero.
    if (text.empty())
        return false;
    unsigned long long parsed = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            return false;
        parsed = parsed * base + digit;
        // Testing after each digit keeps parsed within 32 bits before the next multiplication, so
        // the 64-bit sum can't wrap however long the text is. Hexadecimal "100000000" is refused
        // at its ninth digit, and *value stays untouched.
        if (parsed > 0xFFFFFFFFull)
            return false;
    }
    *value = static_cast<unsigned long>(parsed);
    return true;
}

// "NAME=0x" and hexadecimal digits.
bool ReadHexField(const std::string& word, const std::string& name, unsigned long* value)
{
    std::string prefix = name + "=0x";
    // A word shorter than the prefix compares unequal, so substr is never asked to start past the
    // end.
    return word.compare(0, prefix.size(), prefix) == 0 && ReadDigits(word.substr(prefix.size()), 16, value);
}

// The words between single spaces; false when the spacing is anything else.
bool SplitWords(const std::string& text, std::vector<std::string>* words)
{
    std::string::size_type begin = 0;
    for (;;) {
        std::string::size_type space = text.find(' ', begin);
        // For the last word space is npos, and the huge count that results makes substr take the
        // rest of the text.
        std::string word = text.substr(begin, space - begin);
        // An empty word comes from empty text or from a leading, trailing or doubled space.
        if (word.empty())
            return false;
        words->push_back(word);
        if (space == std::string::npos)
            return true;
        begin = space + 1;
    }
}

PlayerLogLine Line(PlayerLogKind kind)
{
    return PlayerLogLine { kind, "", 0, 0, 0, 0 };
}

// Needs the five words and the first two values already checked by ReadPlayerLogLine.
PlayerLogLine ReadKey(const std::vector<std::string>& words)
{
    bool down = words[1] == "down";
    PlayerLogLine line = Line(words[0] == "key" ? (down ? KeyDownLine : KeyUpLine) : (down ? SysKeyDownLine : SysKeyUpLine));
    line.keyName = words[2];
    // A fresh line is returned on failure, so no half-filled fields get out with OtherLine.
    if (!ReadHexField(words[3], "wParam", &line.wParam) || !ReadHexField(words[4], "lParam", &line.lParam))
        return Line(OtherLine);
    return line;
}

PlayerLogLine ReadMark(const std::string& number)
{
    PlayerLogLine line = Line(MarkLine);
    std::string::size_type dot = number.find('.');
    // The split is at the first dot: "3.7" gives run 3 and mark 7, while "3.7.1" fails because
    // "7.1" holds a non-digit.
    if (dot == std::string::npos || !ReadDigits(number.substr(0, dot), 10, &line.run)
        || !ReadDigits(number.substr(dot + 1), 10, &line.mark))
        return Line(OtherLine);
    return line;
}

}

std::string ReadyLogLine()
{
    return kReady;
}

std::string KeyLogLine(PlayerLogKind kind, const std::string& name, unsigned long wParam, unsigned long lParam)
{
    char fields[48];
    // The widths are minimums: 0x1B and 1 give " wParam=0x1B lParam=0x00000001".
    std::snprintf(fields, sizeof fields, " wParam=0x%02lX lParam=0x%08lX", wParam, lParam);
    const char* words = kind == KeyDownLine ? "key down " : kind == KeyUpLine ? "key up "
        : kind == SysKeyDownLine                ? "syskey down "
                                                : "syskey up ";
    return words + name + fields;
}

std::string MessageLogLine(const std::string& name, unsigned long wParam, unsigned long lParam)
{
    char fields[48];
    std::snprintf(fields, sizeof fields, " wParam=0x%02lX lParam=0x%08lX", wParam, lParam);
    return "message " + name + fields;
}

bool IsKeyKind(PlayerLogKind kind)
{
    return kind == KeyDownLine || kind == KeyUpLine || kind == SysKeyDownLine || kind == SysKeyUpLine;
}

std::string FrontLogLine(bool keyWindow)
{
    return keyWindow ? kFrontKeyWindow : kFrontFocusWindow;
}

std::string MarkLogLine(unsigned long run, unsigned long mark)
{
    return "mark " + std::to_string(run) + "." + std::to_string(mark);
}

std::string ClosedLogLine()
{
    return kClosed;
}

PlayerLogLine ReadPlayerLogLine(const std::string& text)
{
    // The fixed lines go first, as "front key window" has three words and would match none of the
    // word counts below.
    if (text == kReady)
        return Line(ReadyLine);
    if (text == kClosed)
        return Line(ClosedLine);
    if (text == kFrontKeyWindow)
        return Line(FrontKeyWindowLine);
    if (text == kFrontFocusWindow)
        return Line(FrontFocusWindowLine);
    std::vector<std::string> words;
    if (!SplitWords(text, &words))
        return Line(OtherLine);
    // The size test must come before the indexing.
    if (words.size() == 5 && (words[0] == "key" || words[0] == "syskey") && (words[1] == "down" || words[1] == "up"))
        return ReadKey(words);
    if (words.size() == 4 && words[0] == "message") {
        PlayerLogLine line = Line(MessageLine);
        line.keyName = words[1];
        if (!ReadHexField(words[2], "wParam", &line.wParam) || !ReadHexField(words[3], "lParam", &line.lParam))
            return Line(OtherLine);
        return line;
    }
    if (words.size() == 2 && words[0] == "mark")
        return ReadMark(words[1]);
    return Line(OtherLine);
}
