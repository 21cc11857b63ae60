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

// Whether `candidate` is named as the temporary files a replacement of `path` writes ("<name>.partial-<unique>"
// in the same directory).
bool is_partial_file_of(const std::filesystem::path& path, const std::filesystem::path& candidate);

// Writes `bytes` to a new temporary file beside `path`, flushes it to the disk and only then moves it over `path`.
// The temporary file is made new under a name no other writer uses (no link is followed, whatever is left at
// another name stays untouched), so two writers of one file never share it and each success puts one writer's
// whole file in place. A `path` that is there but not a regular file is refused. On any failure (a full disk, a
// file too large, no permission) the temporary file is removed, `path` is left untouched and the result says
// why and for which file.
ReplaceResult replace_file(const std::filesystem::path& path, std::string_view bytes);
