#pragma once
// How much more memory this process can take, so that a reader can refuse a file whose counts claim more than
// the machine holds before it allocates, instead of ending the session on std::bad_alloc.

#include <cstdint>

// The smaller of what the system reports as available to new allocations and, under an address-space limit
// (ulimit -v), the room left below that limit. Where neither can be read, the physical memory's size.
uint64_t memory_room();

// The room left below an address-space limit of `limit` bytes for a process that maps `mapped` bytes today;
// UINT64_MAX for no limit (RLIM_INFINITY).
uint64_t address_space_room(uint64_t limit, uint64_t mapped);
