/*
 * Counts the pages of a memory range the kernel reports resident, rounding the range out to whole
 * pages first.
 */
#include "ResidentPages.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace test_support {

PageCount resident_pages(const void* data, size_t bytes) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(data) / page * page;
    // With 4096-byte pages, data at 5000 and 5000 bytes: first = 4096, end = 14095 / 4096 * 4096 =
    // 12288, so total = 2.
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes + page - 1) / page * page;
    PageCount count;
    count.total = (end - first) / page;
    std::vector<unsigned char> flags(count.total);
    if (mincore(reinterpret_cast<void*>(first), end - first, flags.data()) != 0) {
        throw std::runtime_error("mincore failed");
    }
    for (const unsigned char f : flags) {
        // Only the low bit of each mincore byte means resident; the other bits are ignored.
        count.resident += f & 1u;
    }
    return count;
}

} // namespace test_support
