/*
 * Estimates how many bytes the process could still take: the kernel's available memory, capped by
 * what RLIMIT_AS leaves above the current mapped size. kUnknown, the largest uint64_t, is returned
 * where no bound is known, so std::min keeps any known figure.
 */
#include "Engine/Platform/MemoryRoom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr uint64_t kUnknown = std::numeric_limits<uint64_t>::max();

uint64_t page_size() {
    const long page = sysconf(_SC_PAGESIZE);
    // sysconf fails with -1; 4096 is assumed then.
    return page > 0 ? uint64_t(page) : 4096;
}

// "MemAvailable:" of /proc/meminfo: what the kernel can give without swapping, caches included.
uint64_t available_memory() {
    if (FILE* file = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        unsigned long long kib = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, file) != nullptr) {
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
                found = true;
                break;
            }
        }
        std::fclose(file);
        if (found) {
            // The line gives kibibytes: 2048 kB becomes 2097152 bytes.
            return uint64_t(kib) * 1024;
        }
    }
    // Without a MemAvailable line, the total physical memory is the figure.
    const long pages = sysconf(_SC_PHYS_PAGES);
    return pages > 0 ? uint64_t(pages) * page_size() : kUnknown;
}

// The process's mapped size (the first field of /proc/self/statm, in pages).
uint64_t mapped_bytes() {
    unsigned long long pages = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "re")) {
        if (std::fscanf(file, "%llu", &pages) != 1) {
            // An unreadable size counts as nothing mapped, so the whole limit is room.
            pages = 0;
        }
        std::fclose(file);
    }
    return uint64_t(pages) * page_size();
}

} // namespace

uint64_t address_space_room(uint64_t limit, uint64_t mapped) {
    if (limit == uint64_t(RLIM_INFINITY)) {
        return kUnknown;
    }
    // A limit below the mapped size gives 0, not a wrapped-around huge number.
    return limit > mapped ? limit - mapped : 0;
}

uint64_t memory_room() {
    uint64_t room = available_memory();
    rlimit limit{};
    // If getrlimit fails, only the available memory bounds the result.
    if (getrlimit(RLIMIT_AS, &limit) == 0) {
        room = std::min(room, address_space_room(uint64_t(limit.rlim_cur), mapped_bytes()));
    }
    return room;
}
