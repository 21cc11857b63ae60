#include "PackageFiles.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Common/Assets/AssetFields.h"
#include "Common/Assets/AssetLoader.h"
#include "Common/Assets/BinaryOutputSerialization.h"
#include "Common/Assets/TypeIterator.h"

namespace test_support {

namespace {

template <typename T, typename Keep>
void keep_only(AssetList<T>& list, Keep keep) {
    std::erase_if(list.m_assets, [&](const T& asset) { return !keep(asset); });
}

bool listed(std::span<const AssetName> names, AssetKind kind, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const AssetName& asset) { return asset.kind == kind && asset.name == name; });
}

SpriteAsset& sprite_named(AssetPackage& package, std::string_view name) {
    for (SpriteAsset& sprite : package.sprites.m_assets) {
        if (sprite.metadata.name == name) {
            return sprite;
        }
    }
    throw std::invalid_argument(std::string(name));
}

MultiSprite& snake_named(AssetPackage& package) {
    for (MultiSpriteAsset& multi : package.multi_sprites.m_assets) {
        if (multi.metadata.name == "snake") {
            return multi.data;
        }
    }
    throw std::invalid_argument("snake");
}

const DamagedPackage kDamagedPackages[] = {
    {"without the snake",
     [] {
         return package_without(built_package(), {AssetKind::MultiSprite, "snake"});
     },
     false, "./assets.bin has no multi-sprite \"snake\" (GetByName: No asset found)"},
    {"without the star shape",
     [] {
         return package_without(built_package(), {AssetKind::Sprite, "game/shapes/star"});
     },
     false, "./assets.bin has no sprite \"game/shapes/star\" (GetByName: No asset found)"},
    {"without the floor",
     [] {
         return package_without(built_package(), {AssetKind::Sprite, "floor"});
     },
     false, "./assets.bin has no sprite \"floor\" (GetByName: No asset found)"},
    {"without the fighter",
     [] {
         return package_without(built_package(), {AssetKind::Sprite, "Enemy/Fighter"});
     },
     false, "./assets.bin has no sprite \"Enemy/Fighter\" (GetByName: No asset found)"},
    {"cores of INT32_MAX cells",
     [] {
         AssetPackage package = built_package();
         for (SpriteAsset& sprite : package.sprites.m_assets) {
             for (SpriteCoreData& core : sprite.cores) {
                 core.initialCellCount = std::numeric_limits<int32_t>::max();
             }
         }
         return package;
     },
     true,
     "Malformed asset file ./assets.bin: sprite \"Enemy/Base\" (sprite 1 of 22): core 0 starts with 2147483647 "
     "cells, the sprite holds 144 of its type 2"},
    {"the fighter's core + 2^24",
     [] {
         AssetPackage package = built_package();
         sprite_named(package, "Enemy/Fighter").cores.at(0).initialCellCount += 1 << 24;
         return package;
     },
     true,
     "Malformed asset file ./assets.bin: sprite \"Enemy/Fighter\" (sprite 4 of 22): core 0 starts with 16777232 "
     "cells, the sprite holds 16 of its type 2"},
    // The snake is placed by a loader and the viewport menu; each of these would harm the game there.
    {"the snake's head naming a missing sprite", // the placement's lookup would end the game
     [] {
         AssetPackage package = built_package();
         snake_named(package).sprites.at(0).sprite = "snake/none";
         return package;
     },
     false,
     "./assets.bin cannot be used: multi-sprite \"snake\": part 0 names the sprite \"snake/none\", which is not in "
     "the file"},
    {"a snake instance of a part past its parts", // read past the parts
     [] {
         AssetPackage package = built_package();
         MultiSprite& snake = snake_named(package);
         snake.instances.at(7).sprite = static_cast<int32_t>(snake.sprites.size());
         return package;
     },
     false, "./assets.bin cannot be used: multi-sprite \"snake\": instance 7 uses part 3 of 3"},
    {"a snake of 257 instances", // a sprite built for each, the work of one click unbounded
     [] {
         AssetPackage package = built_package();
         MultiSprite& snake = snake_named(package);
         snake.instances.resize(257, snake.instances.at(1));
         return package;
     },
     false, "./assets.bin cannot be used: multi-sprite \"snake\": 257 instances (at most 256)"},
    {"a snake instance placed at NaN", // a body at NaN turns every body it meets to NaN
     [] {
         AssetPackage package = built_package();
         snake_named(package).instances.at(1).position.x = std::numeric_limits<float>::quiet_NaN();
         return package;
     },
     false,
     "./assets.bin cannot be used: multi-sprite \"snake\": instance 1 is placed at (nan, 0) turned 0: a place must "
     "be finite and within 1000 units of the multi-sprite's origin"},
};

} // namespace

AssetPackage built_package() {
    AssetLoadResult loaded = load_assets(PELLMAR_ASSETS_BIN);
    EXPECT_FALSE(loaded.failed) << loaded.message;
    return std::move(loaded.package);
}

void write_package_file(const AssetPackage& package, const std::filesystem::path& file) {
    BinaryOutputSerialization out;
    write_record(out, package);
    const std::vector<uint8_t> bytes = out.take();
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    stream.close();
    ASSERT_TRUE(stream) << "cannot write " << file;
}

AssetPackage package_of_exactly(const AssetPackage& package, std::span<const AssetName> names) {
    AssetPackage out = package;
    keep_only(out.images, [&](const ImageAsset& a) { return listed(names, AssetKind::Image, a.metadata.name); });
    keep_only(out.fonts, [&](const FontAsset& a) { return listed(names, AssetKind::Font, a.metadata.name); });
    keep_only(out.multi_sprites,
              [&](const MultiSpriteAsset& a) { return listed(names, AssetKind::MultiSprite, a.metadata.name); });
    keep_only(out.particles,
              [&](const ParticleAsset& a) { return listed(names, AssetKind::Particle, a.metadata.name); });
    keep_only(out.sprites, [&](const SpriteAsset& a) {
        if (listed(names, AssetKind::Sprite, a.metadata.name)) {
            return true;
        }
        for (const MultiSpriteAsset& multi : out.multi_sprites.m_assets) {
            for (const MultiSpritePart& part : multi.data.sprites) {
                if (part.sprite == a.metadata.name) {
                    return true;
                }
            }
        }
        return false;
    });
    return out;
}

AssetPackage package_without(const AssetPackage& package, const AssetName& asset) {
    AssetPackage out = package;
    const auto other = [&](const auto& a) { return a.metadata.name != asset.name; };
    switch (asset.kind) {
    case AssetKind::Image:
        keep_only(out.images, other);
        break;
    case AssetKind::Font:
        keep_only(out.fonts, other);
        break;
    case AssetKind::Sprite:
        keep_only(out.sprites, other);
        break;
    case AssetKind::MultiSprite:
        keep_only(out.multi_sprites, other);
        break;
    case AssetKind::Particle:
        keep_only(out.particles, other);
        break;
    }
    return out;
}

void PrintTo(const DamagedPackage& damaged, std::ostream* out) { *out << damaged.what; }

std::span<const DamagedPackage> damaged_packages() { return kDamagedPackages; }

} // namespace test_support
