#pragma once
// Writing a file so that a failure at any point leaves the one already there as it was.

#include <filesystem>
#include <string_view>

#include "Engine/Result.h"

// A failed replacement also says which file failed: the temporary one when making or writing it failed, the
// file itself when it cannot be replaced.
struct ReplaceResult : Result {
    std::filesystem::path failed_file;

    static ReplaceResult ok() { return {}; }
    static ReplaceResult fail(std::filesystem::path file, std::string message) {
        ReplaceResult result;
        result.message = std::move(message);
        result.failed = true;
        result.failed_file = std::move(file);
        return result;
    }
};

// Writes `bytes` to a new temporary file beside `path` ("<name>.partial-<unique>"), flushes it to the disk and
// only then moves it over `path`. The temporary file is made new under a name no other writer uses (no link is
// followed, whatever is left at another name stays untouched), so two writers of one file never share it and
// each success puts one writer's whole file in place. A `path` that is there but not a regular file is refused,
// and so is a regular file whose owner may not write it ("Is read-only (...)"): the user made it read-only to
// keep it. A replacement keeps the old file's mode; a new file takes the usual one from the umask. On any
// failure (a full disk, a file too large, no permission) the temporary file is removed, `path` is left untouched
// and the result says why and for which file.
// A writer holds a lock on its temporary file until it is renamed or removed, so the temporary files of `path`
// left by writers that were killed (their lock is gone with them) are removed on the next replacement of `path`;
// one a live writer is still writing is left alone.
ReplaceResult replace_file(const std::filesystem::path& path, std::string_view bytes);
