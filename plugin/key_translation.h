#ifndef REMOTEBRIDGE_KEY_TRANSLATION_H
#define REMOTEBRIDGE_KEY_TRANSLATION_H

#include "window_system.h"

// Returns the latch as it stood on entry; a non-zero toggle then flips it
// (1 becomes 0, anything else becomes 1). FocusLatch(FALSE) only reads.
int FocusLatch(BOOL toggle);

#endif
