// The test bed's two surfaces: the welcome panel drawn in every ticked frame and the editor's viewport menu.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "Common/Assets/AssetPackage.h"
#include "Editor/EditorSpriteRemoveCellWithMouseSystem.h"
#include "Engine/Engine/EditorLayout.h"
#include "Engine/Engine/Engine.h"
#include "Engine/Engine/GuiWindowFit.h"
#include "Engine/Engine/Systems/Sprite/RockEntity.h"
#include "Engine/EntityPool.h"
#include "Engine/Handle.h"
#include "Engine/Log.h"
#include "Game/Components/ItemSink.h"
#include "Game/Entities/GameEntityLists.h"
#include "Game/Scenes/GameScene.h"
#include "Game/Scenes/GameSceneAssets.h"
#include "Game/Systems/Camera/CameraControllerSystem.h"
#include "Game/Systems/Player/PlayerCloudEffectSystem.h"

namespace {

void load(GameScene& scene, const Loader& loader) {
    scene.reset();
    scene.place(loader);
    // Nothing follows a scene without a ship, so it is shown around the origin where it was built.
    const bool has_player = std::any_of(loader.steps.begin(), loader.steps.end(),
                                        [](const LoadStep& step) { return step.kind == LoadStep::Player; });
    if (!has_player) {
        Camera& camera = scene.camera();
        camera.position = glm::vec3(0.0f);
        camera.update_matrices();
    }
}

// The scene is also drawn outside a GUI frame (tests, benchmarks, windowless runs): no panel then.
bool gui_frame_open() {
    const ImGuiContext* context = ImGui::GetCurrentContext();
    return context != nullptr && context->WithinFrameScope;
}

// A clickable address: link-coloured, underlined, a hand over it.
bool text_link(std::string_view address) {
    const ImVec4 color(0.40f, 0.65f, 1.00f, 1.00f);
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    const std::string label(address);
    const bool clicked = ImGui::SmallButton(label.c_str());
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y), max, ImGui::GetColorU32(color));
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    return clicked;
}

// A checkbox on a byte switch that moves its system between a running group and the parked one.
void system_switch(GameScene& scene, const char* label, uint8_t& flag, std::string_view system) {
    bool value = flag != 0;
    if (ImGui::Checkbox(label, &value)) {
        flag = value ? 1 : 0;
        scene.transition_system(system, value ? SystemGroup::Tick : SystemGroup::Unused);
    }
}

} // namespace

void GameScene::reset() {
    EntityPool& pool = entity_pool();
    pool.clear();
    // The sprites just dropped only marked their chunks freed; the commit would hand the slots back at the next
    // tick, after the loader has placed its own.
    m_chunk_pool.apply_pending();
    register_rock_entity_list(pool);
    register_entity_lists();
    // A ship that was a cloud is gone with its cloud; the effect waits parked as at start-up.
    for (const auto& system : systems()[SystemGroup::Unused]) {
        if (system->name() == PlayerCloudEffectSystem::kName) {
            return;
        }
    }
    transition_system(PlayerCloudEffectSystem::kName, SystemGroup::Unused);
}

void GameScene::place(const Loader& loader) {
    for (const LoadStep& step : loader.steps) {
        switch (step.kind) {
        case LoadStep::Player:
            m_factory.create_player(step.position);
            break;
        case LoadStep::Enemy:
            m_factory.create_enemy(EnemyRequest{step.enemy, step.position, step.velocity});
            break;
        case LoadStep::Rock: {
            RockRequest request;
            request.position = step.position;
            request.angle = step.angle;
            request.velocity = step.velocity;
            request.angular_velocity = step.spin;
            request.sprite = assets().get_id_by_name<SpriteAsset>(step.asset);
            m_factory.create_rock(request);
            break;
        }
        case LoadStep::Snake:
            m_factory.create_multi_sprite(step.position, assets().get_by_name<MultiSpriteAsset>(step.asset));
            break;
        }
    }
    entity_pool().flush();
}

void GameScene::open_feedback_link() {
    const std::vector<std::string> argv = {"xdg-open", std::string(kFeedbackAddress)};
    const Result result = m_link_launcher ? m_link_launcher(argv) : Result::fail("No link launcher");
    if (result.failed) {
        LogGuard scope(LogLevelError, LogGame, 1);
        LOGF("Could not open {}: {}", kFeedbackAddress, result.message);
    }
}

void GameScene::place_welcome_window() {
    // In game mode the panel floats, first at the display's top right, clear of the side panel on the left and of
    // the ship in the middle; the user may move it and it keeps that place. It always lies whole in the display,
    // also when the display got smaller than where it was left.
    constexpr float kMargin = 10.0f;
    const ImGuiViewport* main = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(main->WorkPos.x + main->WorkSize.x - kMargin, main->WorkPos.y + kMargin),
                            ImGuiCond_FirstUseEver, ImVec2(1.0f, 0.0f));
    keep_next_window_inside(kWelcomeWindow, ImRect(main->WorkPos, ImVec2(main->WorkPos.x + main->WorkSize.x,
                                                                         main->WorkPos.y + main->WorkSize.y)));
}

void GameScene::draw_test_bed_window() {
    if (!gui_frame_open()) {
        return;
    }
    // In the editor the panel has a tile of its own; its window is another than game mode's, so that neither
    // takes the other's place and size, in the session or from the GUI's settings file.
    const bool in_tile = has_engine() && engine().editor_mode();
    if (!in_tile) {
        place_welcome_window();
    }
    const bool open = in_tile ? begin_editor_panel(EditorPanel::Welcome, kWelcomeTile) : ImGui::Begin(kWelcomeWindow);
    if (!open) {
        ImGui::End();
        return;
    }
    ImGui::TextUnformatted("Welcome to this test bed version of Pellmar!");
    ImGui::TextUnformatted("Feedback is welcome at");
    ImGui::SameLine();
    if (text_link(kFeedbackAddress)) {
        open_feedback_link();
    }
    ImGui::Separator();
    ImGui::TextUnformatted("Move with WASD, shoot with left mouse.");
    ImGui::TextUnformatted("If the camera is not following the player");
    ImGui::TextUnformatted("right click pans and scroll zooms.");
    ImGui::TextUnformatted("Press ` to open the debug mode.");
    ImGui::Separator();

    for (const Loader& loader : test_bed_loaders()) {
        const std::string label(loader.label);
        if (ImGui::Button(label.c_str())) {
            load(*this, loader);
        }
    }

    bool spawn = m_spawn_enabled != 0;
    if (ImGui::Checkbox("Spawn Random Enemies", &spawn)) {
        m_spawn_enabled = spawn ? 1 : 0;
    }
    if (m_spawn_enabled) {
        ImGui::SameLine();
        ImGui::Text("Spawning in %1.f seconds", static_cast<double>(m_spawn_interval - m_spawn_timer));
    }
    system_switch(*this, "Camera follow player", m_camera_follow_player, CameraControllerSystem::kName);
    system_switch(*this, "Cut sprite with mouse", m_cut_sprite_with_mouse,
                  EditorSpriteRemoveCellWithMouseSystem::kName);
    ImGui::End();
}

void GameScene::draw_viewport_menu() {
    if (!gui_frame_open()) {
        return;
    }
    const ImGuiWindow* hovered = ImGui::GetCurrentContext()->HoveredWindow;
    if (hovered != nullptr && std::string_view(hovered->Name) == "Viewport" &&
        ImGui::IsMouseClicked(ImGuiMouseButton_Middle)) {
        ImGui::OpenPopup("ViewportMenu");
    }
    if (!ImGui::BeginPopup("ViewportMenu")) {
        return;
    }
    // Everything made here appears at the next tick's flush, under the mouse.
    const glm::vec2 p = m_editor_input.mouse_world;
    if (ImGui::MenuItem("Create Player")) {
        m_factory.create_player(p);
    }
    if (ImGui::BeginMenu("Create Enemy")) {
        static constexpr const char* kEnemies[] = {"Bomb", "Fighter", "Station", "Base", "Boss"};
        for (uint32_t kind = 0; kind < EnemyKindCount; ++kind) {
            if (ImGui::MenuItem(kEnemies[kind])) {
                m_factory.create_enemy(EnemyRequest{kind, p, glm::vec2(0.0f)});
            }
        }
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Create Item")) {
        if (ImGui::MenuItem("Core")) {
            m_factory.create_item(ItemRequest{p, glm::vec2(0.0f), ItemKindCore});
        }
        if (ImGui::MenuItem("Health")) {
            m_factory.create_item(ItemRequest{p, glm::vec2(0.0f), ItemKindHealth});
        }
        ImGui::EndMenu();
    }
    if (ImGui::MenuItem("Create Bullet")) {
        // A shot that goes nowhere: no speed, no life, the plain trail, at the origin, nobody's.
        WeaponShot shot;
        shot.props = BulletProps{};
        shot.direction = glm::vec2(0.0f);
        m_factory.create_bullet(shot);
    }
    if (ImGui::MenuItem("Create Multi-Sprite")) {
        m_factory.create_multi_sprite(p, assets().get_by_name<MultiSpriteAsset>(scene_assets::kSnake));
    }
    if (ImGui::MenuItem("Create Rock")) {
        RockRequest rock;
        rock.position = p;
        rock.sprite = assets().get_id_by_name<SpriteAsset>(scene_assets::kChunk);
        m_factory.create_rock(rock);
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Cancel")) {
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}
