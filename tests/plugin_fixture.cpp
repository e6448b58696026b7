#include "plugin_fixture.h"

#include "hex.h"

#include <algorithm>
#include <cstdio>
#include <map>

const char kOtherClass[] = "OtherApplicationWindow";

namespace {

// Make adds or overwrites an entry; Remove leaves it, so a call on a window already gone still
// prints its name. Two windows under one name would compare equal.
std::map<HWND, std::string> windowNames;

std::string NameOf(HWND window)
{
    if (!window)
        return "NULL";
    auto named = windowNames.find(window);
    return named != windowNames.end() ? named->second : "window " + Hex(reinterpret_cast<uintptr_t>(window));
}

std::string MessageName(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
        return "WM_KEYDOWN";
    case WM_KEYUP:
        return "WM_KEYUP";
    }
    return "message " + Hex(message);
}

std::string KeyName(WPARAM key)
{
    switch (key) {
    case VK_LEFT:
        return "VK_LEFT";
    case VK_UP:
        return "VK_UP";
    case VK_RIGHT:
        return "VK_RIGHT";
    case VK_DOWN:
        return "VK_DOWN";
    }
    if (key >= 'A' && key <= 'Z')
        return std::string("'") + static_cast<char>(key) + "'";
    return Hex(key);
}

std::string ShowCommandName(UINT command)
{
    switch (command) {
    case SW_HIDE:
        return "SW_HIDE";
    case SW_SHOWNORMAL:
        return "SW_SHOWNORMAL";
    case SW_SHOWMINIMIZED:
        return "SW_SHOWMINIMIZED";
    case SW_SHOWMAXIMIZED:
        return "SW_SHOWMAXIMIZED";
    case SW_RESTORE:
        return "SW_RESTORE";
    }
    return Hex(command);
}

}

// The lParam is part of the text, so a key message posted with a nonzero lParam fails to match
// KeyDown or KeyUp.
std::string Describe(const PostedMessage& message)
{
    return MessageName(message.message) + ", " + KeyName(message.wParam) + ", "
        + Hex(static_cast<unsigned long long>(message.lParam));
}

// What is left out here cannot make two calls differ: a title shows as given or not, without its
// text.
std::string Arguments(const WindowCall& call)
{
    switch (call.function) {
    case Api::FindWindowA:
        return "\"" + call.className + "\", " + (call.titleGiven ? "a title" : "NULL");
    case Api::GetForegroundWindow:
        return "";
    case Api::GetWindow:
        return NameOf(call.window) + ", " + (call.command == GW_OWNER ? "GW_OWNER" : Hex(call.command));
    case Api::IsIconic:
    case Api::IsWindowVisible:
    case Api::SetForegroundWindow:
        return NameOf(call.window);
    case Api::MessageBoxA:
        return NameOf(call.window) + ", type " + Hex(call.boxType);
    case Api::PostMessageA:
        return NameOf(call.window) + ", " + Describe(call.posted);
    case Api::ShowWindowAsync:
        return NameOf(call.window) + ", " + ShowCommandName(call.command);
    }
    return "?";
}

std::string Describe(const WindowCall& call)
{
    return std::string(ApiName(call.function)) + "(" + Arguments(call) + ")";
}

namespace {

// Marks as matched the longest common subsequence of the ordered rows.
void MatchInOrder(const std::vector<SequenceRow>& expected, const std::vector<SequenceRow>& got,
    std::vector<bool>& expectedMatched, std::vector<bool>& gotMatched)
{
    std::vector<size_t> e, g;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (!expected[i].optional)
            e.push_back(i);
    }
    for (size_t j = 0; j < got.size(); ++j) {
        if (!got[j].optional)
            g.push_back(j);
    }
    // common[i][j]: the longest common subsequence of e[i..] and g[j..].
    std::vector<std::vector<size_t>> common(e.size() + 1, std::vector<size_t>(g.size() + 1, 0));
    // Filled from the end, since an entry depends on the ones after it; the extra last row and
    // column stay 0 and stand for an empty rest.
    for (size_t i = e.size(); i-- > 0;) {
        for (size_t j = g.size(); j-- > 0;) {
            common[i][j] = expected[e[i]].text == got[g[j]].text ? common[i + 1][j + 1] + 1
                                                                  : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    // Walks forward along one longest match. For expected A, B, C and got A, C: A pairs; at B
    // against C, skipping B keeps 1 and skipping C keeps 0, so B is passed over and stays
    // unmatched; then C pairs.
    for (size_t i = 0, j = 0; i < e.size() && j < g.size();) {
        if (expected[e[i]].text == got[g[j]].text) {
            expectedMatched[e[i++]] = true;
            gotMatched[g[j++]] = true;
        } else if (common[i + 1][j] >= common[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
}

// Matches each any-order row of got with any any-order row of expected of
// the same text: an expected one may be met any number of times, or never.
void MatchOptional(const std::vector<SequenceRow>& expected, const std::vector<SequenceRow>& got,
    std::vector<bool>& expectedMatched, std::vector<bool>& gotMatched)
{
    // Marked without looking at got, so an optional row is never reported missing.
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].optional)
            expectedMatched[i] = true;
    }
    for (size_t j = 0; j < got.size(); ++j) {
        if (!got[j].optional)
            continue;
        for (const SequenceRow& row : expected) {
            if (row.optional && row.text == got[j].text)
                gotMatched[j] = true;
        }
    }
}

std::string RowAt(const char* side, const std::vector<SequenceRow>& rows, size_t i)
{
    if (i >= rows.size())
        return std::string(side) + " nothing more";
    return std::string(side) + " row " + std::to_string(i) + " " + rows[i].text;
}

// The first place the two differ, read down got: the first ordered row that
// is not the expected one at its place among the ordered rows, or a
// lookup that nothing expected, whichever comes first.
std::string FirstDifference(const std::vector<SequenceRow>& expected, const std::vector<SequenceRow>& got,
    const std::vector<bool>& gotMatched)
{
    size_t i = 0;
    // Ends at the latest when j reaches got.size(). Comparison is by place, not by best match:
    // expected A, B, C and got A, C reports B against C, though the listing marks B alone. The
    // result has meaning just for sequences known to differ.
    for (size_t j = 0;; ++j) {
        while (i < expected.size() && expected[i].optional)
            ++i;
        if (j < got.size() && got[j].optional) {
            if (!gotMatched[j])
                return RowAt("got", got, j) + ", a row nothing expected";
            continue;
        }
        if (j >= got.size() || i >= expected.size() || expected[i].text != got[j].text)
            return RowAt("expected", expected, i) + "; " + RowAt("got", got, j);
        ++i;
    }
}

void PrintRows(::testing::AssertionResult& result, const char* title, const std::vector<SequenceRow>& rows,
    const std::vector<bool>& matched, const char* unmatched)
{
    result << "  " << title << " (" << rows.size() << (rows.size() == 1 ? " row" : " rows") << "):\n";
    if (rows.empty())
        result << "          (nothing)\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%4u ", static_cast<unsigned>(i));
        result << (matched[i] ? "    " : "  ! ") << number << (rows[i].optional ? "~ " : "  ") << rows[i].text
               << (matched[i] ? "" : std::string("   <- ") + unmatched) << "\n";
    }
}

}

::testing::AssertionResult SameRows(const std::vector<SequenceRow>& expected, const std::vector<SequenceRow>& got)
{
    // The two matchers write to separate rows, ordered and optional, so their order does not
    // matter. Both sides are tested: a missing row shows in expectedMatched alone, an extra one in
    // gotMatched alone.
    std::vector<bool> expectedMatched(expected.size(), false);
    std::vector<bool> gotMatched(got.size(), false);
    MatchInOrder(expected, got, expectedMatched, gotMatched);
    MatchOptional(expected, got, expectedMatched, gotMatched);
    auto all = [](const std::vector<bool>& matched) {
        return std::find(matched.begin(), matched.end(), false) == matched.end();
    };
    if (all(expectedMatched) && all(gotMatched))
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    result << "the sequences differ: first, " << FirstDifference(expected, got, gotMatched) << "\n"
           << "(rows marked ~ may come in any order, any number of times or not at all; the others each once, in "
              "the order shown)\n";
    PrintRows(result, "expected", expected, expectedMatched, "missing");
    PrintRows(result, "got", got, gotMatched, "spurious");
    return result;
}

PostedMessage KeyDown(WPARAM key)
{
    return PostedMessage { WM_KEYDOWN, key, 0 };
}

PostedMessage KeyUp(WPARAM key)
{
    return PostedMessage { WM_KEYUP, key, 0 };
}

std::vector<PostedMessage> Stroke(WPARAM key)
{
    return { KeyDown(key), KeyUp(key) };
}

void PluginTest::SetUp()
{
    // A handle value can be reused by a later window, so names from an earlier test must not
    // linger.
    windowNames.clear();
    plugin = LoadPlugin();
}

void PluginTest::TearDown()
{
    FreePlugin();
    // Nothing of this test's is left on the desktop.
    desktop::Reset();
}

HWND PluginTest::Make(const char* className, const char* name, HWND owner)
{
    HWND window = desktop::MakeWindow(className, owner);
    windowNames[window] = name;
    return window;
}

void PluginTest::Remove(HWND window)
{
    desktop::RemoveWindow(window);
}

void PluginTest::FlipLatch()
{
    // HandleKey takes nothing without a key window, so one is made for the occasion. The event
    // toggles: a second call undoes the first.
    HWND latchKey = Make(kKeyWindowClass, "latch key window");
    // A failed ASSERT returns from FlipLatch but not from its caller, and the window then stays
    // until TearDown.
    ASSERT_EQ(1, Key(41, 1));
    Remove(latchKey);
    desktop::TakeCalls();
}

// Window handles a test still holds, such as FocusTest's focus, are stale afterwards and have to
// be made again.
void PluginTest::Reload()
{
    FreePlugin();
    windowNames.clear();
    plugin = LoadPlugin();
}
