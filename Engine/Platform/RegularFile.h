#pragma once
// Opening a file that comes from outside for reading, refusing what is not a regular file.

#include <filesystem>
#include <string>

#include <sys/types.h>

// The file opened for reading, or why it cannot be read. A named pipe or a device in its place is refused
// before any read, since reading one could wait forever; opening without blocking keeps a pipe with no writer
// from stalling the open itself.
struct OpenedFile {
    int fd = -1; // owned by the caller once opened
    // "No file" when it does not exist, "Is a directory", "Not a regular file (a named pipe)", "Not a regular
    // file", or the system's reason ("Permission denied").
    std::string reason;
};

OpenedFile open_regular_file(const std::filesystem::path& path);

// A regular file opened for writing from its start by the one process that holds it.
struct HeldFile {
    int fd = -1; // written through; owned by the caller once opened
    // A second, close-on-exec descriptor of the same file that carries an exclusive advisory lock (flock). The
    // lock lives on its own open file, not on the one written through, so a program started later, which
    // inherits the written descriptor as its output, never keeps it; the kernel drops it when the holder ends,
    // however it ends. Owned by the caller: kept open for as long as the file is written. -1 on a file system
    // that keeps no locks.
    int lock = -1;
    // Those of `OpenedFile`, and "A symbolic link, which is not followed", "A file with N names (hard links),
    // which is not emptied", "In use by another process".
    std::string reason;
};

// Opens `path` for writing from its start, made when missing and emptied when it is a regular file this
// process may take. Anything else there is refused with a reason and left as it is: a named pipe, a device or
// a directory; a symbolic link, whose target may be any file of the user's (a dangling one would be made);
// a file with other names, which emptying would empty under those names too; and a file another process
// holds, which that process is still writing. The lock is taken before the file is emptied. Opening without
// blocking keeps a pipe with no reader from stalling the open.
HeldFile open_regular_file_to_write(const std::filesystem::path& path);

// Why a file of this mode is not one to read or write: "Is a directory", "Not a regular file (a named pipe)" or
// "Not a regular file"; empty for a regular file.
std::string not_regular_file_reason(mode_t mode);
