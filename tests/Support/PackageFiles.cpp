/*
 * Builds the asset packages that tests load: copies of the built package narrowed to named assets,
 * stripped of one asset, or given a longer snake, plus a table of damaged packages the game must
 * refuse. Every maker copies its input and edits the copy. write_package_file serializes a package
 * in the loader's record format. Each table entry pairs a maker with the exact reason text a start
 * or Reload should report; write_damaged_package and is_damaged_reason are the two calls a test
 * makes on an entry.
 */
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
#include "Engine/Platform/MemoryRoom.h"

#include <glm/common.hpp>
#include <sys/stat.h>

namespace test_support {

namespace {

template <typename T, typename Keep>
void keep_only(AssetList<T>& list, Keep keep) {
    // Removes entries in place and keeps the survivors in their order.
    std::erase_if(list.m_assets, [&](const T& asset) { return !keep(asset); });
}

bool listed(std::span<const AssetName> names, AssetKind kind, std::string_view name) {
    // Both kind and name must match, so a sprite and an image with the same name count as
    // different entries.
    return std::any_of(names.begin(), names.end(),
                       [&](const AssetName& asset) { return asset.kind == kind && asset.name == name; });
}

SpriteAsset& sprite_named(AssetPackage& package, std::string_view name) {
    for (SpriteAsset& sprite : package.sprites.m_assets) {
        if (sprite.metadata.name == name) {
            return sprite;
        }
    }
    // A missing name throws with that name as the message, which fails the test that asked for it.
    throw std::invalid_argument(std::string(name));
}

MultiSprite& snake_named(AssetPackage& package) {
    for (MultiSpriteAsset& multi : package.multi_sprites.m_assets) {
        if (multi.metadata.name == "snake") {
            // Returns the multi-sprite's data rather than the asset, since the cases edit its
            // parts and instances.
            return multi.data;
        }
    }
    throw std::invalid_argument("snake");
}

// Each entry holds its name, the maker of its package, whether the loader itself refuses it, the
// expected reason and, for the last entry only, a writer of the file.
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
         // 1 << 24 is 16777216; the reason's 16777232 is that plus the core's own 16.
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
         // The part count is one past the last part: with 3 parts, this sets index 3.
         snake.instances.at(7).sprite = static_cast<int32_t>(snake.sprites.size());
         return package;
     },
     false, "./assets.bin cannot be used: multi-sprite \"snake\": instance 7 uses part 3 of 3"},
    {"a snake of 257 instances", // a sprite built for each, the work of one click unbounded
     [] {
         AssetPackage package = built_package();
         MultiSprite& snake = snake_named(package);
         // The new instances are copies of instance 1, so only their count is out of bounds.
         snake.instances.resize(257, snake.instances.at(1));
         return package;
     },
     false, "./assets.bin cannot be used: multi-sprite \"snake\": 257 instances (at most 256)"},
    {"a snake instance placed at NaN", // a body at NaN turns every body it meets to NaN
     [] {
         AssetPackage package = built_package();
         // Only x is set to NaN; y keeps its value, which the reason shows as 0.
         snake_named(package).instances.at(1).position.x = std::numeric_limits<float>::quiet_NaN();
         return package;
     },
     false,
     "./assets.bin cannot be used: multi-sprite \"snake\": instance 1 is placed at (nan, 0) turned 0: a place must "
     "be finite and within 1000 units of the multi-sprite's origin"},
    // Each snake: the head and the tail of one chunk each and 254 segments of 9 x 9 chunks, 20576 chunks; two
    // of them and the ship's one are 41153 chunks, which "Load some snakes" places at once.
    {"a snake of 256 instances of 81 chunks",
     [] {
         return package_with_long_snake(built_package(), {9, 9}, 256);
     },
     false,
     "./assets.bin cannot be used: the loader \"Load some snakes\" places 41153 chunks at once, more than the "
     "32768 of the sprite chunk pool"},
    // 100 GiB of zeros but the first count, which claims 10^9 images of 88 bytes each once read.
    {"a sparse file claiming 10^9 images", [] { return AssetPackage{}; }, true,
     "Malformed asset file ./assets.bin: count 1000000000 of images at byte 0 needs 88000000000 bytes of memory, "
     "this machine has ",
     [](const std::filesystem::path& file) {
         constexpr uint64_t kImages = 1000000000;
         static_assert(sizeof(ImageAsset) == 88, "the reason's figure");
         // A machine that could hold 88000000000 bytes (10^9 images of 88 bytes) cannot show this
         // refusal, so returning false skips the case.
         if (memory_room() >= kImages * sizeof(ImageAsset)) {
             return false;
         }
         {
             std::ofstream out(file, std::ios::binary | std::ios::trunc);
             // The count becomes the file's first 8 bytes, in this machine's byte order.
             out.write(reinterpret_cast<const char*>(&kImages), sizeof kImages);
         }
         std::error_code error;
         // Growing the file to 100 GiB leaves zeros after the count; on a file system with holes,
         // these zeros take no blocks.
         std::filesystem::resize_file(file, 100ull << 30, error);
         struct stat info {};
         // st_blocks counts 512-byte blocks. Fewer than 1 MiB stored means the file really is
         // sparse; otherwise false skips the case.
         return !error && stat(file.c_str(), &info) == 0 && uint64_t(info.st_blocks) * 512 < (1u << 20);
     }},
};

} // namespace

AssetPackage built_package() {
    AssetLoadResult loaded = load_assets(PELLMAR_ASSETS_BIN);
    // EXPECT is used because gtest's ASSERT macros only work in functions returning void. A failed
    // load marks the test failed and still returns whatever package the result holds.
    EXPECT_FALSE(loaded.failed) << loaded.message;
    return std::move(loaded.package);
}

void write_package_file(const AssetPackage& package, const std::filesystem::path& file) {
    BinaryOutputSerialization out;
    write_record(out, package);
    const std::vector<uint8_t> bytes = out.take();
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing first flushes the bytes, so a write that fails during the flush is caught by the
    // check below.
    stream.close();
    // ASSERT here returns only from this function; the caller goes on.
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
    // Sprites are filtered after multi-sprites, so only the parts of multi-sprites that were kept
    // keep their sprites.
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
    // Removes every asset of that kind with that name; a name that is not present gives an
    // unchanged copy.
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

void grow_sprite(SpriteAsset& sprite, glm::ivec2 chunks) {
    const glm::ivec2 old = sprite.chunkCount;
    // Each axis grows to the larger of the two values: an old 2 x 1 grid asked for 1 x 3 becomes 2
    // x 3.
    chunks = glm::max(chunks, old);
    std::vector<SpriteChunkData> grown(static_cast<size_t>(chunks.x) * static_cast<size_t>(chunks.y));
    for (size_t i = 0; i < grown.size(); ++i) {
        // Slot i gets index i and the offset of column i % width, row i / width.
        const glm::ivec2 at(static_cast<int32_t>(i) % chunks.x, static_cast<int32_t>(i) / chunks.x);
        grown[i].index = static_cast<int32_t>(i);
        grown[i].gridPixelOffset = at * kSpriteChunkSize;
    }
    for (const SpriteChunkData& chunk : sprite.chunks) {
        // Old chunks move by column and row, not by index: with old width 2 and new width 3, index
        // 3 at (1, 1) becomes index 4.
        const glm::ivec2 at(chunk.index % old.x, chunk.index / old.x);
        SpriteChunkData& place = grown[static_cast<size_t>(at.y * chunks.x + at.x)];
        place = chunk;
        place.index = at.y * chunks.x + at.x;
    }
    sprite.chunks = std::move(grown);
    sprite.chunkCount = chunks;
    // Cells follow the grown grid, kSpriteChunkSize per chunk on each axis.
    sprite.cellCount = chunks * kSpriteChunkSize;
}

AssetPackage package_with_long_snake(const AssetPackage& package, glm::ivec2 segment_chunks, size_t instances) {
    AssetPackage out = package;
    grow_sprite(sprite_named(out, "snake/segment"), segment_chunks);
    for (MultiSpriteAsset& multi : out.multi_sprites.m_assets) {
        if (multi.metadata.name != "snake") {
            continue;
        }
        MultiSprite& snake = multi.data;
        // The first instance whose part names snake/segment is copied for the new instances, so
        // they all lie on it.
        const auto segment = std::find_if(snake.instances.begin(), snake.instances.end(), [&](const auto& i) {
            return snake.sprites.at(static_cast<size_t>(i.sprite)).sprite == "snake/segment";
        });
        const MultiSpriteInstance more = *segment;
        // A count below the snake's own leaves the snake unchanged; it never shrinks.
        snake.instances.resize(std::max(instances, snake.instances.size()), more);
    }
    return out;
}

bool write_damaged_package(const DamagedPackage& damaged, const std::filesystem::path& file) {
    if (damaged.write_file) {
        // A writer takes precedence, and the entry's package is then never built.
        return damaged.write_file(file);
    }
    write_package_file(damaged.package(), file);
    return true;
}

bool is_damaged_reason(const DamagedPackage& damaged, std::string_view reason) {
    // Written files end their reason with a figure from this machine, so only the start of the
    // reason is compared.
    return damaged.write_file ? reason.starts_with(damaged.reason) : reason == damaged.reason;
}

// gtest prints a test parameter through this function, using its `what`.
void PrintTo(const DamagedPackage& damaged, std::ostream* out) { *out << damaged.what; }

// A view of the static table that stays valid for the whole program.
std::span<const DamagedPackage> damaged_packages() { return kDamagedPackages; }

} // namespace test_support
