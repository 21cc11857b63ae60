/*
 * Keeps a chunk's occupancy rows and active count in step with its cell flags, and sorts each
 * active cell into interior, side or corner from its four neighbours, including cells of the
 * adjoining chunks. rebuild_edges takes a bitwise path when the grid uses 32-cell row chunks and a
 * cell-by-cell path otherwise. Both paths write the edge kind and direction into the flags, refill
 * the side and corner lists in the same column-by-column, bottom-to-top order, and recompute the
 * occupied extent. Removing and restoring cells has to happen before the rebuild, because the
 * rebuild reads the rows they update.
 */
#include "Engine/DestructibleSprite/SpriteChunk.h"

#include <algorithm>
#include <array>
#include <bit>

#include "Engine/Assert.h"
#include "Engine/DestructibleSprite/Cell.h"
#include "Engine/Math/BitTranspose.h"

// Clears the removed bit and counts the cell back, but sets its row bit only when cell_active then
// holds for the flags, so a cell whose type is inactive stays out of the rows.
void SpriteChunk::restore_cell(uint32_t cell_index) {
    active += 1;
    flags[cell_index] = static_cast<uint16_t>(flags[cell_index] & ~kCellRemovedBit);
    if (cell_active(flags[cell_index])) {
        rows.set(cell_index);
    }
}

// Builds fresh rows from the flags and compares both the bit pattern and the population count
// against active, so a stale row bit or a miscounted remove or restore makes it return false.
bool SpriteChunk::rows_agree() const {
    ChunkRows made;
    build_chunk_rows(flags, made);
    return made == rows && rows.count() == active;
}

void SpriteChunk::clear_edges() {
    side_cells.clear();
    corner_cells.clear();
}

namespace {

struct EdgeEntry {
    uint8_t kind;
    uint8_t direction;
};

// Indexed by up * 8 + down * 4 + left * 2 + right (each 1 when that neighbour is active).
// Directions count eighths of a turn: 0 up, 2 right, 4 down, 6 left.
constexpr std::array<EdgeEntry, 16> kEdgeTable = {{
    {1, 3},
    {1, 5},
    {1, 3},
    {2, 0},
    {1, 1},
    {1, 7},
    {1, 1},
    {2, 0},
    {1, 3},
    {1, 5},
    {1, 3},
    {2, 4},
    {2, 6},
    {2, 6},
    {2, 2},
    {0, 0},
}};

// A missing neighbour counts as inactive, so cells along an open chunk border become edges.
bool active_in(const SpriteChunk* chunk, int32_t cell_index) {
    return chunk != nullptr && cell_active(chunk->flags[static_cast<size_t>(cell_index)]);
}

} // namespace

void SpriteChunk::rebuild_edges(const SpriteGrid& grid, const ChunkNeighbours& neighbours) {
    // Every commit rebuilds the edges of the chunks it changed: where the walks' and the fill's view of the
    // cells is checked against the cells.
    PELLMAR_ASSERT(rows.count() == active, "a chunk's active count matches the cells its rows hold");
    // The row path is taken only for row-chunk grids, whose rows are 32 cells wide; the cell path
    // handles any chunk size.
    if (grid.has_row_chunks()) {
        rebuild_edges_rows(grid, neighbours);
    } else {
        rebuild_edges_cells(grid, neighbours);
    }
}

void SpriteChunk::rebuild_edges_rows(const SpriteGrid& grid, const ChunkNeighbours& neighbours) {
    // The same edges as the cell walk, a row of 32 cells at a time: a cell is interior when its row and the rows
    // above and below, shifted, all hold its neighbours; only the others are looked at one by one.
    constexpr int32_t kLast = kSpriteChunkSize - 1;
    const std::array<uint32_t, kSpriteChunkSize>& r = rows.rows;
    const SpriteChunk* left = neighbours[ChunkNeighbourLeft];
    const SpriteChunk* right = neighbours[ChunkNeighbourRight];
    const SpriteChunk* up = neighbours[ChunkNeighbourUp];
    const SpriteChunk* down = neighbours[ChunkNeighbourDown];

    int32_t ext_x = 0;
    int32_t ext_y = 0;
    std::array<uint32_t, kSpriteChunkSize> edge_rows{};   // active cells that are not interior
    std::array<uint32_t, kSpriteChunkSize> corner_rows{}; // of those, the corners
    for (int32_t y = 0; y < kSpriteChunkSize; ++y) {
        const uint32_t row = r[static_cast<size_t>(y)];
        if (row == 0) {
            continue;
        }
        // Rows are scanned upward, so the last non-empty row sets the height as its index plus
        // one; ext_x is the highest occupied column plus one, e.g. a row holding columns 3 and 7
        // has bit_width 8.
        ext_y = y + 1;
        ext_x = std::max(ext_x, static_cast<int32_t>(std::bit_width(row)));
        // Up is row y + 1; at the top row the up chunk's row 0 supplies it, and at the bottom the
        // down chunk's last row; without that chunk the border reads as empty.
        const uint32_t above = y < kLast ? r[static_cast<size_t>(y + 1)] : (up != nullptr ? up->rows.rows[0] : 0u);
        const uint32_t below = y > 0 ? r[static_cast<size_t>(y - 1)] : (down != nullptr ? down->rows.rows[kLast] : 0u);
        // Bit x: the cell left of (or right of) cell x is active.
        const uint32_t left_of = (row << 1) | (left != nullptr ? left->rows.rows[static_cast<size_t>(y)] >> kLast : 0u);
        // right_of mirrors left_of: row >> 1 brings cell x + 1 into bit x, and bit 31 comes from
        // the right chunk's column 0. E.g. row 0b0110 gives left_of 0b1100 and right_of 0b0011, so
        // cell 1 has no left neighbour and cell 2 has no right one.
        const uint32_t right_of =
            (row >> 1) | (right != nullptr ? (right->rows.rows[static_cast<size_t>(y)] & 1u) << kLast : 0u);
        // A cell is interior only when all four neighbours are active; such cells skip the table
        // lookup.
        const uint32_t interior = row & above & below & left_of & right_of;
        uint16_t* f = flags.data() + static_cast<size_t>(y) * kSpriteChunkSize;
        // bits &= bits - 1 drops the lowest set bit, so countr_zero visits the set columns from 0
        // upward.
        for (uint32_t bits = interior; bits != 0; bits &= bits - 1) {
            const int32_t x = std::countr_zero(bits);
            f[x] = with_edge(f[x], EdgeInterior, 0);
        }
        uint32_t corners = 0;
        for (uint32_t bits = row & ~interior; bits != 0; bits &= bits - 1) {
            const int32_t x = std::countr_zero(bits);
            // The four neighbour bits are packed in the table's index order: up 8, down 4, left 2,
            // right 1.
            const uint32_t mask = (((above >> x) & 1u) << 3) | (((below >> x) & 1u) << 2) |
                                  (((left_of >> x) & 1u) << 1) | ((right_of >> x) & 1u);
            const EdgeEntry e = kEdgeTable[mask];
            f[x] = with_edge(f[x], e.kind, e.direction);
            // Corner bits are kept per row so that the list pass below can still tell corners from
            // sides after the transpose.
            corners |= e.kind == EdgeCorner ? 1u << x : 0u;
        }
        edge_rows[static_cast<size_t>(y)] = row & ~interior;
        corner_rows[static_cast<size_t>(y)] = corners;
    }
    // An empty chunk still gets a one-cell extent, so half_extent is never zero.
    if (ext_y == 0) {
        ext_x = 1;
        ext_y = 1;
    }
    half_extent = glm::vec2(static_cast<float>(ext_x) * 0.5f, static_cast<float>(ext_y) * 0.5f);
    max_extent = static_cast<float>(std::max(ext_x, ext_y));

    // The lists go column by column, bottom to top in each, as the cell walk makes them.
    side_cells.clear();
    corner_cells.clear();
    // After the transpose, entry x is read as column x with bit y for row y. This lets the lists
    // be filled column by column, bottom to top, in the same order as rebuild_edges_cells.
    transpose_bits_32(edge_rows);
    transpose_bits_32(corner_rows);
    for (int32_t x = 0; x < kSpriteChunkSize; ++x) {
        const uint32_t column_corners = corner_rows[static_cast<size_t>(x)];
        for (uint32_t bits = edge_rows[static_cast<size_t>(x)]; bits != 0; bits &= bits - 1) {
            const int32_t y = std::countr_zero(bits);
            // The stored index is y * 32 + x, the cell's place in flags, not its place in the
            // transposed arrays.
            const EdgeCell cell{grid.cell_center_to_local(origin.x + x, origin.y + y),
                                static_cast<uint32_t>(y * kSpriteChunkSize + x)};
            if (((column_corners >> y) & 1u) != 0) {
                corner_cells.push_back(cell);
            } else {
                side_cells.push_back(cell);
            }
        }
    }
}

void SpriteChunk::rebuild_edges_cells(const SpriteGrid& grid, const ChunkNeighbours& neighbours) {
    SpriteChunk& chunk = *this;
    const int32_t n = static_cast<int32_t>(grid.chunk_size);
    const int32_t last = n - 1;

    int32_t ext_x = 0;
    int32_t ext_y = 0;
    bool any = false;
    // i % n is the column and i / n the row, e.g. n = 16 and i = 37 give column 5, row 2, so the
    // extent is at least 6 by 3.
    for (int32_t i = 0; i < n * n; ++i) {
        if (cell_active(chunk.flags[static_cast<size_t>(i)])) {
            any = true;
            ext_x = std::max(ext_x, i % n + 1);
            ext_y = std::max(ext_y, i / n + 1);
        }
    }
    if (!any) {
        ext_x = 1;
        ext_y = 1;
    }
    chunk.half_extent = glm::vec2(static_cast<float>(ext_x) * 0.5f, static_cast<float>(ext_y) * 0.5f);
    chunk.max_extent = static_cast<float>(std::max(ext_x, ext_y));

    chunk.side_cells.clear();
    chunk.corner_cells.clear();

    const SpriteChunk* left = neighbours[ChunkNeighbourLeft];
    const SpriteChunk* right = neighbours[ChunkNeighbourRight];
    const SpriteChunk* up = neighbours[ChunkNeighbourUp];
    const SpriteChunk* down = neighbours[ChunkNeighbourDown];

    // Column outer and row inner, so the lists come out in the same order as the row path.
    for (int32_t x = 0; x < n; ++x) {
        for (int32_t y = 0; y < n; ++y) {
            const int32_t i = y * n + x;
            const uint16_t flags = chunk.flags[static_cast<size_t>(i)];
            if (!cell_active(flags)) {
                continue;
            }
            // Border cells look across into the neighbour: up reads its row 0 at column x, down
            // its last row, left its last column at row y, right its column 0. The neighbour's
            // flags are indexed with this grid's n.
            const bool a_up = y < last ? active_in(&chunk, i + n) : active_in(up, x);
            const bool a_down = y > 0 ? active_in(&chunk, i - n) : active_in(down, last * n + x);
            const bool a_left = x > 0 ? active_in(&chunk, i - 1) : active_in(left, y * n + last);
            const bool a_right = x < last ? active_in(&chunk, i + 1) : active_in(right, y * n);
            const uint32_t mask = (a_up ? 8u : 0u) | (a_down ? 4u : 0u) | (a_left ? 2u : 0u) | (a_right ? 1u : 0u);
            const EdgeEntry e = kEdgeTable[mask];
            // The edge kind is written for interior cells too; only the lists leave them out.
            chunk.flags[static_cast<size_t>(i)] = with_edge(flags, e.kind, e.direction);
            if (e.kind == EdgeInterior) {
                continue;
            }
            const EdgeCell cell{grid.cell_center_to_local(chunk.origin.x + x, chunk.origin.y + y),
                                static_cast<uint32_t>(i)};
            if (e.kind == EdgeCorner) {
                chunk.corner_cells.push_back(cell);
            } else {
                chunk.side_cells.push_back(cell);
            }
        }
    }
}
