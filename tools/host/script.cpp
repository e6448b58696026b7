#include "script.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

const unsigned long kLargestWord = 0xFFFF;
const unsigned long kLongestWait = 60000;
const unsigned long kMostRepeats = 10000;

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
};

// Reads a whole word as a number no larger than largest.
bool ReadNumber(const std::string& word, unsigned long largest, unsigned long* value)
{
    if (word.empty() || word[0] == '-' || word[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long parsed = std::strtoul(word.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || parsed > largest)
        return false;
    *value = parsed;
    return true;
}

bool Fail(std::string* error, const std::string& message)
{
    *error = message;
    return false;
}

bool ParseReceivedItem(const std::string& word, std::vector<std::string>* received, std::string* error)
{
    std::string item = word;
    unsigned long count = 1;
    std::string::size_type star = word.find('*');
    if (star != std::string::npos) {
        item = word.substr(0, star);
        if (!ReadNumber(word.substr(star + 1), kMostRepeats, &count) || count == 0)
            return Fail(error, "\"" + word + "\": the count after * must be a number from 1 to "
                    + std::to_string(kMostRepeats));
    }
    bool key = item.size() > 1 && (item[0] == '+' || item[0] == '-');
    if (!key && item != "front:key" && item != "front:focus")
        return Fail(error, "\"" + word + "\" is not a received item: write +KEY, -KEY, front:key or front:focus");
    received->insert(received->end(), count, item);
    return true;
}

bool ParseExpectation(const std::vector<std::string>& words, ScriptLine* line, std::string* error)
{
    if (words.size() < 2)
        return Fail(error, "expect needs \"answer N\" or \"received ...\"");
    if (words[1] == "answer") {
        line->action = ExpectAnswer;
        if (words.size() != 3 || !ReadNumber(words[2], 0xFFFFFFFFul, &line->number))
            return Fail(error, "expect answer needs one number");
        return true;
    }
    if (words[1] == "received") {
        line->action = ExpectReceived;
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
    return Fail(error, "expect needs \"answer N\" or \"received ...\", not \"" + words[1] + "\"");
}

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
        return Fail(error, "unknown event \"" + command + "\"");
    line->action = found->action;

    if (line->action == FocusAction || line->action == AboutAction) {
        if (words.size() != 1)
            return Fail(error, command + " takes no arguments");
        return true;
    }
    if (line->action == WaitAction) {
        if (words.size() != 2 || !ReadNumber(words[1], kLongestWait, &line->number))
            return Fail(error, "wait needs one number of milliseconds, at most " + std::to_string(kLongestWait));
        return true;
    }
    const char* what = line->action == KeyAction ? "code" : "index";
    if (words.size() < 2 || words.size() > 3)
        return Fail(error, command + (line->action == KeyAction ? " needs a code" : " needs an index")
                + " and, optionally, a state");
    if (!ReadNumber(words[1], kLargestWord, &line->number))
        return Fail(error, command + " " + what + " \"" + words[1] + "\" is not a number from 0 to 65535");
    if (words.size() == 3 && !ReadNumber(words[2], kLargestWord, &line->state))
        return Fail(error, command + " state \"" + words[2] + "\" is not a number from 0 to 65535");
    return true;
}

}

bool ParseScriptLine(const std::string& text, ScriptLine* line, std::string* error)
{
    *line = ScriptLine { BlankLine, 0, 1, {} };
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

std::string ReceivedItem(const std::string& playerLine)
{
    std::istringstream stream(playerLine);
    std::string first, second, third;
    stream >> first >> second >> third;
    if (first == "key" && (second == "down" || second == "up") && !third.empty())
        return (second == "down" ? "+" : "-") + third;
    if (first == "front" && third == "window" && (second == "key" || second == "focus"))
        return "front:" + second;
    return "";
}
