/*
 * Finds which active cells of a chunked sprite grid no longer connect to the rest after the dirty
 * chunks changed. Each unreached active cell of a dirty chunk starts a group that fills its own
 * chunk. Where a group's piece reaches an edge facing active cells of a neighbour, a search node
 * goes on a min-heap keyed by cells filled so far, and run pops nodes, filling into new chunks and
 * joining groups by union-find. A group with no nodes left closes, and closed groups come back as
 * the pieces that split off. Buffers live in a FloodFillScratch cleared only as far as the last
 * fill touched; construct, then call run.
 */
#include "Engine/DestructibleSprite/FloodFill.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "Engine/Assert.h"
#include "Engine/DestructibleSprite/ChunkRows.h"
#include "Engine/DestructibleSprite/SpriteChunk.h"
#include "Engine/Random.h"

// Uses the object's own scratch; the other constructor lets several fills share one.
FloodFill::FloodFill(const SpriteGrid& grid, const ChunkTable& table, const std::unordered_set<SpriteChunk*>& dirty)
    : FloodFill(grid, table, dirty, m_own) {}

FloodFill::FloodFill(const SpriteGrid& grid, const ChunkTable& table, const std::unordered_set<SpriteChunk*>& dirty,
                     FloodFillScratch& scratch)
    : m_grid(grid), m_table(table), m_s(scratch) {
    // A size of 0 would divide by zero wherever a cell index is split into x and y; sizes above
    // kFloodFillMaxChunkSize are refused too.
    if (grid.chunk_size == 0 || grid.chunk_size > kFloodFillMaxChunkSize) {
        throw std::invalid_argument("FloodFill: unsupported chunk size");
    }
    // Three draws at every construction: the colour they once made is gone, but replays rely on the
    // generator's sequence.
    for (int i = 0; i < 3; ++i) {
        random_float();
    }

    // Only the chunks the last fill touched have a slot to give back.
    for (const int32_t chunk : m_s.touched) {
        // -1 marks a chunk with no label slot yet; labels_of hands slots out again from 0.
        m_s.slot_of_chunk[static_cast<size_t>(chunk)] = -1;
    }
    m_s.touched.clear();
    // Covers both the grid's and the table's indices, so any chunk index either one gives is in
    // range.
    const size_t chunks = std::max<size_t>(grid.chunk_count(), table.slot_of_index.size());
    if (m_s.slot_of_chunk.size() < chunks) {
        m_s.slot_of_chunk.resize(chunks, -1);
    }
    // Room for every chunk up front: the labels of a chunk are read through a pointer while another fills.
    m_s.labels.clear();
    m_s.labels.reserve(chunks * grid.cells_per_chunk());
    m_s.rows.clear();
    m_s.rows.reserve(chunks);
    // Heap, open counts and union-find arrays restart; pieces are kept so new_group can reuse
    // their cell buffers.
    m_s.heap.clear();
    m_s.open.clear();
    m_s.parent.clear();
    m_s.rank.clear();

    // The set's own order depends on chunk addresses; chunk index order repeats between runs.
    m_s.seeds.assign(dirty.begin(), dirty.end());
    std::sort(m_s.seeds.begin(), m_s.seeds.end(),
              [](const SpriteChunk* a, const SpriteChunk* b) { return a->index < b->index; });
    for (SpriteChunk* chunk : m_s.seeds) {
        // A dirty chunk that the table no longer maps its index to is skipped.
        if (m_table.find(chunk->index) == chunk) {
            seed_chunk(*chunk);
        }
    }
}

void FloodFill::seed_chunk(SpriteChunk& chunk) {
    // Every active cell not reached yet starts a group, in cell index order.
    const auto start = [&](uint32_t cell) {
        // A fill that pushed no node closes at once: its group keeps open at -1 and m_open_count
        // is unchanged.
        const int32_t id = new_group();
        const int32_t pushed = fill(cell, chunk.index, id, 0);
        if (pushed > 0) {
            m_s.open[static_cast<size_t>(id)] = pushed;
            ++m_open_count;
        }
    };
    const int32_t* labels = labels_of(chunk.index);
    if (m_grid.has_row_chunks()) {
        // A bit of the fill's rows is set exactly while its cell is active and has no label, and a fill only
        // clears bits: the lowest set bit is the next cell the walk over every index would start from.
        const uint32_t* rows =
            m_s.rows[static_cast<size_t>(m_s.slot_of_chunk[static_cast<size_t>(chunk.index)])].data();
        for (uint32_t y = 0; y < static_cast<uint32_t>(kSpriteChunkSize); ++y) {
            while (rows[y] != 0) {
                // For example, rows[2] == 0b1000 gives cell (2 << 5) | 3 = 67.
                start((y << kChunkRowShift) | static_cast<uint32_t>(std::countr_zero(rows[y])));
            }
        }
        return;
    }
    // Cells already in a group, or inactive, are skipped; a fill started here can label cells
    // further on, which are then skipped too.
    const uint32_t cells = m_grid.cells_per_chunk();
    for (uint32_t i = 0; i < cells; ++i) {
        if (labels[i] == -1 && chunk.rows.test(i)) {
            start(i);
        }
    }
}

int32_t* FloodFill::labels_of(int32_t chunk) {
    int32_t& slot = m_s.slot_of_chunk[static_cast<size_t>(chunk)];
    const size_t cells = m_grid.cells_per_chunk();
    // On the chunk's first use in this fill it gets the next slot, a block of -1 labels and an
    // all-zero row copy.
    if (slot < 0) {
        slot = static_cast<int32_t>(m_s.touched.size());
        m_s.touched.push_back(chunk);
        // Growing past the reserve would move the buffer and leave pointers from earlier labels_of
        // calls dangling.
        PELLMAR_ASSERT(m_s.labels.size() + cells <= m_s.labels.capacity(), "the labels never move while in use");
        m_s.labels.resize(m_s.labels.size() + cells, -1);
        m_s.rows.emplace_back();
        const SpriteChunk* c = m_table.find(chunk);
        // Chunks absent from the table keep all-zero rows, so nothing in them is ever filled.
        if (m_grid.has_row_chunks() && c != nullptr) {
            // The fill clears the bits of the cells it reaches in its own copy of the chunk's rows.
            PELLMAR_ASSERT(c->rows.count() == c->active, "a chunk's active count matches the cells its rows hold");
            m_s.rows.back() = c->rows;
        }
    }
    // Slot k's labels are the k-th block of cells_per_chunk ints.
    return m_s.labels.data() + static_cast<size_t>(slot) * cells;
}

// Unlike labels_of it never hands out a slot, so a const reader sees null for a chunk that no fill
// reached.
const int32_t* FloodFill::labels_if_any(int32_t chunk) const {
    const int32_t slot = m_s.slot_of_chunk[static_cast<size_t>(chunk)];
    return slot < 0 ? nullptr : m_s.labels.data() + static_cast<size_t>(slot) * m_grid.cells_per_chunk();
}

int32_t FloodFill::open_at(int32_t id) const {
    // As a map's at(): asking for a group that is not open is a broken search, not a zero.
    const int32_t count = m_s.open[static_cast<size_t>(id)];
    if (count < 0) {
        throw std::out_of_range("FloodFill: the group is not open");
    }
    return count;
}

int32_t FloodFill::new_group() {
    // Every id starts as its own root, with rank 0 and not open (-1).
    const int32_t id = m_next_group++;
    m_s.parent.push_back(id);
    m_s.rank.push_back(0);
    m_s.open.push_back(-1);
    if (static_cast<size_t>(id) < m_s.pieces.size()) {
        // A piece of an earlier fill: as a fresh one, with the room of its cell list kept.
        ChunkPiece& piece = m_s.pieces[static_cast<size_t>(id)];
        std::vector<int32_t> cells = std::move(piece.cells);
        cells.clear();
        piece = ChunkPiece{};
        piece.cells = std::move(cells);
    } else {
        m_s.pieces.emplace_back();
    }
    return id;
}

void FloodFill::add_cell(ChunkPiece& piece, const SpriteChunk& chunk, int32_t cell) {
    const int32_t n = static_cast<int32_t>(m_grid.chunk_size);
    piece.counts[cell_type_of(chunk.flags[static_cast<size_t>(cell)])] += 1;
    piece.cells.push_back(cell);
    // For example, with n = 4, cell 9 is (1, 2).
    const int32_t x = cell % n;
    const int32_t y = cell / n;
    piece.min_x = std::min(piece.min_x, x);
    piece.min_y = std::min(piece.min_y, y);
    piece.max_x = std::max(piece.max_x, x);
    piece.max_y = std::max(piece.max_y, y);
    add_border_cell(piece, x, y);
}

void FloodFill::add_border_cell(ChunkPiece& piece, int32_t x, int32_t y) const {
    const int32_t n = static_cast<int32_t>(m_grid.chunk_size);
    const int32_t last = n - 1;
    auto add_border = [&](FillSide side, int32_t touching) {
        FillBorder& b = piece.borders[side];
        b.cells[b.count++] = static_cast<uint32_t>(touching);
    };
    // A corner cell lands in two lists. With n = 4, cell (0, 3) puts 0 in Up (row 0 of the chunk
    // above, same column) and 3 * 4 + 3 = 15 in Left (the last column of the chunk to the left,
    // same row).
    if (y == last) {
        add_border(FillSideUp, x);
    }
    if (y == 0) {
        add_border(FillSideDown, last * n + x);
    }
    if (x == 0) {
        add_border(FillSideLeft, y * n + last);
    }
    if (x == last) {
        add_border(FillSideRight, y * n);
    }
}

namespace {

// A row chunk's geometry in the signed cell coordinates of the fill.
constexpr int32_t kRowMask = static_cast<int32_t>(kChunkRowMask);
constexpr int32_t kLast = kSpriteChunkSize - 1; // the last row and column

// Depth-first fill of a 32 x 32 chunk over bit rows (bit x of row y: active and not yet reached) with an explicit
// stack, testing the neighbours in the order (-1, -1), (0, -1), (+1, -1), (-1, 0), (+1, 0), (-1, +1), (0, +1),
// (+1, +1); a neighbour is taken (its bit cleared) when it is pushed. popped(i, x, y) sees the cells in fill order.
// The seed's bit is already clear.
template <typename Popped>
void fill_rows(uint32_t* rows, int32_t seed, Popped&& popped) {
    // Each cell is pushed at most once because its bit is cleared on push, so kSpriteChunkCells
    // slots suffice.
    int32_t stack[kSpriteChunkCells];
    int32_t top = 0;
    stack[top++] = seed;
    const auto take = [&](int32_t x, int32_t y) {
        const uint32_t bit = 1u << x;
        if ((rows[y] & bit) != 0) {
            rows[y] &= ~bit;
            stack[top++] = (y << kChunkRowShift) | x;
        }
    };
    while (top > 0) {
        // Last in, first out: the last neighbour taken, (+1, +1), is the next one visited.
        const int32_t i = stack[--top];
        const int32_t x = i & kRowMask;
        const int32_t y = i >> kChunkRowShift;
        popped(i, x, y);
        if (y > 0) {
            if (x > 0) {
                take(x - 1, y - 1);
            }
            take(x, y - 1);
            if (x < kLast) {
                take(x + 1, y - 1);
            }
        }
        if (x > 0) {
            take(x - 1, y);
        }
        if (x < kLast) {
            take(x + 1, y);
        }
        if (y < kLast) {
            if (x > 0) {
                take(x - 1, y + 1);
            }
            take(x, y + 1);
            if (x < kLast) {
                take(x + 1, y + 1);
            }
        }
    }
}

// The border lists of a popped cell: for each side it lies on (up, down, left, right), the touching cell of the
// neighbouring chunk.
void add_border_32(std::array<FillBorder, 4>& borders, int32_t x, int32_t y) {
    const auto add = [&](FillSide side, int32_t touching) {
        FillBorder& b = borders[side];
        b.cells[b.count++] = static_cast<uint32_t>(touching);
    };
    if (y == kLast) {
        add(FillSideUp, x);
    }
    if (y == 0) {
        add(FillSideDown, kLast * kSpriteChunkSize + x);
    }
    if (x == 0) {
        add(FillSideLeft, y * kSpriteChunkSize + kLast);
    }
    if (x == kLast) {
        add(FillSideRight, y * kSpriteChunkSize);
    }
}

// A chunk with all 1024 cells active and none reached fills the same way from a given seed every time: the
// cells in fill order and the border lists are kept per seed (per thread, made on first use).
struct FullChunkFill {
    std::array<int32_t, kSpriteChunkCells> cells;
    std::array<FillBorder, 4> borders;
};

const FullChunkFill& full_chunk_fill(int32_t seed) {
    // One slot per seed cell; a seed's entry is built once, then reused by every later fresh chunk
    // filled from that seed on this thread.
    thread_local std::array<std::unique_ptr<FullChunkFill>, kSpriteChunkCells> cache;
    std::unique_ptr<FullChunkFill>& entry = cache[static_cast<size_t>(seed)];
    if (!entry) {
        entry = std::make_unique<FullChunkFill>();
        entry->borders = {};
        uint32_t rows[kSpriteChunkSize];
        std::fill(std::begin(rows), std::end(rows), ~0u);
        // The seed's bit is cleared before the fill, as fill does for a real chunk.
        rows[seed >> kChunkRowShift] &= ~(1u << (seed & kRowMask));
        size_t count = 0;
        fill_rows(rows, seed, [&](int32_t i, int32_t x, int32_t y) {
            entry->cells[count++] = i;
            // Only edge cells can appear in a border list.
            if (x == 0 || x == kLast || y == 0 || y == kLast) {
                add_border_32(entry->borders, x, y);
            }
        });
    }
    return *entry;
}

} // namespace

void FloodFill::fill_fixed(const SpriteChunk& chunk, int32_t* label, uint32_t* rows, bool fresh, ChunkPiece& piece,
                           int32_t group) {
    const uint16_t* flags = chunk.flags.data();
    // Takes back the seed that fill pushed; fill_rows keeps its own stack.
    const int32_t seed = m_s.stack.back();
    m_s.stack.pop_back();
    uint32_t counts[kCellTypeCount] = {};
    // Fresh means every cell is active and none is reached, so the cached order for this seed is
    // exactly what fill_rows would produce.
    if (fresh) {
        // Every cell is filled: the counts are those of the whole chunk, the box is the chunk.
        const FullChunkFill& full = full_chunk_fill(seed);
        piece.cells.assign(full.cells.begin(), full.cells.end());
        piece.borders = full.borders;
        for (size_t i = 0; i < static_cast<size_t>(kSpriteChunkCells); ++i) {
            // The counts still come from this chunk's flags, since cell types differ from chunk to
            // chunk.
            counts[cell_type_of(flags[i])] += 1;
        }
        std::fill(label, label + kSpriteChunkCells, group);
        std::fill(rows, rows + kSpriteChunkSize, 0u);
        piece.min_x = 0;
        piece.min_y = 0;
        piece.max_x = kLast;
        piece.max_y = kLast;
    } else {
        int32_t cells[kSpriteChunkCells];
        int32_t count = 0;
        // The box starts from the piece's current box, as add_cell would widen it.
        int32_t min_x = piece.min_x, min_y = piece.min_y, max_x = piece.max_x, max_y = piece.max_y;
        fill_rows(rows, seed, [&](int32_t i, int32_t x, int32_t y) {
            counts[cell_type_of(flags[i])] += 1;
            cells[count++] = i;
            min_x = std::min(min_x, x);
            min_y = std::min(min_y, y);
            max_x = std::max(max_x, x);
            max_y = std::max(max_y, y);
            if (x == 0 || x == kLast || y == 0 || y == kLast) {
                add_border_32(piece.borders, x, y);
            }
        });
        // Labels are written after the fill; fill_rows needs only the rows to know which cells are
        // reached.
        for (int32_t k = 0; k < count; ++k) {
            label[cells[k]] = group;
        }
        piece.cells.assign(cells, cells + count);
        piece.min_x = min_x;
        piece.min_y = min_y;
        piece.max_x = max_x;
        piece.max_y = max_y;
    }
    for (uint32_t t = 0; t < kCellTypeCount; ++t) {
        piece.counts[t] += counts[t];
    }
}

void FloodFill::fill_general(const SpriteChunk& chunk, int32_t* labels, ChunkPiece& piece, int32_t group) {
    // Positions are tested when popped; the seed is already labelled and on the stack.
    const int32_t n = static_cast<int32_t>(m_grid.chunk_size);
    // Same neighbour order as fill_rows.
    static constexpr int32_t kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static constexpr int32_t kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    const int32_t seed = m_s.stack.back();
    m_s.stack.pop_back();
    std::vector<glm::ivec2>& positions = m_s.positions;
    // Neighbours are pushed unchecked, one per direction, so the stack can hold up to 8 per
    // labelled cell plus the seed.
    positions.assign(1, glm::ivec2(seed % n, seed / n));
    bool first = true;
    while (!positions.empty()) {
        const glm::ivec2 p = positions.back();
        positions.pop_back();
        const int32_t i = p.y * n + p.x;
        if (!first) {
            // Positions outside the chunk are dropped here; crossing into other chunks goes
            // through the border search instead.
            if (p.x < 0 || p.x >= n || p.y < 0 || p.y >= n) {
                continue;
            }
            if (labels[static_cast<size_t>(i)] != -1 || !chunk.rows.test(static_cast<uint32_t>(i))) {
                continue;
            }
            labels[static_cast<size_t>(i)] = group;
        }
        first = false;
        add_cell(piece, chunk, i);
        for (int k = 0; k < 8; ++k) {
            positions.push_back({p.x + kDx[k], p.y + kDy[k]});
        }
    }
}

int32_t FloodFill::fill(uint32_t seed, int32_t chunk_index, int32_t group, int32_t key) {
    // The chunk must be in the table: callers pass seeds found there and search targets already
    // checked for null.
    const SpriteChunk& chunk = *m_table.find(chunk_index);
    int32_t* labels = labels_of(chunk_index);
    ChunkPiece& piece = m_s.pieces[static_cast<size_t>(group)];
    piece.seed = seed;
    piece.chunk = chunk_index;
    // A cell already labelled or inactive leaves an empty piece, which run skips.
    if (labels[seed] != -1 || !chunk.rows.test(seed)) {
        return 0;
    }
    ++m_fill_count;
    labels[seed] = group;
    m_s.stack.clear();
    m_s.stack.push_back(static_cast<int32_t>(seed));
    if (m_grid.has_row_chunks()) {
        uint32_t* rows = m_s.rows[static_cast<size_t>(m_s.slot_of_chunk[static_cast<size_t>(chunk_index)])].rows.data();
        // Checked before the seed's bit is cleared: a chunk that no earlier group touched still
        // has every row full.
        const bool fresh = chunk.active == kSpriteChunkCells &&
                           std::all_of(rows, rows + kSpriteChunkSize, [](uint32_t row) { return row == ~0u; });
        rows[seed >> kChunkRowShift] &= ~(1u << (seed & kChunkRowMask));
        fill_fixed(chunk, labels, rows, fresh, piece, group);
    } else {
        fill_general(chunk, labels, piece, group);
    }

    const int32_t n = static_cast<int32_t>(m_grid.chunk_size);
    const glm::ivec2 pos = m_grid.chunk_position(chunk_index);
    struct Side {
        FillSide side;
        bool reaches;
        glm::ivec2 neighbour;
    };
    // A side is reached when the piece's box touches that edge, e.g. max_y == n - 1 for Up; the
    // neighbour chunk is one step along that side.
    const Side sides[4] = {
        {FillSideUp, piece.max_y == n - 1, {pos.x, pos.y + 1}},
        {FillSideDown, piece.min_y == 0, {pos.x, pos.y - 1}},
        {FillSideLeft, piece.min_x == 0, {pos.x - 1, pos.y}},
        {FillSideRight, piece.max_x == n - 1, {pos.x + 1, pos.y}},
    };
    int32_t pushed = 0;
    for (const Side& s : sides) {
        const FillBorder& border = piece.borders[s.side];
        if (border.count > 0) {
            // Sides with any border cell are counted even where no node is pushed.
            piece.border_count += 1;
        }
        if (!s.reaches || !m_grid.contains_chunk(s.neighbour.x, s.neighbour.y)) {
            continue;
        }
        const int32_t target_index = m_grid.chunk_index(s.neighbour.x, s.neighbour.y);
        const SpriteChunk* target = m_table.find(target_index);
        if (target == nullptr) {
            continue;
        }
        bool any_active = false;
        // A node is worth pushing only if at least one of its listed cells is active in the
        // target.
        for (uint64_t k = 0; k < border.count && !any_active; ++k) {
            any_active = target->rows.test(border.cells[k]);
        }
        if (!any_active) {
            continue;
        }
        SearchNode node;
        // The key adds this piece's size to the key it came with, so the heap first explores from
        // paths with the fewest cells filled.
        node.key = static_cast<int32_t>(piece.cells.size()) + key;
        node.from_chunk = chunk_index;
        node.group = group;
        node.target_chunk = target_index;
        std::copy(border.cells, border.cells + border.count, node.cells);
        node.count = border.count;
        push_node(node);
        ++pushed;
    }
    // The caller makes this count the group's open count.
    return pushed;
}

void FloodFill::push_node(const SearchNode& node) {
    // Textbook binary min-heap: a node rises only above parents with a strictly larger key.
    m_s.heap.push_back(node);
    size_t i = m_s.heap.size() - 1;
    while (i > 0) {
        const size_t parent = (i - 1) / 2;
        if (m_s.heap[parent].key <= m_s.heap[i].key) {
            break;
        }
        std::swap(m_s.heap[parent], m_s.heap[i]);
        i = parent;
    }
}

SearchNode FloodFill::pop_node() {
    // The heap must not be empty; run checks this before each step.
    SearchNode top = m_s.heap.front();
    m_s.heap.front() = m_s.heap.back();
    m_s.heap.pop_back();
    const size_t size = m_s.heap.size();
    size_t i = 0;
    while (true) {
        const size_t l = 2 * i + 1;
        const size_t r = l + 1;
        size_t smallest = i;
        // On equal keys the parent stays, and the left child wins over the right.
        if (l < size && m_s.heap[l].key < m_s.heap[smallest].key) {
            smallest = l;
        }
        if (r < size && m_s.heap[r].key < m_s.heap[smallest].key) {
            smallest = r;
        }
        if (smallest == i) {
            break;
        }
        std::swap(m_s.heap[i], m_s.heap[smallest]);
        i = smallest;
    }
    return top;
}

int32_t FloodFill::find(int32_t id) {
    int32_t root = id;
    while (m_s.parent[static_cast<size_t>(root)] != root) {
        root = m_s.parent[static_cast<size_t>(root)];
    }
    // The second pass points every node on the path straight at the root.
    while (m_s.parent[static_cast<size_t>(id)] != root) {
        const int32_t next = m_s.parent[static_cast<size_t>(id)];
        m_s.parent[static_cast<size_t>(id)] = root;
        id = next;
    }
    return root;
}

int32_t FloodFill::merge(int32_t a, int32_t b) {
    int32_t ra = find(a);
    int32_t rb = find(b);
    if (ra == rb) {
        return ra;
    }
    // Union by rank: the shallower tree hangs under the deeper one; equal ranks raise the winner's
    // rank by one.
    if (m_s.rank[static_cast<size_t>(rb)] > m_s.rank[static_cast<size_t>(ra)]) {
        std::swap(ra, rb);
    } else if (m_s.rank[static_cast<size_t>(ra)] == m_s.rank[static_cast<size_t>(rb)]) {
        m_s.rank[static_cast<size_t>(ra)] += 1;
    }
    m_s.parent[static_cast<size_t>(rb)] = ra;
    // Both groups must be open. Their pending nodes now belong to the single root, e.g. 2 + 3 = 5,
    // and two open groups become one.
    const int32_t both = open_at(ra) + open_at(rb);
    m_s.open[static_cast<size_t>(ra)] = both;
    m_s.open[static_cast<size_t>(rb)] = -1;
    --m_open_count;
    return ra;
}

bool FloodFill::step() {
    // Stops once only one group is still open; every other group is closed, and run leaves that
    // open group out of its result.
    if (m_open_count == 1) {
        return false;
    }
    const SearchNode node = pop_node();
    if (m_debug_print) {
        fmt::print("\n---\n\n");
        fmt::print("Searching:\n    chunk: {} -> chunk: {}\n    group: {}\n", node.from_chunk, node.target_chunk,
                   group_letter(node.group));
    }
    int32_t g = find(node.group);
    // The popped node is no longer pending for its group.
    m_s.open[static_cast<size_t>(g)] = open_at(g) - 1;
    const SpriteChunk* target = m_table.find(node.target_chunk);
    if (target != nullptr) {
        const int32_t* labels = labels_of(node.target_chunk);
        for (uint64_t k = 0; k < node.count; ++k) {
            const uint32_t c = node.cells[k];
            // Only active cells across the edge connect to the piece.
            if (!target->rows.test(c)) {
                continue;
            }
            const int32_t label = labels[c];
            if (label == -1) {
                const int32_t id = new_group();
                // The new fill inherits the node's key, so its own nodes rank by the total filled
                // along this path.
                const int32_t pushed = fill(c, node.target_chunk, id, node.key);
                if (pushed > 0) {
                    m_s.open[static_cast<size_t>(id)] = pushed;
                    ++m_open_count;
                    // g follows the merged root, which may be either of the two.
                    g = merge(g, id);
                }
            } else {
                const int32_t root = find(label);
                if (root != g) {
                    g = merge(g, root);
                }
            }
        }
    }
    // With no pending nodes left the group is closed, so it will be reported.
    if (open_at(g) == 0) {
        m_s.open[static_cast<size_t>(g)] = -1;
        --m_open_count;
    }
    if (m_debug_print) {
        dump_state();
    }
    return true;
}

std::vector<FloodFillGroup> FloodFill::run() {
    if (m_debug_print) {
        fmt::print("\n\n\nInitial flood fill state:\n");
        dump_state();
    }
    // Runs until the heap empties or step stops at one open group.
    while (!m_s.heap.empty() && step()) {
    }
    if (m_debug_print) {
        fmt::print("\n---\n\n\n\nFinal flood fill state:\n");
        dump_state();
    }

    // Groups in the order of their lowest id, which does not depend on which id became the root.
    std::vector<int32_t>& roots = m_s.roots;
    std::vector<int32_t>& group_of_root = m_s.group_of_root;
    roots.clear();
    group_of_root.assign(static_cast<size_t>(m_next_group), -1);
    for (int32_t id = 0; id < m_next_group; ++id) {
        const int32_t root = find(id);
        if (group_of_root[static_cast<size_t>(root)] == -1) {
            group_of_root[static_cast<size_t>(root)] = static_cast<int32_t>(roots.size());
            roots.push_back(root);
        }
    }
    std::vector<FloodFillGroup> groups;
    // A single group means nothing came apart.
    if (roots.size() <= 1) {
        return groups;
    }
    // When every group closed, none stood for the rest of the sprite; one of them is taken as the
    // body and dropped below.
    const bool ran_dry = m_open_count == 0;
    std::vector<int32_t>& result_of_root = m_s.result_of_root;
    result_of_root.assign(static_cast<size_t>(m_next_group), -1);
    for (int32_t root : roots) {
        // A group still open when the search stopped is not returned.
        if (m_s.open[static_cast<size_t>(root)] >= 0) {
            continue;
        }
        result_of_root[static_cast<size_t>(root)] = static_cast<int32_t>(groups.size());
        groups.emplace_back();
    }
    for (int32_t id = 0; id < m_next_group; ++id) {
        const int32_t slot = result_of_root[static_cast<size_t>(find(id))];
        ChunkPiece& piece = m_s.pieces[static_cast<size_t>(id)];
        // Skips pieces of groups that are not returned, and empty pieces from fills that found
        // their seed already taken.
        if (slot < 0 || piece.cells.empty()) {
            continue;
        }
        FloodFillGroup& group = groups[static_cast<size_t>(slot)];
        group.total += static_cast<int32_t>(piece.cells.size());
        for (uint32_t t = 0; t < kCellTypeCount; ++t) {
            group.counts[t] += static_cast<int32_t>(piece.counts[t]);
        }
        // The piece is moved out, and its slot is reset by new_group in a later fill.
        group.pieces.push_back(std::move(piece));
    }

    if (ran_dry && groups.size() > 1) {
        size_t body = 0;
        int32_t best_core = 0;
        for (size_t i = 0; i < groups.size(); ++i) {
            // The body is the group with the most core cells, the first on ties; if no group has
            // core cells, it is the one with the most cells.
            const int32_t core = groups[i].counts[static_cast<size_t>(CellType::Core)];
            if (core > best_core) {
                best_core = core;
                body = i;
            }
        }
        if (best_core == 0) {
            int32_t best_total = -1;
            for (size_t i = 0; i < groups.size(); ++i) {
                if (groups[i].total > best_total) {
                    best_total = groups[i].total;
                    body = i;
                }
            }
        }
        if (body != groups.size() - 1) {
            // Removed by moving the last group into its place, so the order of the others changes.
            groups[body] = std::move(groups.back());
        }
        groups.pop_back();
    }
    return groups;
}

char FloodFill::group_letter(int32_t id) const {
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Ids wrap every 36, so different groups can share a letter.
    return kLetters[id % 36];
}

void FloodFill::dump_state() const {
    // Chunks framed with ASCII lines; each reached cell shows its root's letter in its colour.
    auto root_of = [&](int32_t id) {
        while (m_s.parent[static_cast<size_t>(id)] != id) {
            id = m_s.parent[static_cast<size_t>(id)];
        }
        return id;
    };
    const int32_t n = static_cast<int32_t>(m_grid.chunk_size);
    std::string out;
    std::string rule = "+";
    for (uint32_t cx = 0; cx < m_grid.chunks_x; ++cx) {
        rule += std::string(static_cast<size_t>(n), '-') + "+";
    }
    rule += "\n";
    // Rows go from the top down, so higher y prints first; a rule line opens each band of n rows.
    for (int32_t y = static_cast<int32_t>(m_grid.cells_y) - 1; y >= 0; --y) {
        if ((y + 1) % n == 0) {
            out += rule;
        }
        out += "|";
        for (int32_t x = 0; x < static_cast<int32_t>(m_grid.cells_x); ++x) {
            const ChunkCell cc = m_grid.to_chunk_cell(x, y);
            const SpriteChunk* chunk = m_table.find(cc.chunk);
            char c = ' ';
            int32_t color = 15;
            if (chunk != nullptr) {
                const int32_t* labels = labels_if_any(cc.chunk);
                const int32_t label = labels == nullptr ? -1 : labels[cc.cell];
                if (label >= 0) {
                    const int32_t root = root_of(label);
                    c = group_letter(root);
                    // A 256-colour code from 1 to 255, chosen by root; unreached cells keep 15.
                    color = root % 255 + 1;
                } else if (cell_active(chunk->flags[static_cast<size_t>(cc.cell)])) {
                    c = '.';
                }
            }
            // The ANSI escape sets the foreground colour before each cell.
            out += fmt::format("\033[38;5;{}m{}", color, c);
            if ((x + 1) % n == 0) {
                out += "\033[38;5;15m|";
            }
        }
        out += "\n";
    }
    out += rule;
    // Counts after the fill: groups made, fills that labelled cells, groups still open and nodes
    // still queued.
    out += fmt::format("groups: {}, fills: {}, open: {}, queued: {}\n", m_next_group, m_fill_count, m_open_count,
                       m_s.heap.size());
    fmt::print("{}", out);
}
