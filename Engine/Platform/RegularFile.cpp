#include "Engine/Platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

OpenedFile open_regular_file_to_write(const std::filesystem::path& path) {
    // Not truncated by the open: only once it is known to be a regular file.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat info {};
    if (fd < 0) {
        // A pipe nobody reads refuses a write-only open that does not block; say what it is.
        const int error = errno;
        if (error == ENXIO && stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            return OpenedFile{-1, not_regular_file_reason(info.st_mode)};
        }
        return OpenedFile{-1, std::strerror(error)};
    }
    std::string reason =
        fstat(fd, &info) != 0 ? std::string(std::strerror(errno)) : not_regular_file_reason(info.st_mode);
    if (reason.empty() && ftruncate(fd, 0) != 0) {
        reason = std::strerror(errno);
    }
    if (!reason.empty()) {
        close(fd);
        return OpenedFile{-1, std::move(reason)};
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return OpenedFile{fd, {}};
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
