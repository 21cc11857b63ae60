#pragma once
// The cull in front of the sweep, built once where a pair's sweep starts: which boundary cells of the moving
// sprite's chunks, and which of a cell's sub-step samples, can not land inside the other sprite's grid.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <glm/vec2.hpp>

#include "Engine/DestructibleSprite/Sprite.h"
#include "Engine/DestructibleSprite/SpriteChunk.h"
#include "Engine/Math/Transform.h"
#include "Engine/Math/Vector.h"
#include "Engine/Physics/CollisionBroadPhase.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Physics/SpriteCollision.h"
#include "Engine/Physics/TransformSines.h"

// Rounding room of every bound the cull draws, relative to the values it is drawn from. The sweep places its
// samples in float; its errors there stay far below this share of the largest value it rounds (`magnitude`),
// and the cull's own double sums far below that again. The cell test's box about the other grid takes its room
// from this share alone (at rest it is the whole room: a resting cell whose centre lies on the grid's edge to
// the rounding may still sample inside); the circles of the cell test and of the per-sample test add a fixed two
// cells besides, for the rounding of the cell coordinates the sweep takes a sample to.
inline constexpr double kCullRounding = 1e-4;

// The per-sample test the sweep reads: a sample further from the other sprite's moving pivot than the circle
// that holds its grid is outside that grid, so the grid need not be placed for it. In float, as the sweep's
// samples are, with the circle widened by the rounding room.
struct SampleCull {
    bool on = false;
    glm::vec2 pivot{0.0f};          // the other sprite's, at the start of the step
    glm::vec2 pivot_velocity{0.0f}; // per second
    float far_squared = 0.0f;

    bool outside(glm::vec2 q, float t) const {
        return on && length_squared(q - (pivot + pivot_velocity * t)) > far_squared;
    }
};

// Which boundary cells of the moving sprite's chunks can land inside the other sprite's grid at all, and which of
// their samples. A cell's sub-step samples stay within |d| + |r| |w| of its place at the start of the step (no
// further than its path), and a point of the other grid moves at most |v| dt + |w dt| times its distance from the
// pivot. A cell whose start place, mapped into the other grid's cell coordinates in double precision, lies further
// than both motions plus the rounding room outside that grid can not hit in any sub-step, so leaving it unswept
// changes nothing. Bodies at rest move nothing, and only the rounding room is needed.
// The other grid also never leaves the circle about its pivot that holds it at the start, since it turns about
// that pivot: a cell further from the pivot than that circle's radius plus both moves can not hit either, nor can
// a sample further from the moving pivot than the radius. A fast spin makes the first test's room grow with the
// turn, the circle's does not grow with it at all.
class PairCull {
public:
    // Inlined into the record sweep, its one caller, as the rest of its loop is. `reach` is active_cell_reach of
    // b: a sample can only hit near one of b's active cells.
    [[gnu::always_inline]] PairCull(const SpritePhysicsProxy& a, const TransformSines& sines_a,
                                    const SpritePhysicsProxy& b, const TransformSines& sines_b, float dt, double reach);

    // The per-sample test, for the pair's whole sweep; off when a value it needs is not finite.
    const SampleCull& samples() const { return m_samples; }

    // Prepares the cell test for one chunk of the moving sprite; false when none of its cells can hit.
    [[gnu::always_inline]] bool set_chunk(const SpriteChunk& chunk);

    // Every cell may hit: the sweep takes the list as it is.
    bool takes_all() const { return m_chunk.all; }

    // The cell test, with the cell's place in the other grid's cell coordinates at the start of the step.
    bool may_hit(const EdgeCell& cell, glm::dvec2& g) const {
        // Columns and rows of the chunk that the accepted area does not reach are turned away first.
        const uint32_t x = cell.index & m_chunk.index_mask;
        const uint32_t y = cell.index >> m_chunk.index_shift;
        if (x - m_chunk.x_lo > m_chunk.x_span || y - m_chunk.y_lo > m_chunk.y_span) {
            return false;
        }
        const double px = cell.center.x;
        const double py = cell.center.y;
        g.x = m_to_grid.m00 * px + m_to_grid.m01 * py + m_to_grid.ox;
        g.y = m_to_grid.m10 * px + m_to_grid.m11 * py + m_to_grid.oy;
        if (!(g.x > m_chunk.lo.x && g.x < m_chunk.hi.x && g.y > m_chunk.lo.y && g.y < m_chunk.hi.y)) {
            return false;
        }
        const double wx = (g.x - m_circle.pivot_g.x) * m_grid.world_per_cell.x;
        const double wy = (g.y - m_circle.pivot_g.y) * m_grid.world_per_cell.y;
        return wx * wx + wy * wy < m_chunk.reach_squared;
    }

private:
    // The columns and rows of the chunk whose cell centres can pass the cell test: the accepted area of the other
    // grid mapped back into this sprite's local coordinates, widened by a cell on each side. False when none.
    [[gnu::always_inline]] bool set_cell_ranges(const SpriteChunk& chunk);

    struct Vec {
        double x;
        double y;
    };
    static Vec of(glm::vec2 v) { return {v.x, v.y}; }
    static Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
    static double length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }

    // The moving sprite's local coordinates to the other grid's cell coordinates (half-cell shift included), with
    // the start poses of both; its inverse takes the grid's places back, when there is one.
    struct ToGrid {
        double m00 = 0.0;
        double m01 = 0.0;
        double m10 = 0.0;
        double m11 = 0.0;
        double ox = 0.0;
        double oy = 0.0;
    };
    struct FromGrid {
        bool valid = false;
        double i00 = 0.0;
        double i01 = 0.0;
        double i10 = 0.0;
        double i11 = 0.0;
    };
    // The other grid: its size in cells, and a cell in world units along its own axes.
    struct Grid {
        Vec cells{};
        Vec cells_per_world{};
        Vec world_per_cell{};
    };
    // The circle about the other sprite's pivot that holds its grid, or the part of it near an active cell.
    struct Circle {
        Vec pivot{};   // world
        Vec pivot_g{}; // in the grid's cell coordinates
        double radius = 0.0;
    };
    // How far each body moves in the step: the moving sprite's shift and turn, the other's.
    struct Moves {
        double d = 0.0;
        double w = 0.0;
        double b_move = 0.0;
        double b_turn = 0.0;
    };
    // The moving sprite's pose and chunks: every chunk spans the same local size, from its own origin.
    struct OwnChunks {
        double cos = 1.0;
        double sin = 0.0;
        uint32_t size = 0;
        Vec local_per_cell{};
        Vec cells{};
        Vec half{};          // of the box of a chunk's cell centres, sprite-local
        double radius = 0.0; // of that box in the world
        double ex = 0.0;     // of that box in the other grid's cells
        double ey = 0.0;
    };
    // The cell test of the current chunk.
    struct ChunkTest {
        bool all = true;
        Vec lo{};
        Vec hi{};
        double reach_squared = std::numeric_limits<double>::infinity(); // of a cell's start place from the pivot
        uint32_t index_mask = ~0u;
        uint32_t index_shift = 0;
        uint32_t x_lo = 0;
        uint32_t x_span = ~0u;
        uint32_t y_lo = 0;
        uint32_t y_span = ~0u;
    };

    const SpritePhysicsProxy& m_a;
    ToGrid m_to_grid;
    FromGrid m_from_grid;
    bool m_finite = false; // of the mapping and the chunk box's extent in it
    Grid m_grid;
    Circle m_circle;
    Moves m_moves;
    OwnChunks m_own;
    // Every value the sweep rounds to place a sample is smaller than this.
    double m_magnitude = 0.0;
    SampleCull m_samples;
    ChunkTest m_chunk;
};

inline PairCull::PairCull(const SpritePhysicsProxy& a, const TransformSines& sines_a, const SpritePhysicsProxy& b,
                          const TransformSines& sines_b, float dt, double reach)
    : m_a(a) {
    const Transform& ta = *a.transform;
    const Transform& tb = *b.transform;

    // The other grid, placed by its start pose. The float sines are close enough for tests with this much room.
    const SpriteGrid& grid = b.sprite->grid();
    m_grid.cells = {static_cast<double>(grid.cells_x), static_cast<double>(grid.cells_y)};
    const Vec k{0.5 * m_grid.cells.x, 0.5 * m_grid.cells.y};
    const Vec sb{std::fabs(static_cast<double>(tb.scale.x)), std::fabs(static_cast<double>(tb.scale.y))};
    m_grid.cells_per_world = {k.x / sb.x, k.y / sb.y};
    m_grid.world_per_cell = {1.0 / m_grid.cells_per_world.x, 1.0 / m_grid.cells_per_world.y};
    const Vec kb{k.x / static_cast<double>(tb.scale.x), k.y / static_cast<double>(tb.scale.y)};
    const double cb = sines_b.cos;
    const double snb = sines_b.sin;
    // World to the grid's cell coordinates; the sweep takes a sample as inside when they lie in (-1, cells).
    const auto to_cells = [&](Vec world) {
        const Vec o = sub(world, of(tb.position));
        return Vec{kb.x * (cb * o.x + snb * o.y) + k.x - 0.5, kb.y * (-snb * o.x + cb * o.y) + k.y - 0.5};
    };

    // The moving sprite's local coordinates to the grid's, and back.
    m_own.cos = sines_a.cos;
    m_own.sin = sines_a.sin;
    const double c = m_own.cos * cb + m_own.sin * snb; // of the angle of a minus that of b
    const double s = m_own.sin * cb - m_own.cos * snb;
    m_to_grid.m00 = kb.x * c * static_cast<double>(ta.scale.x);
    m_to_grid.m01 = -kb.x * s * static_cast<double>(ta.scale.y);
    m_to_grid.m10 = kb.y * s * static_cast<double>(ta.scale.x);
    m_to_grid.m11 = kb.y * c * static_cast<double>(ta.scale.y);
    const Vec origin = to_cells(of(ta.position));
    m_to_grid.ox = origin.x;
    m_to_grid.oy = origin.y;
    const double det = m_to_grid.m00 * m_to_grid.m11 - m_to_grid.m01 * m_to_grid.m10;

    // The moving sprite's chunks.
    const SpriteGrid& own = a.sprite->grid();
    m_own.size = own.chunk_size;
    m_own.local_per_cell = {2.0 / static_cast<double>(own.cells_x), 2.0 / static_cast<double>(own.cells_y)};
    m_own.cells = {static_cast<double>(own.cells_x), static_cast<double>(own.cells_y)};
    m_own.half = {0.5 * (m_own.size - 1.0) * m_own.local_per_cell.x, 0.5 * (m_own.size - 1.0) * m_own.local_per_cell.y};
    m_own.radius = length(Vec{m_own.half.x * ta.scale.x, m_own.half.y * ta.scale.y});
    m_own.ex = std::fabs(m_to_grid.m00) * m_own.half.x + std::fabs(m_to_grid.m01) * m_own.half.y;
    m_own.ey = std::fabs(m_to_grid.m10) * m_own.half.x + std::fabs(m_to_grid.m11) * m_own.half.y;
    m_from_grid.valid =
        m_own.size != 0 && (m_own.size & (m_own.size - 1)) == 0 && std::fabs(det) > 0.0 && std::isfinite(det);
    if (m_from_grid.valid) {
        m_from_grid.i00 = m_to_grid.m11 / det;
        m_from_grid.i01 = -m_to_grid.m01 / det;
        m_from_grid.i10 = -m_to_grid.m10 / det;
        m_from_grid.i11 = m_to_grid.m00 / det;
    }
    m_finite = std::isfinite(m_to_grid.m00) && std::isfinite(m_to_grid.m01) && std::isfinite(m_to_grid.m10) &&
               std::isfinite(m_to_grid.m11) && std::isfinite(m_to_grid.ox) && std::isfinite(m_to_grid.oy) &&
               std::isfinite(m_own.ex) && std::isfinite(m_own.ey);

    // The moves of the step.
    m_moves.d = length(of(a.body->linear_velocity * dt));
    m_moves.w = std::fabs(static_cast<double>(a.body->angular_velocity * dt));
    m_moves.b_move = length(of(b.body->linear_velocity)) * std::fabs(static_cast<double>(dt));
    m_moves.b_turn = std::fabs(static_cast<double>(b.body->angular_velocity) * static_cast<double>(dt));

    // The circle about the other pivot, from its sprite-local corners: cell coordinates (-1, cells) are the
    // sprite-local places within 1 + 1 / cells of the middle on each axis, half a cell beyond the grid's edge.
    const Vec edge{1.0 + 1.0 / m_grid.cells.x, 1.0 + 1.0 / m_grid.cells.y};
    const Vec com = of(b.body->center_of_mass);
    double radius = 0.0;
    for (const Vec corner : {Vec{-edge.x, -edge.y}, Vec{edge.x, -edge.y}, Vec{edge.x, edge.y}, Vec{-edge.x, edge.y}}) {
        radius = std::max(radius, length(Vec{(corner.x - com.x) * sb.x, (corner.y - com.y) * sb.y}));
    }
    const double cell = std::max(m_grid.world_per_cell.x, m_grid.world_per_cell.y);
    // A sample that hits lies less than a cell from the hit cell's centre along each of the grid's axes.
    m_circle.radius = std::min(radius, reach + 2.0 * cell);
    m_circle.pivot = of(b.world_center_of_mass);
    m_circle.pivot_g = to_cells(m_circle.pivot);
    m_magnitude = length(of(ta.position)) + length(of(a.world_center_of_mass)) +
                  2.0 * (std::fabs(static_cast<double>(ta.scale.x)) + std::fabs(static_cast<double>(ta.scale.y))) +
                  m_moves.d + length(of(tb.position)) + length(m_circle.pivot) + sb.x + sb.y + m_moves.b_move + radius;

    // The per-sample test: the circle, its rounding room and a couple of cells more for the sample's cell
    // coordinates' own rounding.
    const double far = m_circle.radius * (1.0 + kCullRounding) + kCullRounding * m_magnitude + 2.0 * cell;
    const double far_squared = far * far * (1.0 + kCullRounding);
    // Compared in double first: a square beyond the float range turns the test off rather than overflowing.
    if (far_squared < static_cast<double>(std::numeric_limits<float>::max()) && finite2(b.world_center_of_mass) &&
        finite2(b.body->linear_velocity)) {
        m_samples.on = true;
        m_samples.pivot = b.world_center_of_mass;
        m_samples.pivot_velocity = b.body->linear_velocity;
        m_samples.far_squared = static_cast<float>(far_squared);
    }
}

inline bool PairCull::set_chunk(const SpriteChunk& chunk) {
    m_chunk.all = true;
    if (!m_finite) {
        return true;
    }
    const Transform& ta = *m_a.transform;
    // Sprite-local centre of the box of the chunk's cell centres, and that place in the world.
    const Vec center{(chunk.origin.x + 0.5) * m_own.local_per_cell.x - 1.0 + m_own.half.x,
                     (chunk.origin.y + 0.5) * m_own.local_per_cell.y - 1.0 + m_own.half.y};
    const Vec scaled{center.x * ta.scale.x, center.y * ta.scale.y};
    const Vec world{m_own.cos * scaled.x - m_own.sin * scaled.y + ta.position.x,
                    m_own.sin * scaled.x + m_own.cos * scaled.y + ta.position.y};
    const double reach = length(sub(world, of(m_a.world_center_of_mass))) + m_own.radius;
    const double from_pivot = length(sub(world, m_circle.pivot));

    // The sweep's float results stay far closer than `slack` to the exact ones.
    const double slack = kCullRounding * (m_magnitude + reach + m_own.radius);
    // No cell's float offset from the centre of mass is longer than `far`.
    const double far = reach + slack;
    // However many samples a cell takes, they all lie on its path and the other grid's motion.
    const double a_move = m_moves.d + far * m_moves.w;
    const double move = a_move + m_moves.b_move + m_moves.b_turn * (from_pivot + m_own.radius + slack + a_move);
    const double room = move * (1.0 + kCullRounding) + slack;

    const double gx = m_to_grid.m00 * center.x + m_to_grid.m01 * center.y + m_to_grid.ox;
    const double gy = m_to_grid.m10 * center.x + m_to_grid.m11 * center.y + m_to_grid.oy;
    // Cell coordinates are rounded in proportion to their own size and the grid's.
    const double mx =
        room * m_grid.cells_per_world.x + kCullRounding * (std::fabs(gx) + m_own.ex + 2.0 * m_grid.cells.x + 1.0);
    const double my =
        room * m_grid.cells_per_world.y + kCullRounding * (std::fabs(gy) + m_own.ey + 2.0 * m_grid.cells.y + 1.0);
    m_chunk.lo = {-1.0 - mx, -1.0 - my};
    m_chunk.hi = {m_grid.cells.x + mx, m_grid.cells.y + my};
    if (!(std::isfinite(m_chunk.lo.x) && std::isfinite(m_chunk.hi.x) && std::isfinite(m_chunk.lo.y) &&
          std::isfinite(m_chunk.hi.y) && std::isfinite(gx) && std::isfinite(gy))) {
        return true;
    }
    // The circle: its radius, both moves, the rounding room of the sweep's world values and that of its cell
    // coordinates (a few cells' worth).
    const double cell_room = std::max(m_grid.world_per_cell.x, m_grid.world_per_cell.y) *
                             (2.0 + kCullRounding * (std::fabs(gx) + std::fabs(gy) + m_own.ex + m_own.ey +
                                                     2.0 * (m_grid.cells.x + m_grid.cells.y)));
    const double circle = (m_circle.radius + a_move + m_moves.b_move) * (1.0 + kCullRounding) + slack + cell_room;
    if (!(std::isfinite(circle) && std::isfinite(m_circle.radius) && std::isfinite(m_circle.pivot_g.x) &&
          std::isfinite(m_circle.pivot_g.y))) {
        return true;
    }
    m_chunk.all = false;
    if (!(gx + m_own.ex > m_chunk.lo.x && gx - m_own.ex < m_chunk.hi.x && gy + m_own.ey > m_chunk.lo.y &&
          gy - m_own.ey < m_chunk.hi.y)) {
        return false;
    }
    // No cell of the chunk lies nearer the other pivot than the box's centre less its radius.
    if (from_pivot - m_own.radius > circle) {
        return false;
    }
    m_chunk.reach_squared = circle * circle;
    return set_cell_ranges(chunk);
}

inline bool PairCull::set_cell_ranges(const SpriteChunk& chunk) {
    m_chunk.index_mask = ~0u;
    m_chunk.index_shift = 0;
    m_chunk.x_lo = 0;
    m_chunk.x_span = ~0u;
    m_chunk.y_lo = 0;
    m_chunk.y_span = ~0u;
    if (!m_from_grid.valid) {
        return true;
    }
    const uint32_t n = m_own.size;
    Vec lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    Vec hi{-lo.x, -lo.y};
    for (const Vec g : {m_chunk.lo, Vec{m_chunk.hi.x, m_chunk.lo.y}, m_chunk.hi, Vec{m_chunk.lo.x, m_chunk.hi.y}}) {
        const Vec d{g.x - m_to_grid.ox, g.y - m_to_grid.oy};
        const Vec p{m_from_grid.i00 * d.x + m_from_grid.i01 * d.y, m_from_grid.i10 * d.x + m_from_grid.i11 * d.y};
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // Local x to the chunk's column whose centre lies there: (x + 1) / 2 * cells - origin - 1/2.
    const auto range = [n](double from, double to, double cells, int32_t origin, uint32_t& first, uint32_t& span) {
        const double a = std::ceil((from + 1.0) * 0.5 * cells - origin - 0.5) - 1.0;
        const double b = std::floor((to + 1.0) * 0.5 * cells - origin - 0.5) + 1.0;
        if (!std::isfinite(a) || !std::isfinite(b)) {
            return true;
        }
        // Clamped in double first, so the conversions below see 0 .. n - 1 only.
        const double f = std::max(a, 0.0);
        const double l = std::min(b, static_cast<double>(n - 1));
        if (f > l) {
            return false;
        }
        first = static_cast<uint32_t>(f);
        span = static_cast<uint32_t>(l) - first;
        return true;
    };
    if (!range(lo.x, hi.x, m_own.cells.x, chunk.origin.x, m_chunk.x_lo, m_chunk.x_span) ||
        !range(lo.y, hi.y, m_own.cells.y, chunk.origin.y, m_chunk.y_lo, m_chunk.y_span)) {
        return false;
    }
    m_chunk.index_mask = n - 1;
    m_chunk.index_shift = static_cast<uint32_t>(std::countr_zero(n));
    return true;
}
