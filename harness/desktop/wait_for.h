// Waiting for what the platform delivers later: another process's window
// coming to the front, a box appearing, a process starting or ending. Each
// wait is bounded, and the bounds are named for what they wait on.
#ifndef HARNESS_DESKTOP_WAIT_FOR_H
#define HARNESS_DESKTOP_WAIT_FOR_H

#include <chrono>
#include <thread>

namespace waits {

using std::chrono::milliseconds;

// Generous, since a loaded machine or a Wine prefix made from nothing can be
// slow; a wait that succeeds returns as soon as its condition holds.
const milliseconds kProcessStarts { 20000 };
const milliseconds kProcessEnds { 20000 };
const milliseconds kComesToFront { 10000 };
const milliseconds kBoxAppears { 10000 };
// From the moment a test asks for the next About box to be answered until
// the box is gone: past it, the run is ended, the box named.
const milliseconds kBoxStaysOpen { 15000 };
// A window of the test's own taking the front: Windows does it at once, or
// refuses.
const milliseconds kTakesFront { 2000 };
// How long a failure's message watches the front for another program's
// window.
const milliseconds kFrontWatched { 200 };
const milliseconds kStateChanges { 10000 };
// How long a batch of calls on a hung player may take before it counts as
// blocked: far past what the batch needs, well inside the test's time-out.
const milliseconds kBlocked { 120000 };

const milliseconds kPollInterval { 5 };

}

// Polls condition until it holds or timeout passes; returns whether it held.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(waits::kPollInterval);
    }
}

#endif
