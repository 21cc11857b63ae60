#include "Engine/Physics/CollisionBroadPhase.h"

#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <glm/vec2.hpp>

#include "Engine/DestructibleSprite/Sprite.h"
#include "Engine/DestructibleSprite/SpriteChunkPool.h"
#include "Engine/Math/Transform.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Support/SpriteFixtures.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct SweptCase {
    const char* name;
    glm::vec2 position;
    glm::vec2 velocity;
    float spin;               // rad/s
    glm::vec2 center_of_mass; // sprite-local
};

void PrintTo(const SweptCase& c, std::ostream* os) { *os << c.name; }

class SweptBounds : public ::testing::TestWithParam<SweptCase> {};

// A one-chunk rock, one unit wide at scale 0.5: wherever it is during the step, its square lies in the swept
// bounds. The poses come from a small model worked out apart from the code: the centre of mass moves along the
// velocity and the square turns about it, by v t and w t at time t.
TEST_P(SweptBounds, HoldTheSquareEverywhereAlongTheStep) {
    const SweptCase& c = GetParam();
    SpriteChunkPool pool{32, 1024, 32};
    Sprite sprite(pool, test_support::make_rect_asset(32, 32, 0, 0, 32, 32, 1), false);
    Transform transform;
    transform.position = c.position;
    transform.scale = glm::vec2(0.5f);
    PhysicsBody body(c.position, 0.0f);
    body.center_of_mass = c.center_of_mass;
    body.linear_velocity = c.velocity;
    body.angular_velocity = c.spin;
    const SpritePhysicsProxy proxy = make_sprite_physics_proxy(transform, body, sprite, kDt);

    // In double: the square's corners lie half a unit about the body's position; the pivot lies at the centre of
    // mass's sprite-local offset, scaled by 0.5.
    const double px = c.position.x + 0.5 * c.center_of_mass.x;
    const double py = c.position.y + 0.5 * c.center_of_mass.y;
    for (int step = 0; step <= 8; ++step) {
        const double t = kDt * step / 8.0;
        const double a = c.spin * t;
        const double cs = std::cos(a);
        const double sn = std::sin(a);
        for (const double cx : {-0.5, 0.5}) {
            for (const double cy : {-0.5, 0.5}) {
                const double rx = c.position.x + cx - px;
                const double ry = c.position.y + cy - py;
                const double x = px + c.velocity.x * t + rx * cs - ry * sn;
                const double y = py + c.velocity.y * t + rx * sn + ry * cs;
                // Float rounding of positions far out, and no more.
                const double room = 1e-6 * (std::fabs(x) + std::fabs(y)) + 1e-6;
                EXPECT_GE(x, proxy.swept_bounds.min.x - room) << "eighth " << step;
                EXPECT_LE(x, proxy.swept_bounds.max.x + room) << "eighth " << step;
                EXPECT_GE(y, proxy.swept_bounds.min.y - room) << "eighth " << step;
                EXPECT_LE(y, proxy.swept_bounds.max.y + room) << "eighth " << step;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweptBounds,
    ::testing::Values(
        // Fifty units from the world origin, spinning slowly: a turn about the origin would put the end box
        // 50 x 2 / 60 = 1.7 units off.
        SweptCase{"far_spinning", {40.0f, 30.0f}, {40.0f, 0.0f}, 2.0f, {0.0f, 0.0f}},
        SweptCase{"far_spinning_back", {-3000.0f, 5000.0f}, {0.0f, -20.0f}, -6.0f, {0.0f, 0.0f}},
        // The centre of mass off the middle: the square swings about it.
        SweptCase{"off_centre_pivot", {12.0f, -7.0f}, {5.0f, 5.0f}, 30.0f, {0.6f, -0.4f}},
        // Near the origin and fast: a third of a turn in the step, its corners bulge beyond both ends.
        SweptCase{"whirling_at_the_origin", {0.25f, 0.0f}, {0.0f, 0.0f}, 120.0f, {0.0f, 0.0f}}),
    [](const ::testing::TestParamInfo<SweptCase>& info) { return std::string(info.param.name); });

} // namespace
