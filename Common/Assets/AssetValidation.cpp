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

// A group's root cell is only the point its removed cells come back towards, and a core's box and picture size
// are not read against the grid, so none of them is held to the grid. A core's picture goes to the atlas only
// when its colours fill its size; any other is drawn as no picture. The counts are: a sprite's user indexes
// per-type records by a core's type and takes the blast of an explosion from the core's starting count.
Result validate_sprite_cores(const SpriteAsset& sprite) {
    for (size_t k = 0; k < sprite.cores.size(); ++k) {
        const SpriteCoreData& core = sprite.cores[k];
        // The core update reads its type's record through cell_type_info, which throws for a type above 10: the
        // exception would leave the tick and end the game.
        if (core.type > kMaxCellType) {
            return Result::fail(fmt::format("core {} has type {} (0 to 10 expected)", k, core.type));
        }
        // Half of this count is the strength of its blast. With the next check it also keeps every core on cells of
        // its own: a core of none could sit on a grid of no cells, where its explosion's place divides by zero.
        if (core.initialCellCount < 1) {
            return Result::fail(fmt::format("core {} starts with {} cells", k, core.initialCellCount));
        }
        const int32_t cells = sprite.groups[core.type].activeCount;
        if (core.initialCellCount != cells) {
            return Result::fail(fmt::format("core {} starts with {} cells, the sprite holds {} of its type {}", k,
                                            core.initialCellCount, cells, core.type));
        }
        // The place an explosion starts from: not finite, the blast's shrapnel and items start at NaN.
        if (!finite(core.gridPointOffset)) {
            return Result::fail(
                fmt::format("core {} has its centre at ({}, {})", k, core.gridPointOffset.x, core.gridPointOffset.y));
        }
    }
    return Result::ok();
}

} // namespace

Result validate_particle(const ParticleAsset& particle) {
    if (std::optional<ParticleLimitBreach> breach = find_particle_limit_breach(particle.spawn)) {
        return Result::fail(std::move(breach->message));
    }
    return Result::ok();
}

Result validate_sprite(const SpriteAsset& sprite) {
    // A negative grid is built as an empty one, whose cells' places divide by zero; the bounds are the header's.
    const glm::ivec2 chunks = sprite.chunkCount;
    if (chunks.x < 0 || chunks.y < 0 || chunks.x > kMaxSpriteChunksPerSide || chunks.y > kMaxSpriteChunksPerSide ||
        int64_t(chunks.x) * chunks.y > kMaxSpriteChunks) {
        return Result::fail(fmt::format("chunk grid {} x {} is out of range", chunks.x, chunks.y));
    }
    // A background sprite's picture is allocated at the cell count: beyond the grid it is unbounded.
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
        // The sprite leaves out a chunk off its grid or at a taken index, and its counts then hold cells it lacks.
        if (chunk.index < 0 || chunk.index >= grid_chunks) {
            return Result::fail(fmt::format("chunk {} has index {} outside 0 to {}", c, chunk.index, grid_chunks - 1));
        }
        if (seen[static_cast<size_t>(chunk.index)]) {
            return Result::fail(fmt::format("chunk {} repeats index {}", c, chunk.index));
        }
        seen[static_cast<size_t>(chunk.index)] = 1;
        // A cell's place is its chunk's offset plus its own; a place far off the grid overflows the 32-bit squares
        // of the sprite's mass sums.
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
            // A cell's type indexes the sprite's 11 per-type records when it is removed.
            if (type > kMaxCellType) {
                return Result::fail(fmt::format("chunk {} cell {} has cell type {} (0 to 10 expected)", c, i, type));
            }
            if (cell_active(flags)) {
                ++active;
                ++type_counts[type];
            }
        }
        // The chunk's count is held to its cells at every change; off by any, the sprite's counts go wrong.
        if (chunk.activePixelCount != active) {
            return Result::fail(
                fmt::format("chunk {} counts {} active cells, holds {}", c, chunk.activePixelCount, active));
        }
        total += active;
    }
    // Below the cells, removals take it under zero and the first commit destroys the sprite whole.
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
    // Images are carried as stored: the atlas takes only RGBA pictures whose bytes fill their size and that fit
    // it, and skips any other with a line in the log, so the game draws no picture there.
    if (Result r = check_list("sprite", package.sprites, validate_sprite); r.failed) {
        return r;
    }
    // Multi-sprites are carried as stored: only the ones a user places are checked, by that user, against the
    // sprites their parts name.
    return check_list("particle", package.particles, validate_particle);
}
