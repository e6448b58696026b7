// The three exports whose answers never change (the wanted-keys mask, the
// programmable functions' names, the About box), and the module's entry
// point.
#include "remote_bridge.h"
#include "remotebridge_version.h"

namespace {

// Bit meanings are the host's; the plug-in only hands the value over. No
// bit is tied to a row of handle_key.cpp's tables: a key added there needs
// no change here, unless the host's own documentation asks for a bit.
const DWORD kWantedKeysMask = 0x339A;

// Lives in the module's constant data for as long as it is loaded.
const char* const kProgrammableFunctions[] = {
    "Activate Player",
};
const WORD kProgrammableFunctionCount =
    sizeof kProgrammableFunctions / sizeof kProgrammableFunctions[0];

const char kAboutText[] =
    "Remote Bridge " REMOTEBRIDGE_VERSION_TEXT "\n"
    "Lets the PC remote control drive the media player: its keys reach the player as typed keys.";
const char kAboutCaption[] = "About";

}

DWORD WINAPIV WhatKeysDoYouWant(void)
{
    return kWantedKeysMask;
}

LPCSTR WINAPIV EnumerateProgrammableFunction(WORD index)
{
    return index < kProgrammableFunctionCount ? kProgrammableFunctions[index] : NULL;
}

int WINAPIV Configure(HWND owner)
{
    return MessageBoxA(owner, kAboutText, kAboutCaption, MB_OK);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    // Loading and unloading do no work: the latch starts at 0 as initial data.
    return TRUE;
}
