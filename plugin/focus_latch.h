// The plug-in's one piece of state: the focus latch, flipped by the remote's
// code 41 and read by the focus test.
#ifndef REMOTEBRIDGE_FOCUS_LATCH_H
#define REMOTEBRIDGE_FOCUS_LATCH_H

#include "window_system.h"

// Returns the latch as it stood on entry; a non-zero toggle then flips it
// (1 becomes 0, anything else becomes 1). FocusLatch(FALSE) only reads.
int FocusLatch(BOOL toggle);

#endif
