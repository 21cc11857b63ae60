// The room a reader may fill: never above what the machine has, and cut to what an address-space limit leaves.

#include "Engine/Platform/MemoryRoom.h"

#include <cstdint>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(MemoryRoom, IsAboveZeroAndBelowThePhysicalMemory) {
    const uint64_t physical = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    const uint64_t room = memory_room();
    EXPECT_GT(room, 0u);
    EXPECT_LE(room, physical);
}

TEST(MemoryRoom, AnAddressSpaceLimitLeavesWhatIsNotMappedYet) {
    EXPECT_EQ(address_space_room(uint64_t(RLIM_INFINITY), 5000), UINT64_MAX);
    EXPECT_EQ(address_space_room(4096, 1000), 3096u);
    EXPECT_EQ(address_space_room(1000, 4096), 0u);
}

// Under `ulimit -v` of the mapped size plus 256 MiB, the room is at most those 256 MiB, whatever the machine has.
TEST(MemoryRoom, FollowsTheProcessAddressSpaceLimit) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uint64_t before = memory_room();
        constexpr uint64_t kHeadroom = 256ull << 20;
        long pages = 0;
        if (FILE* file = std::fopen("/proc/self/statm", "re")) {
            if (std::fscanf(file, "%ld", &pages) != 1) {
                pages = 0;
            }
            std::fclose(file);
        }
        const uint64_t mapped = uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
        rlimit limit{mapped + kHeadroom, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(3);
        }
        const uint64_t after = memory_room();
        _exit(after <= kHeadroom && after > 0 && after <= before ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
