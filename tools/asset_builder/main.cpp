// pellmar_asset_builder [--game] <source folder> <output file>
// Builds the asset package from its sources; with --game it also checks that the package holds
// everything the game looks up and that what the game places at once fits its chunk pool. A package the game's
// loader would refuse is never written. Errors name the source file and fail with exit code 1.

#include "tools/asset_builder/BuildError.h"
#include "tools/asset_builder/Builder.h"
#include "tools/asset_builder/GameContent.h"
#include "tools/asset_builder/PackageCheck.h"
#include "tools/asset_builder/Writer.h"

#include "Engine/Platform/FileReplace.h"

#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <string_view>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    bool game = false;
    std::vector<std::string_view> paths;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--game")
            game = true;
        else
            paths.push_back(a);
    }
    if (paths.size() != 2) {
        fmt::print(stderr, "usage: pellmar_asset_builder [--game] <source folder> <output file>\n");
        return 2;
    }
    const fs::path source_dir(paths[0]);
    const fs::path output(paths[1]);
    try {
        asset_builder::Package package = asset_builder::build_package(source_dir);
        asset_builder::check_loader_rules(package);
        if (game) {
            asset_builder::check_game_content(package, source_dir);
            asset_builder::check_scene_chunk_pool(package, source_dir);
        }
        std::vector<uint8_t> bytes = asset_builder::write_package(package);
        // The bytes themselves, as the game reads them: whatever the checks above missed is caught here.
        asset_builder::check_written_package(bytes, output);

        // Whole or not at all: a full disk or any other failed write leaves the old package as it was.
        const Result written =
            replace_file(output, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (written.failed) {
            // A failed write never touches what is at the output, so a package there is still the old one.
            std::error_code ignored;
            const bool kept = fs::exists(fs::symlink_status(output, ignored));
            throw asset_builder::BuildError(output, fmt::format("cannot be written: {}{}", written.message,
                                                                kept ? "; the previous package is kept" : ""));
        }
        fmt::print("{}: {} images, {} sprites, {} multi-sprites, {} particles, {} bytes\n", output.filename().string(),
                   package.images.size(), package.sprites.size(), package.multi_sprites.size(),
                   package.particles.size(), bytes.size());
        return 0;
    } catch (const std::exception& e) {
        fmt::print(stderr, "asset error: {}\n", e.what());
        return 1;
    }
}
