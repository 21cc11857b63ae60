/*
 * Checks the texture atlas against a live GL context. Writes queued before the texture exists wait
 * for create, and the next update uploads every queued write and empties the queues. Owned byte
 * copies land before borrowed pointers, and a move hands the queues over. The packed atlas gives
 * each image its own pixel rectangle and returns UVs as pixel positions over the atlas size. It
 * refuses images that do not fit or are not four-channel with enough bytes, and it packs from
 * scratch after destroy and create. RecordingContext wraps the shared context so each test can
 * count texture uploads.
 */
#include <gtest/gtest.h>

#include "Engine/Graphics/Color.h"
#include "Engine/Graphics/TextureAtlas.h"
#include "Engine/Graphics/TextureAtlasPacked.h"
#include "Support/GlContext.h"
#include "Support/RecordingContext.h"

namespace {

// Indexes a tightly packed row-major RGBA8 readback at four bytes per texel, so width 8 at (2, 3)
// starts at byte (3 * 8 + 2) * 4 = 104. It repacks the bytes so they compare directly with values
// built by pack_rgba8.
uint32_t texel(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
    size_t i = (size_t{y} * width + x) * 4;
    return pack_rgba8(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
}

// Only the write part is filled, for unsigned-byte RGBA data; the other QueuedRegion members keep
// their defaults.
QueuedRegion rgba_region(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    QueuedRegion r;
    r.write = TextureWrite{UploadFormatRgba, PixelTypeUnsignedByte, x, y, 0, w, h, 1};
    return r;
}

class TextureAtlasTest : public ::testing::Test {
protected:
    // Calls made through counting are tallied in texture_writes, while readback goes to gl
    // directly through the texture record's id.
    RenderContextOpenGL& gl = test_support::gl_context();
    test_support::RecordingContext counting{gl};

    std::vector<uint8_t> read(Handle texture, uint32_t w, uint32_t h) {
        return test_support::read_texture_rgba8(gl.texture_record(texture).id, w, h);
    }
};

TEST_F(TextureAtlasTest, WritesWaitForCreateAndLandOnUpdate) {
    TextureAtlas atlas({TextureType2D, TextureFormatRgba8, 8, 8, 1, 4, 1});
    std::vector<uint32_t> red(4, pack_rgba8(255, 0, 0, 255));
    atlas.queue_write(rgba_region(2, 3, 2, 2), red.data());
    atlas.update(counting); // no texture yet: the write waits
    EXPECT_EQ(counting.texture_writes, 0);
    // The update without a texture keeps the write queued rather than dropping it.
    EXPECT_EQ(atlas.queued_write_count(), 1u);

    atlas.create(counting);
    ASSERT_TRUE(atlas.handle().is_valid());
    atlas.update(counting);
    EXPECT_EQ(counting.texture_writes, 1);
    EXPECT_EQ(atlas.queued_write_count(), 0u);
    std::vector<uint8_t> t = read(atlas.handle(), 8, 8);
    // The 2 x 2 block starting at (2, 3) covers (2..3, 3..4); (1, 3) lies just left of it.
    EXPECT_EQ(texel(t, 8, 2, 3), red[0]);
    EXPECT_EQ(texel(t, 8, 3, 4), red[0]);
    EXPECT_NE(texel(t, 8, 1, 3), red[0]);

    atlas.update(counting); // empty queues: no call
    EXPECT_EQ(counting.texture_writes, 1);
    Handle old = atlas.handle();
    atlas.destroy(counting);
    EXPECT_FALSE(atlas.handle().is_valid());
    // Destroy frees the GL texture itself, not only the atlas's handle.
    EXPECT_FALSE(gl.texture_alive(old));
}

TEST_F(TextureAtlasTest, OwnedWritesLandBeforeBorrowedOnes) {
    TextureAtlas atlas({TextureType2D, TextureFormatRgba8, 4, 4, 1, 4, 1});
    atlas.create(counting);
    std::vector<uint32_t> borrowed(4, pack_rgba8(0, 0, 255, 255));
    std::vector<uint32_t> owned_src(4, pack_rgba8(0, 255, 0, 255));
    // Copies the same 16 bytes, four green texels, so the atlas can own its own buffer once it is
    // moved in.
    std::vector<uint8_t> owned(reinterpret_cast<uint8_t*>(owned_src.data()),
                               reinterpret_cast<uint8_t*>(owned_src.data()) + 16);
    // The borrowed write is queued first, yet it is the one that stays.
    atlas.queue_write(rgba_region(0, 0, 2, 2), borrowed.data());
    atlas.queue_owned_write(rgba_region(1, 1, 2, 2), std::move(owned));
    atlas.update(counting);
    // One upload per queued write, whichever queue holds it.
    EXPECT_EQ(counting.texture_writes, 2);
    std::vector<uint8_t> t = read(atlas.handle(), 4, 4);
    EXPECT_EQ(texel(t, 4, 1, 1), borrowed[0]); // overlap: borrowed last
    // Texel (2, 2) lies only in the owned region, so it keeps the owned colour.
    EXPECT_EQ(texel(t, 4, 2, 2), owned_src[0]);
    EXPECT_EQ(texel(t, 4, 0, 0), borrowed[0]);
    atlas.destroy(counting);
}

TEST_F(TextureAtlasTest, MoveAssignmentTakesOverTheQueues) {
    TextureAtlas a({TextureType2D, TextureFormatRgba8, 4, 4, 1, 4, 1});
    TextureAtlas b({TextureType2DArray, TextureFormatR16ui, 32, 32, 2, 1, 1});
    uint32_t px = 0;
    a.queue_write(rgba_region(0, 0, 1, 1), &px);
    a.queue_owned_write(rgba_region(0, 0, 1, 1), std::vector<uint8_t>(4));
    b = std::move(a);
    EXPECT_EQ(b.queued_write_count(), 2u);
    // The layout follows the queues into the target, replacing b's array layout.
    EXPECT_EQ(b.layout().type, TextureType2D);
    EXPECT_EQ(a.queued_write_count(), 0u); // NOLINT(bugprone-use-after-move): the source is left empty
}

TEST_F(TextureAtlasTest, PackedAtlasUvsArePixelPositionsOverTheSize) {
    TextureAtlasPacked atlas({TextureType2D, TextureFormatRgba8, 1024, 1024, 1, 4, 1});
    atlas.create(counting);
    ImageAsset a;
    a.width = 64;
    a.height = 32;
    a.channels = 4;
    a.pixels.assign(64 * 32 * 4, 0);
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        a.pixels[i] = 200;
        a.pixels[i + 3] = 255;
    }
    ImageAsset b = a;
    b.width = 16;
    b.height = 16;
    b.pixels.assign(16 * 16 * 4, 0);
    for (size_t i = 0; i < b.pixels.size(); i += 4) {
        b.pixels[i + 1] = 100;
        b.pixels[i + 3] = 255;
    }
    std::optional<UvRect> ua = atlas.add_image(a);
    std::optional<UvRect> ub = atlas.add_image(b);
    ASSERT_TRUE(ua && ub);
    EXPECT_EQ(ua->width, 64u);
    EXPECT_EQ(ua->height, 32u);
    EXPECT_FLOAT_EQ(ua->size.x, 64.0f / 1024.0f);
    EXPECT_FLOAT_EQ(ua->size.y, 32.0f / 1024.0f);
    // Scaling the offsets back by 1024 recovers the integer pixel corners; the checks below show
    // the offsets are exact multiples of 1/1024.
    uint32_t ax = static_cast<uint32_t>(ua->offset.x * 1024.0f), ay = static_cast<uint32_t>(ua->offset.y * 1024.0f);
    uint32_t bx = static_cast<uint32_t>(ub->offset.x * 1024.0f), by = static_cast<uint32_t>(ub->offset.y * 1024.0f);
    EXPECT_FLOAT_EQ(ua->offset.x, static_cast<float>(ax) / 1024.0f);
    EXPECT_FLOAT_EQ(ub->offset.y, static_cast<float>(by) / 1024.0f);
    // The two rectangles do not overlap.
    bool apart = bx >= ax + 64 || bx + 16 <= ax || by >= ay + 32 || by + 16 <= ay;
    EXPECT_TRUE(apart);

    atlas.update(counting);
    std::vector<uint8_t> t = read(atlas.handle(), 1024, 1024);
    // Opposite corners of each rectangle hold that image's colour, so update wrote the pixels
    // where the UVs point.
    EXPECT_EQ(texel(t, 1024, ax, ay), pack_rgba8(200, 0, 0, 255));
    EXPECT_EQ(texel(t, 1024, ax + 63, ay + 31), pack_rgba8(200, 0, 0, 255));
    EXPECT_EQ(texel(t, 1024, bx + 15, by + 15), pack_rgba8(0, 100, 0, 255));
    atlas.destroy(counting);
}

TEST_F(TextureAtlasTest, PackedAtlasReportsImagesThatDoNotFit) {
    TextureAtlasPacked atlas({TextureType2D, TextureFormatRgba8, 64, 64, 1, 4, 1});
    atlas.create(counting);
    std::vector<uint32_t> px(64 * 64, pack_rgba8(1, 2, 3, 255));
    QueuedRegion too_wide = rgba_region(0, 0, 65, 1);
    // 65 exceeds the 64-wide atlas, and a refused image queues nothing.
    EXPECT_FALSE(atlas.add_pixels(too_wide, px.data()).has_value());
    EXPECT_EQ(atlas.atlas().queued_write_count(), 0u);

    std::optional<UvRect> full = atlas.add_pixels(rgba_region(0, 0, 64, 64), px.data());
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->offset, glm::vec2(0, 0));
    EXPECT_EQ(full->size, glm::vec2(1, 1));
    // The 64 x 64 image filled the atlas, so even one more pixel is refused.
    EXPECT_FALSE(atlas.add_pixels(rgba_region(0, 0, 1, 1), px.data()).has_value());
    EXPECT_EQ(atlas.atlas().queued_write_count(), 1u);

    // A render restart restarts the packing: the space is free again.
    atlas.update(counting);
    atlas.destroy(counting);
    atlas.create(counting);
    std::optional<UvRect> again = atlas.add_pixels(rgba_region(0, 0, 8, 8), px.data());
    ASSERT_TRUE(again.has_value());
    // Packing starts again at the origin after the texture is recreated.
    EXPECT_EQ(again->offset, glm::vec2(0, 0));
    atlas.destroy(counting);
}

TEST_F(TextureAtlasTest, PackedAtlasRejectsImagesWithoutRgbaPixels) {
    TextureAtlasPacked atlas({TextureType2D, TextureFormatRgba8, 64, 64, 1, 4, 1});
    ImageAsset rgb;
    rgb.width = 4;
    rgb.height = 4;
    rgb.channels = 3;
    rgb.pixels.assign(4 * 4 * 3, 0);
    // Three-channel pixels are refused.
    EXPECT_FALSE(atlas.add_image(rgb).has_value());
    ImageAsset short_pixels;
    short_pixels.width = 4;
    short_pixels.height = 4;
    short_pixels.channels = 4;
    short_pixels.pixels.assign(10, 0);
    // Ten bytes are fewer than the 4 * 4 * 4 = 64 the size needs.
    EXPECT_FALSE(atlas.add_image(short_pixels).has_value());
    EXPECT_EQ(atlas.atlas().queued_write_count(), 0u);
}

} // namespace
