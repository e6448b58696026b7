// The shared base of the plug-in tests: a freshly loaded plug-in on a fresh
// desktop per test, windows named for the messages of a failure, and one
// sequence comparer.
#ifndef TESTS_PLUGIN_TEST_H
#define TESTS_PLUGIN_TEST_H

#include "desktop.h"
#include "player_classes.h"
#include "plugin_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern const char kOtherClass[]; // a window of some other application

std::string Describe(const PostedMessage& message);
std::string Describe(const WindowCall& call);

// Whether a row may come anywhere in its sequence. A lookup only asks, so
// the order of lookups is nothing a user could see; messages and the calls
// with an effect keep their order.
inline bool AnyOrder(const PostedMessage&)
{
    return false;
}
inline bool AnyOrder(const WindowCall& call)
{
    return IsLookup(call.function);
}

// One row of a sequence as the comparer sees it.
struct SequenceRow {
    std::string text;
    bool anyOrder;
};

::testing::AssertionResult SameRows(const std::vector<SequenceRow>& expected, const std::vector<SequenceRow>& got);

// Passes when got holds just the rows of expected: those that keep their
// order in the same order, the others (lookups) as many times each, in any
// order. Otherwise prints both sequences whole, each row that did not come
// marked "missing" and each that came unlooked-for marked "spurious".
template <class T>
::testing::AssertionResult SameSequence(const std::vector<T>& expected, const std::vector<T>& got)
{
    auto rows = [](const std::vector<T>& sequence) {
        std::vector<SequenceRow> described;
        for (const T& row : sequence)
            described.push_back(SequenceRow { Describe(row), AnyOrder(row) });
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

#endif
