#include "focus_latch.h"

namespace {

// Initial data, so a freshly loaded module starts at 0; never saved.
int focusLatch = 0;

}

int FocusLatch(BOOL toggle)
{
    int was = focusLatch;
    if (toggle)
        focusLatch = was == 1 ? 0 : 1;
    return was;
}
