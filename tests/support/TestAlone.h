// Test support for checks of process-wide state that other tests change (a pool that,
// once started, stays): the test runs again in a copy of its program that runs it alone.
#pragma once

#include <windows.h>

namespace testalone {

// True in the copy that runs the test alone.
bool IsAloneCopy();

// Runs the program again with only the current test (the copy sees IsAloneCopy()) and
// returns its exit code: 0 when the test passed there; 1 when it could not be started or
// took over 60 s.
DWORD RunThisTestAlone();

// The threads this process has now (-1 when they cannot be listed).
int CountThreads();

} // namespace testalone
