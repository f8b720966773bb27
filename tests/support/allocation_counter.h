// Counting of allocations on chosen threads: a binary linked with halvane_test_allocation_counter replaces
// every allocation function, so that a test can show that its audio thread never allocates.
#pragma once

namespace testing_support {

// Counts (or stops counting) the allocation calls made on the calling thread.
void count_allocations_on_this_thread(bool on);
// Calls counted on all threads since the last reset.
long counted_allocations();
void reset_counted_allocations();

}  // namespace testing_support
