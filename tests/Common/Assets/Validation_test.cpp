#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "AssetBytes.h"
#include "Common/Assets/AssetLoader.h"
#include "Common/Assets/AssetValidation.h"
#include "LoadHelpers.h"
#include "Support/CaseNames.h"

using namespace asset_bytes;

namespace {

struct BadValue {
    const char* what;
    std::function<void(TestFile&)> damage;
    const char* message; // after "Malformed asset file test.bin: "
};

TestSprite& bomb(TestFile& f) { return f.sprites[0]; }

const BadValue kBadValues[] = {
    // Images are carried as stored: the atlas skips a picture it cannot take (scene test StoredPicture).
    {"pixel bytes", [](TestFile& f) { f.images[0].pixels.pop_back(); }, nullptr},
    {"no channels", [](TestFile& f) { f.images[0].channels = 0; }, nullptr},
    {"negative width", [](TestFile& f) { f.images[0].width = -2; }, nullptr},
    // What each refusal below prevents was seen with the check taken out, the sprite built from the package,
    // cells removed, committed and split, cells returned and its cores exploded, in the sanitizer build.
    // A chunk off the grid or at a taken index is left out of the built sprite, whose counts then hold cells it
    // lacks: the commit stops at its counts' assertion (SpriteCommit.cpp:115), in Release the counts go wrong.
    {"negative chunk index", [](TestFile& f) { bomb(f).chunks[0].index = -1; },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): chunk 0 has index -1 outside 0 to 1"},
    {"chunk index past the grid", [](TestFile& f) { bomb(f).chunks[1].index = 2; },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): chunk 1 has index 2 outside 0 to 1"},
    {"index beyond 32 bits",
     [](TestFile& f) { bomb(f).chunks[1].index = 0x100000001LL; }, // keeps its low 32 bits: 1 repeats nothing
     nullptr},
    {"duplicate chunk index",
     [](TestFile& f) {
         bomb(f).chunks[1].index = 0;
         bomb(f).chunks[1].offset_x = 0;
     },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): chunk 1 repeats index 0"},
    // A cell's place far off the grid overflows the 32-bit square of its mass sum (CellMoments.h:21, UBSan).
    {"offset off its index", [](TestFile& f) { bomb(f).chunks[1].offset_x = 64; },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): chunk 1 (index 1) has offset (64, 0), expected (32, 0)"},
    // Removing the cell indexes the 11 per-type records with its type: stack-buffer-overflow in
    // Sprite::remove_cell (Sprite.h:137), a segmentation fault in Release.
    {"cell type 11",
     [](TestFile& f) {
         bomb(f).chunks[1].cells.push_back({9, 11});
     },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): chunk 1 cell 9 has cell type 11 (0 to 10 expected)"},
    {"removed cell of type 31",
     [](TestFile& f) {
         bomb(f).chunks[0].cells.push_back({1023, 0x3F});
     },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): chunk 0 cell 1023 has cell type 31 (0 to 10 expected)"},
    // The chunk's count is held to its cells at every change: the rows' assertion (SpriteChunk.cpp:67) stops the
    // sprite's first commit; in Release the sprite's counts go wrong.
    {"chunk count of cells", [](TestFile& f) { bomb(f).chunks[0].active = 4; },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): chunk 0 counts 4 active cells, holds 3"},
    // The counts' assertion (SpriteCommit.cpp:115); in Release a count below the cells goes under zero and the
    // first commit destroys the sprite whole.
    {"sprite count of cells", [](TestFile& f) { bomb(f).active = 6; },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): counts 6 active cells, its chunks hold 5"},
    // A type's count below its cells wraps below zero as they go (4294967289 live cells of a core): the core
    // explodes at once; the counts' assertion (SpriteCommit.cpp:115) in checked builds.
    {"group count that would underflow",
     [](TestFile& f) {
         bomb(f).count_groups = false;
         bomb(f).group_counts = {0, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0};
     },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): group 7 counts 0 active cells, the chunks hold 1"},
    // A background sprite's picture is allocated at the cell count (SpritePicture.cpp:14): unbounded beyond it.
    {"cell count", [](TestFile& f) { bomb(f).cells_x = 63; },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): cell count 63 x 32 is not 32 x the chunk grid 2 x 1"},
    // Built as an empty grid: its cores' places divide by zero cells (NaN blasts) and its chunks are left out.
    {"negative chunk grid", [](TestFile& f) { f.sprites[1].chunks_y = -1; },
     "sprite \"piece\" (sprite 1 of 2): chunk grid 1 x -1 is out of range"},
    // A side alone: a chunk at 2047 of 2048 puts cells at x = 65504, whose square overflows the 32-bit mass sum
    // (CellMoments.h:21, UBSan); the bound of 1024 a side stays below the first such side, 1449.
    {"chunk grid 2048 wide", [](TestFile& f) { f.sprites[1].chunks_x = 2048; },
     "sprite \"piece\" (sprite 1 of 2): chunk grid 2048 x 1 is out of range"},
    // 1024 x 1024 chunks: the background picture of its cells asks 4 GiB (SpritePicture.cpp:14); 46341 x 46341
    // chunks a chunk table of 8.6 GB.
    {"huge chunk grid",
     [](TestFile& f) {
         f.sprites[1].chunks_x = 1000;
         f.sprites[1].chunks_y = 1000;
     },
     "sprite \"piece\" (sprite 1 of 2): chunk grid 1000 x 1000 is out of range"},
    // A core's picture goes to the atlas only when its colours fill its size; otherwise it has none.
    {"core colours", [](TestFile& f) { bomb(f).cores[0].color_count = 2; }, nullptr},
    {"core of a negative size",
     [](TestFile& f) {
         bomb(f).cores[0].width = -1;
         bomb(f).cores[0].height = -1;
     },
     nullptr},
    // A core's type indexes the per-type records, whose count it is held to. Alone, a count other than the cells
    // did no harm (the core explodes by its share, its blast bounded); with the row "core without cells" it keeps
    // every core on cells of its own.
    {"core type Filled of another count", [](TestFile& f) { bomb(f).cores[1].type = 1; },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): core 1 starts with 1 cells, the sprite holds 3 of its type 1"},
    {"core type Filled of its count",
     [](TestFile& f) {
         bomb(f).cores[1].type = 1;
         bomb(f).cores[1].initial = 3;
     },
     nullptr},
    // The core update reads the type's record through cell_type_info, which throws std::out_of_range
    // (Sprite.cpp:226) in the tick: the game ends.
    {"core type 11", [](TestFile& f) { bomb(f).cores[1].type = 11; },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): core 1 has type 11 (0 to 10 expected)"},
    {"core starting with its cells + 2^30", [](TestFile& f) { bomb(f).cores[0].initial += 1 << 30; },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): core 0 starts with 1073741825 cells, the sprite holds 1 of its type 2"},
    // The explosion starts at (nan, nan) and so do its shrapnel and items.
    {"core centre not finite", [](TestFile& f) { bomb(f).cores[0].point_y = std::numeric_limits<float>::infinity(); },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): core 0 has its centre at (1.5, inf)"},
    // Nothing reads these against the grid: a core's box, its picture's size and its centre, and a group's root,
    // which is only the point removed cells come back towards.
    {"core box and centre off the grid",
     [](TestFile& f) {
         bomb(f).cores[0].min_x = -5;
         bomb(f).cores[0].max_y = 4000;
         bomb(f).cores[0].point_x = -3.5f;
     },
     nullptr},
    {"core picture wider than the grid",
     [](TestFile& f) {
         bomb(f).cores[0].width = 65;
         bomb(f).cores[0].height = 2;
     },
     nullptr},
    {"two cores of one type", [](TestFile& f) { bomb(f).cores.push_back(bomb(f).cores[0]); }, nullptr},
    {"group roots off the grid",
     [](TestFile& f) {
         bomb(f).roots = {{-1, -1}, {INT32_MIN, INT32_MAX}};
     },
     nullptr},
    // With the count's match to the cells, every core has cells: one of none on a grid of no cells explodes
    // at (inf, nan), its place divided by zero cells.
    {"core without cells", [](TestFile& f) { bomb(f).cores[0].initial = 0; },
     "sprite \"Enemy/Bomb\" (sprite 0 of 2): core 0 starts with 0 cells"},
    // Multi-sprites are carried as stored: the scene checks the ones it places (below).
    {"part name is a prefix", [](TestFile& f) { f.multi_sprites[0].parts[0].sprite = "piec"; }, nullptr},
    {"instance part", [](TestFile& f) { f.multi_sprites[0].instances[1].sprite = 1; }, nullptr},
    {"joint instance", [](TestFile& f) { f.multi_sprites[0].joints[0].i1 = 2; }, nullptr},
    {"instance type -1", [](TestFile& f) { f.multi_sprites[0].instances[1].type = -1; }, nullptr},
    {"attachment cell type -1", [](TestFile& f) { f.multi_sprites[0].parts[0].points[0].cell_type = -1; }, nullptr},
    // The test writer stores max = count + 5; a single range ignores its max.
    {"single particle count ignores its max", [](TestFile& f) { f.particles[0].count = 10000 - 4; }, nullptr},
    {"particle count range above the limit",
     [](TestFile& f) {
         f.particles[0].count = 10000 - 4;
         f.particles[0].single = 0;
     },
     "particle \"game/particles/explosion_spark\" (particle 0 of 1): \"number_to_spawn\" is out of range: must be "
     "at most 10000 (max is 10001)"},
    {"negative particle count", [](TestFile& f) { f.particles[0].count = -50; }, nullptr},
};

class BadValues : public testing::TestWithParam<BadValue> {};

TEST_P(BadValues, AreRejectedNamingTheAsset) {
    const BadValue& c = GetParam();
    TestFile f = sample_file();
    c.damage(f);
    std::istringstream in(file_bytes(f), std::ios::binary);
    testing::internal::CaptureStdout();
    AssetLoadResult r = read_assets(in, "test.bin");
    std::string log = testing::internal::GetCapturedStdout();
    if (c.message == nullptr) {
        EXPECT_FALSE(r.failed) << r.message;
        return;
    }
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.message, std::string("Malformed asset file test.bin: ") + c.message);
    EXPECT_TRUE(is_empty(r.package));
    EXPECT_EQ(log, "\x1b[31m[Assets] " + r.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, BadValues, testing::ValuesIn(kBadValues), test_support::NameByWhat());

// What a user that places a multi-sprite (the scene's snake) holds it to, on the sample file's loaded "snake".
struct PlacedValue {
    const char* what;
    std::function<void(TestFile&)> change;
    const char* message; // null: it places
};

TestMultiSprite& snake(TestFile& f) { return f.multi_sprites[0]; }

const PlacedValue kPlacedValues[] = {
    {"as stored", [](TestFile&) {}, nullptr},
    // Part 0's lookup would fail in the middle of the placement.
    {"part name is a prefix", [](TestFile& f) { snake(f).parts[0].sprite = "piec"; },
     "part 0 names the sprite \"piec\", which is not in the file"},
    // Indices read the parts, the instances and the attachment points.
    {"instance part", [](TestFile& f) { snake(f).instances[1].sprite = 1; }, "instance 1 uses part 1 of 1"},
    {"negative instance part", [](TestFile& f) { snake(f).instances[0].sprite = -1; }, "instance 0 uses part -1 of 1"},
    {"joint instance", [](TestFile& f) { snake(f).joints[0].i1 = 2; }, "joint 0 uses instance 2 of 2"},
    {"joint attachment", [](TestFile& f) { snake(f).joints[0].a1 = 1; },
     "joint 0 uses attachment point 1 of 1 on instance 1"},
    // A sprite each, a link each: the work of one placement.
    {"257 instances", [](TestFile& f) { snake(f).instances.resize(257); }, "257 instances (at most 256)"},
    {"256 instances", [](TestFile& f) { snake(f).instances.resize(256); }, nullptr},
    {"1025 joints", [](TestFile& f) { snake(f).joints.resize(1025); }, "1025 joints (at most 1024)"},
    // Bodies at NaN or past the floats' reach turn the bodies they meet to NaN.
    {"instance at NaN", [](TestFile& f) { snake(f).instances[1].x = std::numeric_limits<float>::quiet_NaN(); },
     "instance 1 is placed at (nan, 0) turned 0: a place must be finite and within 1000 units of the multi-sprite's "
     "origin"},
    {"instance turned inf", [](TestFile& f) { snake(f).instances[0].angle = std::numeric_limits<float>::infinity(); },
     "instance 0 is placed at (0, 0) turned inf: a place must be finite and within 1000 units of the "
     "multi-sprite's origin"},
    {"instance past the reach", [](TestFile& f) { snake(f).instances[1].y = -1000.5f; },
     "instance 1 is placed at (1, -1000.5) turned 0: a place must be finite and within 1000 units of the "
     "multi-sprite's origin"},
    {"instance at the reach", [](TestFile& f) { snake(f).instances[1].y = -1000.0f; }, nullptr},
    // The anchor is the point over the part's cell count.
    {"attachment point at NaN",
     [](TestFile& f) { snake(f).parts[0].points[0].y = std::numeric_limits<float>::quiet_NaN(); },
     "part 0 attachment point 0 at (3, nan) cannot be placed on the 32 x 32 cells"},
    {"attachment point on a sprite of no cells", [](TestFile& f) { f.sprites[1].chunks_x = 0; },
     "part 0 attachment point 0 at (3, 4) cannot be placed on the 0 x 32 cells"},
    // What the game has a behaviour for places.
    {"instance types 2 and -1", // nothing is made of them
     [](TestFile& f) {
         snake(f).instances[0].type = 2;
         snake(f).instances[1].type = -1;
     },
     nullptr},
    {"attachment cell type -1", [](TestFile& f) { snake(f).parts[0].points[0].cell_type = -1; }, nullptr},
    {"attachment point off the cells",
     [](TestFile& f) {
         snake(f).parts[0].points[0].x = -0.25f;
         snake(f).parts[0].points[0].y = 1e-7f;
     },
     nullptr},
};

class PlacedValues : public testing::TestWithParam<PlacedValue> {};

TEST_P(PlacedValues, LoadAndArePlacedOrRefusedByThePlacingUser) {
    const PlacedValue& c = GetParam();
    TestFile f = sample_file();
    c.change(f);
    std::istringstream in(file_bytes(f), std::ios::binary);
    testing::internal::CaptureStdout();
    AssetLoadResult r = read_assets(in, "test.bin");
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(r.failed) << "the loader carries every multi-sprite: " << r.message;
    const Result placed = validate_placeable_multi_sprite(r.package.multi_sprites.m_assets.at(0), r.package);
    if (c.message == nullptr) {
        EXPECT_FALSE(placed.failed) << placed.message;
    } else {
        EXPECT_TRUE(placed.failed);
        EXPECT_EQ(placed.message, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PlacedValues, testing::ValuesIn(kPlacedValues), test_support::NameByWhat());

} // namespace
