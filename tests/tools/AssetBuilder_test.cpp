// The asset builder run on small sources, its output read back through the game's own loader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <stb_image_write.h>
#include <sys/stat.h>

#include "Common/Assets/AssetLoader.h"
#include "Common/Assets/JsonWrite.h"
#include "Game/Scenes/GameSceneAssets.h"
#include "Support/CaseNames.h"
#include "Support/Launcher.h"
#include "Support/PackageFiles.h"
#include "Support/PrivateDisk.h"

namespace fs = std::filesystem;

namespace {

struct BuildRun {
    int exit_code = -1;
    std::string output; // standard output and error together
};

BuildRun run_builder(const fs::path& sources, const fs::path& out, bool game = false) {
    std::string cmd = std::string("'") + PELLMAR_BUILD_DIR + "/pellmar_asset_builder' " + (game ? "--game " : "") +
                      "'" + sources.string() + "' '" + out.string() + "' 2>&1";
    BuildRun run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    int status = pclose(pipe);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// 33 x 3 cells: the drawing straddles the border between two chunks. Centred in a 64 x 32 grid it
// starts at cell (15, 14), so the top text row is y = 16 and the bottom one y = 14.
const char* kTinySprite = R"(; test piece
legend
.  empty
a  filled ff000080
c  core   00ff00
j  joint2 0000ff
grid
a................................
aaaaaaaaaaaaaaaaccaaaaaaaaaaaaaaa
a...............................j
)";

class AssetBuilder : public ::testing::Test {
protected:
    test_support::TempDir dir;
    fs::path sources = dir.path() / "src";
    fs::path out = dir.path() / "assets.bin";

    AssetLoadResult build_and_load() {
        BuildRun run = run_builder(sources, out);
        EXPECT_EQ(run.exit_code, 0) << run.output;
        return load_assets(out.string());
    }
};

TEST_F(AssetBuilder, DerivesChunksGroupsAndCoresOfASpriteAcrossAChunkBorder) {
    write(sources / "test/piece.sprite", kTinySprite);
    AssetLoadResult loaded = build_and_load();
    ASSERT_FALSE(loaded.failed) << loaded.message;
    const SpriteAsset& s = loaded.package.get_by_name<SpriteAsset>("test/piece");

    EXPECT_EQ(s.chunkCount, glm::ivec2(2, 1));
    EXPECT_EQ(s.cellCount, glm::ivec2(64, 32));
    EXPECT_EQ(s.activePixelCount, 36);
    ASSERT_EQ(s.chunks.size(), 2u);
    // Left chunk: x 15..31; right chunk: x 32..47.
    EXPECT_EQ(s.chunks[0].index, 0);
    EXPECT_EQ(s.chunks[0].gridPixelOffset, glm::ivec2(0, 0));
    EXPECT_EQ(s.chunks[0].activePixelCount, 19);
    EXPECT_EQ(s.chunks[1].index, 1);
    EXPECT_EQ(s.chunks[1].gridPixelOffset, glm::ivec2(32, 0));
    EXPECT_EQ(s.chunks[1].activePixelCount, 17);

    // Cell index y * 32 + x with y upwards: the lone top-row cell (15, 16) is index 527, the
    // bottom-row one (15, 14) index 463.
    EXPECT_EQ(s.chunks[0].mask[527], 1);
    EXPECT_EQ(s.chunks[0].color[527], 0x800000ffu);
    EXPECT_EQ(s.chunks[0].mask[463], 1);
    EXPECT_EQ(s.chunks[0].mask[16 * 32 + 16], 0);
    EXPECT_EQ(s.chunks[0].color[16 * 32 + 16], 0u);
    EXPECT_EQ(s.chunks[0].mask[15 * 32 + 31], 2); // core cell (31, 15)
    EXPECT_EQ(s.chunks[1].mask[15 * 32 + 0], 2);  // core cell (32, 15)
    EXPECT_EQ(s.chunks[1].mask[14 * 32 + 15], 8); // joint2 cell (47, 14)

    const int counts[11] = {0, 33, 2, 0, 0, 0, 0, 0, 1, 0, 0};
    for (int t = 0; t < 11; ++t)
        EXPECT_EQ(s.groups[t].activeCount, counts[t]) << "type " << t;
    // The filled cells centre on (30.5, 15.5), the middle of cell (30, 15); the two core cells tie
    // and the first in scan order wins.
    EXPECT_EQ(s.groups[1].root_grid_index_position, glm::ivec2(30, 15));
    EXPECT_EQ(s.groups[2].root_grid_index_position, glm::ivec2(31, 15));
    EXPECT_EQ(s.groups[8].root_grid_index_position, glm::ivec2(47, 14));

    ASSERT_EQ(s.cores.size(), 2u);
    const SpriteCoreData& core = s.cores[0];
    EXPECT_EQ(core.type, 2u);
    EXPECT_EQ(core.min, glm::ivec2(31, 15));
    EXPECT_EQ(core.max, glm::ivec2(32, 15));
    EXPECT_EQ(core.width, 2);
    EXPECT_EQ(core.height, 1);
    EXPECT_FLOAT_EQ(core.gridPointOffset.x, 32.0f);
    EXPECT_FLOAT_EQ(core.gridPointOffset.y, 15.5f);
    EXPECT_EQ(core.initialCellCount, 2);
    EXPECT_EQ(core.color, (std::vector<uint32_t>{0xff00ff00u, 0xff00ff00u}));
    EXPECT_EQ(s.cores[1].type, 8u);
    EXPECT_FLOAT_EQ(s.cores[1].gridPointOffset.x, 47.5f);
    EXPECT_FLOAT_EQ(s.cores[1].gridPointOffset.y, 14.5f);
}

TEST_F(AssetBuilder, OmitsEmptyChunksAndIndexesChunksRowByRow) {
    // An L of 33 x 33 cells in a 2 x 2 chunk grid: column x = 15 and row y = 15; chunk (1, 1) stays empty.
    std::string text = "legend\n. empty\nh filled 808080\ngrid\n";
    for (int row = 0; row < 33; ++row)
        text += row == 32 ? std::string(33, 'h') + "\n" : "h" + std::string(32, '.') + "\n";
    write(sources / "ell.sprite", text);
    AssetLoadResult loaded = build_and_load();
    ASSERT_FALSE(loaded.failed) << loaded.message;
    const SpriteAsset& s = loaded.package.get_by_name<SpriteAsset>("ell");
    EXPECT_EQ(s.chunkCount, glm::ivec2(2, 2));
    EXPECT_EQ(s.activePixelCount, 65);
    ASSERT_EQ(s.chunks.size(), 3u);
    const int indices[3] = {0, 1, 2};
    const glm::ivec2 offsets[3] = {{0, 0}, {32, 0}, {0, 32}};
    const int active[3] = {33, 16, 16};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.chunks[i].index, indices[i]);
        EXPECT_EQ(s.chunks[i].gridPixelOffset, offsets[i]);
        EXPECT_EQ(s.chunks[i].activePixelCount, active[i]);
    }
    EXPECT_EQ(s.chunks[2].mask[15 * 32 + 15], 1); // cell (15, 47), the top of the L
}

TEST_F(AssetBuilder, BuildsImagesParticlesAndMultiSpritesDeterministically) {
    write(sources / "test/piece.sprite", kTinySprite);
    write(sources / "test/icon.image", "legend\n. 00000000\nr ff0000\ng 00ff0080\ngrid\nr.\n.g\n");
    // A 2 x 1 RGBA PNG holding (10, 20, 30, 255) and (200, 100, 50, 128).
    const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
                                 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06,
                                 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44,
                                 0x41, 0x54, 0x78, 0x9c, 0x63, 0xe0, 0x12, 0x91, 0xfb, 0x7f, 0x22, 0xc5, 0xa8,
                                 0x01, 0x00, 0x0b, 0xc4, 0x03, 0x1a, 0x8a, 0x35, 0x4d, 0xec, 0x00, 0x00, 0x00,
                                 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    write(sources / "test/dot.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
    write(sources / "test/puff.particle.json",
          R"({"_note": "x", "life": {"single": 0, "min_or_value": 0.5, "max": 1.5}, "number_to_spawn": 4,
              "velocity": [1, -2]})");
    // The second piece is turned half round, so both joint2 anchors face each other 0.6 apart.
    write(sources / "test/pair.multisprite.json",
          R"({"instances": [{"sprite": "test/piece", "position": [0, 0]},
                            {"sprite": "test/piece", "position": [1.5625, 0], "angle": 3.14159265, "type": "head"}],
              "joints": [{"instances": [0, 1], "cell_types": ["joint2", "joint2"]}]})");
    AssetLoadResult loaded = build_and_load();
    ASSERT_FALSE(loaded.failed) << loaded.message;
    const AssetPackage& p = loaded.package;

    const ImageAsset& icon = p.get_by_name<ImageAsset>("test/icon");
    EXPECT_EQ(icon.width, 2);
    EXPECT_EQ(icon.height, 2);
    EXPECT_EQ(icon.channels, 4);
    // Top row first.
    const std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 128};
    ASSERT_EQ(icon.pixels.size(), pixels.size());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), icon.pixels.data()));

    const ImageAsset& dot = p.get_by_name<ImageAsset>("test/dot");
    EXPECT_EQ(dot.width, 2);
    EXPECT_EQ(dot.height, 1);
    const std::vector<uint8_t> dot_pixels = {10, 20, 30, 255, 200, 100, 50, 128};
    ASSERT_EQ(dot.pixels.size(), dot_pixels.size());
    EXPECT_TRUE(std::equal(dot_pixels.begin(), dot_pixels.end(), dot.pixels.data()));

    const ParticleSpawnSettings& puff = p.get_by_name<ParticleAsset>("test/puff").spawn;
    EXPECT_FALSE(puff.life.single);
    EXPECT_FLOAT_EQ(puff.life.min_or_value, 0.5f);
    EXPECT_FLOAT_EQ(puff.life.max, 1.5f);
    EXPECT_TRUE(puff.number_to_spawn.single);
    EXPECT_EQ(puff.number_to_spawn.min_or_value, 4);
    EXPECT_EQ(puff.velocity.min_or_value, glm::vec2(1.0f, -2.0f));
    EXPECT_TRUE(puff.factor_scale.single); // left out: the designer's default
    EXPECT_FLOAT_EQ(puff.factor_scale.min_or_value, 1.0f);

    const MultiSprite& pair = p.get_by_name<MultiSpriteAsset>("test/pair").data;
    ASSERT_EQ(pair.sprites.size(), 1u);
    EXPECT_EQ(pair.sprites[0].sprite, "test/piece");
    ASSERT_EQ(pair.sprites[0].attachment_points.size(), 1u);
    EXPECT_EQ(pair.sprites[0].attachment_points[0].cell_type, 8);
    EXPECT_EQ(pair.sprites[0].attachment_points[0].r, glm::vec2(47.5f, 14.5f));
    ASSERT_EQ(pair.instances.size(), 2u);
    EXPECT_EQ(pair.instances[1].sprite, 0);
    EXPECT_EQ(pair.instances[1].type, 1u);
    ASSERT_EQ(pair.joints.size(), 1u);
    EXPECT_EQ(pair.joints[0].instance_1, 1);

    // Uuids come from the names: distinct, and the same on every build.
    EXPECT_NE(p.get_id_by_name<SpriteAsset>("test/piece"), Uuid{});
    const std::string first = test_support::read_file(out);
    ASSERT_EQ(run_builder(sources, out).exit_code, 0);
    EXPECT_EQ(test_support::read_file(out), first);
}

struct BadSource {
    const char* name;
    const char* file;
    const char* text;
    const char* message;
};

void PrintTo(const BadSource& bad, std::ostream* os) { *os << bad.name; }

// One instance more than the game places of one multi-sprite.
const std::string kTooManyInstances = [] {
    std::string text = R"({"instances": [)";
    for (int i = 0; i < 257; ++i) {
        text += fmt::format(R"({}{{"sprite": "test/piece", "position": [{}, 0]}})", i == 0 ? "" : ", ", i);
    }
    return text + "]}";
}();

class AssetBuilderRejects : public AssetBuilder, public ::testing::WithParamInterface<BadSource> {};

TEST_P(AssetBuilderRejects, NamingTheFile) {
    const BadSource& bad = GetParam();
    write(sources / "test/piece.sprite", kTinySprite);
    write(sources / bad.file, bad.text);
    write(out, "old");
    BuildRun run = run_builder(sources, out);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find((sources / bad.file).string()), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(bad.message), std::string::npos) << run.output;
    EXPECT_EQ(test_support::read_file(out), "old"); // a failed build leaves the old package alone
}

INSTANTIATE_TEST_SUITE_P(
    Sources, AssetBuilderRejects,
    ::testing::Values(
        // Lines of blank characters other than space and tab once crashed the builder (exit 139).
        BadSource{"OnlyAFormFeed", "a.sprite", "\f", "no \"grid\" section"},
        BadSource{"OnlyAVerticalTab", "a.sprite", "\v\n", "no \"grid\" section"},
        BadSource{"BlankLinesOfEveryKindBeforeABadDirective", "a.sprite", "\f\n\v\n \t\r\n\f\v\nscal 2\n",
                  ":5: unknown directive \"scal\""},
        BadSource{"FormFeedLineInTheLegend", "a.sprite", "legend\n\f\nh\vfilled\f808080\ngrid\nhh\nhx\n",
                  ":6: unknown legend character 'x' in column 2"},
        BadSource{"FormFeedLineInsideTheGrid", "a.sprite", "legend\nh filled 808080\ngrid\nhh\n\f\nhh\n",
                  ":5: blank line inside the grid"},
        BadSource{"UnknownLegendCharacter", "a.sprite", "legend\n. empty\nh filled 808080\ngrid\nhh\nhx\n",
                  ":6: unknown legend character 'x' in column 2"},
        BadSource{"RaggedRows", "a.sprite", "legend\nh filled 808080\ngrid\nhhh\nhh\n", ":5: ragged row"},
        BadSource{"CoreAboveAFifth", "a.sprite", "legend\nh filled 808080\nc core ff0000\ngrid\nhhhc\n",
                  "more than 20%"},
        BadSource{"TwoCoresOfOneType", "a.sprite", "legend\nh filled 808080\nw weak1 ff0000\ngrid\nwhhhhhhhhhhw\n",
                  ":5: the weak1 cells form 2 separate cores; a sprite has at most one core of each type "
                  "(the cells at "
                  "column 12"},
        BadSource{"TwoPieces", "a.sprite", "legend\n. empty\nh filled 808080\ngrid\nh.h\n",
                  ":5: the filled cells form 2 separate pieces; a sprite must be one piece (cells touching "
                  "by a side); "
                  "the piece at column 3 is cut off"},
        // A range breach names the line of its key.
        BadSource{"ParticleCountAboveTheLimit", "a.particle.json", "{\"life\": 1,\n\n \"number_to_spawn\": 10001}",
                  "a.particle.json:3: \"number_to_spawn\" is out of range: must be at most 10000 (min_or_value is "
                  "10001)"},
        BadSource{"ParticleRandomCountAboveTheLimitOnItsLine", "a.particle.json",
                  "{\"life\": 1,\n \"number_to_spawn\": {\"single\": 0, \"min_or_value\": -5,\n \"max\": 10001}}",
                  "a.particle.json:2: \"number_to_spawn\" is out of range: must be at most 10000 (max is 10001)"},
        // The package stores a count as a 32-bit integer.
        BadSource{"ParticleCountBelowA32BitInteger", "a.particle.json", "{\"number_to_spawn\":\n -2147483649}",
                  "a.particle.json:2: \"number_to_spawn\": expected a whole number from -2147483648 to 2147483647"},
        BadSource{"ParticleCountNotWhole", "a.particle.json", "{\"number_to_spawn\": 2.5}",
                  "\"number_to_spawn\": expected a whole number"},
        BadSource{"MissingSprite", "a.multisprite.json",
                  R"({"instances": [{"sprite": "test/missing", "position": [0, 0]}]})",
                  "sprite \"test/missing\" is not among the sources"},
        BadSource{"MissingJointCore", "a.multisprite.json",
                  R"({"instances": [{"sprite": "test/piece", "position": [0, 0]},
                                    {"sprite": "test/piece", "position": [1, 0]}],
                      "joints": [{"instances": [0, 1], "cell_types": ["joint2", "joint3"]}]})",
                  "instance 1 (\"test/piece\") has no joint3 cells to attach to"},
        // What the game's loader refuses in a multi-sprite, the builder refuses in its source.
        BadSource{"InstanceOverflowingAFloat", "a.multisprite.json",
                  "{\"instances\": [{\"sprite\": \"test/piece\",\n \"position\": [0, 1e39]}]}",
                  "a.multisprite.json:2: position y must be a number finite as a 32-bit float"},
        BadSource{"InstanceBeyondTheGamesReach", "a.multisprite.json",
                  R"({"instances": [{"sprite": "test/piece", "position": [-1000.5, 0]}]})",
                  "\"position\": placed at (-1000.5, 0) turned 0: a place must be finite and within 1000 units of "
                  "the multi-sprite's origin"},
        BadSource{"MoreInstancesThanTheGamePlaces", "a.multisprite.json", kTooManyInstances.c_str(),
                  "\"instances\": 257 instances (at most 256)"}),
    [](const ::testing::TestParamInfo<BadSource>& info) { return std::string(info.param.name); });

// A value past the largest float is finite as the JSON's double but infinite as the float the package stores.
struct FloatKind {
    const char* name;
    const char* source; // "@" stands for the value
    int line;
    const char* key;
};
struct Overflow {
    const char* text;
    const char* shown; // as the message prints it
};

void PrintTo(const FloatKind& kind, std::ostream* os) { *os << kind.name; }
void PrintTo(const Overflow& value, std::ostream* os) { *os << value.text; }

class AssetBuilderRefusesAFloatOverflow : public AssetBuilder,
                                          public ::testing::WithParamInterface<std::tuple<FloatKind, Overflow>> {};

TEST_P(AssetBuilderRefusesAFloatOverflow, NamingFileLineAndField) {
    const auto& [kind, value] = GetParam();
    std::string text = kind.source;
    text.replace(text.find('@'), 1, value.text);
    write(sources / "test/hot.particle.json", text);
    write(out, "old");
    const BuildRun run = run_builder(sources, out);
    EXPECT_EQ(run.exit_code, 1);
    const std::string expected = (sources / "test/hot.particle.json").string() + ":" + std::to_string(kind.line) +
                                 ": \"" + kind.key + "\": the value " + value.shown +
                                 " is not finite as a 32-bit float";
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    EXPECT_EQ(test_support::read_file(out), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Table, AssetBuilderRefusesAFloatOverflow,
    ::testing::Combine(
        ::testing::Values(FloatKind{"Scalar", "{\"z\": 0,\n \"life\": @}", 2, "life"},
                          FloatKind{"ScalarMax", "{\"life\": {\"single\": 0,\n \"min_or_value\": 1,\n \"max\": @}}", 3,
                                    "life"},
                          FloatKind{"Vec2",
                                    "{\"life\": 1,\n \"velocity\": {\"single\": 0, \"min_or_value\": [0, 0],\n"
                                    " \"max\": [1,\n @]}}",
                                    4, "velocity"},
                          FloatKind{"Vec4", "{\"life\": 1,\n\n \"initial_color\": [0, 0, @, 1]}", 3, "initial_color"}),
        ::testing::Values(Overflow{"1e39", "1e+39"}, Overflow{"-1e39", "-1e+39"}, Overflow{"3.5e38", "3.5e+38"})),
    [](const ::testing::TestParamInfo<std::tuple<FloatKind, Overflow>>& info) {
        return test_support::case_name(std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).text);
    });

// The largest floats still build, each to the float the loader reads back.
TEST_F(AssetBuilder, BuildsTheLargestFiniteFloats) {
    write(sources / "test/far.particle.json",
          R"({"life": 3.4028234e38, "velocity": [3.4e38, -3.4028235e38], "position": [1e-45, -3e38]})");
    const AssetLoadResult loaded = build_and_load();
    ASSERT_FALSE(loaded.failed) << loaded.message;
    const ParticleSpawnSettings& far = loaded.package.get_by_name<ParticleAsset>("test/far").spawn;
    EXPECT_EQ(far.life.min_or_value, std::numeric_limits<float>::max());
    EXPECT_EQ(far.velocity.min_or_value, glm::vec2(3.4e38f, -std::numeric_limits<float>::max()));
    EXPECT_EQ(far.position.min_or_value, glm::vec2(std::numeric_limits<float>::denorm_min(), -3e38f));
}

// The builder and the game's loader hold a particle definition to one rule: each row's settings go to the builder as
// the designer exports them and to the loader in a package the game's own writer puts on disk, and both accept
// them, holding the values as given, or both refuse them with the same words.
struct SharedRuleCase {
    const char* what;
    ParticleSpawnSettings settings;
    const char* refusal; // nullptr when both accept
};

void PrintTo(const SharedRuleCase& c, std::ostream* os) { *os << c.what; }

ParticleSpawnSettings with_count(bool single, int32_t value, int32_t max) {
    ParticleSpawnSettings s;
    s.life = {true, 1.0f, 0.0f};
    s.number_to_spawn = {single, value, max};
    return s;
}

const SharedRuleCase kSharedRuleCases[] = {
    {"the default spawn settings", ParticleSpawnSettings{}, nullptr},
    {"count 0", with_count(true, 0, 0), nullptr},
    {"count -3", with_count(true, -3, 0), nullptr},
    {"count 10000", with_count(true, 10000, 0), nullptr},
    {"random count -1 to 5", with_count(false, -1, 5), nullptr},
    {"random count 5 down to -1", with_count(false, 5, -1), nullptr},
    {"random count INT32_MIN to 10000", with_count(false, std::numeric_limits<int32_t>::min(), 10000), nullptr},
    {"unused max of a single count past 10000", with_count(true, 2, std::numeric_limits<int32_t>::max()), nullptr},
    {"colour 2, negative damping and exponent 0",
     [] {
         ParticleSpawnSettings s;
         s.life = {false, -1.0f, 0.0f};
         s.initial_color = {true, glm::vec4(2.0f, 0.5f, -1.0f, 2.0f), glm::vec4(0.0f)};
         s.damping = {false, -0.5f, -0.25f};
         s.factor_scale = {true, 0.0f, 0.0f};
         s.factor_color = {false, -2.0f, 0.0f};
         return s;
     }(),
     nullptr},
    {"count 10001", with_count(true, 10001, 0),
     "\"number_to_spawn\" is out of range: must be at most 10000 (min_or_value is 10001)"},
    {"random count whose max is 10001", with_count(false, -5, 10001),
     "\"number_to_spawn\" is out of range: must be at most 10000 (max is 10001)"},
    {"random count whose min is INT32_MAX", with_count(false, std::numeric_limits<int32_t>::max(), 0),
     "\"number_to_spawn\" is out of range: must be at most 10000 (min_or_value is 2147483647)"},
};

class ParticleRuleOfBuilderAndLoader : public AssetBuilder, public ::testing::WithParamInterface<SharedRuleCase> {};

TEST_P(ParticleRuleOfBuilderAndLoader, IsOne) {
    const SharedRuleCase& c = GetParam();
    const std::string json = to_json(c.settings);
    write(sources / "test/shared.particle.json", json);
    const BuildRun run = run_builder(sources, out);

    AssetPackage package;
    package.particles.m_assets.push_back({{"test/shared", Uuid{}}, c.settings});
    const fs::path written = dir.path() / "written.bin";
    test_support::write_package_file(package, written);
    testing::internal::CaptureStdout();
    const AssetLoadResult loaded = load_assets(written.string());
    testing::internal::GetCapturedStdout();

    if (c.refusal == nullptr) {
        ASSERT_EQ(run.exit_code, 0) << run.output << json;
        ASSERT_FALSE(loaded.failed) << loaded.message;
        testing::internal::CaptureStdout();
        const AssetLoadResult built = load_assets(out.string());
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(built.failed) << built.message;
        EXPECT_EQ(to_json(built.package.get_by_name<ParticleAsset>("test/shared").spawn), json);
        EXPECT_EQ(to_json(loaded.package.get_by_name<ParticleAsset>("test/shared").spawn), json);
        return;
    }
    EXPECT_EQ(run.exit_code, 1);
    const std::string at = (sources / "test/shared.particle.json").string() + ":1: ";
    EXPECT_NE(run.output.find(at + c.refusal), std::string::npos) << run.output;
    EXPECT_TRUE(loaded.failed);
    EXPECT_EQ(loaded.message, "Malformed asset file " + written.string() +
                                  ": particle \"test/shared\" (particle 0 of 1): " + c.refusal);
}

INSTANTIATE_TEST_SUITE_P(Table, ParticleRuleOfBuilderAndLoader, ::testing::ValuesIn(kSharedRuleCases),
                         test_support::NameByWhat());

struct FullDisk {
    const char* name;
    int image_rows;     // of 200 red pixels each: 100 rows are 80,000 pixel bytes, more than the disk holds
    bool fill_the_rest; // the old package is followed by a file that takes every free block
};

void PrintTo(const FullDisk& c, std::ostream* os) { *os << c.name; }

class AssetBuilderOnAFullDisk : public AssetBuilder, public ::testing::WithParamInterface<FullDisk> {};

// The package lands on a 64 KiB disk of the test's own that already holds an old package. The child that sees the
// disk leaves what it found in files beside the sources.
TEST_P(AssetBuilderOnAFullDisk, FailsNamingThePackageAndKeepsTheOldOneWhole) {
    const FullDisk& c = GetParam();
    std::string image = "legend\nr ff0000\ngrid\n";
    for (int row = 0; row < c.image_rows; ++row)
        image += std::string(200, 'r') + "\n";
    write(sources / "test/icon.image", image);
    const fs::path disk = dir.path() / "small";
    const fs::path package = disk / "assets.bin";
    std::string old(20000, '\0');
    for (size_t i = 0; i < old.size(); ++i)
        old[i] = static_cast<char>('A' + i % 53);

    const test_support::PrivateDiskOutcome outcome = test_support::run_on_private_disk(disk, "64k", [&] {
        write(package, old);
        if (c.fill_the_rest) {
            FILE* filler = std::fopen((disk / "filler").c_str(), "wb");
            const std::string block(4096, 'f');
            while (filler && std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
                   std::fflush(filler) == 0) {
            }
            if (filler)
                std::fclose(filler);
        }
        const BuildRun run = run_builder(sources, package);
        std::set<std::string> sorted;
        for (const auto& entry : fs::directory_iterator(disk))
            sorted.insert(entry.path().filename().string());
        std::string names;
        for (const std::string& name : sorted)
            names += name + "\n";
        write(dir.path() / "exit", std::to_string(run.exit_code));
        write(dir.path() / "output", run.output);
        write(dir.path() / "names", names);
        write(dir.path() / "package", test_support::read_file(package));
        return 0;
    });
    if (!outcome.permitted)
        GTEST_SKIP() << test_support::kMountingNotPermitted;
    ASSERT_EQ(outcome.exit_code, 0);
    const std::string output = test_support::read_file(dir.path() / "output");
    EXPECT_EQ(test_support::read_file(dir.path() / "exit"), "1") << output;
    EXPECT_NE(output.find(package.string() + ": cannot be written"), std::string::npos) << output;
    EXPECT_NE(output.find("No space left on device"), std::string::npos) << output;
    EXPECT_EQ(output.find("images"), std::string::npos) << "no success line: " << output;
    EXPECT_TRUE(test_support::read_file(dir.path() / "package") == old) << "the old package is kept byte for byte";
    EXPECT_EQ(test_support::read_file(dir.path() / "names"), c.fill_the_rest ? "assets.bin\nfiller\n" : "assets.bin\n")
        << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Table, AssetBuilderOnAFullDisk,
                         ::testing::Values(FullDisk{"SmallPackageOnAFullDisk", 1, true},
                                           FullDisk{"PackageLargerThanTheDisk", 100, false}),
                         [](const ::testing::TestParamInfo<FullDisk>& info) { return std::string(info.param.name); });

// A package its owner made read-only is kept as it is; one of a mode of the owner's own is replaced and keeps
// that mode, and the temporary file a killed build left beside it goes.
struct OutputMode {
    const char* name;
    mode_t mode;
    bool refused;
};

void PrintTo(const OutputMode& c, std::ostream* os) { *os << c.name; }

class AssetBuilderOverAnOldPackage : public AssetBuilder, public ::testing::WithParamInterface<OutputMode> {};

TEST_P(AssetBuilderOverAnOldPackage, KeepsAReadOnlyOneAndTheModeOfAReplacedOne) {
    const OutputMode& c = GetParam();
    write(sources / "test/piece.sprite", kTinySprite);
    const std::string old = "an old package";
    write(out, old);
    const fs::path leftover = dir.path() / "assets.bin.partial-1f-0-9a";
    write(leftover, "half a package");
    ASSERT_EQ(chmod(out.c_str(), c.mode), 0);
    const BuildRun run = run_builder(sources, out);
    struct stat info {};
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode) << std::oct << (info.st_mode & 07777);
    if (c.refused) {
        EXPECT_EQ(run.exit_code, 1) << run.output;
        EXPECT_EQ(run.output, "asset error: " + out.string() +
                                  ": cannot be written: Is read-only (no write permission for its owner); the "
                                  "previous package is kept\n");
        EXPECT_TRUE(test_support::read_file(out) == old) << "the old package, byte for byte";
        EXPECT_TRUE(fs::exists(leftover)) << "a refused build changes nothing";
        return;
    }
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const AssetLoadResult loaded = load_assets(out.string());
    EXPECT_FALSE(loaded.failed) << loaded.message;
    EXPECT_FALSE(fs::exists(leftover)) << "the killed build's temporary file is removed";
}

INSTANTIATE_TEST_SUITE_P(Table, AssetBuilderOverAnOldPackage,
                         ::testing::Values(OutputMode{"read_only", 0444, true},
                                           OutputMode{"its_owner_s_alone", 0600, false},
                                           OutputMode{"written_by_its_group", 0664, false}),
                         [](const ::testing::TestParamInfo<OutputMode>& info) { return std::string(info.param.name); });

// Every blank character separates words and makes a blank line alike: the same sprite written with form
// feeds, vertical tabs, carriage returns or tabs builds the very package that spaces build.
TEST_F(AssetBuilder, EveryBlankCharacterBuildsWhatSpacesBuild) {
    const std::string plain = "legend\n\n.  empty\na  filled ff000080\ngrid\naa.\n.aa\n";
    write(sources / "test/piece.sprite", plain);
    ASSERT_EQ(run_builder(sources, out).exit_code, 0);
    const std::string expected = test_support::read_file(out);
    for (const char blank : {'\t', '\r', '\f', '\v'}) {
        SCOPED_TRACE(static_cast<int>(blank));
        std::string text = plain;
        std::replace(text.begin(), text.end(), ' ', blank);
        // The empty line too: a line of that one character.
        text.replace(text.find("\n\n"), 2, std::string("\n") + blank + "\n");
        write(sources / "test/piece.sprite", text);
        const BuildRun run = run_builder(sources, out);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(test_support::read_file(out), expected);
    }
}

// The game's own content passes the game checks; an oversized bomb does not.
TEST_F(AssetBuilder, GameContentCheckRejectsABombTooLargeToBeLifted) {
    const fs::path real = fs::path(PELLMAR_SOURCE_ROOT) / "SourceAssets";
    fs::copy(real, sources, fs::copy_options::recursive);
    ASSERT_EQ(run_builder(sources, out, true).exit_code, 0);

    std::string bomb = "legend\nh filled 808080\nc core ff0000\ngrid\n";
    for (int row = 0; row < 15; ++row)
        bomb += row == 7 ? "hhhhhhhccchhhhh\n" : "hhhhhhhhhhhhhhh\n";
    write(sources / "Enemy/Bomb.sprite", bomb);
    BuildRun run = run_builder(sources, out, true);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find("Enemy/Bomb.sprite: a bomb may have at most 200 live cells"), std::string::npos)
        << run.output;

    fs::remove(sources / "Enemy/Bomb.sprite");
    run = run_builder(sources, out, true);
    EXPECT_NE(run.output.find("Enemy/Bomb.sprite: missing: the game looks up the sprite \"Enemy/Bomb\""),
              std::string::npos)
        << run.output;
}

// Ships launch half a unit from the station's hangar along its four local axes: a bar reaching into the
// place to the right of the hangar is rejected, though the hangar itself stays open.
TEST_F(AssetBuilder, GameContentCheckRejectsAStationThatBlocksALaunchPlace) {
    const fs::path real = fs::path(PELLMAR_SOURCE_ROOT) / "SourceAssets";
    fs::copy(real, sources, fs::copy_options::recursive);
    std::ifstream in(sources / "Enemy/Station.sprite");
    std::string text, line;
    int row = -1;
    while (std::getline(in, line)) {
        if (row >= 0) {
            // Text row 41 holds cell row 45 (scale 2, rows top first); fill from cell 60 up to the spoke.
            if (row == 41) {
                for (size_t c = 30; c < line.size() && line[c] == '.'; ++c)
                    line[c] = 'h';
            }
            ++row;
        }
        if (line == "grid")
            row = 0;
        text += line + "\n";
    }
    in.close();
    write(sources / "Enemy/Station.sprite", text);
    const BuildRun run = run_builder(sources, out, true);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find("Enemy/Station.sprite: \"Enemy/Fighter\" launched toward (1, 0) from the hangar"),
              std::string::npos)
        << run.output;
}

} // namespace

namespace {

// The game check requires every asset the game scene looks up, from the scene's own list: the game's sources
// less any one of them fail, naming the source file that would make it.
TEST_F(AssetBuilder, GameContentCheckRequiresEveryAssetTheSceneLooksUp) {
    const fs::path real = fs::path(PELLMAR_SOURCE_ROOT) / "SourceAssets";
    fs::copy(real, sources, fs::copy_options::recursive);
    for (const AssetName& asset : scene_assets::kAll) {
        SCOPED_TRACE(std::string(asset.name));
        const char* extension = asset.kind == AssetKind::Particle      ? ".particle.json"
                                : asset.kind == AssetKind::Image       ? ".image"
                                : asset.kind == AssetKind::MultiSprite ? ".multisprite.json"
                                                                       : ".sprite";
        const char* kind = asset.kind == AssetKind::Particle      ? "particle definition"
                           : asset.kind == AssetKind::Image       ? "image"
                           : asset.kind == AssetKind::MultiSprite ? "multi-sprite"
                                                                  : "sprite";
        const std::string file = std::string(asset.name) + extension;
        const fs::path moved = dir.path() / "moved";
        fs::rename(sources / file, moved);
        const BuildRun run = run_builder(sources, out, true);
        fs::rename(moved, sources / file);
        EXPECT_EQ(run.exit_code, 1) << run.output;
        EXPECT_NE(
            run.output.find(file + ": missing: the game looks up the " + kind + " \"" + std::string(asset.name) + "\""),
            std::string::npos)
            << run.output;
    }
}

} // namespace

namespace {

// An image wider than a texture may be builds, as the game's loader takes it (the atlas skips it): the builder
// and the loader agree on both sides of the old bound.
TEST_F(AssetBuilder, AnImageWiderThanATextureBuildsAsTheGameLoadsIt) {
    const auto write_png = [&](int width) {
        fs::create_directories(sources);
        const std::vector<uint32_t> pixels(static_cast<size_t>(width), 0xff3366ccu);
        ASSERT_NE(stbi_write_png((sources / "wide.png").c_str(), width, 1, 4, pixels.data(), width * 4), 0);
    };
    for (const int width : {16384, 16385}) {
        SCOPED_TRACE(width);
        write_png(width);
        const BuildRun run = run_builder(sources, out);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const AssetLoadResult built = load_assets(out.string());
        ASSERT_FALSE(built.failed) << built.message;
        ASSERT_EQ(built.package.images.m_assets.size(), 1u);
        EXPECT_EQ(built.package.images.m_assets[0].width, width);
    }
}

// The game's sources with a snake of 256 instances, 254 of them segments filling 9 x 9 chunks (81 each): a snake
// takes 1 + 254 x 81 + 1 = 20576 chunks, and "Load some snakes" places two and the ship's one, 41153, more than
// the pool's 32768. The game check refuses it naming the snake's source; the plain build does not judge it.
TEST_F(AssetBuilder, GameContentCheckRefusesASnakeLoaderLargerThanTheChunkPool) {
    const fs::path real = fs::path(PELLMAR_SOURCE_ROOT) / "SourceAssets";
    fs::copy(real, sources, fs::copy_options::recursive);

    std::ifstream in(sources / "snake/segment.sprite");
    std::string segment, line;
    bool grid = false;
    const std::string filled_row = std::string(288, 'g') + "\n";
    while (std::getline(in, line)) {
        // The 32 x 32 drawing in the middle of 288 x 288 filled cells, its own empty cells filled too, so that it
        // stays one piece whose centre, and so its knobs' places, are the drawing's.
        if (grid) {
            std::replace(line.begin(), line.end(), '.', 'g');
            line = std::string(128, 'g') + line + std::string(128, 'g');
        }
        segment += line + "\n";
        if (line == "grid") {
            grid = true;
            for (int row = 0; row < 128; ++row) {
                segment += filled_row;
            }
        }
    }
    in.close();
    for (int row = 0; row < 128; ++row) {
        segment += filled_row;
    }
    write(sources / "snake/segment.sprite", segment);

    // Spaced as the game's snake is, each piece joined to the one before it.
    std::string snake = R"({"instances": [{"sprite": "snake/head", "position": [0, 0], "type": "head"})";
    for (int i = 1; i <= 255; ++i) {
        snake +=
            fmt::format(R"(, {{"sprite": "snake/{}", "position": [{}, 0]}})", i < 255 ? "segment" : "tail", -1.44 * i);
    }
    snake += R"(], "joints": [)";
    for (int i = 0; i < 255; ++i) {
        snake += fmt::format(R"({}{{"instances": [{}, {}], "cell_types": ["joint3", "joint2"]}})", i == 0 ? "" : ", ",
                             i, i + 1);
    }
    write(sources / "snake.multisprite.json", snake + "]}");

    write(out, "old");
    const BuildRun game = run_builder(sources, out, true);
    EXPECT_EQ(game.exit_code, 1);
    EXPECT_NE(game.output.find((sources / "snake.multisprite.json").string() +
                               ": the game would refuse the package: the loader \"Load some snakes\" places 41153 "
                               "chunks at once, more than the 32768 of the sprite chunk pool"),
              std::string::npos)
        << game.output;
    EXPECT_EQ(test_support::read_file(out), "old");

    EXPECT_EQ(run_builder(sources, out).exit_code, 0) << "without the game check nothing places the snake";
}

} // namespace
