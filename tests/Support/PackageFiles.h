#pragma once
// Packages made from the built assets.bin: read it, change what a case needs, and write it to a real file in
// the loader's own format.

#include <filesystem>
#include <functional>
#include <ostream>
#include <span>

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

// A package made from the built one that the game scene cannot start on: one lacking an asset the scene looks
// up, or one whose counts the loader refuses.
struct DamagedPackage {
    const char* what;
    std::function<AssetPackage()> package;
    bool refused_by_loader; // else refused by the scene's lookup
    // Why the scene's start fails, as a Reload reports it after its own words; the first start says the file
    // could not be loaded first where the loader refused it.
    const char* reason;
};

void PrintTo(const DamagedPackage& damaged, std::ostream* out);

// Every damaged package the first start and a Reload are both tried on.
std::span<const DamagedPackage> damaged_packages();

} // namespace test_support
