// A chunk's occupancy rows follow its cells through everything that changes whether a cell is active: loading,
// building, removing one cell or many, restoring, and the pieces a commit cuts off (whole chunks copied row by
// row, and cell by cell). Checked against the flags read plainly: bit i is set when the type is not Empty and the
// removed bit is clear; as many bits as the chunk counts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/DestructibleSprite/SplitResult.h"
#include "Engine/DestructibleSprite/Sprite.h"
#include "Engine/DestructibleSprite/SpriteChunkPool.h"
#include "Engine/Math/Transform.h"
#include "Support/SpriteBuilder.h"
#include "Support/SpriteFixtures.h"

using namespace test_support;

namespace {

void expect_rows_follow_cells(const Sprite& sprite, const std::string& where) {
    const uint32_t cells = sprite.grid().cells_per_chunk();
    for (const SpriteChunk* chunk : sprite.chunk_table().chunk_of_slot) {
        int32_t bits = 0;
        for (uint32_t i = 0; i < 1024; ++i) {
            const bool bit = ((chunk->rows.rows[i / 32] >> (i % 32)) & 1u) != 0;
            bool active = false;
            if (i < cells) {
                const uint16_t f = chunk->flags[i];
                active = (f & 0x1F) != 0 && (f & 0x20) == 0;
            }
            ASSERT_EQ(bit, active) << where << ": chunk " << chunk->index << " cell " << i;
            bits += bit ? 1 : 0;
        }
        EXPECT_EQ(bits, chunk->active) << where << ": chunk " << chunk->index;
    }
}

void remove_at(Sprite& s, int32_t x, int32_t y) {
    const ChunkCell cc = s.grid().to_chunk_cell(x, y);
    s.remove_cell(cc.chunk, cc.cell);
}

// Every step of a sprite's life, on one sprite of the given chunk size, 3 x 2 chunks large. Restoring needs the
// removed cells kept; without them a piece's whole chunks leave the body at once.
void run_life(SpriteChunkPool& pool, bool from_asset, bool keep_removed) {
    const int32_t n = static_cast<int32_t>(pool.chunk_size());
    const std::string size =
        "chunk size " + std::to_string(n) + (keep_removed ? ", removed cells kept" : ", removed cells dropped");
    // Whole chunks of two types, but for a few holes in the middle column.
    const auto type_at = [n](int32_t x, int32_t y) -> uint32_t {
        if (x >= n && x < 2 * n && (x * 7 + y * 5) % 13 == 0) {
            return 0;
        }
        return (x + y) % 3 == 0 ? 3 : 1;
    };
    Sprite sprite;
    if (from_asset) {
        std::vector<uint16_t> cells(static_cast<size_t>(3 * n * 2 * n));
        for (int32_t y = 0; y < 2 * n; ++y) {
            for (int32_t x = 0; x < 3 * n; ++x) {
                cells[static_cast<size_t>(y * 3 * n + x)] = static_cast<uint16_t>(type_at(x, y));
            }
        }
        sprite = Sprite(pool, make_asset_from_cells(3 * n, 2 * n, cells), keep_removed);
    } else {
        sprite = build_sprite(pool, {3, 2}, type_at, keep_removed);
    }
    expect_rows_follow_cells(sprite, size + ", built");

    for (int32_t y = 0; y < 2 * n; y += 3) {
        remove_at(sprite, n + 5, y);
        remove_at(sprite, 2 * n - 1, y); // on a chunk's rim
    }
    expect_rows_follow_cells(sprite, size + ", cells removed");
    if (keep_removed) {
        sprite.restore_one_removed_cell(1);
        expect_rows_follow_cells(sprite, size + ", one cell restored");
        sprite.restore_removed_cells();
        expect_rows_follow_cells(sprite, size + ", cells restored");
    }

    // A cut down the first column of the middle chunks: the left column, the smaller part, comes off as a piece
    // of two whole chunks.
    for (int32_t y = 0; y < 2 * n; ++y) {
        remove_at(sprite, n, y);
    }
    SplitResult out;
    Sprite::commit(sprite, out, Transform{}, CommitSettings{0, 20});
    expect_rows_follow_cells(sprite, size + ", body after the split");
    ASSERT_EQ(out.pieces.size(), 1u) << size;
    ASSERT_EQ(out.pieces[0].sprite.active_cell_count(), 2 * n * n) << size;
    expect_rows_follow_cells(out.pieces[0].sprite, size + ", piece");
    out.pieces[0].sprite.remove_all_cells();
    expect_rows_follow_cells(out.pieces[0].sprite, size + ", piece emptied");
    sprite.remove_all_cells();
    expect_rows_follow_cells(sprite, size + ", body emptied");
}

TEST(ChunkRowsInStep, FollowTheCellsOfALoadedSprite) {
    SpriteChunkPool pool(32, 1024, 4);
    for (const bool keep_removed : {true, false}) {
        run_life(pool, true, keep_removed);
    }
}

TEST(ChunkRowsInStep, FollowTheCellsOfBuiltSpritesOfEveryChunkSize) {
    for (const uint32_t n : {8u, 16u, 32u}) {
        SpriteChunkPool pool(n, 1024, 4);
        for (const bool keep_removed : {true, false}) {
            run_life(pool, false, keep_removed);
        }
    }
}

// Restoring a cell sets its bit again; a freshly handed-out slot has no bit set.
TEST(ChunkRowsInStep, ASlotStartsEmptyAndRestoringSetsTheBit) {
    SpriteChunkPool pool(32, 1024, 4);
    SpriteChunk* chunk = pool.allocate_slot();
    for (const uint32_t row : chunk->rows.rows) {
        EXPECT_EQ(row, 0u);
    }
    chunk->flags[70] = 1;
    chunk->active = 1;
    chunk->rebuild_rows();
    EXPECT_EQ(chunk->rows.rows[2], 1u << 6);
    chunk->remove_cell(70);
    EXPECT_EQ(chunk->rows.rows[2], 0u);
    chunk->restore_cell(70);
    EXPECT_EQ(chunk->rows.rows[2], 1u << 6);
    EXPECT_EQ(chunk->active, 1);
}

} // namespace
