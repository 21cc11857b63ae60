/*
 * Checks how the graphics batches turn pushed data into GPU instances and draw commands. Line
 * points are packed as instances, and each line becomes one instanced draw over a shared quad.
 * Sprite, static sprite and line batches give a draw only for what their last upload sent. Packed
 * colours and the quad vertex tables are checked directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Graphics/Color.h"
#include "Engine/Graphics/LineBatch.h"
#include "Engine/Graphics/SpriteBatch.h"
#include "Engine/Graphics/StaticSpriteBatch.h"
#include "Engine/Graphics/ThickLineBatch.h"
#include "Support/GlContext.h"

namespace {

// In 0x80FF3300 the low byte 0x00 is red, 0x33 green, 0xFF blue and the top byte 0x80 alpha, each
// divided by 255.
TEST(Batches, UnpackRgba8IsRedInTheLowByte) {
    glm::vec4 c = unpack_rgba8(0x80FF3300u);
    EXPECT_FLOAT_EQ(c.r, 0.0f);
    EXPECT_FLOAT_EQ(c.g, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 0x80 / 255.0f);
}

// A line of one point has no segment, so it adds neither instances nor a command.
TEST(Batches, ThickLineInstancesAndCommands) {
    ThickLineBatch batch;
    const LinePoint one[] = {{{0, 0}, 1, 0xFFFFFFFFu}};
    batch.add_line(one);
    EXPECT_TRUE(batch.instances().empty());
    EXPECT_TRUE(batch.commands().empty());

    const LinePoint three[] = {{{0, 0}, 0.1f, 0xFF0000FFu}, {{1, 0}, 0.2f, 0xFF00FF00u}, {{2, 0}, 0.3f, 0xFFFF0000u}};
    batch.add_line(three);
    ASSERT_EQ(batch.instances().size(), 4u);
    // Three points are padded to four instances, an even count.
    EXPECT_EQ(batch.instances()[3].point, batch.instances()[2].point); // odd count: the last point repeated
    EXPECT_FLOAT_EQ(batch.instances()[1].width, 0.2f);
    EXPECT_FLOAT_EQ(batch.instances()[1].color.g, 1.0f);
    ASSERT_EQ(batch.commands().size(), 1u);
    // Each segment is one instance of the six-vertex quad, so three points give two instances.
    EXPECT_EQ(batch.commands()[0].vertex_count, 6u);
    EXPECT_EQ(batch.commands()[0].instance_count, 2u);
    EXPECT_EQ(batch.commands()[0].base_instance, 0u);

    const LinePoint two[] = {{{0, 1}, 0.1f, 0}, {{1, 1}, 0.1f, 0}};
    batch.add_line(two);
    ASSERT_EQ(batch.commands().size(), 2u);
    // The second line starts at instance 4, after the first line's padded points. Its two points
    // make one segment.
    EXPECT_EQ(batch.commands()[1].base_instance, 4u);
    EXPECT_EQ(batch.commands()[1].instance_count, 1u);
    EXPECT_EQ(batch.instances().size(), 6u);
}

// Each vertex holds a corner at ±0.5 in x and y, and z picks the end it follows: 0 for A, 1 for B.
TEST(Batches, QuadVerticesAreTwoTrianglesReachingBeyondBothEnds) {
    std::vector<glm::vec3> v = ThickLineBatch::quad_vertices();
    ASSERT_EQ(v.size(), 6u);
    float area = 0.0f;
    for (size_t t = 0; t < 6; t += 3) {
        const glm::vec2 a(v[t]), b(v[t + 1]), c(v[t + 2]);
        area += 0.5f * std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    EXPECT_FLOAT_EQ(area, 1.0f); // the two triangles tile the square without overlap
    for (const glm::vec3& p : v) {
        EXPECT_EQ(std::abs(p.x), 0.5f);
        EXPECT_EQ(std::abs(p.y), 0.5f);
        // Behind A at end A, beyond B at end B: the quad holds both caps.
        EXPECT_EQ(p.z, p.x < 0.0f ? 0.0f : 1.0f);
    }
}

// The draw count comes from what the last upload sent, not from what is pending on the CPU side.
TEST(Batches, UploadEmptiesTheItemsAndItsCountDrivesTheDraw) {
    RenderContextOpenGL& gl = test_support::gl_context();
    SpriteBatch sprites;
    sprites.create(gl, 32, 1024);
    StaticSpriteBatch statics;
    statics.create(gl);
    LineBatch lines;
    lines.create(gl);

    // Before any upload, append_draw adds no draw.
    RenderStep none;
    sprites.append_draw(none);
    EXPECT_EQ(none.draw_count, 0u);

    Transform t{{1, 2}, {0.5f, 0.5f}, 0, 0.25f};
    sprites.push(t, {0.25f, 0.5f, 3});
    sprites.push(t, {0, 0, 0});
    EXPECT_EQ(sprites.instances()[0].model, t.to_matrix());
    EXPECT_EQ(sprites.instances()[0].uvw_offset, glm::vec3(0.25f, 0.5f, 3));
    sprites.upload(gl);
    EXPECT_TRUE(sprites.instances().empty());
    // Pushed after the upload: waits for the next one.
    sprites.push(t, {0, 0, 0});
    RenderStep step;
    sprites.append_draw(step);
    ASSERT_EQ(step.draw_count, 1u);
    // Only the two instances uploaded are drawn; the third push waits for the next upload.
    EXPECT_EQ(step.draws[0].instance_count, 2u);
    EXPECT_EQ(step.draws[0].vertex_count, 6u);
    EXPECT_EQ(step.draws[0].topology, TopologyTriangles);

    statics.push(t, UvRect{{0.5f, 0}, {0.25f, 0.25f}, 8, 8}, {1, 1, 1, 1});
    EXPECT_EQ(statics.instances()[0].uv_offset, glm::vec2(0.5f, 0));
    statics.upload(gl);
    // This second upload sends nothing, and the test expects no draw afterwards.
    statics.upload(gl); // nothing new: no draw
    RenderStep empty_again;
    statics.append_draw(empty_again);
    EXPECT_EQ(empty_again.draw_count, 0u);

    // A line batch draws one line as two vertices with line topology.
    lines.push({0, 0}, {1, 1}, 0xFF0000FFu);
    lines.upload(gl);
    RenderStep line_step;
    lines.append_draw(line_step);
    ASSERT_EQ(line_step.draw_count, 1u);
    EXPECT_EQ(line_step.draws[0].vertex_count, 2u);
    EXPECT_EQ(line_step.draws[0].topology, TopologyLines);
}

// The quad spans -1 to 1 in position. Its texture coordinates run from 0 to the given fraction,
// 32/1024 = 0.03125.
TEST(Batches, SpriteQuadSpansOneChunkOfALayer) {
    std::vector<glm::vec4> q = sprite_quad_vertices(32.0f / 1024.0f);
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(q[0], glm::vec4(-1, -1, 0, 0));
    EXPECT_EQ(q[3], glm::vec4(1, 1, 0.03125f, 0.03125f));
    EXPECT_EQ(q[5], glm::vec4(1, -1, 0.03125f, 0));
}

} // namespace

namespace {

// A trail with one point gives no segment; its second point adds one, with colours unpacked as
// above.
TEST(Batches, ThickLineTakesATrailsPoints) {
    Trail trail(TrailSettings{10, 0.001f, false, false, 0.0f, 0.5f});
    trail.add_point({0, 0}, 0.1f, 0xFF0000FFu);
    ThickLineBatch batch;
    batch.add_line(trail);
    EXPECT_TRUE(batch.commands().empty());
    trail.add_point({1, 0}, 0.2f, 0xFF00FF00u);
    batch.add_line(trail);
    ASSERT_EQ(batch.instances().size(), 2u);
    EXPECT_EQ(batch.instances()[1].point, glm::vec2(1, 0));
    EXPECT_FLOAT_EQ(batch.instances()[1].width, 0.2f);
    EXPECT_FLOAT_EQ(batch.instances()[0].color.r, 1.0f);
    ASSERT_EQ(batch.commands().size(), 1u);
    EXPECT_EQ(batch.commands()[0].instance_count, 1u);
}

} // namespace
