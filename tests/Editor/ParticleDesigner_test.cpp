#include "Editor/ParticleDesignerSystem.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "Common/Assets/AssetLoader.h"
#include "Common/Assets/JsonWrite.h"
#include "Engine/Graphics/ParticleBatch.h"
#include "Engine/Graphics/ParticleEvents.h"
#include "Engine/Graphics/RenderEventHandler.h"
#include "Engine/Graphics/Renderer.h"
#include "Engine/Random.h"
#include "Game/Input/EditorInputScheme.h"
#include "GuiHarness.h"
#include "Support/Launcher.h"
#include "Support/SceneHarness.h"

namespace {

using editor_test::GuiHarness;
using test_support::EventRecorder;
using test_support::SceneHarness;

// The default settings, written out by hand in the order of their 18 ranges.
const std::string kDefaultJson =
    R"({"position":{"single":1,"min_or_value":[0,0],"max":[0,0]},"z":{"single":1,"min_or_value":0,"max":0},)"
    R"("angle":{"single":1,"min_or_value":0,"max":0},"angle_xy":{"single":1,"min_or_value":[0,0],"max":[0,0]},)"
    R"("velocity":{"single":1,"min_or_value":[0,0],"max":[0,0]},"velocity_z":{"single":1,"min_or_value":0,"max":0},)"
    R"("damping":{"single":1,"min_or_value":0,"max":0},"angular_velocity":{"single":1,"min_or_value":0,"max":0},)"
    R"("angular_velocity_xy":{"single":1,"min_or_value":[0,0],"max":[0,0]},)"
    R"("angular_damping":{"single":1,"min_or_value":0,"max":0},"life":{"single":1,"min_or_value":0,"max":0},)"
    R"("initial_scale":{"single":1,"min_or_value":[0,0],"max":[0,0]},)"
    R"("final_scale":{"single":1,"min_or_value":[0,0],"max":[0,0]},)"
    R"("factor_scale":{"single":1,"min_or_value":1,"max":0},)"
    R"("initial_color":{"single":1,"min_or_value":[0,0,0,0],"max":[0,0,0,0]},)"
    R"("final_color":{"single":1,"min_or_value":[0,0,0,0],"max":[0,0,0,0]},)"
    R"("factor_color":{"single":1,"min_or_value":1,"max":0},"number_to_spawn":{"single":1,"min_or_value":1,"max":0}})";

class ParticleDesigner : public ::testing::Test {
protected:
    ParticleDesigner() { ParticleDesignerSystem::chosen_particle() = -1; }
    ~ParticleDesigner() override { ParticleDesignerSystem::chosen_particle() = -1; }

    // One editor frame of the designer, then the bus delivers what it published.
    void frame() {
        gui.frame([&] { designer->update(test_support::make_tick(1, 1.0f / 60.0f, false)); });
        harness.engine.event_bus().dispatch();
    }
    void press(const char* button) { ImGui::ActivateItem(GuiHarness::window("Particle Designer")->GetID(button)); }
    // A frame that logs its texts opens every tree node and clips no row.
    void logged_frame() {
        gui.frame_texts([&] { designer->update(test_support::make_tick(1, 1.0f / 60.0f, false)); });
        harness.engine.event_bus().dispatch();
    }
    // Types `text` into the field `id` as a user does after a double click: the field turns into a text box, the
    // characters arrive one frame each.
    void type_into(ImGuiID id, const char* text) {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        g.NavNextActivateId = id;
        g.NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
        logged_frame();
        ASSERT_EQ(g.TempInputId, g.ActiveId) << "the field is a text box";
        ASSERT_NE(g.ActiveId, 0u);
        for (const char* c = text; *c != '\0'; ++c) {
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned int>(*c));
            logged_frame();
        }
    }
    // Presses "Export", which also ends any typing as a click elsewhere does, and returns what it printed.
    std::string export_line() {
        press("Export");
        test_support::StdoutCapture capture;
        logged_frame();
        return capture.finish();
    }
    const ParticleAsset& asset(const char* name) const {
        return harness.scene->assets().get_by_name<ParticleAsset>(name);
    }

    test_support::AssetsWorkingDir dir;
    EditorInputScheme input{nullptr};
    ParticleDesignerSystem* designer = nullptr;
    SceneHarness harness{[this](test_support::HarnessScene& scene) {
        designer = &scene.register_system<ParticleDesignerSystem>(SystemGroup::EditorUi, input);
        scene.register_event_handler<RenderEventHandler>(scene.renderer());
    }};
    EventRecorder<SpawnParticleEvent> spawned{harness.engine.event_bus()};
    GuiHarness gui;
};

TEST_F(ParticleDesigner, ExportBeforeLoadPrintsExactlyTheDefaultSettings) {
    frame();
    press("Export");
    test_support::StdoutCapture capture;
    frame();
    EXPECT_EQ(capture.finish(), kDefaultJson);
    EXPECT_EQ(to_json(ParticleSpawnSettings{}), kDefaultJson);
}

TEST_F(ParticleDesigner, LoadCopiesEveryRangeOfTheChosenAsset) {
    const auto& particles = harness.scene->assets().particles.m_assets;
    ASSERT_FALSE(particles.empty());
    frame();
    press("Load");
    frame();
    EXPECT_EQ(to_json(designer->settings()), kDefaultJson) << "nothing chosen, nothing loaded";

    for (size_t i = 0; i < particles.size(); ++i) {
        ParticleDesignerSystem::chosen_particle() = static_cast<int32_t>(i);
        press("Load");
        frame();
        // The JSON holds every value of the 18 ranges, single flags and hidden max values included.
        EXPECT_EQ(to_json(designer->settings()), to_json(particles[i].spawn)) << particles[i].metadata.name;
        ASSERT_FALSE(spawned.events.empty());
        EXPECT_EQ(to_json(spawned.events.back().settings), to_json(particles[i].spawn))
            << "the preview uses this frame's load";
    }
    EXPECT_NE(to_json(asset("game/particles/explosion_spark").spawn), kDefaultJson);
}

TEST_F(ParticleDesigner, OnlyOnClickSpawnsUnderTheCursorWhileTheButtonIsHeld) {
    frame();
    ASSERT_EQ(spawned.events.size(), 1u) << "by default one emission per frame";
    EXPECT_EQ(spawned.events[0].position, glm::vec2(0.0f, 0.0f));
    spawned.events.clear();

    designer->only_spawn_on_click() = true;
    input.mouse_world = {2.5f, -1.0f};
    frame();
    EXPECT_TRUE(spawned.events.empty());

    input.mouse_down = true;
    frame();
    ASSERT_EQ(spawned.events.size(), 1u);
    EXPECT_EQ(spawned.events[0].position, glm::vec2(2.5f, -1.0f));
    EXPECT_EQ(spawned.events[0].angle, 0.0f);
    input.mouse_world = {-3.0f, 4.0f};
    frame();
    ASSERT_EQ(spawned.events.size(), 2u);
    EXPECT_EQ(spawned.events[1].position, glm::vec2(-3.0f, 4.0f)) << "the emission follows the cursor";
}

// The count is held every frame to what the loader takes: at most 10000 where it is used. Below that it stays as
// set, a count of 0 or less and a random range whose max is below its min too; the unused max of a single count
// is never read and stays as it is.
TEST_F(ParticleDesigner, TheCountIsHeldToWhatTheLoaderTakes) {
    constexpr int32_t kHuge = std::numeric_limits<int32_t>::max();
    constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
    struct Case {
        Range<int32_t> set;
        Range<int32_t> held;
    };
    const Case cases[] = {
        {{false, kHuge, -kHuge}, {false, 10000, -kHuge}},
        {{false, 3, kHuge}, {false, 3, 10000}},
        {{false, -5, 3}, {false, -5, 3}},
        {{false, 7, 2}, {false, 7, 2}},
        {{false, kLeast, 10000}, {false, kLeast, 10000}},
        {{true, 0, -kHuge}, {true, 0, -kHuge}},
        {{true, kHuge, kHuge}, {true, 10000, kHuge}},
        {{true, 40, 0}, {true, 40, 0}},
    };
    for (const Case& c : cases) {
        designer->settings().number_to_spawn = c.set;
        spawned.events.clear();
        frame();
        ASSERT_EQ(spawned.events.size(), 1u);
        const Range<int32_t>& n = spawned.events[0].settings.number_to_spawn;
        EXPECT_EQ(n.single, c.held.single);
        EXPECT_EQ(n.min_or_value, c.held.min_or_value) << c.set.min_or_value << " " << c.set.max;
        EXPECT_EQ(n.max, c.held.max) << c.set.min_or_value << " " << c.set.max;
    }
}

TEST_F(ParticleDesigner, TheDefaultsDrawNothingAndPreviewsLeaveTheGlobalGeneratorAlone) {
    const ParticleBatch& batch = harness.scene->renderer().world_particle_batch();
    frame();
    EXPECT_EQ(spawned.events.size(), 1u);
    EXPECT_EQ(batch.live_count(), 0u) << "life 0: nothing to draw";

    // Every range drawn between two bounds, so each preview particle takes many random draws.
    ParticleSpawnSettings& s = designer->settings();
    s = asset("game/particles/explosion_spark").spawn;
    s.life = {false, 1.0f, 2.0f};
    s.velocity = {false, glm::vec2(-1.0f), glm::vec2(1.0f)};
    s.number_to_spawn = {false, 5, 10};
    const std::mt19937 before = random_generator();
    const std::mt19937 cosmetic_before = cosmetic_random_generator();
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    EXPECT_GE(batch.live_count(), 15u);
    EXPECT_TRUE(random_generator() == before) << "the simulation's sequence is untouched";
    EXPECT_FALSE(cosmetic_random_generator() == cosmetic_before);
}

// The designer's id scopes: the table, the row's label, and the open tree node's label again.
ImGuiID spawn_row_node(const char* row) {
    const ImGuiID table = GuiHarness::window("Particle Designer")->GetID("SpawnTable");
    return ImHashStr(row, 0, ImHashStr(row, 0, table));
}

// With "single" ticked a range shows only its value, but keeps its max: in the working copy and in the preview
// it spawns. Cleared again, the old max is back.
TEST_F(ParticleDesigner, TickingSingleKeepsTheRangesMax) {
    ParticleSpawnSettings& s = designer->settings();
    s.velocity = {false, glm::vec2(1.0f, 2.0f), glm::vec2(3.0f, 4.0f)};
    s.life = {false, 0.5f, 2.5f};
    s.number_to_spawn = {false, 5, 9};
    frame();
    const char* rows[] = {"Velocity", "Life", "Number"};
    // A frame that logs its texts opens every tree node and clips no row, wherever the layout puts the window
    // and however tall it is.
    const auto toggle_all = [&] {
        for (const char* row : rows) {
            ImGui::ActivateItem(ImHashStr("single", 0, spawn_row_node(row)));
            gui.frame_texts([&] { designer->update(test_support::make_tick(1, 1.0f / 60.0f, false)); });
            harness.engine.event_bus().dispatch();
        }
    };
    toggle_all();
    ASSERT_TRUE(s.velocity.single);
    ASSERT_TRUE(s.life.single);
    ASSERT_TRUE(s.number_to_spawn.single);
    EXPECT_EQ(s.velocity.max, glm::vec2(3.0f, 4.0f));
    EXPECT_EQ(s.velocity.min_or_value, glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(s.life.max, 2.5f);
    EXPECT_EQ(s.number_to_spawn.max, 9);
    frame();
    ASSERT_FALSE(spawned.events.empty());
    const ParticleSpawnSettings& preview = spawned.events.back().settings;
    EXPECT_TRUE(preview.velocity.single);
    EXPECT_EQ(preview.velocity.max, glm::vec2(3.0f, 4.0f));
    EXPECT_EQ(preview.life.max, 2.5f);
    EXPECT_EQ(preview.number_to_spawn.max, 9);

    toggle_all();
    EXPECT_FALSE(s.velocity.single);
    EXPECT_FALSE(s.number_to_spawn.single);
    EXPECT_EQ(s.velocity.max, glm::vec2(3.0f, 4.0f));
    EXPECT_EQ(s.life.max, 2.5f);
    EXPECT_EQ(s.number_to_spawn.max, 9);
}

// A value typed into a field of a row, as a user does after a double click: the field turns into a text box, the
// characters arrive one frame each. Every frame logs its texts, which keeps every row open.
struct Typed {
    const char* row;
    const char* text;
    std::string_view key; // the range; the field is its min_or_value
    size_t component;     // 0 for a scalar; the axis of a vector
    float held;           // the value the field holds after it
};

void PrintTo(const Typed& t, std::ostream* os) { *os << t.row << "[" << t.component << "] " << t.text; }

float* typed_field(ParticleSpawnSettings& s, std::string_view key, size_t component) {
    if (key == "life")
        return &s.life.min_or_value;
    if (key == "damping")
        return &s.damping.min_or_value;
    if (key == "factor_scale")
        return &s.factor_scale.min_or_value;
    if (key == "velocity")
        return &s.velocity.min_or_value[static_cast<glm::length_t>(component)];
    return &s.initial_color.min_or_value[static_cast<glm::length_t>(component)];
}

std::string run_builder_on(const std::filesystem::path& sources, const std::filesystem::path& out, int* exit_code) {
    const std::string cmd = std::string("'") + PELLMAR_BUILD_DIR + "/pellmar_asset_builder' '" + sources.string() +
                            "' '" + out.string() + "' 2>&1";
    std::string output;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) {
        *exit_code = -1;
        return output;
    }
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
    }
    const int status = pclose(pipe);
    *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

// Builds an exported line as a particle source with the real asset builder and reads the package back.
void build_exported(const std::string& line, ParticleSpawnSettings* built) {
    test_support::TempDir build;
    const std::filesystem::path source = build.path() / "src/test/typed.particle.json";
    std::filesystem::create_directories(source.parent_path());
    std::ofstream(source, std::ios::binary) << line;
    int exit_code = -1;
    const std::string output = run_builder_on(build.path() / "src", build.path() / "assets.bin", &exit_code);
    ASSERT_EQ(exit_code, 0) << output << "\n" << line;
    testing::internal::CaptureStdout();
    const AssetLoadResult rebuilt = load_assets((build.path() / "assets.bin").string());
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(rebuilt.failed) << rebuilt.message;
    *built = rebuilt.package.get_by_name<ParticleAsset>("test/typed").spawn;
}

// The export of the untouched designer, the default spawn settings (life 0), builds to those settings.
TEST_F(ParticleDesigner, TheDefaultExportBuilds) {
    frame();
    const std::string line = export_line();
    ASSERT_EQ(line, kDefaultJson);
    ParticleSpawnSettings built;
    ASSERT_NO_FATAL_FAILURE(build_exported(line, &built));
    EXPECT_EQ(to_json(built), kDefaultJson);
}

// A count typed into the "Number" row of the default settings stays as typed up to the 10000 the loader takes, and
// the export builds to it.
struct TypedCount {
    const char* text;
    int32_t held;
};

void PrintTo(const TypedCount& t, std::ostream* os) { *os << t.text; }

class ParticleDesignerCountTyping : public ParticleDesigner, public ::testing::WithParamInterface<TypedCount> {};

TEST_P(ParticleDesignerCountTyping, KeepsTheCountAsTypedUpTo10000AndTheExportBuilds) {
    const TypedCount& t = GetParam();
    frame();
    ASSERT_NO_FATAL_FAILURE(type_into(ImHashStr("value", 0, spawn_row_node("Number")), t.text));
    EXPECT_EQ(designer->settings().number_to_spawn.min_or_value, t.held);
    const std::string line = export_line();
    EXPECT_EQ(designer->settings().number_to_spawn.min_or_value, t.held);
    ParticleSpawnSettings built;
    ASSERT_NO_FATAL_FAILURE(build_exported(line, &built));
    EXPECT_TRUE(built.number_to_spawn.single);
    EXPECT_EQ(built.number_to_spawn.min_or_value, t.held);
    EXPECT_EQ(built.life.min_or_value, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, ParticleDesignerCountTyping,
                         ::testing::Values(TypedCount{"0", 0}, TypedCount{"-3", -3}, TypedCount{"10000", 10000},
                                           TypedCount{"20000", 10000},
                                           TypedCount{"-2147483648", std::numeric_limits<int32_t>::min()}),
                         [](const ::testing::TestParamInfo<TypedCount>& info) { return std::to_string(info.index); });

class ParticleDesignerTyping : public ParticleDesigner, public ::testing::WithParamInterface<Typed> {};

// The designer keeps a typed value finite and otherwise as typed, so the exported line of the loaded spark with
// that edit builds, and the package holds the edited value.
TEST_P(ParticleDesignerTyping, KeepsTheFieldFiniteAndTheExportBuilds) {
    const Typed& t = GetParam();
    const auto& particles = harness.scene->assets().particles.m_assets;
    const auto spark = std::find_if(particles.begin(), particles.end(),
                                    [](const ParticleAsset& p) { return p.metadata.name == "engine/particles/spark"; });
    ASSERT_NE(spark, particles.end());
    ParticleDesignerSystem::chosen_particle() = static_cast<int32_t>(spark - particles.begin());
    frame();
    press("Load");
    logged_frame();
    ASSERT_EQ(to_json(designer->settings()), to_json(spark->spawn));

    float* field = typed_field(designer->settings(), t.key, t.component);
    // The field's id: the row's scope, the field's address, then the drag's own label.
    const ImGuiID field_scope = ImHashData(&field, sizeof(field), spawn_row_node(t.row));
    ASSERT_NO_FATAL_FAILURE(type_into(ImHashStr("##value", 0, field_scope), t.text));
    EXPECT_EQ(*field, t.held);

    const std::string line = export_line();
    EXPECT_EQ(*field, t.held);
    EXPECT_EQ(line.find("inf"), std::string::npos) << line;
    EXPECT_EQ(line.find("nan"), std::string::npos) << line;

    ParticleSpawnSettings built;
    ASSERT_NO_FATAL_FAILURE(build_exported(line, &built));
    // The export prints six significant digits, so the value comes back as its six-digit form.
    EXPECT_EQ(*typed_field(built, t.key, t.component), std::strtof(fmt::format("{:.6g}", t.held).c_str(), nullptr));
}

constexpr float kLargest = std::numeric_limits<float>::max();

INSTANTIATE_TEST_SUITE_P(Table, ParticleDesignerTyping,
                         ::testing::Values(Typed{"Life", "2.5", "life", 0, 2.5f},
                                           Typed{"Life", "1e39", "life", 0, kLargest},
                                           Typed{"Life", "-1", "life", 0, -1.0f}, Typed{"Life", "0", "life", 0, 0.0f},
                                           Typed{"Damping", "-5", "damping", 0, -5.0f},
                                           Typed{"Factor Scale", "-1e39", "factor_scale", 0, -kLargest},
                                           Typed{"Factor Scale", "0", "factor_scale", 0, 0.0f},
                                           Typed{"Velocity", "-1e39", "velocity", 1, -kLargest},
                                           Typed{"Init Color", "2", "initial_color", 0, 2.0f},
                                           Typed{"Init Color", "3.5e38", "initial_color", 2, kLargest}),
                         [](const ::testing::TestParamInfo<Typed>& info) { return std::to_string(info.index); });

} // namespace
