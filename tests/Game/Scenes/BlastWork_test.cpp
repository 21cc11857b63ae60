// A core blast's work follows its strength up to a bound: the game's own cores (up to about 150 cells) blast
// as they always did, and a core of millions of cells throws no more than the bound's shrapnel and items.

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "Common/Assets/CellFlags.h"
#include "Engine/Engine/Systems/Sprite/SpriteCoreExplodedEvent.h"
#include "Engine/EntityPool.h"
#include "Game/Entities/EnemyEntities.h"
#include "Game/Scenes/SpawnItemEvent.h"
#include "Game/Systems/Ai/ExplosionEvent.h"
#include "GameSceneFixture.h"

using test_support::EventRecorder;

namespace {

struct BlastCase {
    int32_t strength;
    // Worked by hand: shrapnel max(n, 20) and trunc(sqrt(n)) from 16 on, one health item per 5, with n the
    // strength up to 512.
    int32_t shrapnel_a;
    int32_t shrapnel_b;
    size_t items;
};

class BlastWork : public testing::TestWithParam<BlastCase> {};

TEST_P(BlastWork, ShrapnelAndItemsFollowTheStrengthUpToTheBound) {
    const BlastCase& c = GetParam();
    GameSceneFixture f;
    f.scene->factory().create_enemy(EnemyRequest{EnemyKindStation, {0.0f, 0.0f}, {0.0f, 0.0f}});
    f.scene->entity_pool().flush();
    EntityListView all;
    f.scene->entity_pool().list<StationEntity>().view_all(all);
    ASSERT_EQ(all.count(), 1u);

    EventRecorder<ExplosionEvent> explosions(f.engine.event_bus());
    EventRecorder<SpawnItemEvent> items(f.engine.event_bus());
    f.engine.event_bus().publish(
        SpriteCoreExplodedEvent{all.id(0), {1.0f, 2.0f}, c.strength, cell_type_value(CellType::Core)});
    f.engine.event_bus().dispatch();

    ASSERT_EQ(explosions.events.size(), 1u);
    EXPECT_EQ(explosions.events[0].count_a, c.shrapnel_a);
    EXPECT_EQ(explosions.events[0].count_b, c.shrapnel_b);
    EXPECT_EQ(items.events.size(), c.items);
}

INSTANTIATE_TEST_SUITE_P(Strengths, BlastWork,
                         testing::Values(BlastCase{8, 20, 0, 1},       // a fighter's core
                                         BlastCase{74, 74, 8, 14},     // the station's, at 148 cells
                                         BlastCase{512, 512, 22, 102}, // the bound
                                         BlastCase{513, 512, 22, 102}, // one past it
                                         BlastCase{std::numeric_limits<int32_t>::max(), 512, 22, 102}));

} // namespace
