// The classes of the player's two top-level windows, by which the plug-in
// finds them: the one place they are written. The plug-in, the stand-in
// player, the host simulator, the tests and the benchmarks all use these.
#ifndef REMOTEBRIDGE_PLAYER_CLASSES_H
#define REMOTEBRIDGE_PLAYER_CLASSES_H

// The window whose being in front makes the player the application in focus.
const char kFocusWindowClass[] = "STUDIO";
// The window that receives the key messages and is brought to the front.
const char kKeyWindowClass[] = "BaseWindow_RootWnd";

#endif
