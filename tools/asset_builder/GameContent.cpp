/*
 * Checks that a built package holds every asset the game scene looks up, and that each one fits
 * the role the scene gives it. check_game_content runs check_present first, then the per-role
 * rules: cores on ships, no cores elsewhere, weak points on large enemies, size limits, an empty
 * hangar and clear launch places in the station, exact chunk fills, item picture formats, the
 * player cloud's spawn count and the snake's shape. Every failure throws BuildError naming the
 * offending source, or the path its missing source would have, so the first broken rule stops the
 * build.
 */
#include "tools/asset_builder/GameContent.h"

#include "Game/Scenes/GameSceneAssets.h"

#include "tools/asset_builder/BuildError.h"
#include "tools/asset_builder/SpriteBuild.h"
#include "tools/asset_builder/TextGrid.h"

#include <cmath>
#include <fmt/format.h>
#include <string_view>

namespace asset_builder {

namespace fs = std::filesystem;

namespace {

// The names come from the game scene's own list of lookups; these pick out the roles among them.
using namespace scene_assets;

// Ships and enemies carry a Core; everything else the game places is coreless.
constexpr std::string_view kShips[] = {kPlayer, kEnemies[0], kEnemies[1], kEnemies[2], kEnemies[3], kEnemies[4]};
constexpr std::string_view kCoreless[] = {kCircle,    kLargeStructure,  kShapes[0],     kShapes[1], kShapes[2],
                                          kHalfChunk, kFullChunk,       kFloor,         kChunk,     kSidePanel,
                                          kPauseMenu, kBackgroundSmoke, kBackgroundStar};
// Each of these must carry at least one weak point core (see has_weak_point).
constexpr std::string_view kLargeEnemies[] = {kStation, kEnemies[3], kEnemies[4]};
// Each must be a 4-channel image no larger than kMaxItemSide pixels on either side.
constexpr std::string_view kItemImages[] = {kItemCore, kItemHealth};

// Bases only lift sprites of at most this many live cells.
constexpr int kMaxBombCells = 200;
// Shapes are laid out 6 units apart.
constexpr int kMaxShapeChunks = 5;
// Item pictures are drawn at 1/64 unit a pixel.
constexpr int kMaxItemSide = 64;
// Upper bound on the player cloud's particles per spawn: its value, or its max when the count is a
// random range.
constexpr int kMaxCloudParticles = 3;
// The station launches ships from this point of its local square.
constexpr float kStationSpawnX = -0.296862f, kStationSpawnY = -0.296177f;
// The hangar check covers a square of 2 * 6 + 1 = 13 cells a side, centred on the hangar cell.
constexpr int kHangarRadiusCells = 6;
// Launched ships start with their centre of mass half a unit from the hangar along the station's four local
// axes.
constexpr int kLaunchOffsetCells = kSpriteChunkSize / 2;
// Only these ships are tested at the launch places in check_launch_places.
constexpr std::string_view kLaunchedShips[] = {kFighter, kEnemies[0]};

// Linear search by metadata.name that returns the first match, or nullptr when no asset has that
// name.
template <typename T>
const T* find(const std::vector<T>& list, std::string_view name) {
    for (const T& asset : list)
        if (asset.metadata.name == name)
            return &asset;
    return nullptr;
}

// Like find, but a missing asset throws. The error names the path its source would have had, dir /
// name + ext, so the message points at the file to add.
template <typename T>
const T& require(const std::vector<T>& list, std::string_view name, const fs::path& source_dir, const char* file_ext,
                 const char* kind) {
    const T* asset = find(list, name);
    if (!asset)
        throw BuildError(source_dir / (std::string(name) + file_ext),
                         fmt::format("missing: the game looks up the {} \"{}\"", kind, name));
    return *asset;
}

// The sprite lookup every role check below uses; it throws if the sprite is absent.
const Built<SpriteAsset>& sprite(const Package& p, std::string_view name, const fs::path& dir) {
    return require(p.sprites, name, dir, ".sprite", "sprite");
}

// True when any core's type falls in the inclusive range kWeakpoint1 to kWeakpoint4; a sprite with
// no cores gives false.
bool has_weak_point(const SpriteAsset& s) {
    for (const SpriteCoreData& core : s.cores)
        if (core.type >= kWeakpoint1 && core.type <= kWeakpoint4)
            return true;
    return false;
}

// A ship launched at any of the four places must start clear of the station's cells: every station cell
// that one of its cells overlaps is empty.
void check_launch_places(const Package& p, const Built<SpriteAsset>& station, float hx, float hy, const fs::path& dir) {
    // Each launched ship is tested at all four places. The first overlap found throws, naming the
    // ship, the direction and the filled station cell.
    for (std::string_view name : kLaunchedShips) {
        const SpriteAsset& ship = sprite(p, name, dir);
        // The factory places the ship by its centre of mass: the mean of its live cells' centres.
        double sum_x = 0.0, sum_y = 0.0;
        int count = 0;
        for (int y = 0; y < ship.cellCount.y; ++y)
            for (int x = 0; x < ship.cellCount.x; ++x)
                if (sprite_cell_type(ship, x, y) != kEmpty) {
                    sum_x += x + 0.5;
                    sum_y += y + 0.5;
                    ++count;
                }
        // A ship with no live cells has no centre of mass to place it by, so it is skipped rather
        // than divided by zero.
        if (count == 0)
            continue;
        const double mx = sum_x / count, my = sum_y / count;
        // Unit steps along +y, -y, +x and -x in the station's cell grid.
        const int directions[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
        for (const auto& d : directions) {
            // The launch point, where the ship's centre of mass lands: kLaunchOffsetCells station
            // cells from the hangar along one axis.
            const double px = hx + d[0] * kLaunchOffsetCells, py = hy + d[1] * kLaunchOffsetCells;
            for (int y = 0; y < ship.cellCount.y; ++y)
                for (int x = 0; x < ship.cellCount.x; ++x) {
                    if (sprite_cell_type(ship, x, y) == kEmpty)
                        continue;
                    // The ship cell's square in station cells, and the station cells it overlaps.
                    const double cx = px + (x + 0.5 - mx), cy = py + (y + 0.5 - my);
                    // Every integer cell whose unit square meets [c - 0.5, c + 0.5) is visited.
                    // For cx = 3.5 only cell 3 is visited. For cx = 3.7 the range is floor(3.2) =
                    // 3 up to but not including ceil(4.2) = 5, so cells 3 and 4.
                    for (int sy = static_cast<int>(std::floor(cy - 0.5)); sy < std::ceil(cy + 0.5); ++sy)
                        for (int sx = static_cast<int>(std::floor(cx - 0.5)); sx < std::ceil(cx + 0.5); ++sx)
                            if (sprite_cell_type(station, sx, sy) != kEmpty)
                                throw BuildError(
                                    station.source,
                                    fmt::format("\"{}\" launched toward ({}, {}) from the hangar would start inside "
                                                "the station: station cell ({}, {}) is filled",
                                                name, d[0], d[1], sx, sy));
                }
        }
    }
}

// Counts only: exactly one head, and one joint fewer than instances. For example, 5 instances need
// 4 joints. Which instances each joint connects is not checked here.
void check_snake(const Package& p, const fs::path& dir) {
    const Built<MultiSpriteAsset>& snake = require(p.multi_sprites, kSnake, dir, ".multisprite.json", "multi-sprite");
    int heads = 0;
    for (const MultiSpriteInstance& instance : snake.data.instances)
        heads += instance.type == 1;
    if (heads != 1)
        throw BuildError(snake.source, fmt::format("the snake needs exactly one \"head\" instance, has {}", heads));
    if (snake.data.joints.size() + 1 != snake.data.instances.size())
        throw BuildError(snake.source, "every snake piece needs a joint to the one before it");
}

// Every asset the scene looks up, with the source file that would make it.
void check_present(const Package& p, const fs::path& dir) {
    // Runs through kAll in its order, so the first missing asset in that list is the one reported.
    for (const AssetName& asset : kAll) {
        switch (asset.kind) {
        case AssetKind::Image:
            require(p.images, asset.name, dir, ".image", "image");
            break;
        case AssetKind::Font:
            // The builder makes no fonts, so a game that looked one up could never be built for.
            throw BuildError(
                dir / std::string(asset.name),
                fmt::format("missing: the game looks up the font \"{}\", which no source makes", asset.name));
        case AssetKind::Sprite:
            require(p.sprites, asset.name, dir, ".sprite", "sprite");
            break;
        case AssetKind::MultiSprite:
            require(p.multi_sprites, asset.name, dir, ".multisprite.json", "multi-sprite");
            break;
        case AssetKind::Particle:
            require(p.particles, asset.name, dir, ".particle.json", "particle definition");
            break;
        }
    }
}

} // namespace

// Presence runs first, so a missing asset is reported by kAll's order before any role rule looks
// it up.
void check_game_content(const Package& p, const fs::path& dir) {
    check_present(p, dir);
    for (std::string_view name : kShips) {
        const Built<SpriteAsset>& s = sprite(p, name, dir);
        // Each ship must contain a core of type kCore.
        if (!find_core(s, kCore))
            throw BuildError(s.source, "a ship needs a core (cell type 2)");
    }
    for (std::string_view name : kCoreless) {
        const Built<SpriteAsset>& s = sprite(p, name, dir);
        if (!s.cores.empty())
            throw BuildError(s.source, "this sprite must have no core cells");
    }
    for (std::string_view name : kLargeEnemies) {
        const Built<SpriteAsset>& s = sprite(p, name, dir);
        if (!has_weak_point(s))
            throw BuildError(s.source, "a large enemy needs weak points (weak1-weak4)");
    }
    for (std::string_view name : kShapes) {
        const Built<SpriteAsset>& s = sprite(p, name, dir);
        // Either side over kMaxShapeChunks chunks fails, for example a 6 x 2 shape.
        if (s.chunkCount.x > kMaxShapeChunks || s.chunkCount.y > kMaxShapeChunks)
            throw BuildError(s.source, fmt::format("a shape may be at most {} chunks a side, this one is {} x {}",
                                                   kMaxShapeChunks, s.chunkCount.x, s.chunkCount.y));
    }

    const Built<SpriteAsset>& bomb = sprite(p, kEnemies[0], dir);
    // kEnemies[0] is the sprite held to the bomb limit; the count is its activePixelCount.
    if (bomb.activePixelCount > kMaxBombCells)
        throw BuildError(
            bomb.source,
            fmt::format("a bomb may have at most {} live cells (bases lift nothing larger), this one has {}",
                        kMaxBombCells, bomb.activePixelCount));

    const Built<SpriteAsset>& station = sprite(p, kStation, dir);
    // Maps the spawn point from the station's local [-1, 1] square onto its cell grid. For a
    // station 64 cells wide, hx = (1 - 0.296862) * 0.5 * 64 ≈ 22.5.
    const float hx = (kStationSpawnX + 1.0f) * 0.5f * station.cellCount.x;
    const float hy = (kStationSpawnY + 1.0f) * 0.5f * station.cellCount.y;
    // static_cast truncates, so the square is centred on the integer part of (hx, hy); every cell
    // in it must be kEmpty.
    for (int y = static_cast<int>(hy) - kHangarRadiusCells; y <= static_cast<int>(hy) + kHangarRadiusCells; ++y)
        for (int x = static_cast<int>(hx) - kHangarRadiusCells; x <= static_cast<int>(hx) + kHangarRadiusCells; ++x)
            if (sprite_cell_type(station, x, y) != kEmpty)
                throw BuildError(
                    station.source,
                    fmt::format("the hangar around cell ({:.0f}, {:.0f}), where ships launch, must be empty; "
                                "cell ({}, {}) is filled",
                                hx, hy, x, y));
    // Runs only once the hangar square is empty, and with the same (hx, hy) used to centre it.
    check_launch_places(p, station, hx, hy, dir);

    // The large structure is placed at the origin with the player at (7, 3).
    const Built<SpriteAsset>& horrid = sprite(p, kLargeStructure, dir);
    // Compares the structure's half extents in world units (one chunk is one unit) against 6.5 and
    // 2.5. It throws only when both are exceeded; for example, 14 x 6 chunks gives 7 > 6.5 and 3 >
    // 2.5.
    if (horrid.chunkCount.x * 0.5f > 6.5f && horrid.chunkCount.y * 0.5f > 2.5f)
        throw BuildError(horrid.source, "the structure would cover the player's start at (7, 3)");

    // Both must be exactly one chunk with all kSpriteChunkCells cells live.
    for (std::string_view name : {kFullChunk, kChunk}) {
        const Built<SpriteAsset>& s = sprite(p, name, dir);
        if (s.chunkCount != glm::ivec2(1, 1) || s.activePixelCount != kSpriteChunkCells)
            throw BuildError(s.source, "must be one completely filled chunk");
    }
    const Built<SpriteAsset>& half = sprite(p, kHalfChunk, dir);
    // Exactly one chunk with exactly kSpriteChunkCells / 2 live cells, no more and no fewer.
    if (half.chunkCount != glm::ivec2(1, 1) || half.activePixelCount != kSpriteChunkCells / 2)
        throw BuildError(half.source, "must be one chunk with half of its cells filled");

    for (std::string_view name : kItemImages) {
        const Built<ImageAsset>& image = require(p.images, name, dir, ".image", "image");
        if (image.channels != 4 || image.width > kMaxItemSide || image.height > kMaxItemSide)
            throw BuildError(image.source,
                             fmt::format("an item picture has 4 channels and at most {} pixels a side", kMaxItemSide));
    }
    const Built<ParticleAsset>& cloud = *find(p.particles, kPlayerCloud);
    const auto& count = cloud.spawn.number_to_spawn;
    // A single count compares its value; a random range compares its max. For example, a range of
    // 1 to 5 fails because 5 > 3.
    if ((count.single ? count.min_or_value : count.max) > kMaxCloudParticles)
        throw BuildError(cloud.source,
                         fmt::format("the cloud emits every tick: at most {} particles", kMaxCloudParticles));
    // The snake is checked last, after every sprite rule has passed.
    check_snake(p, dir);
}

} // namespace asset_builder
