#include "Common/Assets/AssetValidation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "Common/Assets/CellFlags.h"
#include "Common/Assets/ParticleLimits.h"

namespace {

constexpr uint32_t kMaxCellType = kCellTypeCount - 1;

bool finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

Result validate_image_size(const ImageAsset& image) {
    // A picture is packed into a texture atlas, no side of which is longer than a texture can be.
    if (image.width > kMaxImageSide || image.height > kMaxImageSide) {
        return Result::fail(fmt::format("size {} x {} is above {} a side", image.width, image.height, kMaxImageSide));
    }
    return Result::ok();
}

// A group's root cell is only the point its removed cells come back towards, and a core's box and picture size
// are not read against the grid, so none of them is held to the grid. The counts are: a sprite's user indexes
// per-type records by a core's type and takes the blast of an explosion from the core's starting count.
Result validate_sprite_cores(const SpriteAsset& sprite) {
    for (size_t k = 0; k < sprite.cores.size(); ++k) {
        const SpriteCoreData& core = sprite.cores[k];
        if (core.type > kMaxCellType) {
            return Result::fail(fmt::format("core {} has type {} (0 to 10 expected)", k, core.type));
        }
        if (core.width < 0 || core.height < 0) {
            return Result::fail(fmt::format("core {} has a negative size {} x {}", k, core.width, core.height));
        }
        // The picture is copied into the atlas from these colours.
        const uint64_t pixels = uint64_t(core.width) * uint64_t(core.height);
        if (core.color.size() != pixels) {
            return Result::fail(
                fmt::format("core {} has {} colours for {} x {}", k, core.color.size(), core.width, core.height));
        }
        // Its share of the cells left is divided by this count, and half of it is the strength of its blast.
        if (core.initialCellCount < 1) {
            return Result::fail(fmt::format("core {} starts with {} cells", k, core.initialCellCount));
        }
        const int32_t cells = sprite.groups[core.type].activeCount;
        if (core.initialCellCount != cells) {
            return Result::fail(fmt::format("core {} starts with {} cells, the sprite holds {} of its type {}", k,
                                            core.initialCellCount, cells, core.type));
        }
        // The place an explosion starts from.
        if (!finite(core.gridPointOffset)) {
            return Result::fail(
                fmt::format("core {} has its centre at ({}, {})", k, core.gridPointOffset.x, core.gridPointOffset.y));
        }
    }
    return Result::ok();
}

} // namespace

Result validate_image(const ImageAsset& image) {
    if (image.width < 0 || image.height < 0) {
        return Result::fail(fmt::format("size {} x {} is negative", image.width, image.height));
    }
    if (image.channels < 1 || image.channels > 4) {
        return Result::fail(fmt::format("{} channels (1 to 4 expected)", image.channels));
    }
    if (Result r = validate_image_size(image); r.failed) {
        return r;
    }
    uint64_t expected = uint64_t(image.width) * uint64_t(image.height) * uint64_t(image.channels);
    if (image.pixels.size() != expected) {
        return Result::fail(fmt::format("{} pixel bytes for {} x {} x {} (= {})", image.pixels.size(), image.width,
                                        image.height, image.channels, expected));
    }
    return Result::ok();
}

Result validate_particle(const ParticleAsset& particle) {
    if (std::optional<ParticleLimitBreach> breach = find_particle_limit_breach(particle.spawn)) {
        return Result::fail(std::move(breach->message));
    }
    return Result::ok();
}

Result validate_sprite(const SpriteAsset& sprite) {
    const glm::ivec2 chunks = sprite.chunkCount;
    if (chunks.x < 0 || chunks.y < 0 || chunks.x > kMaxSpriteChunksPerSide || chunks.y > kMaxSpriteChunksPerSide ||
        int64_t(chunks.x) * chunks.y > kMaxSpriteChunks) {
        return Result::fail(fmt::format("chunk grid {} x {} is out of range", chunks.x, chunks.y));
    }
    if (sprite.cellCount != chunks * kSpriteChunkSize) {
        return Result::fail(fmt::format("cell count {} x {} is not 32 x the chunk grid {} x {}", sprite.cellCount.x,
                                        sprite.cellCount.y, chunks.x, chunks.y));
    }

    const int32_t grid_chunks = chunks.x * chunks.y;
    std::vector<uint8_t> seen(static_cast<size_t>(grid_chunks), 0);
    std::array<int64_t, kSpriteGroupCount> type_counts{};
    int64_t total = 0;
    for (size_t c = 0; c < sprite.chunks.size(); ++c) {
        const SpriteChunkData& chunk = sprite.chunks[c];
        if (chunk.index < 0 || chunk.index >= grid_chunks) {
            return Result::fail(fmt::format("chunk {} has index {} outside 0 to {}", c, chunk.index, grid_chunks - 1));
        }
        if (seen[static_cast<size_t>(chunk.index)]) {
            return Result::fail(fmt::format("chunk {} repeats index {}", c, chunk.index));
        }
        seen[static_cast<size_t>(chunk.index)] = 1;
        glm::ivec2 origin = glm::ivec2(chunk.index % chunks.x, chunk.index / chunks.x) * kSpriteChunkSize;
        if (chunk.gridPixelOffset != origin) {
            return Result::fail(fmt::format("chunk {} (index {}) has offset ({}, {}), expected ({}, {})", c,
                                            chunk.index, chunk.gridPixelOffset.x, chunk.gridPixelOffset.y, origin.x,
                                            origin.y));
        }
        int32_t active = 0;
        for (size_t i = 0; i < chunk.mask.size(); ++i) {
            uint16_t flags = chunk.mask[i];
            const uint32_t type = cell_type_of(flags);
            if (type > kMaxCellType) {
                return Result::fail(fmt::format("chunk {} cell {} has cell type {} (0 to 10 expected)", c, i, type));
            }
            if (cell_active(flags)) {
                ++active;
                ++type_counts[type];
            }
        }
        if (chunk.activePixelCount != active) {
            return Result::fail(
                fmt::format("chunk {} counts {} active cells, holds {}", c, chunk.activePixelCount, active));
        }
        total += active;
    }
    if (sprite.activePixelCount != total) {
        return Result::fail(fmt::format("counts {} active cells, its chunks hold {}", sprite.activePixelCount, total));
    }
    // The per-type counts are decremented per removed cell, so they must match the cells exactly.
    for (size_t t = 0; t < sprite.groups.size(); ++t) {
        if (sprite.groups[t].activeCount != type_counts[t]) {
            return Result::fail(fmt::format("group {} counts {} active cells, the chunks hold {}", t,
                                            sprite.groups[t].activeCount, type_counts[t]));
        }
    }

    return validate_sprite_cores(sprite);
}

Result validate_multi_sprite_instance_count(size_t count) {
    if (count > size_t(kMaxMultiSpriteInstances)) {
        return Result::fail(fmt::format("{} instances (at most {})", count, kMaxMultiSpriteInstances));
    }
    return Result::ok();
}

Result validate_multi_sprite_joint_count(size_t count) {
    if (count > size_t(kMaxMultiSpriteJoints)) {
        return Result::fail(fmt::format("{} joints (at most {})", count, kMaxMultiSpriteJoints));
    }
    return Result::ok();
}

Result validate_multi_sprite_place(glm::vec2 position, float angle) {
    // Farther out the pieces' positions lose the precision of their cells, and squares of the distances (in the
    // collision's reach and the tree's areas) leave the float's range.
    if (!finite(position) || !std::isfinite(angle) || std::fabs(position.x) > kMaxMultiSpriteReach ||
        std::fabs(position.y) > kMaxMultiSpriteReach) {
        return Result::fail(fmt::format("placed at ({}, {}) turned {}: a place must be finite and within {} units "
                                        "of the multi-sprite's origin",
                                        position.x, position.y, angle, kMaxMultiSpriteReach));
    }
    return Result::ok();
}

Result validate_placeable_multi_sprite(const MultiSpriteAsset& multi, const AssetPackage& package) {
    const MultiSprite& data = multi.data;
    if (Result r = validate_multi_sprite_instance_count(data.instances.size()); r.failed) {
        return r;
    }
    if (Result r = validate_multi_sprite_joint_count(data.joints.size()); r.failed) {
        return r;
    }
    for (size_t p = 0; p < data.sprites.size(); ++p) {
        const MultiSpritePart& part = data.sprites[p];
        // Placing a part looks its sprite up by name; a miss there would end the game.
        const SpriteAsset* sprite = package.sprites.find_by_name(part.sprite);
        if (sprite == nullptr) {
            return Result::fail(
                fmt::format("part {} names the sprite \"{}\", which is not in the file", p, part.sprite));
        }
        // A joint's anchor is the point over the part's cell count: any finite point, on the grid or off it, of a
        // sprite that has cells. An attachment cell type no core has only leaves the joint on no core.
        for (size_t a = 0; a < part.attachment_points.size(); ++a) {
            const AttachmentPoint& point = part.attachment_points[a];
            if (!finite(point.r) || sprite->cellCount.x <= 0 || sprite->cellCount.y <= 0) {
                return Result::fail(fmt::format("part {} attachment point {} at ({}, {}) cannot be placed on the {} x "
                                                "{} cells",
                                                p, a, point.r.x, point.r.y, sprite->cellCount.x, sprite->cellCount.y));
            }
        }
    }
    const auto parts = static_cast<int64_t>(data.sprites.size());
    const auto instances = static_cast<int64_t>(data.instances.size());
    for (size_t i = 0; i < data.instances.size(); ++i) {
        const MultiSpriteInstance& instance = data.instances[i];
        if (instance.sprite < 0 || instance.sprite >= parts) {
            return Result::fail(fmt::format("instance {} uses part {} of {}", i, instance.sprite, parts));
        }
        if (Result r = validate_multi_sprite_place(instance.position, instance.angle); r.failed) {
            return Result::fail(fmt::format("instance {} is {}", i, r.message));
        }
        // Any type loads: 0 makes a segment, 1 a head, and every other type nothing.
    }
    for (size_t j = 0; j < data.joints.size(); ++j) {
        const MultiSpriteJoint& joint = data.joints[j];
        const int32_t ends[2][2] = {{joint.instance_0, joint.attachment_0}, {joint.instance_1, joint.attachment_1}};
        for (const auto& end : ends) {
            if (end[0] < 0 || end[0] >= instances) {
                return Result::fail(fmt::format("joint {} uses instance {} of {}", j, end[0], instances));
            }
            const MultiSpritePart& part = data.sprites[static_cast<size_t>(data.instances[end[0]].sprite)];
            const auto points = static_cast<int64_t>(part.attachment_points.size());
            if (end[1] < 0 || end[1] >= points) {
                return Result::fail(
                    fmt::format("joint {} uses attachment point {} of {} on instance {}", j, end[1], points, end[0]));
            }
        }
    }
    return Result::ok();
}

namespace {

template <typename T, typename Check>
Result check_list(std::string_view kind, const AssetList<T>& list, Check check) {
    for (size_t i = 0; i < list.m_assets.size(); ++i) {
        Result r = check(list.m_assets[i]);
        if (r.failed) {
            return Result::fail(fmt::format("{} \"{}\" ({} {} of {}): {}", kind, list.m_assets[i].metadata.name, kind,
                                            i, list.m_assets.size(), r.message));
        }
    }
    return Result::ok();
}

} // namespace

Result validate_assets(const AssetPackage& package) {
    if (Result r = check_list("image", package.images, validate_image); r.failed) {
        return r;
    }
    if (Result r = check_list("sprite", package.sprites, validate_sprite); r.failed) {
        return r;
    }
    // Multi-sprites are carried as stored: only the ones a user places are checked, by that user, against the
    // sprites their parts name.
    return check_list("particle", package.particles, validate_particle);
}
