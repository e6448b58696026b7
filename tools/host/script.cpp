/*
 * Reads a test script line by line, parses each line into an action, and compares what the player
 * logged with what the script expects. ScriptReader::NextLine cuts the input into lines,
 * ParseScriptLine turns one into a ScriptLine, and CheckExpectation judges the expect lines. Log
 * lines become items through ReceivedItem in the same notation the script uses, so the comparison
 * is one of plain strings. Only the reader keeps state between calls; parse errors come back as
 * text beside a false result.
 */
#include "script.h"
#include "../player/player_log_format.h"

#include <cstdio>
#include <sstream>

namespace {

const unsigned long kLargestWord = 0xFFFF;
const unsigned long kLongestWait = 60000;
const unsigned long kMostRepeats = 10000;

// A UTF-8 byte-order mark, accepted at the start of a script.
const char kByteOrderMark[] = "\xEF\xBB\xBF";

struct Command {
    const char* word;
    ScriptAction action;
};

const Command kCommands[] = {
    { "key", KeyAction },
    { "function", FunctionAction },
    { "focus", FocusAction },
    { "about", AboutAction },
    { "wait", WaitAction },
    { "quit", QuitAction },
};

// Reads a whole word as a number no larger than largest: decimal digits, or
// 0x and hexadecimal digits. A leading 0 is a decimal zero, never octal.
bool ReadNumber(const std::string& word, unsigned long largest, unsigned long* value)
{
    // A bare "0x" is too short to count as hexadecimal and is then refused as a decimal, at its x.
    bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    std::string digits = hex ? word.substr(2) : word;
    if (digits.empty())
        return false;
    unsigned long long parsed = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        parsed = parsed * (hex ? 16 : 10) + static_cast<unsigned>(digit);
        // Testing after every digit keeps parsed within largest before the next multiplication, so
        // a word of any length cannot overflow. With a largest of 65535, "70000" fails at its last
        // digit, where 7000 becomes 70000.
        if (parsed > largest)
            return false;
    }
    *value = static_cast<unsigned long>(parsed);
    return true;
}

// The first byte that has no place in a script line, if any: every control
// byte but the tab.
bool FindControlByte(const std::string& text, std::string::size_type* at)
{
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            *at = i;
            return true;
        }
    }
    return false;
}

// Adding the byte to '@' gives its Ctrl letter: 0x04 gives D and 0x1A gives Z. 0x7F has no such
// letter and takes the last form.
std::string ByteName(unsigned char c)
{
    char name[32];
    if (c == 0)
        std::snprintf(name, sizeof name, "a NUL byte (\\x00)");
    else if (c < 0x20)
        std::snprintf(name, sizeof name, "a control byte \\x%02X (Ctrl-%c)", c, '@' + c);
    else
        std::snprintf(name, sizeof name, "a control byte \\x%02X", c);
    return name;
}

// Returns false in every case, so that a parser can set its error and leave in one statement.
bool Fail(std::string* error, const std::string& message)
{
    *error = message;
    return false;
}

// Appends one word's items to received, with a count written out in full: "+A*3" adds "+A" three
// times. What follows the sign is not checked against any list of key names, so a misspelt key
// shows up only as an expectation not met.
bool ParseReceivedItem(const std::string& word, std::vector<std::string>* received, std::string* error)
{
    std::string item = word;
    unsigned long count = 1;
    // The split is at the first star, so in "+A*2*3" the count reads "2*3" and is refused.
    std::string::size_type star = word.find('*');
    if (star != std::string::npos) {
        item = word.substr(0, star);
        if (!ReadNumber(word.substr(star + 1), kMostRepeats, &count) || count == 0)
            return Fail(error, "\"" + Printable(word, 40) + "\": the count after * must be a number from 1 to "
                    + std::to_string(kMostRepeats));
    }
    bool key = item.size() > 1 && (item[0] == '+' || item[0] == '-');
    if (!key && item != "front:key" && item != "front:focus")
        return Fail(error, "\"" + Printable(word, 40) + "\" is not a received item: write +KEY, -KEY, front:key or front:focus");
    // Written as a subtraction so that a large count cannot overflow a sum. It cannot wrap below
    // zero, because received starts empty for each line and this test guards every insertion.
    if (count > kMostReceivedItems - received->size())
        return Fail(error, "expect received may hold at most " + std::to_string(kMostReceivedItems)
                + " items, each *COUNT counted");
    received->insert(received->end(), count, item);
    return true;
}

bool ParseExpectation(const std::vector<std::string>& words, ScriptLine* line, std::string* error)
{
    if (words.size() < 2)
        return Fail(error, "expect needs \"answer N\" or \"received ...\"");
    if (words[1] == "answer") {
        line->action = ExpectAnswer;
        // An answer may be any 32-bit value, unlike codes and states, which stop at 0xFFFF.
        if (words.size() != 3 || !ReadNumber(words[2], 0xFFFFFFFFul, &line->number))
            return Fail(error, "expect answer needs one number");
        return true;
    }
    if (words[1] == "received") {
        line->action = ExpectReceived;
        // Leaves received empty, which is met only when the player received no items. "nothing"
        // beside other words is not taken here and fails below as an unknown item.
        if (words.size() == 3 && words[2] == "nothing")
            return true;
        if (words.size() < 3)
            return Fail(error, "expect received needs items, or \"nothing\"");
        for (size_t i = 2; i < words.size(); ++i) {
            if (!ParseReceivedItem(words[i], &line->received, error))
                return false;
        }
        return true;
    }
    return Fail(error, "expect needs \"answer N\" or \"received ...\", not \"" + Printable(words[1], 40) + "\"");
}

// Expects at least one word. "front" is handled apart from the table because its argument, not the
// word itself, picks the action.
bool ParseEvent(const std::vector<std::string>& words, ScriptLine* line, std::string* error)
{
    const std::string& command = words[0];
    if (command == "front") {
        if (words.size() == 2 && words[1] == "host")
            line->action = FrontHostAction;
        else if (words.size() == 2 && words[1] == "player")
            line->action = FrontPlayerAction;
        else
            return Fail(error, "front needs \"host\" or \"player\"");
        return true;
    }
    const Command* found = nullptr;
    for (const Command& known : kCommands) {
        if (command == known.word)
            found = &known;
    }
    if (!found)
        return Fail(error, "unknown event \"" + Printable(command, 40) + "\"");
    line->action = found->action;

    if (line->action == FocusAction || line->action == AboutAction || line->action == QuitAction) {
        if (words.size() != 1)
            return Fail(error, command + " takes no arguments");
        return true;
    }
    if (line->action == WaitAction) {
        if (words.size() != 2 || !ReadNumber(words[1], kLongestWait, &line->number))
            return Fail(error, "wait needs one number of milliseconds, at most " + std::to_string(kLongestWait));
        return true;
    }
    // Only key and function get this far; they share one form, a number and an optional state.
    const char* what = line->action == KeyAction ? "code" : "index";
    if (words.size() < 2 || words.size() > 3)
        return Fail(error, command + (line->action == KeyAction ? " needs a code" : " needs an index")
                + " and, optionally, a state");
    if (!ReadNumber(words[1], kLargestWord, &line->number))
        return Fail(error, command + " " + what + " \"" + Printable(words[1], 40)
                + "\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)");
    // A state left out keeps the default that ParseScriptLine set before parsing began.
    if (words.size() == 3 && !ReadNumber(words[2], kLargestWord, &line->state))
        return Fail(error, command + " state \"" + Printable(words[2], 40)
                + "\" is not a number from 0 to 65535 (decimal, or hexadecimal after 0x)");
    return true;
}

}

// Takes bytes from next() until a line feed or a negative value, which means the end or, as
// kFailed, a read error. On false, text may still hold part of a line and must not be used; failed
// tells the two cases apart.
bool ScriptReader::NextLine(std::string* text)
{
    text->clear();
    if (ended)
        return false;
    int c;
    // Past its longest, a line keeps one byte more, for the error, and
    // drops the rest.
    while ((c = next()) >= 0 && c != '\n') {
        // The extra byte also leaves room for the '\r' of a line of exactly the longest length: it
        // is kept here, removed below, and the line still passes.
        if (text->size() <= kLongestScriptLine)
            *text += static_cast<char>(c);
    }
    if (c < 0) {
        // A last line without a line feed is still returned once; the next call then stops at the
        // test above without calling next() again.
        ended = true;
        failed = c == kFailed;
        // Nothing after the last line end is no line at all.
        if (failed || text->empty())
            return false;
    }
    ++lines;
    if (!text->empty() && text->back() == '\r')
        text->pop_back();
    // Left in place, the mark would pass the control-byte check and become part of the first word,
    // making it an unknown event.
    if (lines == 1 && text->compare(0, 3, kByteOrderMark) == 0)
        text->erase(0, 3);
    return true;
}

// A blank or comment-only line is a success with BlankLine. On false, line may already hold an
// action or some items, so use it only after true.
bool ParseScriptLine(const std::string& text, ScriptLine* line, std::string* error)
{
    *line = ScriptLine { BlankLine, 0, 1, {} };
    if (text.size() > kLongestScriptLine)
        return Fail(error, "the line is longer than " + std::to_string(kLongestScriptLine) + " bytes");
    std::string::size_type at = 0;
    // Runs before the comment is cut off, so a control byte after a # is refused as well. The
    // column counts bytes from 1, not characters.
    if (FindControlByte(text, &at)) {
        unsigned char c = static_cast<unsigned char>(text[at]);
        // Ctrl-D and Ctrl-Z are what a terminal user types to end input.
        std::string hint = c == 0x04 || c == 0x1A ? "; to end the run, type quit" : "";
        return Fail(error, ByteName(c) + " at column " + std::to_string(at + 1) + ": not a script character" + hint);
    }
    // A # starts a comment wherever it stands, even inside a word. Without one, find returns npos
    // and substr keeps the whole line.
    std::istringstream stream(text.substr(0, text.find('#')));
    std::vector<std::string> words;
    std::string word;
    while (stream >> word)
        words.push_back(word);
    if (words.empty())
        return true;
    if (words[0] == "expect")
        return ParseExpectation(words, line, error);
    return ParseEvent(words, line, error);
}

namespace {

// How a key came otherwise than posted to the key window, as an item says
// it: "" when it came so.
std::string ArrivalDifference(Arrival arrival)
{
    if (arrival.sent)
        return arrival.atKeyWindow ? " sent, not posted" : " sent to the focus window";
    return arrival.atKeyWindow ? "" : " at the focus window";
}

}

// Gives the item for one log line, or "" for a kind that is not something received. The odd forms
// contain spaces, which no word of a script can, so a key that came in an unusual way never
// matches an expected +KEY or -KEY.
std::string ReceivedItem(const std::string& playerLine)
{
    PlayerLogLine line = ReadPlayerLogLine(playerLine);
    if (IsKeyKind(line.kind)) {
        // +KEY and -KEY are WM_KEYDOWN and WM_KEYUP with lParam 0, as the
        // plug-in posts them; anything else says how it differs.
        bool down = line.kind == KeyDownLine || line.kind == SysKeyDownLine;
        std::string item = (down ? "+" : "-") + line.keyName;
        // The remarks add up in a fixed order: a system key-down of A with lParam 0x20000000,
        // posted to the key window, reads "+A as WM_SYSKEYDOWN with lParam 0x20000000".
        if (line.kind == SysKeyDownLine || line.kind == SysKeyUpLine)
            item += down ? " as WM_SYSKEYDOWN" : " as WM_SYSKEYUP";
        if (line.lParam != 0) {
            char lParam[32];
            std::snprintf(lParam, sizeof lParam, " with lParam 0x%08lX", line.lParam);
            item += lParam;
        }
        return item + ArrivalDifference(line.arrival);
    }
    if (line.kind == MessageLine) {
        // The 1 skips the leading space. If the field is not there, npos + 1 wraps to 0 and the
        // whole line is taken.
        std::string fields = playerLine.substr(playerLine.find(" wParam=") + 1);
        // Cuts off the ordinary arrival, so that only an unusual one stays in the item.
        return line.keyName + " " + Printable(fields.substr(0, fields.find(" posted to the key window")));
    }
    switch (line.kind) {
    case FrontKeyWindowLine:
        return "front:key";
    case FrontFocusWindowLine:
        return "front:focus";
    default:
        return "";
    }
}

std::string Printable(const std::string& text, std::size_t maxLength)
{
    std::string shown;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        // The length is tested before each byte, so a text of exactly maxLength gets no dots,
        // while an escape may overshoot: with a limit of 40, 39 characters and one escape make 43.
        if (shown.size() >= maxLength)
            return shown + "...";
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x7F up are escaped one by one, so a two-byte UTF-8 letter shows as two
        // escapes.
        if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

std::vector<std::string> ReceivedItems(const std::vector<std::string>& playerLines)
{
    std::vector<std::string> items;
    for (const std::string& line : playerLines) {
        std::string item = ReceivedItem(line);
        if (!item.empty())
            items.push_back(item);
    }
    return items;
}

std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& got)
{
    // Runs to the end of the longer list, so a missing or surplus item is a difference too: +A -A
    // expected and only +A received gives "item 2 should be -A, was nothing more".
    for (std::size_t i = 0; i < expected.size() || i < got.size(); ++i) {
        std::string want = i < expected.size() ? expected[i] : "nothing more";
        std::string came = i < got.size() ? got[i] : "nothing more";
        if (want != came)
            return "item " + std::to_string(i + 1) + " should be " + want + ", was " + came;
    }
    return "";
}

// Merges only neighbours, which keeps the order of events: A A B A becomes A twice, B once, A
// once.
std::vector<RepeatedLine> CollapseRepeats(const std::vector<std::string>& lines)
{
    std::vector<RepeatedLine> collapsed;
    for (const std::string& line : lines) {
        if (!collapsed.empty() && collapsed.back().line == line)
            ++collapsed.back().count;
        else
            collapsed.push_back(RepeatedLine { line, 1 });
    }
    return collapsed;
}

// An empty result means the expectation is met. An expected answer is judged without looking at
// the report, so it works when no player is followed.
std::string CheckExpectation(const ScriptLine& line, unsigned long lastAnswer, const PlayerReport& report)
{
    if (line.action == ExpectAnswer)
        return lastAnswer == line.number ? "" : "the answer was " + std::to_string(lastAnswer);
    // Without a usable report the result is a reason, not "", so even "expect received nothing" is
    // not met by silence.
    switch (report.status) {
    case PlayerReport::NotFollowed:
        return "what the player received is known only with --player-log";
    case PlayerReport::NoAnswer:
        return "the player did not say what it received: " + report.why;
    default:
        return FirstDifference(line.received, ReceivedItems(report.lines));
    }
}
