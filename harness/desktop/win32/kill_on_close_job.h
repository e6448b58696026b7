// A job object whose processes end once its last handle closes, so that a
// child goes with the process that started it, however that one ends.
#ifndef HARNESS_DESKTOP_WIN32_KILL_ON_CLOSE_JOB_H
#define HARNESS_DESKTOP_WIN32_KILL_ON_CLOSE_JOB_H

#include <windows.h>

// The new job, or nullptr with GetLastError() saying why.
HANDLE KillOnCloseJob();

#endif
