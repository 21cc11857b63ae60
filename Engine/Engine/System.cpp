/*
 * Implements the base of every system: attach records the scene and then calls the on_attach hook,
 * the accessors forward to that scene, and the destructor drops the system's event subscriptions.
 * group_name maps a group number to the fixed name table, and debug_lines picks the tick, fixed or
 * render buffer from the system's group.
 */
#include "Engine/Engine/System.h"

#include <array>
#include <stdexcept>

#include <fmt/format.h>

#include "Engine/Engine/Scene.h"
#include "Engine/Event/EventBus.h"
#include "Engine/Graphics/DebugLines.h"

namespace {

// Indexed by group number, one name per value from PreTick through MAX, hence MAX + 1 entries.
constexpr std::array<std::string_view, SystemGroup::MAX + 1> kGroupNames = {
    "PreTick", "Tick", "Fixed", "PostFixed", "AfterFixed", "Render", "EditorUi", "Unused", "UnusedRender", "MAX",
};

} // namespace

SystemBase::SystemBase(std::string_view name) : m_name(name) {}

SystemBase::~SystemBase() {
    // A system that was never attached (a render system of a windowless run) has no scene and so no
    // subscriptions to remove.
    if (m_scene != nullptr && m_scene->has_engine()) {
        m_scene->event_bus().unsubscribe_all(this);
    }
}

void SystemBase::on_attach(SceneBase&) {}

void SystemBase::update_undrawn(const SimulationTick&) {}

void SystemBase::update_drawing(const SimulationTick& tick) { update(tick); }

void SystemBase::attach(SceneBase& scene) {
    // Set before on_attach, so the hook can already reach the scene's services through the
    // accessors.
    m_scene = &scene;
    on_attach(scene);
}

std::string_view SystemBase::group_name(int32_t group) {
    // Signed, so a negative number such as a parked_from of -1 gives Invalid instead of a wrapped
    // index.
    if (group < 0 || group > static_cast<int32_t>(SystemGroup::MAX)) {
        return "Invalid";
    }
    return kGroupNames[static_cast<size_t>(group)];
}

EventBus& SystemBase::event_bus() const { return m_scene->event_bus(); }

const ViewportRect& SystemBase::viewport() const { return m_scene->viewport(); }

EntityPool& SystemBase::entity_pool() const { return m_scene->entity_pool(); }

AssetPackage& SystemBase::assets() const { return m_scene->assets(); }

ThreadPool& SystemBase::thread_pool() const { return m_scene->thread_pool(); }

Camera& SystemBase::camera() const { return m_scene->camera(); }

Renderer& SystemBase::renderer() const { return m_scene->renderer(); }

DebugLines& SystemBase::debug_lines() const {
    switch (m_group) {
    case SystemGroup::PreTick:
    case SystemGroup::Tick:
    case SystemGroup::AfterFixed:
        return debug_lines_tick();
    case SystemGroup::Fixed:
    case SystemGroup::PostFixed:
        return debug_lines_fixed();
    case SystemGroup::Render:
    case SystemGroup::EditorUi:
        return debug_lines_render();
    // Reached by Unused, UnusedRender and any other value.
    default:
        throw std::logic_error(
            fmt::format("system {} in group {} has no debug lines", m_name, group_name(static_cast<int32_t>(m_group))));
    }
}
