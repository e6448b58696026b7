/*
 * Builds each log line from its values and parses a line back into a PlayerLogLine, so the two
 * halves must change together. The writers join fixed words, a name and numbers with single
 * spaces, which is the layout the reader depends on. Reading tries the fixed lines whole, then
 * splits the text into words and picks a parser by word count and leading words. A failure at any
 * step yields an OtherLine rather than a partly filled result. Nothing is kept between calls.
 */
#include "player_log_format.h"

#include <cstdio>
#include <vector>

namespace {

// Shared by the writers and ReadPlayerLogLine, so a change of wording reaches both sides at once.
const char kReady[] = "ready";
const char kClosed[] = "closed";
const char kFrontKeyWindow[] = "front key window";
const char kFrontFocusWindow[] = "front focus window";

struct NamedKey {
    unsigned long virtualKey;
    const char* name;
};

// Beside the letters and digits, which are named by themselves.
const NamedKey kNamedKeys[] = {
    { 0x25, "Left" }, // VK_LEFT
    { 0x26, "Up" }, // VK_UP
    { 0x27, "Right" }, // VK_RIGHT
    { 0x28, "Down" }, // VK_DOWN
    { 0x0D, "Return" }, // VK_RETURN
    { 0x20, "Space" }, // VK_SPACE
    { 0x1B, "Escape" }, // VK_ESCAPE
};

// The words after lParam: " posted to the key window".
std::string ArrivalWords(Arrival arrival)
{
    return std::string(arrival.sent ? " sent" : " posted") + " to the " + (arrival.atKeyWindow ? "key" : "focus")
        + " window";
}

// The five words of ArrivalWords, from words[first].
bool ReadArrival(const std::vector<std::string>& words, std::size_t first, Arrival* arrival)
{
    // The size is tested first because it guards the indexing that follows. Asking for exactly
    // five words also refuses a line with anything after "window".
    if (words.size() != first + 5 || (words[first] != "posted" && words[first] != "sent") || words[first + 1] != "to"
        || words[first + 2] != "the" || (words[first + 3] != "key" && words[first + 3] != "focus")
        || words[first + 4] != "window")
        return false;
    *arrival = Arrival { words[first] == "sent", words[first + 3] == "key" };
    return true;
}

// Reads digits of the base given, the whole of text, as a value of 32 bits.
bool ReadDigits(const std::string& text, unsigned base, unsigned long* value)
{
    // Without this, a bare "wParam=0x" or a mark such as "3." would read as zero.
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
        // Checked after every digit, so parsed is below 2^32 before each multiplication and the
        // 64-bit sum can't wrap, however long the text is.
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
    // The prefix must match before substr runs: a word shorter than the prefix fails the
    // comparison, and substr would throw if it started past the word's end.
    return word.compare(0, prefix.size(), prefix) == 0 && ReadDigits(word.substr(prefix.size()), 16, value);
}

// The words between single spaces; false when the spacing is anything else.
bool SplitWords(const std::string& text, std::vector<std::string>* words)
{
    std::string::size_type begin = 0;
    for (;;) {
        std::string::size_type space = text.find(' ', begin);
        // For the last word space is npos, and the huge count left by the subtraction is cut by
        // substr to the rest of the text. A leading, trailing or doubled space gives an empty word
        // here, as does empty text.
        std::string word = text.substr(begin, space - begin);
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
    // The arrival is only a filler, so it means something only on lines whose parser has set it.
    return PlayerLogLine { kind, "", 0, 0, 0, 0, kPostedToKeyWindow };
}

PlayerLogLine ReadKey(const std::vector<std::string>& words)
{
    // ReadPlayerLogLine has already checked the count and the first two words, so anything but
    // "down" is "up" here, and anything but "key" is "syskey".
    bool down = words[1] == "down";
    PlayerLogLine line = Line(words[0] == "key" ? (down ? KeyDownLine : KeyUpLine) : (down ? SysKeyDownLine : SysKeyUpLine));
    line.keyName = words[2];
    if (!ReadHexField(words[3], "wParam", &line.wParam) || !ReadHexField(words[4], "lParam", &line.lParam)
        || !ReadArrival(words, 5, &line.arrival))
        return Line(OtherLine);
    return line;
}

PlayerLogLine ReadMark(const std::string& number)
{
    PlayerLogLine line = Line(MarkLine);
    // Splits at the first dot: "3.12" gives run 3 and mark 12, while "3.1.2" leaves "1.2" for the
    // mark, which ReadDigits refuses.
    std::string::size_type dot = number.find('.');
    if (dot == std::string::npos || !ReadDigits(number.substr(0, dot), 10, &line.run)
        || !ReadDigits(number.substr(dot + 1), 10, &line.mark))
        return Line(OtherLine);
    return line;
}

}

std::string KeyName(unsigned long virtualKey)
{
    for (const NamedKey& named : kNamedKeys) {
        if (named.virtualKey == virtualKey)
            return named.name;
    }
    // Virtual-key codes of letters and digits equal their ASCII codes, so 0x58 becomes "X". Other
    // codes fall through to hexadecimal, as 0x70 does to "0x70".
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return std::string(1, static_cast<char>(virtualKey));
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%02lX", virtualKey);
    return hex;
}

std::string ReadyLogLine()
{
    return kReady;
}

std::string KeyLogLine(PlayerLogKind kind, const std::string& name, unsigned long wParam, unsigned long lParam,
    Arrival arrival)
{
    // Two 32-bit values need at most 36 characters and the terminator.
    char fields[48];
    std::snprintf(fields, sizeof fields, " wParam=0x%02lX lParam=0x%08lX", wParam, lParam);
    // Any kind but the first three is written as "syskey up", so the caller must pass a key kind.
    const char* words = kind == KeyDownLine ? "key down " : kind == KeyUpLine ? "key up "
        : kind == SysKeyDownLine                ? "syskey down "
                                                : "syskey up ";
    return words + name + fields + ArrivalWords(arrival);
}

std::string MessageLogLine(const std::string& name, unsigned long wParam, unsigned long lParam, Arrival arrival)
{
    char fields[48];
    std::snprintf(fields, sizeof fields, " wParam=0x%02lX lParam=0x%08lX", wParam, lParam);
    return "message " + name + fields + ArrivalWords(arrival);
}

PlayerLogKind KindOfKeyboardMessage(unsigned message)
{
    // The message numbers are written out because no Windows header is included here.
    switch (message) {
    case 0x0100: return KeyDownLine; // WM_KEYDOWN
    case 0x0101: return KeyUpLine; // WM_KEYUP
    case 0x0104: return SysKeyDownLine; // WM_SYSKEYDOWN
    case 0x0105: return SysKeyUpLine; // WM_SYSKEYUP
    default: return MessageLine;
    }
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
    // Ten words are the two leading ones, the name, two fields and five for the arrival. A name
    // containing a space would make eleven, and the line would become an OtherLine.
    if (words.size() == 10 && (words[0] == "key" || words[0] == "syskey") && (words[1] == "down" || words[1] == "up"))
        return ReadKey(words);
    // One word fewer than a key line, as "message" stands alone before the name, so the later
    // indexes shift down by one.
    if (words.size() == 9 && words[0] == "message") {
        PlayerLogLine line = Line(MessageLine);
        line.keyName = words[1];
        if (!ReadHexField(words[2], "wParam", &line.wParam) || !ReadHexField(words[3], "lParam", &line.lParam)
            || !ReadArrival(words, 4, &line.arrival))
            return Line(OtherLine);
        return line;
    }
    if (words.size() == 2 && words[0] == "mark")
        return ReadMark(words[1]);
    return Line(OtherLine);
}
