/*
 * Checks how a chunk marks each active cell as interior, side or corner, with an outward
 * direction, from which of its four neighbours are active. Across the rim it reads the neighbour
 * chunks passed in left, right, up, down order. It also lists side and corner cells with their
 * centres and sets the chunk's extent. Hand-made shapes pin single cases, and a seeded random test
 * matches rebuild_edges against a cell-by-cell model. Remove and restore must round-trip a cell's
 * flags.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/DestructibleSprite/Cell.h"
#include "Engine/DestructibleSprite/SpriteChunk.h"
#include "Support/SpriteFixtures.h"

using test_support::OwnedChunk;

namespace {

const uint16_t kFilled = static_cast<uint16_t>(CellType::Filled);
// A 2 x 2 grid of 32-cell chunks; these tests use chunk 0 at origin (0, 0), so its local cells are
// also grid cells.
const SpriteGrid kGrid = SpriteGrid::from_chunks(32, {2, 2});

// Flags are stored row by row, at index y * 32 + x.
uint16_t flags_at(const OwnedChunk& c, int32_t x, int32_t y) { return c.flags[static_cast<size_t>(y * 32 + x)]; }

bool on_rim(int32_t x, int32_t y) { return x == 0 || y == 0 || x == 31 || y == 31; }
bool is_corner(int32_t x, int32_t y) { return (x == 0 || x == 31) && (y == 0 || y == 31); }

} // namespace

TEST(SpriteChunk, SingleCellIsACorner) {
    OwnedChunk c(0, {0, 0});
    c.set(5, 7, kFilled);
    c.chunk.rebuild_edges(kGrid, {});
    // A lone cell has neighbour mask 0, which the tables map to a corner with direction 3.
    EXPECT_EQ(cell_edge_kind(flags_at(c, 5, 7)), EdgeCorner);
    EXPECT_EQ(cell_direction(flags_at(c, 5, 7)), 3u);
    ASSERT_EQ(c.chunk.corner_cells.size(), 1u);
    EXPECT_TRUE(c.chunk.side_cells.empty());
    EXPECT_EQ(c.chunk.corner_cells[0].index, 7u * 32 + 5);
    EXPECT_EQ(c.chunk.corner_cells[0].center, kGrid.cell_center_to_local(5, 7));
    // Extents count from the chunk's origin, not from the occupied box: a cell at (5, 7) makes the
    // used area 6 by 8, so half (3, 4) and max 8.
    EXPECT_EQ(c.chunk.half_extent, glm::vec2(3.0f, 4.0f));
    EXPECT_EQ(c.chunk.max_extent, 8.0f);
}

TEST(SpriteChunk, EmptyChunkHasUnitExtent) {
    OwnedChunk c(0, {0, 0});
    // With no active cell the extent is forced to one cell, half 0.5.
    c.chunk.rebuild_edges(kGrid, {});
    EXPECT_EQ(c.chunk.half_extent, glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(c.chunk.max_extent, 1.0f);
}

TEST(SpriteChunk, MaskSelectsKindAndDirection) {
    // A bar of three cells: the ends are corners facing away, the middle is a side cell.
    OwnedChunk c(0, {0, 0});
    c.set(4, 5, kFilled);
    c.set(5, 5, kFilled);
    c.set(6, 5, kFilled);
    // An L below the bar: (10, 10) with (10, 11) above and (11, 10) to the right.
    c.set(10, 10, kFilled);
    c.set(10, 11, kFilled);
    c.set(11, 10, kFilled);
    c.chunk.rebuild_edges(kGrid, {});
    struct Expect {
        int32_t x, y;
        uint32_t kind, direction;
    };
    // Mask bits are up 8, down 4, left 2, right 1; y grows upward, so up is y + 1.
    const Expect table[] = {
        {4, 5, 1, 5},   // right only (mask 1)
        {5, 5, 2, 0},   // left and right (mask 3)
        {6, 5, 1, 3},   // left only (mask 2)
        {10, 10, 1, 5}, // up and right (mask 9)
        {10, 11, 1, 1}, // down only (mask 4)
        {11, 10, 1, 3}, // left only (mask 2)
    };
    for (const Expect& e : table) {
        EXPECT_EQ(cell_edge_kind(flags_at(c, e.x, e.y)), e.kind) << e.x << "," << e.y;
        EXPECT_EQ(cell_direction(flags_at(c, e.x, e.y)), e.direction) << e.x << "," << e.y;
        EXPECT_EQ(cell_type_of(flags_at(c, e.x, e.y)), 1u);
    }
    // Column order: x outer, y inner.
    ASSERT_EQ(c.chunk.corner_cells.size(), 5u);
    // The five corners run (4,5), (6,5), (10,10), (10,11), (11,10); index is y * 32 + x, so [3] is
    // (10, 11).
    EXPECT_EQ(c.chunk.corner_cells[0].index, 5u * 32 + 4);
    EXPECT_EQ(c.chunk.corner_cells[2].index, 10u * 32 + 10);
    EXPECT_EQ(c.chunk.corner_cells[3].index, 11u * 32 + 10);
    // Only the bar's middle cell, with mask 3, is a side.
    ASSERT_EQ(c.chunk.side_cells.size(), 1u);
}

TEST(SpriteChunk, FullChunkWithoutNeighboursListsOnlyItsRim) {
    OwnedChunk c(0, {0, 0});
    c.fill(kFilled);
    c.chunk.rebuild_edges(kGrid, {});
    // Each rim corner has two neighbours at right angles and stays a corner; the 124 rim cells (4
    // x 32 - 4) less those 4 leave 120 sides, and the rest have mask 15 and are interior.
    EXPECT_EQ(c.chunk.corner_cells.size(), 4u);
    EXPECT_EQ(c.chunk.side_cells.size(), 124u - 4u);
    for (int32_t x = 0; x < 32; ++x) {
        for (int32_t y = 0; y < 32; ++y) {
            const uint32_t kind = cell_edge_kind(flags_at(c, x, y));
            const uint32_t expected = is_corner(x, y) ? EdgeCorner : on_rim(x, y) ? EdgeSide : EdgeInterior;
            ASSERT_EQ(kind, expected) << x << "," << y;
        }
    }
    for (const EdgeCell& e : c.chunk.side_cells) {
        const glm::ivec2 l = kGrid.local_cell(static_cast<int32_t>(e.index));
        EXPECT_TRUE(on_rim(l.x, l.y) && !is_corner(l.x, l.y));
    }
    // Outward directions of the sides: top up, right side right, bottom down, left side left.
    EXPECT_EQ(cell_direction(flags_at(c, 10, 31)), 0u);
    EXPECT_EQ(cell_direction(flags_at(c, 31, 10)), 2u);
    EXPECT_EQ(cell_direction(flags_at(c, 10, 0)), 4u);
    EXPECT_EQ(cell_direction(flags_at(c, 0, 10)), 6u);
    // Every cell is active, so the extent covers the full 32 x 32.
    EXPECT_EQ(c.chunk.half_extent, glm::vec2(16.0f, 16.0f));
    EXPECT_EQ(c.chunk.max_extent, 32.0f);
}

TEST(SpriteChunk, FullNeighboursMakeEveryCellInterior) {
    OwnedChunk c(3, {32, 32});
    OwnedChunk left(2, {0, 32}), right(4, {64, 32}), up(6, {32, 64}), down(0, {32, 0});
    for (OwnedChunk* o : {&c, &left, &right, &up, &down}) {
        o->fill(kFilled);
    }
    const SpriteGrid grid = SpriteGrid::from_chunks(32, {3, 3});
    // Neighbours go left, right, up, down; with all four full, rim cells also see an active cell
    // across the rim.
    c.chunk.rebuild_edges(grid, {&left.chunk, &right.chunk, &up.chunk, &down.chunk});
    EXPECT_TRUE(c.chunk.corner_cells.empty());
    EXPECT_TRUE(c.chunk.side_cells.empty());
    EXPECT_TRUE(
        std::all_of(c.flags.begin(), c.flags.end(), [](uint16_t f) { return cell_edge_kind(f) == EdgeInterior; }));
    // The neighbours are read, never written.
    EXPECT_TRUE(std::all_of(left.flags.begin(), left.flags.end(), [](uint16_t f) { return f == kFilled; }));
}

TEST(SpriteChunk, OneNeighbourAcrossTheRightBorder) {
    OwnedChunk c(0, {0, 0});
    OwnedChunk right(1, {32, 0});
    c.fill(kFilled);
    right.fill(kFilled);
    // Only the right neighbour is given; null sides count as empty.
    c.chunk.rebuild_edges(kGrid, {nullptr, &right.chunk, nullptr, nullptr});
    // The right column is interior except its two ends, which still face up or down.
    EXPECT_EQ(c.chunk.corner_cells.size(), 2u);
    // Of the 120 sides without neighbours, the 30 middle cells of the right column become
    // interior, and its two ends, now with three neighbours, turn from corners into sides: 92.
    EXPECT_EQ(c.chunk.side_cells.size(), 124u - 2u - 2u - 30u + 2u);
    EXPECT_EQ(cell_edge_kind(flags_at(c, 31, 15)), EdgeInterior);
    EXPECT_EQ(cell_edge_kind(flags_at(c, 31, 31)), EdgeSide);
    EXPECT_EQ(cell_direction(flags_at(c, 31, 31)), 0u);
    EXPECT_EQ(cell_edge_kind(flags_at(c, 0, 31)), EdgeCorner);
    // (0, 31) has only down and right, mask 5, so it stays a corner.
    EXPECT_EQ(cell_direction(flags_at(c, 0, 31)), 7u);
}

TEST(SpriteChunk, RemoveAndRestoreReturnToTheSameState) {
    OwnedChunk c(0, {0, 0});
    c.set(3, 3, static_cast<uint16_t>(CellType::Core));
    c.chunk.rebuild_edges(kGrid, {});
    const uint16_t before = flags_at(c, 3, 3);
    // Removing sets the removed bit and lowers the active count but keeps the cell type.
    c.chunk.remove_cell(3 * 32 + 3);
    EXPECT_EQ(c.chunk.active, 0);
    EXPECT_TRUE(cell_removed(flags_at(c, 3, 3)));
    EXPECT_EQ(cell_type_of(flags_at(c, 3, 3)), 2u);
    c.chunk.restore_cell(3 * 32 + 3);
    EXPECT_EQ(c.chunk.active, 1);
    // Restore clears the bit, so the flags, edge bits included, match what rebuild_edges left.
    EXPECT_EQ(flags_at(c, 3, 3), before);
    c.chunk.clear_edges();
    EXPECT_TRUE(c.chunk.corner_cells.empty());
}

namespace {

// The edges as a plain walk over every cell gives them: column by column, each cell's four neighbours read from
// the flags of the chunk or of the chunk across the rim.
struct ModelEdges {
    std::vector<uint16_t> flags;
    std::vector<EdgeCell> sides;
    std::vector<EdgeCell> corners;
    glm::vec2 half_extent{0.0f};
    float max_extent = 0.0f;
};

ModelEdges model_edges(const OwnedChunk& c, const SpriteGrid& grid, const std::array<const OwnedChunk*, 4>& near) {
    // Both tables are indexed by the 4-bit mask of active neighbours: kind 0 (interior) only for
    // mask 15, 2 (side) for opposite pairs and three neighbours, 1 (corner) otherwise.
    static constexpr uint8_t kKind[16] = {1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 2, 2, 2, 0};
    static constexpr uint8_t kDirection[16] = {3, 5, 3, 0, 1, 7, 1, 0, 3, 5, 3, 4, 6, 6, 2, 0};
    // A null neighbour counts all its cells as inactive; removed cells fail cell_active too.
    const auto active = [](const OwnedChunk* o, int32_t x, int32_t y) {
        return o != nullptr && cell_active(o->flags[static_cast<size_t>(y * 32 + x)]);
    };
    ModelEdges m;
    // Starting from a copy leaves inactive cells, stale edge bits and all, as they were; only
    // active cells get new edge bits.
    m.flags = c.flags;
    int32_t ext_x = 0;
    int32_t ext_y = 0;
    // x outer, y inner: the order in which rebuild_edges must list side and corner cells.
    for (int32_t x = 0; x < 32; ++x) {
        for (int32_t y = 0; y < 32; ++y) {
            const size_t i = static_cast<size_t>(y * 32 + x);
            if (!cell_active(c.flags[i])) {
                continue;
            }
            // The extent tracks the highest active column and row plus one, counted from the
            // chunk's origin.
            ext_x = std::max(ext_x, x + 1);
            ext_y = std::max(ext_y, y + 1);
            // On the rim the neighbour cell is read from the facing edge of the chunk across: row
            // 0 above, row 31 below, column 31 on the left, column 0 on the right.
            const bool up = y < 31 ? active(&c, x, y + 1) : active(near[ChunkNeighbourUp], x, 0);
            const bool down = y > 0 ? active(&c, x, y - 1) : active(near[ChunkNeighbourDown], x, 31);
            const bool left = x > 0 ? active(&c, x - 1, y) : active(near[ChunkNeighbourLeft], 31, y);
            const bool right = x < 31 ? active(&c, x + 1, y) : active(near[ChunkNeighbourRight], 0, y);
            const uint32_t mask = (up ? 8u : 0u) | (down ? 4u : 0u) | (left ? 2u : 0u) | (right ? 1u : 0u);
            m.flags[i] = with_edge(c.flags[i], kKind[mask], kDirection[mask]);
            // Centres come from grid coordinates, the chunk's origin plus the local cell.
            const EdgeCell e{grid.cell_center_to_local(c.chunk.origin.x + x, c.chunk.origin.y + y),
                             static_cast<uint32_t>(i)};
            if (kKind[mask] == EdgeCorner) {
                m.corners.push_back(e);
            } else if (kKind[mask] == EdgeSide) {
                m.sides.push_back(e);
            }
        }
    }
    // No active cell: the extent falls back to one cell, as EmptyChunkHasUnitExtent expects.
    if (ext_x == 0) {
        ext_x = 1;
        ext_y = 1;
    }
    m.half_extent = glm::vec2(static_cast<float>(ext_x) * 0.5f, static_cast<float>(ext_y) * 0.5f);
    m.max_extent = static_cast<float>(std::max(ext_x, ext_y));
    return m;
}

void expect_same_cells(const std::vector<EdgeCell>& got, const std::vector<EdgeCell>& want, uint32_t seed) {
    ASSERT_EQ(got.size(), want.size()) << "seed " << seed;
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].index, want[k].index) << "seed " << seed << " cell " << k;
        EXPECT_EQ(got[k].center, want[k].center) << "seed " << seed << " cell " << k;
    }
}

} // namespace

TEST(SpriteChunk, EdgesAreThoseOfACellByCellWalk) {
    const SpriteGrid grid = SpriteGrid::from_chunks(32, {3, 3});
    for (uint32_t seed = 0; seed < 200; ++seed) {
        std::mt19937 gen(seed);
        OwnedChunk c(4, {32, 32});
        OwnedChunk left(3, {0, 32}), right(5, {64, 32}), up(7, {32, 64}), down(1, {32, 0});
        // Sparse to full chunks, with cells of a few types, removed cells and stale edge bits.
        const uint32_t density = gen() % 101;
        for (OwnedChunk* o : {&c, &left, &right, &up, &down}) {
            for (int32_t y = 0; y < 32; ++y) {
                for (int32_t x = 0; x < 32; ++x) {
                    // density runs from 0 to 100, so each cell is kept with that percent chance,
                    // and the seeds range from empty to full chunks.
                    if (gen() % 100 >= density) {
                        continue;
                    }
                    // Types 1 to 3, one in ten removed, and random kind and direction bits that
                    // the rebuild must overwrite on active cells.
                    uint16_t value = static_cast<uint16_t>(1 + gen() % 3);
                    if (gen() % 10 == 0) {
                        value = static_cast<uint16_t>(value | kCellRemovedBit);
                    }
                    o->set(x, y, with_edge(value, gen() % 3, gen() % 8));
                }
            }
        }
        std::array<const OwnedChunk*, 4> near{&left, &right, &up, &down};
        // Each neighbour is dropped with chance one in three, so rim cells also meet the null
        // case.
        for (size_t k = 0; k < near.size(); ++k) {
            if (gen() % 3 == 0) {
                near[k] = nullptr;
            }
        }
        // The model reads the flags before the rebuild, since rebuild_edges rewrites c's flags in
        // place.
        const ModelEdges want = model_edges(c, grid, near);
        const auto chunk_of = [](const OwnedChunk* o) { return o == nullptr ? nullptr : &o->chunk; };
        c.chunk.rebuild_edges(grid, {chunk_of(near[0]), chunk_of(near[1]), chunk_of(near[2]), chunk_of(near[3])});
        EXPECT_EQ(c.flags, want.flags) << "seed " << seed;
        expect_same_cells(c.chunk.side_cells, want.sides, seed);
        expect_same_cells(c.chunk.corner_cells, want.corners, seed);
        EXPECT_EQ(c.chunk.half_extent, want.half_extent) << "seed " << seed;
        EXPECT_EQ(c.chunk.max_extent, want.max_extent) << "seed " << seed;
    }
}
