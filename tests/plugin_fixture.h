// The shared base of the plug-in tests: a freshly loaded plug-in on a fresh
// desktop per test, windows named for the messages of a failure, and one
// sequence comparer.
#ifndef TESTS_PLUGIN_FIXTURE_H
#define TESTS_PLUGIN_FIXTURE_H

#include "desktop.h"
#include "player_classes.h"
#include "plugin_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern const char kOtherClass[]; // a window of some other application

std::string Describe(const PostedMessage& message);
std::string Describe(const WindowCall& call);

// Whether a row is optional: it may come anywhere in its sequence, any
// number of times, or not at all. A lookup only asks, so neither the order
// nor the number of lookups is anything a user could see; messages and the
// calls with an effect each come once, in their order.
inline bool IsOptional(const PostedMessage&)
{
    return false;
}
inline bool IsOptional(const WindowCall& call)
{
    return IsLookup(call.function);
}

// One row of a sequence as the comparer sees it.
struct SequenceRow {
    std::string text;
    bool optional;
};

::testing::AssertionResult SameRows(const std::vector<SequenceRow>& expected, const std::vector<SequenceRow>& got);

// Passes when got holds just the ordered rows of expected, in their order,
// and no optional row that expected does not list. Otherwise says where the
// two first differ, and prints both sequences whole, each ordered row that
// did not come marked "missing" and each row that came unlooked-for marked
// "spurious".
template <class T>
::testing::AssertionResult SameSequence(const std::vector<T>& expected, const std::vector<T>& got)
{
    auto rows = [](const std::vector<T>& sequence) {
        std::vector<SequenceRow> described;
        for (const T& row : sequence)
            described.push_back(SequenceRow { Describe(row), IsOptional(row) });
        return described;
    };
    return SameRows(rows(expected), rows(got));
}

// Expected messages, as the tables write them; expected calls are written
// with the builders of window_calls.h.
PostedMessage KeyDown(WPARAM key);
PostedMessage KeyUp(WPARAM key);
std::vector<PostedMessage> Stroke(WPARAM key);

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window, removed with the desktop's reset after the test; name is
    // what failures call it.
    HWND Make(const char* className, const char* name, HWND owner = nullptr);
    void Remove(HWND window);

    // HandleKey for a key event (isFunction 0) and for a programmable function.
    BOOL Key(DWORD code, DWORD state) { return plugin.HandleKey(0, code, state); }
    BOOL Function(DWORD index, DWORD state) { return plugin.HandleKey(1, index, state); }

    // Flips the latch through code 41 with a key window present, leaving no
    // trace in the calls or messages a test then takes.
    void FlipLatch();

    // Frees the plug-in and loads it again, on a fresh desktop: every window
    // made so far is gone.
    void Reload();

    PluginExports plugin;
};

// A test that needs a window of its own in front skips itself, counted,
// when Windows refused the front.
#define SKIP_UNLESS_THE_FRONT_IS_OURS()                                                                                \
    do {                                                                                                               \
        if (desktop::FrontRefused())                                                                                   \
            GTEST_SKIP() << "Windows refused this program the front: this test needs it";                              \
    } while (false)

#endif
