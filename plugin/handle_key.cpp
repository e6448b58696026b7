// HandleKey and all it does: the key tables and their translation into key
// messages for the player's key window, the programmable function that
// brings the player to the front, and the key that flips the focus latch.
#include "remote_bridge.h"
#include "focus_latch.h"
#include "player_windows.h"

namespace {

// Key states as the host reports them: 1 a press, 2 a key held down; any
// other value lets a held key go.
const WORD kPressState = 1;
const WORD kHoldState = 2;

// Index of "Activate Player" in the programmable-function table.
const WORD kActivatePlayerIndex = 0;

enum KeyAction {
    NotTaken,   // result 0, nothing posted
    TakenOnly,  // result 1, nothing posted
    Stroke,     // WM_KEYDOWN then WM_KEYUP
    Burst,      // kBurstKeyDowns WM_KEYDOWN, then one WM_KEYUP
    ToggleLatch // flip the focus latch
};

struct PressedKey {
    KeyAction action;
    WPARAM key;
};

const int kBurstKeyDowns = 25;

const WORD kFirstPressedCode = 23;
const WORD kLastPressedCode = 48;

// State 1, codes kFirstPressedCode to kLastPressedCode; every other code is
// not taken.
const PressedKey kPressedKeys[] = {
    { Stroke, 'B' },      // 23
    { Stroke, 'Z' },      // 24
    { Stroke, VK_UP },    // 25
    { Stroke, VK_DOWN },  // 26
    { Burst, VK_DOWN },   // 27
    { TakenOnly, 0 },     // 28
    { TakenOnly, 0 },     // 29
    { NotTaken, 0 },      // 30
    { NotTaken, 0 },      // 31
    { NotTaken, 0 },      // 32
    { NotTaken, 0 },      // 33
    { NotTaken, 0 },      // 34
    { Stroke, VK_RIGHT }, // 35
    { Stroke, VK_LEFT },  // 36
    { Stroke, 'X' },      // 37
    { Stroke, 'C' },      // 38
    { Stroke, 'V' },      // 39
    { NotTaken, 0 },      // 40
    { ToggleLatch, 0 },   // 41
    { NotTaken, 0 },      // 42
    { NotTaken, 0 },      // 43
    { NotTaken, 0 },      // 44
    { NotTaken, 0 },      // 45
    { NotTaken, 0 },      // 46
    { NotTaken, 0 },      // 47
    { TakenOnly, 0 },     // 48
};
static_assert(sizeof kPressedKeys / sizeof kPressedKeys[0] == kLastPressedCode - kFirstPressedCode + 1,
    "one row for each code from kFirstPressedCode to kLastPressedCode");

// Every state but 1 acts on the arrows alone: a hold posts WM_KEYDOWN, any
// other state WM_KEYUP.
struct ArrowKey {
    WORD code;
    WPARAM key;
};

const ArrowKey kArrowKeys[] = {
    { 25, VK_UP },
    { 26, VK_DOWN },
    { 35, VK_RIGHT },
    { 36, VK_LEFT },
};

BOOL HandleFunction(HWND keyWindow, WORD index, WORD state)
{
    if (state != kPressState || index != kActivatePlayerIndex)
        return FALSE;
    ActivatePlayer(keyWindow);
    return TRUE;
}

BOOL HandlePressedKey(HWND keyWindow, WORD code)
{
    if (code < kFirstPressedCode || code > kLastPressedCode)
        return FALSE;
    const PressedKey& pressed = kPressedKeys[code - kFirstPressedCode];
    switch (pressed.action) {
    case NotTaken:
        return FALSE;
    case TakenOnly:
        return TRUE;
    case Stroke:
        PostKeyStroke(keyWindow, pressed.key);
        return TRUE;
    case Burst:
        for (int i = 0; i < kBurstKeyDowns; ++i)
            PostKey(keyWindow, WM_KEYDOWN, pressed.key);
        PostKey(keyWindow, WM_KEYUP, pressed.key);
        return TRUE;
    case ToggleLatch:
        FocusLatch(TRUE);
        return TRUE;
    }
    return FALSE;
}

BOOL HandleArrowKey(HWND keyWindow, WORD code, WORD state)
{
    for (const ArrowKey& arrow : kArrowKeys) {
        if (arrow.code == code) {
            PostKey(keyWindow, state == kHoldState ? WM_KEYDOWN : WM_KEYUP, arrow.key);
            return TRUE;
        }
    }
    return FALSE;
}

}

BOOL WINAPIV HandleKey(BOOL isFunction, WORD code, WORD state)
{
    // Without the key window the player is not running: nothing is taken,
    // not even the latch key.
    HWND keyWindow = FindKeyWindow();
    if (!keyWindow)
        return FALSE;
    if (isFunction)
        return HandleFunction(keyWindow, code, state);
    if (state == kPressState)
        return HandlePressedKey(keyWindow, code);
    return HandleArrowKey(keyWindow, code, state);
}
