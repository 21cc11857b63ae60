#pragma once
// The temporary files a whole-file replacement writes beside its file, "<name>.partial-<unique>": what tests
// look for when they check that none was left behind.

#include <filesystem>
#include <string>

namespace test_support {

inline bool is_partial_file_of(const std::filesystem::path& file, const std::filesystem::path& candidate) {
    return candidate.parent_path() == file.parent_path() &&
           candidate.filename().string().starts_with(file.filename().string() + ".partial-");
}

} // namespace test_support
