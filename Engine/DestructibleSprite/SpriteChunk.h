#pragma once
// One 32 x 32 block of a sprite's cells: its place in the sprite and in the pool's atlases, the
// count of active cells, their occupancy rows and the outline cells that the cell-level collision walks.
//
// The colour and flag arrays live in the chunk pool's pages; a record owns only its edge lists.
// Whatever changes whether a cell is active (its type or its removed bit) changes the rows with it: the
// flood fill, the bullet walk and the collision read activity from the rows.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "Common/Assets/CellFlags.h"
#include "Engine/DestructibleSprite/ChunkRows.h"
#include "Engine/DestructibleSprite/SpriteGrid.h"

struct EdgeCell {
    glm::vec2 center; // in the sprite's local [-1, 1] coordinates
    uint32_t index;   // cell index inside the chunk
};

struct SpriteChunk;

// Neighbouring chunks handed to the edge rebuild, null when absent.
enum ChunkNeighbourSlot : uint32_t {
    ChunkNeighbourLeft = 0,  // index - 1
    ChunkNeighbourRight = 1, // index + 1
    ChunkNeighbourUp = 2,    // index + chunks_x
    ChunkNeighbourDown = 3,  // index - chunks_x
};
using ChunkNeighbours = std::array<const SpriteChunk*, 4>;

struct SpriteChunk {
    uint32_t slot = 0;
    int32_t index = 0;
    glm::ivec2 origin{0};
    glm::ivec2 texel{0};
    uint32_t layer = 0;
    glm::vec2 uv{0.0f};
    float layer_f = 0.0f;
    int32_t active = 0;
    ChunkRows rows; // in step with flags: bit i set when cell i is active
    std::span<uint32_t> colors;
    std::span<uint16_t> flags;
    glm::vec2 half_extent{0.0f};
    float max_extent = 0.0f;
    std::vector<EdgeCell> side_cells;
    std::vector<EdgeCell> corner_cells;

    // The caller makes sure that the cell is active. Inline: bullets remove cells one by one.
    void remove_cell(uint32_t cell_index) {
        active -= 1;
        flags[cell_index] = static_cast<uint16_t>(flags[cell_index] | kCellRemovedBit);
        rows.clear(cell_index);
    }
    // The caller makes sure that the cell is removed.
    void restore_cell(uint32_t cell_index);
    // The rows made again from the flags, for whoever wrote the flags directly (loading, building chunks).
    void rebuild_rows() { build_chunk_rows(flags, rows); }
    // Whether the rows hold the active cells of the flags and as many as the count says. For checks; it reads
    // every cell.
    bool rows_agree() const;
    void clear_edges();
    // Recomputes the occupied extent, the edge kind and direction of every active cell and both
    // edge lists. Reads the neighbouring chunks, never writes them.
    void rebuild_edges(const SpriteGrid& grid, const ChunkNeighbours& neighbours);

private:
    // For 32 x 32 chunks, from the rows of this chunk and its neighbours.
    void rebuild_edges_rows(const SpriteGrid& grid, const ChunkNeighbours& neighbours);
    // For other sizes, cell by cell from the flags.
    void rebuild_edges_cells(const SpriteGrid& grid, const ChunkNeighbours& neighbours);
};
