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

bool inside(glm::ivec2 p, glm::ivec2 lo, glm::ivec2 hi) {
    return p.x >= lo.x && p.y >= lo.y && p.x <= hi.x && p.y <= hi.y;
}

} // namespace

Result validate_image_size(const ImageAsset& image) {
    // A picture is packed into a texture atlas, no side of which is longer than a texture can be.
    if (image.width > kMaxImageSide || image.height > kMaxImageSide) {
        return Result::fail(fmt::format("size {} x {} is above {} a side", image.width, image.height, kMaxImageSide));
    }
    return Result::ok();
}

Result validate_sprite_groups(const SpriteAsset& sprite) {
    // A type's root cell is where its cells are searched from; it lies in the grid.
    for (size_t t = 0; t < sprite.groups.size(); ++t) {
        const glm::ivec2 root = sprite.groups[t].root_grid_index_position;
        if (!inside(root, glm::ivec2(0), sprite.cellCount)) {
            return Result::fail(fmt::format("group {} has its root cell ({}, {}) outside the {} x {} cells", t, root.x,
                                            root.y, sprite.cellCount.x, sprite.cellCount.y));
        }
    }
    return Result::ok();
}

Result validate_sprite_cores(const SpriteAsset& sprite) {
    // The explosion's strength and the core's share are read from the starting count, so it is the count of
    // the cells that make the core: those of its type. One core per type, as the cells of a type are one core.
    std::array<bool, kCellTypeCount> seen{};
    for (size_t k = 0; k < sprite.cores.size(); ++k) {
        const SpriteCoreData& core = sprite.cores[k];
        if (!is_core_type(core.type)) {
            return Result::fail(fmt::format("core {} has type {} (2 to 10 expected)", k, core.type));
        }
        if (seen[core.type]) {
            return Result::fail(fmt::format("core {} repeats the core of type {}", k, core.type));
        }
        seen[core.type] = true;
        const int32_t cells = sprite.groups[core.type].activeCount;
        if (core.initialCellCount != cells) {
            return Result::fail(fmt::format("core {} starts with {} cells, the sprite holds {} of its type {}", k,
                                            core.initialCellCount, cells, core.type));
        }
        if (!inside(core.min, glm::ivec2(0), core.max) || !inside(core.max, core.min, sprite.cellCount - 1)) {
            return Result::fail(fmt::format("core {} has the box ({}, {}) to ({}, {}) outside the {} x {} cells", k,
                                            core.min.x, core.min.y, core.max.x, core.max.y, sprite.cellCount.x,
                                            sprite.cellCount.y));
        }
        if (core.width > sprite.cellCount.x || core.height > sprite.cellCount.y) {
            return Result::fail(fmt::format("core {} has a picture of {} x {}, larger than the {} x {} cells", k,
                                            core.width, core.height, sprite.cellCount.x, sprite.cellCount.y));
        }
        const glm::vec2 centre = core.gridPointOffset;
        if (!finite(centre) || centre.x < 0.0f || centre.y < 0.0f || centre.x > float(sprite.cellCount.x) ||
            centre.y > float(sprite.cellCount.y)) {
            return Result::fail(fmt::format("core {} has its centre ({}, {}) outside the {} x {} cells", k, centre.x,
                                            centre.y, sprite.cellCount.x, sprite.cellCount.y));
        }
    }
    return Result::ok();
}

Result validate_multi_sprite_sizes(const MultiSpriteAsset& multi, const AssetPackage& package) {
    const MultiSprite& data = multi.data;
    // Every instance builds a whole sprite, so the count is what bounds the work of one placement.
    if (data.instances.size() > size_t(kMaxMultiSpriteInstances)) {
        return Result::fail(fmt::format("{} instances (at most {})", data.instances.size(), kMaxMultiSpriteInstances));
    }
    if (data.joints.size() > size_t(kMaxMultiSpriteJoints)) {
        return Result::fail(fmt::format("{} joints (at most {})", data.joints.size(), kMaxMultiSpriteJoints));
    }
    for (size_t p = 0; p < data.sprites.size(); ++p) {
        const MultiSpritePart& part = data.sprites[p];
        const SpriteAsset* sprite = package.sprites.find_by_name(part.sprite);
        for (size_t a = 0; a < part.attachment_points.size(); ++a) {
            const AttachmentPoint& point = part.attachment_points[a];
            if (point.cell_type < 0 || uint32_t(point.cell_type) > kMaxCellType) {
                return Result::fail(fmt::format("part {} attachment point {} has cell type {} (0 to 10 expected)", p, a,
                                                point.cell_type));
            }
            // The anchor is divided by the part's cell count and lies on its grid.
            if (sprite != nullptr && (sprite->cellCount.x <= 0 || sprite->cellCount.y <= 0 || !finite(point.r) ||
                                      point.r.x < 0.0f || point.r.y < 0.0f || point.r.x > float(sprite->cellCount.x) ||
                                      point.r.y > float(sprite->cellCount.y))) {
                return Result::fail(fmt::format("part {} attachment point {} at ({}, {}) is outside the {} x {} cells",
                                                p, a, point.r.x, point.r.y, sprite->cellCount.x, sprite->cellCount.y));
            }
        }
    }
    for (size_t i = 0; i < data.instances.size(); ++i) {
        const MultiSpriteInstance& instance = data.instances[i];
        // Placed about the spot the multi-sprite is made at, within the reach of a scene's view and world.
        if (!finite(instance.position) || !std::isfinite(instance.angle) ||
            std::fabs(instance.position.x) > kMaxMultiSpriteReach ||
            std::fabs(instance.position.y) > kMaxMultiSpriteReach) {
            return Result::fail(fmt::format("instance {} is placed at ({}, {}) turned {}", i, instance.position.x,
                                            instance.position.y, instance.angle));
        }
        // 0 a segment, 1 the head.
        if (instance.type > 1) {
            return Result::fail(fmt::format("instance {} has type {} (0 or 1 expected)", i, instance.type));
        }
    }
    return Result::ok();
}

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

    for (size_t k = 0; k < sprite.cores.size(); ++k) {
        const SpriteCoreData& core = sprite.cores[k];
        if (!is_core_type(core.type)) {
            return Result::fail(fmt::format("core {} has type {} (2 to 10 expected)", k, core.type));
        }
        if (core.width < 0 || core.height < 0) {
            return Result::fail(fmt::format("core {} has a negative size {} x {}", k, core.width, core.height));
        }
        uint64_t pixels = uint64_t(core.width) * uint64_t(core.height);
        if (core.color.size() != pixels) {
            return Result::fail(
                fmt::format("core {} has {} colours for {} x {}", k, core.color.size(), core.width, core.height));
        }
        if (core.initialCellCount < 1) {
            return Result::fail(fmt::format("core {} starts with {} cells", k, core.initialCellCount));
        }
    }
    if (Result r = validate_sprite_groups(sprite); r.failed) {
        return r;
    }
    return validate_sprite_cores(sprite);
}

Result validate_multi_sprite(const MultiSpriteAsset& multi, const AssetPackage& package) {
    if (Result r = validate_multi_sprite_sizes(multi, package); r.failed) {
        return r;
    }
    const MultiSprite& data = multi.data;
    for (size_t p = 0; p < data.sprites.size(); ++p) {
        if (package.sprites.find_by_name(data.sprites[p].sprite) == nullptr) {
            return Result::fail(
                fmt::format("part {} names the sprite \"{}\", which is not in the file", p, data.sprites[p].sprite));
        }
    }
    const auto parts = static_cast<int64_t>(data.sprites.size());
    const auto instances = static_cast<int64_t>(data.instances.size());
    for (size_t i = 0; i < data.instances.size(); ++i) {
        if (data.instances[i].sprite < 0 || data.instances[i].sprite >= parts) {
            return Result::fail(fmt::format("instance {} uses part {} of {}", i, data.instances[i].sprite, parts));
        }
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
    if (Result r = check_list("multi-sprite", package.multi_sprites,
                              [&](const MultiSpriteAsset& m) { return validate_multi_sprite(m, package); });
        r.failed) {
        return r;
    }
    return check_list("particle", package.particles, validate_particle);
}
