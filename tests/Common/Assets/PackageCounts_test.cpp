// Counts and sizes the game takes from a package, each set out of what it can mean in the real built package
// and written to a real assets.bin: the loader refuses the file, naming the asset and the value.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Common/Assets/AssetLoader.h"
#include "Common/Assets/AssetValidation.h"
#include "Support/CaseNames.h"
#include "Support/Launcher.h"
#include "Support/PackageFiles.h"

using namespace test_support;

namespace {

SpriteAsset& sprite(AssetPackage& p, std::string_view name) {
    for (SpriteAsset& s : p.sprites.m_assets) {
        if (s.metadata.name == name) {
            return s;
        }
    }
    throw std::invalid_argument(std::string(name));
}

MultiSprite& snake(AssetPackage& p) {
    for (MultiSpriteAsset& m : p.multi_sprites.m_assets) {
        if (m.metadata.name == "snake") {
            return m.data;
        }
    }
    throw std::invalid_argument("snake");
}

// The station's first core is its Core (type 2) of 148 cells in the box (82, 82) to (95, 95); its sprite is
// 4 x 4 chunks, 128 x 128 cells.
SpriteCoreData& station_core(AssetPackage& p) { return sprite(p, "Enemy/Station").cores.at(0); }

struct CountCase {
    const char* what;
    std::function<void(AssetPackage&)> change;
    // Expected in the loader's message; null: the package loads.
    const char* message;
    // Expected in the message of the check of the snake that places it; null: it places.
    const char* placed = nullptr;
};

const CountCase kCases[] = {
    {"the built package", [](AssetPackage&) {}, nullptr},
    {"every core starting with INT32_MAX cells",
     [](AssetPackage& p) {
         for (SpriteAsset& s : p.sprites.m_assets) {
             for (SpriteCoreData& core : s.cores) {
                 core.initialCellCount = std::numeric_limits<int32_t>::max();
             }
         }
     },
     "core 0 starts with 2147483647 cells, the sprite holds "},
    {"the station's core count + 2^24", [](AssetPackage& p) { station_core(p).initialCellCount += 1 << 24; },
     "sprite \"Enemy/Station\" (sprite 5 of 22): core 0 starts with 16777364 cells, the sprite holds 148 of its "
     "type 2"},
    {"the station's core count one short", [](AssetPackage& p) { station_core(p).initialCellCount -= 1; },
     "core 0 starts with 147 cells, the sprite holds 148 of its type 2"},
    {"a second Core",
     [](AssetPackage& p) {
         SpriteAsset& s = sprite(p, "Enemy/Station");
         s.cores.push_back(s.cores.at(0));
     },
     nullptr},
    // Nothing reads a core's box or picture size against the grid.
    {"a core box past the grid", [](AssetPackage& p) { station_core(p).max.x = 128; }, nullptr},
    {"a core picture wider than the sprite",
     [](AssetPackage& p) {
         SpriteCoreData& core = station_core(p);
         core.width = 129;
         core.height = 1;
         core.color.assign(129, 0u);
     },
     nullptr},
    {"a core centre not a number",
     [](AssetPackage& p) { station_core(p).gridPointOffset.x = std::numeric_limits<float>::quiet_NaN(); },
     "core 0 has its centre at (nan, "},
    {"a group's root cell outside the grid",
     [](AssetPackage& p) {
         sprite(p, "Enemy/Station").groups[1].root_grid_index_position = {-1, 5};
     },
     nullptr},
    // The atlas has no room for it and skips it: the item is drawn without a picture.
    {"an item picture wider than a texture",
     [](AssetPackage& p) {
         ImageAsset& image = p.images.m_assets.at(0);
         image.width = 16385;
         image.height = 1;
         image.pixels.assign(16385u * 4u, 0xFF);
     },
     nullptr},
    // Multi-sprites are carried as stored; the snake is placed, and these would harm its placement.
    {"a snake of 257 instances",
     [](AssetPackage& p) {
         MultiSprite& s = snake(p);
         s.instances.resize(257, s.instances.at(1));
     },
     nullptr, "257 instances (at most 256)"},
    {"a snake of 1025 joints",
     [](AssetPackage& p) {
         MultiSprite& s = snake(p);
         s.joints.resize(1025, s.joints.at(0));
     },
     nullptr, "1025 joints (at most 1024)"},
    {"an instance at infinity",
     [](AssetPackage& p) { snake(p).instances.at(2).position.y = std::numeric_limits<float>::infinity(); }, nullptr,
     "instance 2 is placed at (-2.88, inf) turned 0"},
    {"an instance a million units away", [](AssetPackage& p) { snake(p).instances.at(4).position.x = -1e6f; }, nullptr,
     "instance 4 is placed at (-1000000, 0) turned 0"},
    // What placing the snake has a behaviour for.
    {"an instance of type 2", [](AssetPackage& p) { snake(p).instances.at(3).type = 2; }, nullptr},
    {"an attachment point of cell type 11",
     [](AssetPackage& p) { snake(p).sprites.at(0).attachment_points.at(0).cell_type = 11; }, nullptr},
    {"an attachment point past its part",
     [](AssetPackage& p) { snake(p).sprites.at(0).attachment_points.at(0).r.x = 1e9f; }, nullptr},
    {"an attachment point at infinity",
     [](AssetPackage& p) {
         snake(p).sprites.at(0).attachment_points.at(0).r.y = std::numeric_limits<float>::infinity();
     },
     nullptr, "part 0 attachment point 0 at ("},
};

class PackageCounts : public testing::TestWithParam<CountCase> {};

TEST_P(PackageCounts, AValueOutOfItsMeaningIsRefusedNamingTheAssetAndTheValue) {
    const CountCase& c = GetParam();
    AssetPackage package = built_package();
    c.change(package);
    TempDir dir;
    const auto file = dir.path() / "assets.bin";
    write_package_file(package, file);
    const AssetLoadResult loaded = load_assets(file.string());
    if (c.message == nullptr) {
        ASSERT_FALSE(loaded.failed) << loaded.message;
        // The loader carries the snake as stored; the scene checks it before it places it.
        const Result placed =
            validate_placeable_multi_sprite(loaded.package.get_by_name<MultiSpriteAsset>("snake"), loaded.package);
        if (c.placed == nullptr) {
            EXPECT_FALSE(placed.failed) << placed.message;
        } else {
            EXPECT_TRUE(placed.failed);
            EXPECT_NE(placed.message.find(c.placed), std::string::npos) << placed.message;
        }
        return;
    }
    ASSERT_TRUE(loaded.failed) << c.what;
    EXPECT_EQ(loaded.message.rfind("Malformed asset file " + file.string() + ": ", 0), 0u) << loaded.message;
    EXPECT_NE(loaded.message.find(c.message), std::string::npos) << loaded.message;
    EXPECT_TRUE(loaded.package.sprites.m_assets.empty()) << "a refused file hands over nothing";
}

INSTANTIATE_TEST_SUITE_P(RealPackage, PackageCounts, testing::ValuesIn(kCases), NameByWhat());

} // namespace
