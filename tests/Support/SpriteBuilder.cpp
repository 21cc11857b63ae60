/*
 * Builds a Sprite from a per-cell type callback, walking the chunk grid row by row and filling
 * pool slots only for chunks that hold at least one nonzero cell. filled_box supplies such a
 * callback for an axis-aligned box.
 */
#include "SpriteBuilder.h"

#include <vector>

#include "Engine/DestructibleSprite/Cell.h"
#include "Engine/DestructibleSprite/SpriteChunkPool.h"
#include "Engine/DestructibleSprite/SpriteGrid.h"

namespace test_support {

Sprite build_sprite(SpriteChunkPool& pool, glm::uvec2 chunks, const CellTypeAt& type_at, bool keep_removed) {
    const SpriteGrid grid = SpriteGrid::from_chunks(pool.chunk_size(), chunks);
    // n is the cell count along one side of a chunk.
    const int32_t n = static_cast<int32_t>(grid.chunk_size);
    std::vector<SpriteChunk*> built;
    for (int32_t cy = 0; cy < static_cast<int32_t>(chunks.y); ++cy) {
        for (int32_t cx = 0; cx < static_cast<int32_t>(chunks.x); ++cx) {
            SpriteChunk* chunk = nullptr;
            for (int32_t i = 0; i < n * n; ++i) {
                // Cell i of chunk (cx, cy) is local (i % n, i / n); with n = 32, chunk (1, 0) and
                // i = 33 give cell (33, 1).
                const int32_t x = cx * n + i % n;
                const int32_t y = cy * n + i / n;
                const uint32_t type = type_at(x, y);
                // Type 0 means empty: a chunk with no other type never takes a slot and is left
                // out of the Sprite.
                if (type == 0) {
                    continue;
                }
                if (chunk == nullptr) {
                    chunk = pool.allocate_slot();
                    chunk->index = grid.chunk_index(cx, cy);
                    chunk->origin = glm::ivec2(cx * n, cy * n);
                }
                chunk->colors[static_cast<size_t>(i)] = cell_color_of(x, y);
                // Bits outside kCellTypeMask are dropped from the stored flags.
                chunk->flags[static_cast<size_t>(i)] = static_cast<uint16_t>(type & kCellTypeMask);
                chunk->active += 1;
            }
            if (chunk != nullptr) {
                // Run once every cell of the chunk is written, so the rows reflect its final
                // flags.
                chunk->rebuild_rows();
                built.push_back(chunk);
            }
        }
    }
    return Sprite(pool, grid, built, keep_removed);
}

CellTypeAt filled_box(glm::ivec2 min, glm::ivec2 max) {
    return [min, max](int32_t x, int32_t y) -> uint32_t {
        // Inclusive on both ends: min (0, 0) and max (1, 1) mark 4 cells.
        return x >= min.x && x <= max.x && y >= min.y && y <= max.y ? 1u : 0u;
    };
}

} // namespace test_support
