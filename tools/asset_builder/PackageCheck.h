#pragma once
// The game's own checks, run on a package before it is written: the builder writes no package the game would
// refuse. The rules are the loader's and the scene's themselves, not copies, so the two cannot drift apart.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/asset_builder/AssetModel.h"

namespace asset_builder {

// Every asset as the loader checks it (validate_assets' rules), naming the source of the first it refuses.
void check_loader_rules(const Package& package);

// What the game scene refuses at start beyond the loader's rules: a multi-sprite it places that could not be
// placed safely, or a placement of the scene's start or of a loader larger than its chunk pool, naming the
// source of the multi-sprite or of the largest asset placed there.
void check_scene_chunk_pool(const Package& package, const std::filesystem::path& source_dir);

// The written bytes read back through the loader's reader and checks, as the game reads assets.bin; `output`
// names the package in the error.
void check_written_package(const std::vector<uint8_t>& bytes, const std::filesystem::path& output);

} // namespace asset_builder
