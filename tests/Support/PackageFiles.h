#pragma once
// Packages made from the built assets.bin: read it, change what a case needs, and write it to a real file in
// the loader's own format.

#include <filesystem>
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

} // namespace test_support
