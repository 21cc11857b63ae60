#include "Engine/Platform/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Engine/Platform/RegularFile.h"

namespace {

constexpr std::string_view kPartialInfix = ".partial-";
constexpr int kNameAttempts = 100;
constexpr const char* kReadOnlyReason = "Is read-only (no write permission for its owner)";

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

// Whether `name` is exactly what unique_suffix() puts after "<file_name>.partial-": three groups of hexadecimal
// digits joined by dashes. Anything else at a similar name is not ours to remove.
bool is_partial_name(std::string_view file_name, std::string_view name) {
    if (!name.starts_with(file_name) || !name.substr(file_name.size()).starts_with(kPartialInfix)) {
        return false;
    }
    const std::string_view suffix = name.substr(file_name.size() + kPartialInfix.size());
    int groups = 1;
    size_t digits = 0;
    for (const char c : suffix) {
        if (c == '-') {
            if (digits == 0) {
                return false;
            }
            ++groups;
            digits = 0;
        } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
            if (++digits > 16) {
                return false;
            }
        } else {
            return false;
        }
    }
    return groups == 3 && digits > 0;
}

// Removes the temporary files of `path` whose writer is gone. A writer locks its file before anyone could take
// it for a leftover (see create_partial), and the lock goes with the writer's process, so a lock we get is one
// no writer holds. Only regular files with no other name are taken; links are never followed and what is at
// other names stays. Best effort: whatever cannot be looked at stays for a later save.
void remove_dead_partials(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    const int dir_fd = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) {
        return;
    }
    DIR* dir = fdopendir(dir_fd);
    if (dir == nullptr) {
        close(dir_fd);
        return;
    }
    const std::string file_name = path.filename().string();
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (!is_partial_name(file_name, name)) {
            continue;
        }
        // Looked at before it is opened: opening a device may do something, and a named pipe is no file of ours.
        struct stat before {};
        if (fstatat(dir_fd, name, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode) ||
            before.st_nlink != 1) {
            continue;
        }
        int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) {
            // A replacement's temporary file always has its owner's write permission, not always the read one.
            fd = openat(dir_fd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        }
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        if (fstat(fd, &opened) == 0 && opened.st_dev == before.st_dev && opened.st_ino == before.st_ino &&
            flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Still the file we locked at that name: names are never used twice, so nothing else took its place.
            struct stat now {};
            if (fstatat(dir_fd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
                now.st_ino == opened.st_ino) {
                unlinkat(dir_fd, name, 0);
            }
        }
        close(fd);
    }
    closedir(dir);
}

// The temporary file opened new for writing and locked, or -1 with errno of the last attempt.
int create_partial(const std::filesystem::path& path, mode_t mode, std::filesystem::path& partial) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        partial = path;
        partial += std::string(kPartialInfix) + unique_suffix();
        const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return -1;
        }
        // Held until the file is renamed or removed. Where the file system has no locks the write goes on
        // unlocked: a cleaner removes only what it could lock.
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // Another save's cleaner may have locked and removed the file in the moment between its creation and our
        // lock: then it has no name any more, and a fresh one is made.
        struct stat info {};
        if (fstat(fd, &info) == 0 && info.st_nlink == 0) {
            close(fd);
            continue;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

ReplaceResult replace_file(const std::filesystem::path& path, std::string_view bytes) {
    // What is there must be a file a rename may take the place of: a pipe or a device is no file of ours.
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return ReplaceResult::fail(path, not_regular_file_reason(info.st_mode));
    }
    // The file at the name itself, not one a link there points to: the link is what gets replaced.
    struct stat old {};
    const bool replaces_a_file = lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Checked on the mode, not by access(): an owner who took away their own write permission keeps the file,
    // whoever runs the program.
    if (replaces_a_file && (old.st_mode & S_IWUSR) == 0) {
        return ReplaceResult::fail(path, kReadOnlyReason);
    }
    remove_dead_partials(path);

    std::filesystem::path partial;
    // Readable and writable by its owner alone until it has the old file's mode; a new file gets the usual mode.
    const int fd = create_partial(path, replaces_a_file ? S_IRUSR | S_IWUSR : 0666, partial);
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
    if (reason.empty() && replaces_a_file && fchmod(fd, old.st_mode & 07777) != 0) {
        reason = std::strerror(errno);
    }
    // Only what reached the disk may replace the old file: a delayed write error shows here, not later.
    if (reason.empty() && fsync(fd) != 0) {
        reason = std::strerror(errno);
    }
    // Renamed while the lock is held, so no cleaner takes the file for a leftover before it is in place; after
    // the fsync above, closing has nothing left to report.
    if (reason.empty() && std::rename(partial.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        failed = path;
    }
    if (!reason.empty()) {
        unlink(partial.c_str());
        close(fd);
        return ReplaceResult::fail(failed, std::move(reason));
    }
    close(fd);
    return ReplaceResult::ok();
}
