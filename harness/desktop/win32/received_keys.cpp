// The record of the key messages the plug-in posted, by window, not yet
// taken: any other that reaches a test's window was posted by another
// program (one that types into whatever window is in front, say).
#include "desktop.h"
#include "win32_desktop_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

std::map<HWND, std::vector<PostedMessage>> pluginKeys;

}

namespace win32_desktop {

void NotePluginKey(HWND window, const PostedMessage& message)
{
    pluginKeys[window].push_back(message);
}

void ForgetPluginKeys()
{
    pluginKeys.clear();
}

}

namespace desktop {

std::vector<PostedMessage> TakeMessages(HWND window)
{
    std::vector<PostedMessage> messages;
    MSG msg;
    while (PeekMessageA(&msg, window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        messages.push_back(PostedMessage { msg.message, msg.wParam, msg.lParam });
    return PostedByThePlugin(window, messages);
}

std::vector<PostedMessage> PostedByThePlugin(HWND window, const std::vector<PostedMessage>& received)
{
    std::vector<PostedMessage>& posted = pluginKeys[window];
    std::vector<PostedMessage> own;
    std::vector<PostedMessage> strangers;
    size_t next = 0;
    for (const PostedMessage& message : received) {
        // Matched in order, each post once: one the window never got (it was
        // gone) is passed over, never taken for another's.
        auto same = [&message](const PostedMessage& post) {
            return post.message == message.message && post.wParam == message.wParam && post.lParam == message.lParam;
        };
        auto found = std::find_if(posted.begin() + next, posted.end(), same);
        if (found == posted.end()) {
            strangers.push_back(message);
            continue;
        }
        own.push_back(message);
        next = found - posted.begin() + 1;
    }
    posted.erase(posted.begin(), posted.begin() + next);
    if (!strangers.empty()) {
        char first[96];
        std::snprintf(first, sizeof first, "message 0x%04X, wParam 0x%lX, lParam 0x%08lX", strangers[0].message,
            static_cast<unsigned long>(strangers[0].wParam), static_cast<unsigned long>(strangers[0].lParam));
        ADD_FAILURE() << "the desktop, not the plug-in: " << strangers.size() << " key message"
                      << (strangers.size() == 1 ? "" : "s") << " that the plug-in never posted reached "
                      << (IsWindow(window) ? win32_desktop::DescribeWindow(window) : "a window since closed")
                      << " (the first: " << first
                      << "); another program is typing into the window in front (an auto-typer, a key held down, a "
                         "macro tool): close it, and run selftest again. The plug-in's own messages are checked "
                         "without them";
    }
    return own;
}

}
