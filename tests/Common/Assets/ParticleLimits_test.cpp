// The game's own assets.bin with one value of its last particle definition changed in place: the loader refuses a
// package whose particles hold a value that is not finite or a count above 10000 an emission, naming the particle
// and the value, and accepts every other value.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Common/Assets/AssetLoader.h"
#include "LoadHelpers.h"
#include "Support/CaseNames.h"
#include "Support/Launcher.h"

namespace {

// The 18 ranges of a particle's spawn settings as the file stores them: a u64 "single", then min_or_value and
// max of `floats` f32 each, or of two 8-byte integers for the count (floats 0).
constexpr int kFloats[18] = {2, 1, 1, 2, 2, 1, 1, 1, 2, 1, 1, 2, 2, 1, 4, 4, 1, 0};
constexpr size_t kSpawnBytes = 392;

enum SpawnRange : int {
    kPosition = 0,
    kZ = 1,
    kVelocity = 4,
    kDamping = 6,
    kLife = 10,
    kFinalScale = 12,
    kInitialColor = 14,
    kFactorColor = 16,
    kCount = 17,
};

size_t range_offset(int range) {
    size_t offset = 0;
    for (int i = 0; i < range; ++i) {
        offset += kFloats[i] == 0 ? 24 : 8 + 8 * static_cast<size_t>(kFloats[i]);
    }
    return offset;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Patch {
    const char* what;
    int range;
    bool max;         // the value patched is max, else min_or_value
    size_t component; // of a vector
    float value;      // for a float range
    int64_t count;    // for the count
    std::optional<uint64_t> single;
    std::optional<int64_t> count_max; // for the count
    const char* refusal;              // after the particle's name; nullptr when the package is accepted
};

void PrintTo(const Patch& p, std::ostream* os) { *os << p.what; }

const Patch kPatches[] = {
    {"infinite life", kLife, false, 0, kInf, 0, {}, {}, "\"life\" is not finite (min_or_value is inf)"},
    {"life of 0", kLife, false, 0, 0.0f, 0, {}, {}, nullptr},
    {"negative z infinity", kZ, false, 0, -kInf, 0, {}, {}, "\"z\" is not finite (min_or_value is -inf)"},
    {"unused max that is not a number",
     kVelocity,
     true,
     1,
     kNaN,
     0,
     1,
     {},
     "\"velocity\" is not finite (max.y is nan)"},
    {"unused negative max", kLife, true, 0, -5.0f, 0, 1, {}, nullptr},
    {"used negative max", kLife, true, 0, -5.0f, 0, 0, {}, nullptr},
    {"colour channel above 1", kInitialColor, false, 2, 1.5f, 0, {}, {}, nullptr},
    {"negative damping", kDamping, false, 0, -0.25f, 0, {}, {}, nullptr},
    {"colour exponent of 0", kFactorColor, false, 0, 0.0f, 0, 1, {}, nullptr},
    {"negative final scale", kFinalScale, false, 0, -1.0f, 0, {}, {}, nullptr},
    {"far but finite position", kPosition, false, 0, 3.4e38f, 0, {}, {}, nullptr},
    {"no particles", kCount, false, 0, 0.0f, 0, 1, {}, nullptr},
    {"the most particles", kCount, false, 0, 0.0f, 10000, 1, {}, nullptr},
    {"one particle past the most",
     kCount,
     false,
     0,
     0.0f,
     10001,
     1,
     {},
     "\"number_to_spawn\" is out of range: must be at most 10000 (min_or_value is 10001)"},
    {"random count whose max is past the most", kCount, false, 0, 0.0f, 5, 0, 10001,
     "\"number_to_spawn\" is out of range: must be at most 10000 (max is 10001)"},
    {"random count whose max is below its min", kCount, false, 0, 0.0f, 5, 0, 2, nullptr},
    {"random count whose min is past the most", kCount, false, 0, 0.0f, 10001, 0, 5,
     "\"number_to_spawn\" is out of range: must be at most 10000 (min_or_value is 10001)"},
    {"unused max of a single count past the most", kCount, false, 0, 0.0f, 5, 1, 20000, nullptr},
};

class PatchedParticle : public testing::TestWithParam<Patch> {};

TEST_P(PatchedParticle, IsRefusedLikeAnyMalformedPackage) {
    const Patch& p = GetParam();
    std::string bytes = test_support::read_file(PELLMAR_ASSETS_BIN);
    ASSERT_GT(bytes.size(), kSpawnBytes);
    const asset_bytes::Loaded real = asset_bytes::load_file_bytes(bytes);
    ASSERT_FALSE(real.result.failed) << real.result.message;
    const auto& particles = real.result.package.particles.m_assets;
    ASSERT_FALSE(particles.empty());

    // Particles come last and the file has no trailer: the last 392 bytes are the last definition's ranges.
    const size_t spawn = bytes.size() - kSpawnBytes;
    float stored_life = 0.0f;
    std::memcpy(&stored_life, bytes.data() + spawn + range_offset(kLife) + 8, sizeof stored_life);
    ASSERT_EQ(stored_life, particles.back().spawn.life.min_or_value) << "the ranges are where this test looks";

    const size_t range = spawn + range_offset(p.range);
    if (p.single) {
        std::memcpy(bytes.data() + range, &*p.single, sizeof(uint64_t));
    }
    if (p.range == kCount) {
        std::memcpy(bytes.data() + range + 8, &p.count, sizeof p.count);
        if (p.count_max) {
            std::memcpy(bytes.data() + range + 16, &*p.count_max, sizeof(int64_t));
        }
    } else {
        const size_t floats = static_cast<size_t>(kFloats[p.range]);
        const size_t at = range + 8 + 4 * ((p.max ? floats : 0) + p.component);
        std::memcpy(bytes.data() + at, &p.value, sizeof p.value);
    }

    const asset_bytes::Loaded loaded = asset_bytes::load_file_bytes(bytes);
    if (p.refusal == nullptr) {
        EXPECT_FALSE(loaded.result.failed) << loaded.result.message;
        return;
    }
    EXPECT_TRUE(loaded.result.failed);
    EXPECT_TRUE(asset_bytes::is_empty(loaded.result.package));
    const std::string expected = fmt::format("particle \"{}\" (particle {} of {}): {}", particles.back().metadata.name,
                                             particles.size() - 1, particles.size(), p.refusal);
    const std::string& message = loaded.result.message;
    ASSERT_GE(message.size(), expected.size()) << message;
    EXPECT_EQ(message.substr(message.size() - expected.size()), expected) << message;
    EXPECT_EQ(message.rfind("Malformed asset file ", 0), 0u) << message;
}

INSTANTIATE_TEST_SUITE_P(Table, PatchedParticle, testing::ValuesIn(kPatches), test_support::NameByWhat());

} // namespace
