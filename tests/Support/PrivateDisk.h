#pragma once
// Failures only a file system of its own shows (a full disk, a file mounted over a name): a small tmpfs mounted
// in a mount namespace of a forked child, so that nothing outside the test sees it. Where mounting is not
// permitted, the test says so and skips.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "GuardedChild.h"

namespace test_support {

// What the child's work returns where something it needs is not permitted here, as mounting the disk may not be.
constexpr int kNotPermitted = 77;
constexpr const char* kMountingNotPermitted = "mounting a small file system is not permitted here";

struct PrivateDiskOutcome {
    bool permitted = false; // false: the test skips, saying kMountingNotPermitted
    int exit_code = -1;     // what the work returned; -1: the child ended otherwise (a signal, the time limit)
};

// Makes `mount_point`, mounts a tmpfs of `size` ("64k") on it in a child of its own mount namespace, and runs
// `work` there; the child ends with what `work` returns. A child still running after a minute is killed.
inline PrivateDiskOutcome run_on_private_disk(const std::filesystem::path& mount_point, const char* size,
                                              const std::function<int()>& work) {
    std::filesystem::create_directories(mount_point);
    const std::string options = std::string("size=") + size;
    const GuardedOutcome outcome = run_guarded(
        [&]() -> std::string {
            // Private first: under a shared / the mount would show in the parent's namespace too.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", mount_point.c_str(), "tmpfs", 0, options.c_str()) != 0) {
                _exit(kNotPermitted);
            }
            _exit(work());
        },
        std::chrono::minutes(1));
    PrivateDiskOutcome result;
    result.permitted = !(outcome.finished && outcome.exit_code == kNotPermitted);
    result.exit_code = outcome.finished ? outcome.exit_code : -1;
    return result;
}

} // namespace test_support
