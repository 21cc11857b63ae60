#include "Engine/Platform/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Engine/Platform/RegularFile.h"

namespace {

constexpr std::string_view kPartialInfix = ".partial-";
constexpr int kNameAttempts = 100;

// A name part no other writer picks: random where the system gives it, and this process's id and a count so it
// differs even where it does not. A clash that still happens is caught by the exclusive create.
std::string unique_suffix() {
    static std::atomic<uint64_t> count{0};
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        random = 0;
    }
    return fmt::format("{:x}-{:x}-{:x}", static_cast<long>(getpid()), count.fetch_add(1), random);
}

// The temporary file opened new for writing, or the errno of the last attempt.
int create_partial(const std::filesystem::path& path, std::filesystem::path& partial) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        partial = path;
        partial += std::string(kPartialInfix) + unique_suffix();
        const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

} // namespace

bool is_partial_file_of(const std::filesystem::path& path, const std::filesystem::path& candidate) {
    if (candidate.parent_path() != path.parent_path()) {
        return false;
    }
    const std::string prefix = path.filename().string() + std::string(kPartialInfix);
    return candidate.filename().string().starts_with(prefix);
}

ReplaceResult replace_file(const std::filesystem::path& path, std::string_view bytes) {
    // What is there must be a file a rename may take the place of: a pipe or a device is no file of ours.
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return ReplaceResult::fail(path, not_regular_file_reason(info.st_mode));
    }
    std::filesystem::path partial;
    const int fd = create_partial(path, partial);
    if (fd < 0) {
        return ReplaceResult::fail(partial, std::strerror(errno));
    }
    std::string reason;
    std::filesystem::path failed = partial;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            reason = n < 0 ? std::strerror(errno) : "nothing could be written";
            break;
        }
        written += static_cast<size_t>(n);
    }
    // Only what reached the disk may replace the old file: a delayed write error shows here, not later.
    if (reason.empty() && fsync(fd) != 0) {
        reason = std::strerror(errno);
    }
    if (close(fd) != 0 && reason.empty()) {
        reason = std::strerror(errno);
    }
    if (reason.empty() && std::rename(partial.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        failed = path;
    }
    if (!reason.empty()) {
        unlink(partial.c_str());
        return ReplaceResult::fail(failed, std::move(reason));
    }
    return ReplaceResult::ok();
}
