#include "Engine/Platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

OpenedFile open_regular_file(const std::filesystem::path& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return OpenedFile{-1, errno == ENOENT ? std::string("No file") : std::string(std::strerror(errno))};
    }
    struct stat info {};
    std::string reason =
        fstat(fd, &info) != 0 ? std::string(std::strerror(errno)) : not_regular_file_reason(info.st_mode);
    if (!reason.empty()) {
        close(fd);
        return OpenedFile{-1, std::move(reason)};
    }
    // Later reads block as usual; for a regular file the flag changes nothing, but it is cleared all the same.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return OpenedFile{fd, {}};
}

namespace {

// Why `path` could not be opened for writing, given the open's error.
std::string write_open_failure(const std::filesystem::path& path, int error) {
    struct stat info {};
    // The open refuses a link at the name with this error; a loop among the folders above gives it too.
    if (error == ELOOP && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return "A symbolic link, which is not followed";
    }
    // A pipe nobody reads refuses a write-only open that does not block; say what it is.
    if (error == ENXIO && stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return not_regular_file_reason(info.st_mode);
    }
    return std::strerror(error);
}

} // namespace

HeldFile open_regular_file_to_write(const std::filesystem::path& path) {
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // Not truncated by the open: only once it is known to be a regular file this process holds.
    const int fd = open(path.c_str(), kFlags | O_CREAT, 0644);
    if (fd < 0) {
        return HeldFile{-1, -1, write_open_failure(path, errno)};
    }
    struct stat info {};
    std::string reason =
        fstat(fd, &info) != 0 ? std::string(std::strerror(errno)) : not_regular_file_reason(info.st_mode);
    if (reason.empty() && info.st_nlink > 1) {
        reason = fmt::format("A file with {} names (hard links), which is not emptied", info.st_nlink);
    }
    int lock = -1;
    if (reason.empty()) {
        // Opened again by name, so the lock has an open file of its own; the same file or nothing.
        lock = open(path.c_str(), kFlags);
        struct stat locked {};
        if (lock < 0) {
            reason = write_open_failure(path, errno);
        } else if (fstat(lock, &locked) != 0) {
            reason = std::strerror(errno);
        } else if (locked.st_dev != info.st_dev || locked.st_ino != info.st_ino) {
            reason = "Replaced while being opened";
        } else if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                reason = "In use by another process";
            } else {
                // A file system that keeps no locks: written as it was before locks were taken.
                close(lock);
                lock = -1;
            }
        }
    }
    if (reason.empty() && ftruncate(fd, 0) != 0) {
        reason = std::strerror(errno);
    }
    if (!reason.empty()) {
        close(fd);
        if (lock >= 0) {
            close(lock);
        }
        return HeldFile{-1, -1, std::move(reason)};
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return HeldFile{fd, lock, {}};
}

std::string not_regular_file_reason(mode_t mode) {
    if (S_ISDIR(mode)) {
        return std::strerror(EISDIR);
    }
    if (S_ISFIFO(mode)) {
        return "Not a regular file (a named pipe)";
    }
    if (!S_ISREG(mode)) {
        return "Not a regular file";
    }
    return {};
}
