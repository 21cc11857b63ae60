// The walk to a sprite's next active cell against a plain walk of the same ray, GridRayWalk stepped cell by cell,
// that asks each cell's flags whether it is active: over random rays, from inside and outside the grid, through
// sprites with chunks left out, the same stops with the same chunks, the same walk state bit for bit and the same
// count of cells looked at. A stop removes its cell now and then and turns the walk, as a bullet does, and the
// walk goes on with its state from the stop before. Grids of 32-cell chunks take the row path (rows built with and
// without SSE2), grids of 16- and 8-cell chunks the general path.

#include <bit>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Assets/CellFlags.h"
#include "Engine/DestructibleSprite/ChunkRows.h"
#include "Engine/DestructibleSprite/GridRayWalk.h"
#include "Engine/DestructibleSprite/Sprite.h"
#include "Engine/DestructibleSprite/SpriteCellWalk.h"
#include "Engine/DestructibleSprite/SpriteChunkPool.h"
#include "Engine/DestructibleSprite/SpriteGrid.h"
#include "Engine/Math/Vector.h"
#include "Support/SpriteBuilder.h"

namespace {

// Every cell's flags by global cell, y * cells_x + x; 0 where the sprite has no chunk.
struct PlainCells {
    int32_t n = 0; // cells a chunk side
    int32_t chunks_x = 0;
    int32_t cells_x = 0;
    int32_t cells_y = 0;
    std::vector<uint16_t> flags;
    std::vector<uint8_t> has_chunk; // by global cell

    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < cells_x && y < cells_y; }
    size_t at(int32_t x, int32_t y) const { return static_cast<size_t>(y * cells_x + x); }
    bool active(int32_t x, int32_t y) const { return inside(x, y) && cell_active(flags[at(x, y)]); }
    ChunkCell chunk_cell(int32_t x, int32_t y) const { return {(y / n) * chunks_x + x / n, (y % n) * n + x % n}; }
};

PlainCells plain_cells(const Sprite& sprite) {
    const SpriteGrid& grid = sprite.grid();
    PlainCells p;
    p.n = static_cast<int32_t>(grid.chunk_size);
    p.chunks_x = static_cast<int32_t>(grid.chunks_x);
    p.cells_x = static_cast<int32_t>(grid.cells_x);
    p.cells_y = static_cast<int32_t>(grid.cells_y);
    p.flags.assign(static_cast<size_t>(p.cells_x * p.cells_y), 0);
    p.has_chunk.assign(p.flags.size(), 0);
    for (int32_t y = 0; y < p.cells_y; ++y) {
        for (int32_t x = 0; x < p.cells_x; ++x) {
            const ChunkCell c = p.chunk_cell(x, y);
            if (sprite.has_chunk(c.chunk)) {
                p.flags[p.at(x, y)] = sprite.get_cell(c.chunk, c.cell).flags;
                p.has_chunk[p.at(x, y)] = 1;
            }
        }
    }
    return p;
}

// What the rays went through, so that the test can tell that they mean something.
struct Reach {
    int32_t stops = 0;
    int32_t removed = 0;
    int32_t turned = 0;
    int64_t cells_without_chunk = 0; // inside the grid where the sprite has no chunk
    int32_t starts_outside = 0;
};

// The plain walk: from the current cell on, the first active one, counting every cell looked at.
bool plain_next(GridRayWalk& walk, const PlainCells& cells, uint64_t& walked, Reach& reach) {
    while (walk.in_range()) {
        walked += 1;
        const glm::ivec2 c = walk.cell();
        if (cells.inside(c.x, c.y) && cells.has_chunk[cells.at(c.x, c.y)] == 0) {
            reach.cells_without_chunk += 1;
        }
        if (cells.active(c.x, c.y)) {
            return true;
        }
        walk.step();
    }
    return false;
}

void expect_same_walk(const GridRayWalk& got, const GridRayWalk& want, const std::string& where) {
    ASSERT_EQ(got.cell(), want.cell()) << where;
    EXPECT_EQ(std::bit_cast<uint32_t>(got.t), std::bit_cast<uint32_t>(want.t)) << where;
    EXPECT_EQ(std::bit_cast<uint32_t>(got.t_max_x), std::bit_cast<uint32_t>(want.t_max_x)) << where;
    EXPECT_EQ(std::bit_cast<uint32_t>(got.t_max_y), std::bit_cast<uint32_t>(want.t_max_y)) << where;
}

// Chunks full, or with holes, or sparse, or left out; mostly Filled cells with a few of other types.
test_support::CellTypeAt random_cells(std::mt19937& gen, glm::uvec2 chunks, uint32_t n) {
    std::vector<uint32_t> kinds;
    for (uint32_t c = 0; c < chunks.x * chunks.y; ++c) {
        kinds.push_back(static_cast<uint32_t>(gen() % 5));
    }
    // At least one chunk left out, and one kept.
    const size_t missing = gen() % kinds.size();
    kinds[missing] = 0;
    kinds[(missing + 1) % kinds.size()] = 1;
    const auto salt = static_cast<uint32_t>(gen());
    return [kinds, chunks, n, salt](int32_t x, int32_t y) -> uint32_t {
        const uint32_t kind = kinds[(static_cast<uint32_t>(y) / n) * chunks.x + static_cast<uint32_t>(x) / n];
        const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^ salt;
        if (kind == 0 || (kind == 2 && h % 3 == 0) || (kind == 3 && h % 23 != 0)) {
            return 0;
        }
        return (h >> 8) % 30 == 0 ? 2 + (h >> 16) % 3 : 1;
    };
}

struct GridCase {
    const char* name;
    uint32_t chunk_size;
    glm::uvec2 chunks;
    bool simd_rows; // how the occupancy rows of 32-cell chunks are built
};

void PrintTo(const GridCase& c, std::ostream* out) { *out << c.name; }

class SpriteCellWalkTest : public testing::TestWithParam<GridCase> {
protected:
    SpriteCellWalkTest() { set_chunk_rows_simd(GetParam().simd_rows); }
    ~SpriteCellWalkTest() override { set_chunk_rows_simd(true); }
};

TEST_P(SpriteCellWalkTest, StopsWhereThePlainWalkStops) {
    const GridCase& param = GetParam();
    SpriteChunkPool pool(param.chunk_size, 1024, 16);
    Reach reach;
    for (uint32_t seed = 0; seed < 40; ++seed) {
        std::mt19937 gen(seed);
        {
            Sprite sprite =
                test_support::build_sprite(pool, param.chunks, random_cells(gen, param.chunks, param.chunk_size));
            const SpriteGrid grid = sprite.grid();
            PlainCells cells = plain_cells(sprite);
            const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); };
            const glm::vec2 size(static_cast<float>(grid.cells_x), static_cast<float>(grid.cells_y));
            for (int32_t ray = 0; ray < 200; ++ray) {
                const std::string where = "seed " + std::to_string(seed) + " ray " + std::to_string(ray);
                // From well outside the grid on every side; now and then along an axis or a diagonal.
                const glm::vec2 start(uniform(-0.3f * size.x, 1.3f * size.x), uniform(-0.3f * size.y, 1.3f * size.y));
                if (start.x < 0.0f || start.y < 0.0f || start.x >= size.x || start.y >= size.y) {
                    reach.starts_outside += 1;
                }
                float angle = uniform(-3.1415926f, 3.1415926f);
                if (ray % 8 == 0) {
                    angle = static_cast<float>(gen() % 8) * 0.7853982f;
                }
                const glm::vec2 direction = direction_from_angle(angle);
                const float length = uniform(0.0f, 1.5f * (size.x + size.y));

                GridRayWalk walk(start, direction, length);
                GridRayWalk plain = walk;
                SpriteCellWalk state(grid, walk);
                uint64_t plain_walked = 0;
                for (int32_t stop = 0;; ++stop) {
                    const std::string at = where + " stop " + std::to_string(stop);
                    const SpriteCellHit hit = walk_to_active_cell(walk, state, grid, sprite.chunk_table());
                    const bool plain_hit = plain_next(plain, cells, plain_walked, reach);
                    ASSERT_EQ(hit.chunk != nullptr, plain_hit) << at;
                    EXPECT_EQ(state.cells_walked, plain_walked) << at;
                    expect_same_walk(walk, plain, at);
                    if (!plain_hit) {
                        EXPECT_EQ(hit.at.chunk, -1) << at;
                        break;
                    }
                    const glm::ivec2 c = plain.cell();
                    const ChunkCell want = cells.chunk_cell(c.x, c.y);
                    ASSERT_EQ(hit.at.chunk, want.chunk) << at;
                    ASSERT_EQ(hit.at.cell, want.cell) << at;
                    ASSERT_EQ(hit.chunk->index, want.chunk) << at;
                    EXPECT_EQ(hit.chunk, sprite.chunk_table().find(want.chunk)) << at;
                    reach.stops += 1;
                    // As a bullet: most stops take their cell, which the rest of the walk then reads as empty, and
                    // some turn the walk, a few nearly back on itself.
                    if (gen() % 4 != 0) {
                        sprite.remove_cell(hit.at.chunk, hit.at.cell);
                        cells.flags[cells.at(c.x, c.y)] |= kCellRemovedBit;
                        reach.removed += 1;
                    }
                    if (gen() % 3 == 0) {
                        const float turn = gen() % 5 == 0 ? uniform(-3.0f, 3.0f) : uniform(-0.3f, 0.3f);
                        const glm::vec2 turned = direction_from_angle(angle_of(walk.direction()) + turn);
                        walk.redirect(turned);
                        plain.redirect(turned);
                        reach.turned += 1;
                    }
                    walk.step();
                    plain.step();
                }
            }
        }
        pool.apply_pending();
    }
    EXPECT_GT(reach.stops, 10000);
    EXPECT_GT(reach.removed, 7000);
    EXPECT_GT(reach.turned, 3000);
    EXPECT_GT(reach.cells_without_chunk, 10000);
    EXPECT_GT(reach.starts_outside, 2000);
}

INSTANTIATE_TEST_SUITE_P(Grids, SpriteCellWalkTest,
                         testing::Values(GridCase{"Rows32Simd", 32, {3, 2}, true},
                                         GridCase{"Rows32Plain", 32, {3, 2}, false},
                                         GridCase{"Rows32TwoChunksSimd", 32, {2, 1}, true},
                                         GridCase{"Chunks16", 16, {4, 3}, true}, GridCase{"Chunks8", 8, {5, 3}, false}),
                         [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

} // namespace
