/*
 * Turns argv into an Options by way of one constant table, and builds the usage line from the same
 * table, so a new option is one more row and its member. ReadOptions looks each argument up by its
 * exact name, takes the next argument as its value if the option needs one, and has Set convert
 * and store it through the row's member pointer. Checks that span several options come after the
 * loop, once the values are in. The first problem ends the reading, and what was set before it
 * stays set.
 */
#include "busy_desktop_options.h"

#include <cstdlib>
#include <cstring>

namespace {

enum class Takes { Nothing, Count, Word, Texts };

// One option: its name, what it sets (the one member for what it takes) and
// how its value is read: a count up to limit (from 1 unless zero counts), or
// one of words.
struct Option {
    const char* name;
    Takes takes;
    bool Options::*flag;
    int Options::*count;
    std::string Options::*word;
    std::vector<const char*> Options::*texts;
    const char* placeholder;
    int limit;
    bool zeroCounts;
    const char* const* words;
};

// This maker and the three below fill one member pointer and leave the other three null. It must
// be the one that goes with takes: Set picks the pointer by takes alone and does not test it for
// null.
constexpr Option Switch(const char* name, bool Options::*flag)
{
    return Option { name, Takes::Nothing, flag, nullptr, nullptr, nullptr, nullptr, 0, false, nullptr };
}

constexpr Option Count(const char* name, int Options::*count, const char* placeholder, int limit, bool zeroCounts)
{
    return Option { name, Takes::Count, nullptr, count, nullptr, nullptr, placeholder, limit, zeroCounts, nullptr };
}

constexpr Option Word(const char* name, std::string Options::*word, const char* const* words)
{
    return Option { name, Takes::Word, nullptr, nullptr, word, nullptr, nullptr, 0, false, words };
}

constexpr Option Texts(const char* name, std::vector<const char*> Options::*texts, const char* placeholder)
{
    return Option { name, Takes::Texts, nullptr, nullptr, nullptr, texts, placeholder, 0, false, nullptr };
}

// The closing nullptr is what stops the loops over a word list. At least one word must come before
// it, since Joined reads words[0] untested.
const char* const kHungWords[] = { "front", "topmost", nullptr };
const char* const kShownWords[] = { "minimized", "hidden", "offscreen", nullptr };

// In the order the usage line lists them.
const Option kOptions[] = {
    Count("--plain", &Options::plain, "N", 20, true),
    Count("--topmost", &Options::topmost, "N", 20, true),
    Switch("--front", &Options::front),
    Count("--steal", &Options::steal, "MS", 3600, false),
    Texts("--steal-after", &Options::stealAfter, "CLASS"),
    Texts("--class", &Options::classes, "NAME"),
    Texts("--title", &Options::titles, "TEXT"),
    Word("--hung", &Options::hung, kHungWords),
    Switch("--dialog", &Options::dialog),
    Word("--shown", &Options::shown, kShownWords),
    Count("--typer", &Options::typer, "MS", 3600, false),
    Count("--for", &Options::seconds, "SECONDS", 3600, true),
};

// The words joined: "a|b|c" for the usage line, "a, b or c" in a sentence.
std::string Joined(const char* const* words, const char* between, const char* last)
{
    std::string joined = words[0];
    for (int i = 1; words[i]; ++i)
        joined += (words[i + 1] ? between : last) + std::string(words[i]);
    return joined;
}

// A count from 0 to limit; -1 when the text is not one.
int CountOf(const char* text, int limit)
{
    // At most six digits reach atoi, so its int cannot overflow. The length counts leading zeros:
    // "000020" is 20, but "0000020" is refused.
    if (!*text || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 6)
        return -1;
    int value = std::atoi(text);
    return value <= limit ? value : -1;
}

// Sets what the option's value says: "" or what is wrong with the value.
std::string Set(const Option& option, const char* value, Options* options)
{
    switch (option.takes) {
    case Takes::Nothing:
        options->*option.flag = true;
        return "";
    // The pointer itself is kept, not a copy of the text, so the argv strings must outlive the
    // Options. A repeated option adds to the list, where a repeated count or word replaces the
    // earlier one.
    case Takes::Texts:
        (options->*option.texts).push_back(value);
        return "";
    case Takes::Word:
        for (int i = 0; option.words[i]; ++i) {
            if (std::strcmp(value, option.words[i]) == 0) {
                options->*option.word = value;
                return "";
            }
        }
        return std::string(option.name) + " takes " + Joined(option.words, ", ", " or ") + ", not \"" + value + "\"";
    case Takes::Count:
        break;
    }
    int count = CountOf(value, option.limit);
    // Zero is refused for --steal because ReadOptions reads steal == 0 as "not given".
    if (count < 0 || (count == 0 && !option.zeroCounts))
        return std::string(option.name) + " takes a whole number up to " + std::to_string(option.limit) + ", not \""
            + value + "\"";
    options->*option.count = count;
    return "";
}

const Option* Find(const char* name)
{
    for (const Option& option : kOptions) {
        if (std::strcmp(name, option.name) == 0)
            return &option;
    }
    return nullptr;
}

}

std::string ReadOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const Option* option = Find(argv[i]);
        if (!option)
            return std::string("no option \"") + argv[i] + "\"";
        const char* value = nullptr;
        if (option->takes != Takes::Nothing) {
            if (i + 1 == argc)
                return std::string(argv[i]) + " needs a value";
            // The next argument is the value whatever it looks like: "--class --front" asks for a
            // class named "--front".
            value = argv[++i];
        }
        std::string problem = Set(*option, value, options);
        if (!problem.empty())
            return problem;
    }
    // plain starts at 1, so this needs an explicit "--plain 0". After the loop, the order of the
    // options does not matter.
    if ((options->front || options->steal || options->dialog || !options->shown.empty()) && options->plain == 0)
        return "--front, --steal, --dialog and --shown need a plain window to put in front";
    if (!options->stealAfter.empty() && !options->steal)
        return "--steal-after needs --steal";
    return "";
}

std::string UsageLine()
{
    std::string line = "usage: busy_desktop";
    for (const Option& option : kOptions) {
        line += std::string(" [") + option.name;
        if (option.placeholder)
            line += std::string(" ") + option.placeholder;
        if (option.words)
            line += " " + Joined(option.words, "|", "|");
        line += option.takes == Takes::Texts ? "]..." : "]";
    }
    return line;
}
