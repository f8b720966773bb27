// Counts allocations made on a thread between begin and end: every allocation function of the program is
// replaced, so a test binary that links this file counts what its audio thread allocates. A binary of its own,
// since the replacement is global.
#pragma once

namespace allocation_counting {

// Starts counting the calling thread's allocations and releases from zero.
void begin();
// Stops counting on the calling thread; the number of calls counted since begin, on any thread that counted.
long end();

}  // namespace allocation_counting
