// The game's own assets.bin with one value of its last particle definition changed in place: the loader refuses a
// package whose particles hold a value that is not finite or a count above 10000 an emission, naming the particle
// and the value, and accepts every other value.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Common/Assets/AssetLoader.h"
#include "Common/Assets/JsonWrite.h"
#include "Common/Assets/Range.h"
#include "Engine/Graphics/ParticleBatch.h"
#include "Engine/Random.h"
#include "LoadHelpers.h"
#include "Support/CaseNames.h"
#include "Support/GlContext.h"
#include "Support/Launcher.h"
#include "Support/PackageFiles.h"
#include "Support/RecordingContext.h"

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

// Refused: a value that is not finite, wherever it stands (no export prints it back, and an unused max counts once
// "single" is cleared), and a count in use above 10000 an emission, whose particles all take their draws and
// their write at once. Every other value loads.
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

// Values the format and the particle code give a behaviour for, in a package the game's own writer puts on disk
// field by field (not the asset builder), loaded by the real loader and emitted by the real particle batch on the
// real GL back end. What an emission does is worked out apart from the code: a random count is one draw D giving
// min(a, b) + D mod |b - a|; each particle then takes one draw per random float component; a particle is written
// (one 128-byte instance) only when its life is above 0, and a count below 1 emits nothing and draws no more.
namespace {

// Three particles of a second's life, each taking two draws for its velocity.
ParticleSpawnSettings base() {
    ParticleSpawnSettings s;
    s.velocity = between(glm::vec2(-1.0f), glm::vec2(1.0f));
    s.life = single(1.0f);
    s.number_to_spawn = single(int32_t{3});
    return s;
}

struct Playable {
    const char* what;
    std::function<ParticleSpawnSettings()> settings;
    int draws_per_particle;
    bool written;
    // Checks one written particle, as the GPU holds it.
    std::function<void(const ParticleInstance&)> check;
    // What the eight seeds' random counts reach: some emissions with particles and some without, or none with.
    enum Reach { kAnyCount, kBothSides, kNeverAParticle } reach = kAnyCount;
};

void PrintTo(const Playable& p, std::ostream* os) { *os << p.what; }

constexpr int32_t kLeastInt = std::numeric_limits<int32_t>::min();

const Playable kPlayable[] = {
    // Every range single and 0 but the two exponents (1) and the count (1): one particle, no draws, no life.
    {"the default spawn settings", [] { return ParticleSpawnSettings{}; }, 0, false, nullptr},
    {"life 0",
     [] {
         ParticleSpawnSettings s = base();
         s.life = single(0.0f);
         return s;
     },
     2, false, nullptr},
    {"life drawn between -2 and 0",
     [] {
         ParticleSpawnSettings s = base();
         s.life = between(-2.0f, 0.0f);
         return s;
     },
     3, false, nullptr},
    {"count 0",
     [] {
         ParticleSpawnSettings s = base();
         s.number_to_spawn = single(int32_t{0});
         return s;
     },
     2, true, nullptr},
    {"count -3",
     [] {
         ParticleSpawnSettings s = base();
         s.number_to_spawn = single(int32_t{-3});
         return s;
     },
     2, true, nullptr},
    {"random count -1 to 5",
     [] {
         ParticleSpawnSettings s = base();
         s.number_to_spawn = between(int32_t{-1}, int32_t{5});
         return s;
     },
     2, true, nullptr, Playable::kBothSides},
    {"random count 5 down to -1",
     [] {
         ParticleSpawnSettings s = base();
         s.number_to_spawn = between(int32_t{5}, int32_t{-1});
         return s;
     },
     2, true, nullptr, Playable::kBothSides},
    // The span is 2^31 + 10000, past any 32-bit integer: every count drawn is below 1.
    {"random count INT32_MIN to 10000",
     [] {
         ParticleSpawnSettings s = base();
         s.number_to_spawn = between(kLeastInt, int32_t{10000});
         return s;
     },
     2, true, nullptr, Playable::kNeverAParticle},
    {"colour 2",
     [] {
         ParticleSpawnSettings s = base();
         s.initial_color = single(glm::vec4(2.0f));
         s.final_color = between(glm::vec4(2.0f), glm::vec4(2.0f));
         return s;
     },
     6, true,
     [](const ParticleInstance& p) {
         EXPECT_EQ(p.initial_color, glm::vec4(2.0f));
         EXPECT_EQ(p.final_color, glm::vec4(2.0f));
     }},
    {"negative damping",
     [] {
         ParticleSpawnSettings s = base();
         s.damping = single(-0.5f);
         s.angular_damping = single(-3.0f);
         return s;
     },
     2, true,
     [](const ParticleInstance& p) {
         EXPECT_EQ(p.velocity_damping.w, -0.5f);
         EXPECT_EQ(p.angular_velocity_damping.w, -3.0f);
     }},
    {"exponents 0 and -1",
     [] {
         ParticleSpawnSettings s = base();
         s.factor_scale = single(0.0f);
         s.factor_color = single(-1.0f);
         return s;
     },
     2, true,
     [](const ParticleInstance& p) {
         EXPECT_EQ(p.angle_scale_factor.w, 0.0f);
         EXPECT_EQ(p.color_factor_life.x, -1.0f);
     }},
    {"negative scales",
     [] {
         ParticleSpawnSettings s = base();
         s.initial_scale = single(glm::vec2(-1.0f, -2.0f));
         s.final_scale = single(glm::vec2(-0.5f));
         return s;
     },
     2, true, [](const ParticleInstance& p) { EXPECT_EQ(p.scales, glm::vec4(-1.0f, -2.0f, -0.5f, -0.5f)); }},
};

class PlayableParticle : public testing::TestWithParam<Playable> {};

TEST_P(PlayableParticle, LoadsAndEmitsAsTheFormatSays) {
    const Playable& row = GetParam();
    const ParticleSpawnSettings settings = row.settings();
    AssetPackage package = test_support::built_package();
    ASSERT_FALSE(package.particles.m_assets.empty());
    ParticleAsset& particle = package.particles.m_assets.front();
    particle.spawn = settings;
    test_support::TempDir dir;
    const std::filesystem::path file = dir.path() / "assets.bin";
    test_support::write_package_file(package, file);

    testing::internal::CaptureStdout();
    const AssetLoadResult loaded = load_assets(file.string());
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(loaded.failed) << loaded.message;
    const ParticleSpawnSettings& spawn = loaded.package.get_by_name<ParticleAsset>(particle.metadata.name).spawn;
    ASSERT_EQ(to_json(spawn), to_json(settings)) << "the loader keeps every value as stored";

    test_support::RecordingContext gl(test_support::gl_context());
    ParticleBatch batch;
    batch.create(gl);
    float time = 0.0f;
    bool emitted_some = false;
    bool emitted_none = false;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        time += 10.0f;
        batch.retire(time); // whatever the last seed left has expired
        ASSERT_TRUE(batch.empty());
        batch.upload(gl);
        gl.writes.clear();

        std::mt19937 reference{seed};
        const auto draw = [&] { return static_cast<int64_t>(reference() >> 1); };
        const Range<int32_t>& n = settings.number_to_spawn;
        int64_t count = n.min_or_value;
        if (!n.single && n.min_or_value != n.max) {
            const int64_t low = std::min(n.min_or_value, n.max);
            const int64_t span = std::max(n.min_or_value, n.max) - low;
            count = low + draw() % span;
        }
        for (int64_t i = 0; i < count * row.draws_per_particle; ++i) {
            draw();
        }
        const uint32_t written = row.written && count > 0 ? static_cast<uint32_t>(count) : 0u;

        random_seed(seed);
        batch.emit({0.0f, 0.0f}, 0.0f, spawn);
        batch.upload(gl);
        EXPECT_TRUE(random_generator() == reference) << "seed " << seed << ", count " << count;
        ASSERT_EQ(batch.live_count(), written) << "seed " << seed << ", count " << count;
        uint64_t bytes = 0;
        for (const test_support::RecordingContext::Write& w : gl.writes) {
            bytes += w.size;
        }
        EXPECT_EQ(bytes, uint64_t{written} * sizeof(ParticleInstance)) << "seed " << seed;
        (written > 0 ? emitted_some : emitted_none) = true;
        if (written > 0 && row.check) {
            ParticleInstance p;
            glGetNamedBufferSubData(gl.gl.buffer_record(batch.instance_buffer()).vbo,
                                    static_cast<GLintptr>(batch.head() * sizeof(ParticleInstance)), sizeof p, &p);
            row.check(p);
        }
    }
    if (row.reach == Playable::kBothSides) {
        EXPECT_TRUE(emitted_some && emitted_none) << "the seeds draw counts on both sides of 1";
    }
    if (row.reach == Playable::kNeverAParticle) {
        EXPECT_FALSE(emitted_some);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PlayableParticle, testing::ValuesIn(kPlayable), test_support::NameByWhat());

} // namespace
