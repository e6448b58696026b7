// The shared base of the plug-in tests: a freshly loaded plug-in per test,
// windows named for the messages of a failure, and one sequence comparer.
#ifndef TESTS_PLUGIN_TEST_H
#define TESTS_PLUGIN_TEST_H

#include "fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern const char kFocusClass[]; // "STUDIO"
extern const char kKeyClass[];   // "BaseWindow_RootWnd"
extern const char kOtherClass[]; // a window of some other application

std::string Describe(const PostedMessage& message);
std::string Describe(const WindowCall& call);

// Passes when both sequences match row for row; otherwise names the first row
// that differs, with what was expected and what came.
template <class T>
::testing::AssertionResult SameSequence(const std::vector<T>& expected, const std::vector<T>& got)
{
    for (size_t i = 0; i < expected.size() || i < got.size(); ++i) {
        std::string want = i < expected.size() ? Describe(expected[i]) : "(nothing more)";
        std::string came = i < got.size() ? Describe(got[i]) : "(nothing more)";
        if (want != came)
            return ::testing::AssertionFailure() << "row " << i << " of " << expected.size() << " expected: "
                                                 << want << "\n" << std::string(12, ' ') << "got: " << came;
    }
    return ::testing::AssertionSuccess();
}

// Expected messages, as the tables write them; expected calls are written
// with the builders of window_records.h.
PostedMessage KeyDown(WPARAM key);
PostedMessage KeyUp(WPARAM key);
std::vector<PostedMessage> Stroke(WPARAM key);

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window removed again after the test; name is what failures call it.
    HWND Make(const char* className, const char* name, HWND owner = nullptr);
    void Remove(HWND window);

    // HandleKey for a key event (isFunction 0) and for a programmable function.
    BOOL Key(DWORD code, DWORD state) { return plugin.HandleKey(0, code, state); }
    BOOL Function(DWORD index, DWORD state) { return plugin.HandleKey(1, index, state); }

    // Flips the latch through code 41 with a key window present, leaving no
    // trace in the calls or messages a test then takes.
    void FlipLatch();

    PluginExports plugin;

private:
    std::vector<HWND> windows;
};

#endif
