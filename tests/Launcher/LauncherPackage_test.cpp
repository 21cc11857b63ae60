// The game's first start on a package the loader reads but the scene cannot run on: one terminal line that
// names the asset (or the value) and the file, and exit code 1, before any play.

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Support/Launcher.h"
#include "Support/PackageFiles.h"

using namespace test_support;

namespace {

struct FirstStartCase {
    const char* what;
    std::function<AssetPackage()> package;
    const char* fatal; // after "pellmar: "
};

const FirstStartCase kCases[] = {
    {"without the snake",
     [] {
         return package_without(built_package(), {AssetKind::MultiSprite, "snake"});
     },
     "Fatal error: ./assets.bin has no multi-sprite \"snake\" (GetByName: No asset found)"},
    {"without the star shape",
     [] {
         return package_without(built_package(), {AssetKind::Sprite, "game/shapes/star"});
     },
     "Fatal error: ./assets.bin has no sprite \"game/shapes/star\" (GetByName: No asset found)"},
    {"without the floor",
     [] {
         return package_without(built_package(), {AssetKind::Sprite, "floor"});
     },
     "Fatal error: ./assets.bin has no sprite \"floor\" (GetByName: No asset found)"},
    {"without the fighter",
     [] {
         return package_without(built_package(), {AssetKind::Sprite, "Enemy/Fighter"});
     },
     "Fatal error: ./assets.bin has no sprite \"Enemy/Fighter\" (GetByName: No asset found)"},
    {"cores of INT32_MAX cells",
     [] {
         AssetPackage package = built_package();
         for (SpriteAsset& sprite : package.sprites.m_assets) {
             for (SpriteCoreData& core : sprite.cores) {
                 core.initialCellCount = std::numeric_limits<int32_t>::max();
             }
         }
         return package;
     },
     "Fatal error: ./assets.bin could not be loaded: Malformed asset file ./assets.bin: sprite \"Enemy/Base\" "
     "(sprite 1 of 22): core 0 starts with 2147483647 cells, the sprite holds 144 of its type 2"},
};

class LauncherPackage : public testing::TestWithParam<FirstStartCase> {};

TEST_P(LauncherPackage, TheFirstStartEndsWithOneLineNamingTheAssetAndTheFile) {
    const FirstStartCase& c = GetParam();
    TempDir dir;
    write_package_file(c.package(), dir.path() / "assets.bin");
    LaunchOptions options;
    options.env = {"SDL_VIDEODRIVER=offscreen"};
    const LaunchResult result = run_launcher(dir.path(), options);

    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(result.exit_code, 1);
    size_t lines = 0;
    for (size_t at = result.terminal.find("pellmar: "); at != std::string::npos;
         at = result.terminal.find("pellmar: ", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << result.terminal;
    EXPECT_NE(result.terminal.find(std::string("pellmar: ") + c.fatal), std::string::npos) << result.terminal;
    EXPECT_EQ(read_file(dir.path() / "game.log").find("Exiting main"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(RealPackage, LauncherPackage, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FirstStartCase>& info) {
                             std::string name;
                             for (const char* ch = info.param.what; *ch != '\0'; ++ch) {
                                 name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
                             }
                             return name;
                         });

} // namespace
