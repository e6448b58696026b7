// What only the real binary can show: its calling convention, its life as a
// module, and the plug-in driving a player in another process.
#include "plugin_fixture.h"
#include "../../tools/player/player_log_format.h"
#include "windows_text.h"
#include "pe_tables.h"
#include "player_process.h"
#include "stack_probe.h"
#include "wait_for.h"

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// Passes when the callee returned as a cdecl function does: its argument
// slots left for the caller to remove, and what a caller keeps kept.
::testing::AssertionResult CdeclCall(const void* function, std::vector<DWORD> slots, DWORD* result)
{
    CallEffects effects = {};
    *result = CallWithSlots(function, slots.data(), static_cast<int>(slots.size()), &effects);
    if (effects.bytesRemoved != 0)
        return ::testing::AssertionFailure() << "the callee removed " << effects.bytesRemoved << " bytes of its "
                                             << 4 * slots.size() << " bytes of arguments: not cdecl";
    std::string changed = KeptChanged(effects.before, effects.after);
    if (!changed.empty())
        return ::testing::AssertionFailure() << "the callee returned with " << changed;
    return ::testing::AssertionSuccess();
}

template <class Function>
const void* Address(Function function)
{
    return reinterpret_cast<const void*>(function);
}

DWORD Slot(HWND window)
{
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window));
}

class RealBinary : public PluginTest { };

std::string Joined(std::vector<std::string> words)
{
    std::sort(words.begin(), words.end());
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// The loaded DLL's own tables, as the host and the loader read them.
TEST_F(RealBinary, ItsTablesAreWhatTheHostAndAnyWindowsNeed)
{
    HMODULE dll = GetModuleHandleA(PLUGIN_FILE_NAME);
    std::vector<std::string> exports;
    std::vector<std::string> dlls;
    std::vector<std::string> imports;
    ASSERT_EQ("", ForEachExportName(dll, [&](const char* name) { exports.push_back(name); }));
    ASSERT_EQ("", ForEachImport(dll, [&](const ImportedFunction& imported) {
        if (std::find(dlls.begin(), dlls.end(), imported.dll) == dlls.end())
            dlls.push_back(imported.dll);
        imports.push_back(imported.name);
    }));
    std::vector<std::string> allowedImports;
    for (const ApiFunction& allowed : kPluginApi)
        allowedImports.push_back(allowed.name);
    EXPECT_EQ(Joined({ std::begin(kExportNames), std::end(kExportNames) }), Joined(exports));
    EXPECT_EQ("USER32.dll", Joined(dlls));
    EXPECT_EQ(Joined(allowedImports), Joined(imports));

    std::string problem;
    const IMAGE_NT_HEADERS32* nt = NtHeaders(dll, &problem);
    ASSERT_NE(nullptr, nt) << problem;
    EXPECT_EQ(4, nt->OptionalHeader.MajorOperatingSystemVersion);
    EXPECT_EQ(0, nt->OptionalHeader.MinorOperatingSystemVersion);
    EXPECT_EQ(4, nt->OptionalHeader.MajorSubsystemVersion);
    EXPECT_EQ(0, nt->OptionalHeader.MinorSubsystemVersion);
    EXPECT_NE(0, nt->FileHeader.Characteristics & IMAGE_FILE_DLL);
}

TEST_F(RealBinary, EveryExportIsCdeclAndReadsOnlyItsSlots)
{
    SKIP_UNLESS_THE_FRONT_IS_OURS();
    HWND owner = Make(kOtherClass, "host window");
    HWND key = Make(kKeyWindowClass, "key window");
    DWORD result = 0;

    EXPECT_TRUE(CdeclCall(Address(plugin.WhatKeysDoYouWant), {}, &result));
    EXPECT_EQ(0x339Au, result);

    EXPECT_TRUE(CdeclCall(Address(plugin.EnumerateProgrammableFunction), { 0xDEAD0000 }, &result));
    EXPECT_STREQ("Activate Player", reinterpret_cast<const char*>(static_cast<UINT_PTR>(result)));
    EXPECT_TRUE(CdeclCall(Address(plugin.EnumerateProgrammableFunction), { 0xDEAD0001 }, &result));
    EXPECT_EQ(0u, result);

    EXPECT_TRUE(CdeclCall(Address(plugin.AreYouInFocus), {}, &result));
    EXPECT_EQ(0u, result);

    EXPECT_TRUE(CdeclCall(Address(plugin.HandleKey), { 0, 0xBEEF0025, 0xCAFE0001 }, &result));
    EXPECT_EQ(1u, result);
    EXPECT_TRUE(SameSequence(Stroke('X'), desktop::TakeMessages(key)));
    EXPECT_TRUE(CdeclCall(Address(plugin.HandleKey), { 0x80000000, 0xFFFF0000, 0x00020001 }, &result));
    EXPECT_EQ(1u, result);
    EXPECT_EQ(key, desktop::FrontWindow());

    desktop::AnswerNextAboutBox(IDOK);
    EXPECT_TRUE(CdeclCall(Address(plugin.Configure), { Slot(owner) }, &result));
    EXPECT_EQ(static_cast<DWORD>(IDOK), result);
    std::vector<AboutBox> boxes = desktop::TakeAboutBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(owner, boxes[0].owner);
}

TEST_F(RealBinary, TheConventionCheckCatchesStdcall)
{
    // IsWindow is stdcall: it removes its one argument itself.
    HWND window = Make(kOtherClass, "some window");
    DWORD result = 0;
    EXPECT_FALSE(CdeclCall(Address(IsWindow), { Slot(window) }, &result));
    EXPECT_EQ(1u, result);
}

TEST_F(RealBinary, FreedModuleIsUnloadedAndStartsAfreshWhenLoadedAgain)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each load starts on a fresh desktop: the windows are made anew.
        HWND focus = Make(kFocusWindowClass, "focus window");
        HWND other = Make(kOtherClass, "other window");
        desktop::KeepThePlayerOutOfFront(other);
        ASSERT_NE(nullptr, GetModuleHandleA(PLUGIN_FILE_NAME));
        EXPECT_EQ(0, plugin.AreYouInFocus());
        FlipLatch();
        EXPECT_EQ(1, plugin.AreYouInFocus());
        FreePlugin();
        EXPECT_EQ(nullptr, GetModuleHandleA(PLUGIN_FILE_NAME));
        // Unloading takes nothing of the desktop's with it.
        EXPECT_EQ(focus, FindWindowA(kFocusWindowClass, nullptr));
        plugin = LoadPlugin();
    }
}

// Runs work on a thread of its own. A call into the plug-in that does not
// return is a hang, which no test can recover from: past the bound the
// whole program fails at once, saying what hung.
void WithinBound(const char* what, std::function<void()> work)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    // On the test's desktop, where its windows are: under Wine a new thread
    // starts on the window station's default desktop.
    HDESK testDesktop = GetThreadDesktop(GetCurrentThreadId());
    std::thread worker([work, done, testDesktop] {
        SetThreadDesktop(testDesktop);
        work();
        *done = true;
    });
    if (!WaitFor([&] { return done->load(); }, waits::kBlocked)) {
        std::printf("FAILED: %s did not return within %lld ms: the plug-in is blocked\n", what,
            static_cast<long long>(waits::kBlocked.count()));
        std::fflush(stdout);
        ExitProcess(3);
    }
    worker.join();
}

// How many posted messages Windows queues for one thread before PostMessage
// fails: USERPostMessageLimit, 10,000 unless an administrator changed it.
// (Wine has no such limit.)
DWORD PostedMessageLimit()
{
    DWORD limit = 0;
    DWORD size = sizeof limit;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Windows",
            L"USERPostMessageLimit", RRF_RT_REG_DWORD, nullptr, &limit, &size)
        != ERROR_SUCCESS)
        return 10000;
    return limit;
}

// A new file in the temporary folder, removed again however the test ends.
// The folder is the user's, so its path may hold any letters.
class TempLog {
public:
    TempLog()
    {
        wchar_t folder[MAX_PATH + 1];
        wchar_t name[MAX_PATH];
        DWORD length = GetTempPathW(MAX_PATH + 1, folder);
        if (length == 0 || length > MAX_PATH || !GetTempFileNameW(folder, L"rbp", 0, name))
            throw std::runtime_error("cannot make a file in the temporary folder: " + WindowsErrorText(GetLastError()));
        path = name;
    }
    ~TempLog() { DeleteFileW(path.c_str()); }
    TempLog(const TempLog&) = delete;
    TempLog& operator=(const TempLog&) = delete;

    std::wstring path;
};

// The key lines of a player's log, as messages.
std::vector<PostedMessage> KeysInLog(const std::wstring& path, std::vector<std::string>* otherLines)
{
    std::vector<PostedMessage> keys;
    std::ifstream log(path.c_str());
    std::string text;
    while (std::getline(log, text)) {
        PlayerLogLine line = ReadPlayerLogLine(text);
        if (line.kind == KeyDownLine || line.kind == KeyUpLine)
            keys.push_back(PostedMessage { static_cast<UINT>(line.kind == KeyDownLine ? WM_KEYDOWN : WM_KEYUP),
                static_cast<WPARAM>(line.wParam), static_cast<LPARAM>(line.lParam) });
        else
            otherLines->push_back(text);
    }
    return keys;
}

TEST_F(RealBinary, EventsReachAPlayerInAnotherProcessInOrder)
{
    SKIP_UNLESS_THE_FRONT_IS_OURS();
    TempLog log;
    const std::wstring& logPath = log.path;
    PlayerProcess player(L"--minimized --log \"" + logPath + L"\"");
    HWND key = player.WaitForWindow(kKeyWindowClass);
    player.WaitForWindow(kFocusWindowClass);
    // Another process's ShowWindow is seen part by part: minimized first,
    // visible a moment later.
    ASSERT_TRUE(WaitFor([&] { return IsIconic(key) && IsWindowVisible(key); }, waits::kStateChanges));

    struct Event {
        DWORD isFunction;
        DWORD code;
        DWORD state;
    };
    const Event events[] = {
        { 0, 37, 1 }, { 0, 27, 1 }, { 0, 25, 2 }, { 0, 25, 0 }, { 0, 28, 1 },
        { 0, 23, 1 }, { 0, 36, 2 }, { 0, 36, 3 }, { 0, 39, 1 }, { 1, 0, 1 },
    };
    std::vector<PostedMessage> expected = Stroke('X');
    for (int i = 0; i < 25; ++i)
        expected.push_back(KeyDown(VK_DOWN));
    for (const PostedMessage& m : { KeyUp(VK_DOWN), KeyDown(VK_UP), KeyUp(VK_UP), KeyDown('B'), KeyUp('B'),
             KeyDown(VK_LEFT), KeyUp(VK_LEFT), KeyDown('V'), KeyUp('V') })
        expected.push_back(m);

    for (const Event& event : events)
        EXPECT_EQ(1, plugin.HandleKey(event.isFunction, event.code, event.state));
    // The player comes to the front, restored, when its own thread gets to it.
    EXPECT_TRUE(WaitFor([&] { return desktop::FrontWindow() == key; }, waits::kComesToFront))
        << "in front: " << desktop::DescribeFront() << "; the player's key window is " << key;
    EXPECT_TRUE(WaitFor([&] { return !IsIconic(key); }, waits::kStateChanges)) << "the player is still minimized";
    // Queued behind every key, so the player reads them all before it closes.
    PostMessageA(key, WM_CLOSE, 0, 0);
    ASSERT_TRUE(player.WaitForExit());

    std::vector<std::string> otherLines;
    EXPECT_TRUE(SameSequence(expected, desktop::PostedByThePlugin(key, KeysInLog(logPath, &otherLines))));
    auto has = [&](const char* line) { return std::find(otherLines.begin(), otherLines.end(), line) != otherLines.end(); };
    EXPECT_TRUE(has("ready"));
    EXPECT_TRUE(has("front key window"));
    EXPECT_TRUE(has("closed"));
    if (HasFailure()) {
        for (const std::string& line : otherLines)
            std::printf("player: %s\n", line.c_str());
    }
}

TEST_F(RealBinary, AHungPlayerNeverBlocksThePlugin)
{
    PlayerProcess player(L"--hang --minimized");
    HWND key = player.WaitForWindow(kKeyWindowClass);
    player.WaitForWindow(kFocusWindowClass);
    // Another process's ShowWindow is seen part by part: minimized first,
    // visible a moment later.
    ASSERT_TRUE(WaitFor([&] { return IsIconic(key) && IsWindowVisible(key); }, waits::kStateChanges));
    // The player really reads nothing: a sent message is never answered.
    DWORD_PTR reply = 0;
    ASSERT_EQ(0, SendMessageTimeoutA(key, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, &reply));
    HWND other = Make(kOtherClass, "other window");
    desktop::KeepThePlayerOutOfFront(other);
    desktop::TakeCalls();

    // Past the player's full queue, where each post fails: two posts a key
    // event, and a thousand events more.
    const int kKeyEvents = static_cast<int>(PostedMessageLimit() / 2) + 1000;
    const int kFunctionEvents = 100;
    int keysTaken = 0;
    int functionsTaken = 0;
    double keySeconds = 0;
    double functionSeconds = 0;
    WithinBound("key events to a hung player", [&] {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kKeyEvents; ++i) {
            keysTaken += plugin.HandleKey(0, 37, 1);
            desktop::TakeCalls();
        }
        keySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    WithinBound("Activate Player on a hung, minimized player", [&] {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFunctionEvents; ++i) {
            functionsTaken += plugin.HandleKey(1, 0, 1);
            desktop::TakeCalls();
        }
        functionSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    std::printf("to a player that reads nothing: %d key events in %.2f s (%.1f us each), "
                "%d function-0 events in %.3f s (%.1f us each)\n",
        kKeyEvents, keySeconds, 1e6 * keySeconds / kKeyEvents, kFunctionEvents, functionSeconds,
        1e6 * functionSeconds / kFunctionEvents);
    EXPECT_EQ(kKeyEvents, keysTaken);
    EXPECT_EQ(kFunctionEvents, functionsTaken);

    WithinBound("the plug-in after the hung player", [&] {
        EXPECT_EQ(1, plugin.HandleKey(0, 41, 1));
        EXPECT_EQ(1, plugin.AreYouInFocus());
        EXPECT_EQ(1, plugin.HandleKey(0, 41, 1));
        EXPECT_EQ(0, plugin.AreYouInFocus());
        EXPECT_EQ(static_cast<DWORD>(0x339A), plugin.WhatKeysDoYouWant());
    });
}

// Key messages that reach a test's window beside the plug-in's own posts
// came from another program (one typing into whatever is in front): each
// run of them fails the test as the desktop's doing, and the plug-in's own
// messages are judged without them. Here "another program" is the test,
// posting past the plug-in's recorders.
TEST_F(RealBinary, KeysTheDesktopPostedAreNotThePlugins)
{
    struct StrangerCase {
        const char* situation;
        std::vector<PostedMessage> before; // posted before the plug-in strokes X
        bool stroke;
        std::vector<PostedMessage> after;
        const char* said; // a part of the failure, or null for none
    };
    const PostedMessage q = KeyDown('Q');
    const StrangerCase cases[] = {
        { "the plug-in's stroke alone", {}, true, {}, nullptr },
        { "a key before the plug-in's stroke", { q }, true, {}, "1 key message that the plug-in never posted" },
        { "keys around it", { q, KeyUp('Q') }, true, { q }, "3 key messages that the plug-in never posted" },
        { "a copy of the plug-in's own key", {}, true, { KeyDown('X') }, "1 key message that the plug-in" },
        { "keys and nothing of the plug-in's", { q, q }, false, {}, "2 key messages that the plug-in" },
        { "nothing at all", {}, false, {}, nullptr },
    };
    for (const StrangerCase& c : cases) {
        SCOPED_TRACE(c.situation);
        HWND key = Make(kKeyWindowClass, "key window");
        for (const PostedMessage& m : c.before)
            ASSERT_TRUE(PostMessageA(key, m.message, m.wParam, m.lParam));
        if (c.stroke) {
            ASSERT_EQ(1, Key(37, 1));
        }
        for (const PostedMessage& m : c.after)
            ASSERT_TRUE(PostMessageA(key, m.message, m.wParam, m.lParam));
        std::vector<PostedMessage> taken;
        if (c.said) {
            EXPECT_NONFATAL_FAILURE(taken = desktop::TakeMessages(key), c.said);
        } else {
            taken = desktop::TakeMessages(key);
        }
        EXPECT_TRUE(SameSequence(c.stroke ? Stroke('X') : std::vector<PostedMessage> {}, taken));
        desktop::TakeCalls();
        Remove(key);
    }
}

}
