// The game's first start on a package the loader reads but the scene cannot run on: one terminal line that
// names the asset (or the value) and the file, and exit code 1, before any play.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Support/CaseNames.h"
#include "Support/Launcher.h"
#include "Support/PackageFiles.h"

using namespace test_support;

namespace {

class LauncherPackage : public testing::TestWithParam<DamagedPackage> {};

TEST_P(LauncherPackage, TheFirstStartEndsWithOneLineNamingTheAssetAndTheFile) {
    const DamagedPackage& c = GetParam();
    TempDir dir;
    if (!write_damaged_package(c, dir.path() / "assets.bin")) {
        GTEST_SKIP() << "this machine cannot make the file";
    }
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
    const std::string fatal = std::string("pellmar: Fatal error: ") +
                              (c.refused_by_loader ? "./assets.bin could not be loaded: " : "") + c.reason;
    EXPECT_NE(result.terminal.find(fatal), std::string::npos) << result.terminal;
    EXPECT_EQ(read_file(dir.path() / "game.log").find("Exiting main"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(RealPackage, LauncherPackage, testing::ValuesIn(damaged_packages()), NameByWhat());

} // namespace
