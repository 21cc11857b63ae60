#pragma once
// Packages made from the built assets.bin: read it, change what a case needs, and write it to a real file in
// the loader's own format.

#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string_view>

#include <glm/vec2.hpp>

#include "Common/Assets/AssetPackage.h"
#include "Common/Assets/RequiredAssets.h"

namespace test_support {

// The build's assets.bin as the loader reads it; a test fails when it does not load.
AssetPackage built_package();

// Writes `package` to `file` in the asset file format.
void write_package_file(const AssetPackage& package, const std::filesystem::path& file);

// `package` with only the assets `names` lists, and the sprites its multi-sprites name for their parts.
AssetPackage package_of_exactly(const AssetPackage& package, std::span<const AssetName> names);

// `package` without the asset `asset`.
AssetPackage package_without(const AssetPackage& package, const AssetName& asset);

// `sprite` with its chunk grid grown to `chunks` (at least its own), every chunk of the grid stored: the new
// ones empty. Its cells keep their places.
void grow_sprite(SpriteAsset& sprite, glm::ivec2 chunks);

// `package` whose snake has its segment grown to `segment_chunks` and `instances` instances: its own, then more
// segments where its first segment lies.
AssetPackage package_with_long_snake(const AssetPackage& package, glm::ivec2 segment_chunks, size_t instances);

// A package made from the built one that the game scene cannot start on: one lacking an asset the scene looks
// up, or one whose counts the loader refuses.
struct DamagedPackage {
    const char* what;
    std::function<AssetPackage()> package;
    bool refused_by_loader; // else refused by the scene's lookup
    // Why the scene's start fails, as a Reload reports it after its own words; the first start says the file
    // could not be loaded first where the loader refused it.
    const char* reason;
    // Where set, writes the file itself in place of `package` (a file no package record makes), returning
    // false where this machine cannot hold the case (the test then skips); and `reason` is only the start of
    // the reason, which goes on with a figure of this machine.
    std::function<bool(const std::filesystem::path&)> write_file = nullptr;
};

// Writes `damaged` to `file`; false where this machine cannot make that file (the test skips).
bool write_damaged_package(const DamagedPackage& damaged, const std::filesystem::path& file);

// Whether `reason`, as a start or a Reload reports it after its own words, is the one `damaged` names.
bool is_damaged_reason(const DamagedPackage& damaged, std::string_view reason);

void PrintTo(const DamagedPackage& damaged, std::ostream* out);

// Every damaged package the first start and a Reload are both tried on.
std::span<const DamagedPackage> damaged_packages();

} // namespace test_support
