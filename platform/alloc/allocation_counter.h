#pragma once
// A count of the program's heap allocations, for frame statistics and no-allocation checks.
//
// Linking target ringshot_allocation_counter and calling heapAllocationCount() replaces every
// form of operator new and delete in the program with counting ones over malloc and free (all
// forms, so no library mixes them with the default ones). Programs that never call it keep the
// standard allocator.

#include <cstdint>

namespace platform {

// Allocations through operator new since the program started.
uint64_t heapAllocationCount();

}  // namespace platform
