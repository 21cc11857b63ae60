// Values a package may hold that the game has a behaviour for, each written into the real package field by field
// and loaded by the real loader at the scene's start, then used where the scene uses it: the snake built by the
// scene's factory, a removed cell of the player coming back towards its type's root.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Assets/AssetPackage.h"
#include "Common/Assets/CellFlags.h"
#include "Engine/Engine/Engine.h"
#include "Engine/Engine/Systems/Sprite/RockEntity.h"
#include "Engine/EntityPool.h"
#include "Game/Entities/ItemEntity.h"
#include "Game/Entities/PlayerEntity.h"
#include "Game/Entities/SnakeHeadEntity.h"
#include "Game/Scenes/GameScene.h"
#include "Game/Scenes/GameSceneAssets.h"
#include "Game/Scenes/SpawnItemEvent.h"
#include "Game/Systems/Item/ItemPickupEvent.h"
#include "SceneFrame.h"
#include "Support/CaseNames.h"
#include "Support/PackageFiles.h"
#include "Support/SceneHarness.h"

using namespace test_support;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kJoint2 = cell_type_value(CellType::Joint2);

// The game scene started on a windowless engine, on `package` written as the working directory's assets.bin.
struct SceneOnPackage {
    // The dir member is declared first, so it is built before engine and before this body runs,
    // and the file work here happens after its setup. The old assets.bin is removed first so that
    // start loads the package written just now and not a file left by an earlier case.
    explicit SceneOnPackage(const AssetPackage& package) : engine(windowless_config()) {
        fs::remove("assets.bin");
        write_package_file(package, "assets.bin");
        scene = std::make_shared<GameScene>();
        scene->start(engine);
    }
    // Stopping here runs before any member is destroyed; engine and then dir are destroyed
    // afterwards, in reverse order of declaration.
    ~SceneOnPackage() { scene->stop(); }

    EntityPool& pool() { return scene->entity_pool(); }
    // One fixed step of 1/60 s, with ticks numbered from 1. The bus is dispatched after the tick
    // so that events the tick published are handled before the caller looks at the pool.
    void fixed_tick() {
        ++ticks;
        scene->engine_tick(make_tick(ticks, 1.0f / 60.0f, true));
        engine.event_bus().dispatch();
    }

    AssetsWorkingDir dir;
    Engine engine;
    std::shared_ptr<GameScene> scene;
    uint32_t ticks = 0;
};

// Returns a reference into the package so that a case can change the stored snake in place before
// the package is written; throws when no multi-sprite has the snake's name.
MultiSpriteAsset& snake_of(AssetPackage& package) {
    for (MultiSpriteAsset& multi : package.multi_sprites.m_assets) {
        if (multi.metadata.name == scene_assets::kSnake) {
            return multi;
        }
    }
    throw std::invalid_argument("no snake");
}

// Throws with the missing name instead of returning null, so a package without the sprite fails
// the test with that name.
const SpriteAsset& sprite_of(const AssetPackage& package, std::string_view name) {
    const SpriteAsset* sprite = package.sprites.find_by_name(name);
    if (sprite == nullptr) {
        throw std::invalid_argument(std::string(name));
    }
    return *sprite;
}

// The snake's part of its segments: the one most instances use.
size_t segment_part(const MultiSprite& snake) {
    // Counts instances per part index. Because std::map is ordered and max_element keeps the first
    // of equal maxima, a tie goes to the lowest index: uses {0: 4, 1: 4, 2: 1} gives 0.
    std::map<int32_t, size_t> uses;
    for (const MultiSpriteInstance& instance : snake.instances) {
        ++uses[instance.sprite];
    }
    return static_cast<size_t>(
        std::max_element(uses.begin(), uses.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
}

// What placing one snake made, the bodies and cores of its pieces in list order (rocks, then heads).
struct PlacedSnake {
    // The three vectors are parallel, so index i is the same piece in each. The first rocks
    // entries come from the rock list and the remaining heads entries from the head list. The
    // pointers point into the pool's lists and are read only while those lists stay as they are.
    size_t rocks = 0;
    size_t heads = 0;
    std::vector<const PhysicsBody*> bodies;
    std::vector<const SpriteCoreSet*> cores;
    std::vector<const Sprite*> sprites;
};

PlacedSnake place_snake(SceneOnPackage& s) {
    // The snake is taken from the scene's loaded assets, not from the package, so the placement
    // uses what the loader read.
    const MultiSpriteAsset& snake = s.scene->assets().get_by_name<MultiSpriteAsset>(scene_assets::kSnake);
    s.scene->factory().create_multi_sprite(glm::vec2(0.0f), snake);
    // create_multi_sprite leaves its entities pending; flushing puts them in the lists before they
    // are read below.
    s.pool().flush();
    PlacedSnake placed;
    for (RockEntity& rock : s.pool().list<RockEntity>().entities()) {
        placed.bodies.push_back(&rock.body);
        placed.cores.push_back(&rock.cores);
        placed.sprites.push_back(&rock.sprite);
    }
    placed.rocks = placed.bodies.size();
    for (SnakeHeadEntity& head : s.pool().list<SnakeHeadEntity>().entities()) {
        placed.bodies.push_back(&head.body);
        placed.cores.push_back(&head.cores);
        placed.sprites.push_back(&head.sprite);
    }
    // Heads are whatever the second loop added, since rocks was fixed before that loop ran.
    placed.heads = placed.bodies.size() - placed.rocks;
    return placed;
}

// The joint ids of a placement in joint order: ids are handed out in increasing order, one a joint.
std::vector<uint32_t> joint_ids(const PlacedSnake& placed) {
    // Each joint shows up on both bodies it links, so the sorted ids are deduplicated. With the
    // rule above, position j in the result is the j-th stored joint.
    std::vector<uint32_t> ids;
    for (const PhysicsBody* body : placed.bodies) {
        for (const JointLink& link : body->joints) {
            ids.push_back(link.joint_id);
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

size_t bodies_linked(const PlacedSnake& placed, uint32_t id) {
    return static_cast<size_t>(std::count_if(placed.bodies.begin(), placed.bodies.end(),
                                             [&](const PhysicsBody* body) { return body->has_link(id); }));
}

// Counts every occurrence on every core of every piece, so a core that lists an id twice counts
// twice.
size_t cores_holding(const PlacedSnake& placed, uint32_t id) {
    size_t n = 0;
    for (const SpriteCoreSet* set : placed.cores) {
        for (const SpriteCore& core : set->cores) {
            n += static_cast<size_t>(std::count(core.joint_ids.begin(), core.joint_ids.end(), id));
        }
    }
    return n;
}

// change edits the package before it is written and loaded; check receives that same edited
// package together with what placing the loaded snake made.
struct SnakeCase {
    const char* what;
    std::function<void(AssetPackage&)> change;
    std::function<void(const AssetPackage& built, const PlacedSnake& placed)> check;
};

// gtest prints a failing parameter with this overload, so it shows the case's text and not the raw
// bytes of its std::function members.
void PrintTo(const SnakeCase& c, std::ostream* out) { *out << c.what; }

const SnakeCase kSnakeCases[] = {
    // Stored as the 8-byte -1, read as the largest 32-bit value.
    {"instance types other than 0 and 1 create nothing",
     [](AssetPackage& p) {
         MultiSprite& snake = snake_of(p).data;
         // Instances 6 and 7 must exist. A failed ASSERT returns only from this lambda, but the
         // failure still fails the test.
         ASSERT_EQ(snake.instances.size(), 8u);
         snake.instances[6].type = 2;
         snake.instances[7].type = 0xFFFFFFFFu;
     },
     [](const AssetPackage& built, const PlacedSnake& placed) {
         const MultiSprite& snake = snake_of(const_cast<AssetPackage&>(built)).data;
         size_t segments = 0;
         size_t heads = 0;
         // Types are counted from the edited package, so the two changed instances fall outside
         // both counts.
         for (const MultiSpriteInstance& instance : snake.instances) {
             segments += instance.type == 0 ? 1 : 0;
             heads += instance.type == 1 ? 1 : 0;
         }
         // Only the two changed instances may lack type 0 or 1, which shows that the rest of the
         // snake kept its stored types.
         EXPECT_EQ(segments + heads, snake.instances.size() - 2);
         EXPECT_EQ(placed.rocks, segments);
         EXPECT_EQ(placed.heads, heads);
     }},
    {"an attachment cell type no core has still links both bodies",
     [](AssetPackage& p) {
         MultiSprite& snake = snake_of(p).data;
         // Every joint2 point on the segment part gets the type -1, which no core has; points on
         // the other parts keep their types.
         for (AttachmentPoint& point : snake.sprites[segment_part(snake)].attachment_points) {
             if (point.cell_type == int32_t(kJoint2)) {
                 point.cell_type = -1;
             }
         }
     },
     [](const AssetPackage& built, const PlacedSnake& placed) {
         const MultiSprite& snake = snake_of(const_cast<AssetPackage&>(built)).data;
         const std::vector<uint32_t> ids = joint_ids(placed);
         // One distinct id per stored joint, which also lets ids[j] stand for snake.joints[j].
         ASSERT_EQ(ids.size(), snake.joints.size());
         size_t uncored = 0;
         for (size_t j = 0; j < ids.size(); ++j) {
             SCOPED_TRACE(j);
             EXPECT_EQ(bodies_linked(placed, ids[j]), 2u);
             // Each end whose point has the cell type -1 leaves the id on no core.
             size_t cored = 0;
             const MultiSpriteJoint& joint = snake.joints[j];
             // The two ends of the joint, each as an instance index and an attachment index on
             // that instance's part.
             for (auto [instance, attachment] :
                  {std::pair{joint.instance_0, joint.attachment_0}, std::pair{joint.instance_1, joint.attachment_1}}) {
                 const size_t part = static_cast<size_t>(snake.instances[static_cast<size_t>(instance)].sprite);
                 const int32_t type = snake.sprites[part].attachment_points[static_cast<size_t>(attachment)].cell_type;
                 cored += type == -1 ? 0 : 1;
             }
             EXPECT_EQ(cores_holding(placed, ids[j]), cored);
             uncored += 2 - cored;
         }
         // At least one end must have been changed, otherwise the case would check nothing.
         EXPECT_GT(uncored, 0u);
     }},
    {"an attachment point off its part's cells is an anchor off the grid",
     [](AssetPackage& p) {
         MultiSprite& snake = snake_of(p).data;
         for (AttachmentPoint& point : snake.sprites[segment_part(snake)].attachment_points) {
             if (point.cell_type == int32_t(kJoint2)) {
                 // x = -0.25 lies left of cell 0 and y lies just above 0, so the point sits off
                 // the part's cells on one side only.
                 point.r = glm::vec2(-0.25f, 1e-7f);
             }
         }
     },
     [](const AssetPackage& built, const PlacedSnake& placed) {
         const MultiSprite& snake = snake_of(const_cast<AssetPackage&>(built)).data;
         const SpriteAsset& segment = sprite_of(built, snake.sprites[segment_part(snake)].sprite);
         // Cell (x, y) of a grid of w x h cells is the local point (x / w * 2 - 1, y / h * 2 - 1).
         const double w = 32.0 * segment.chunkCount.x;
         const double h = 32.0 * segment.chunkCount.y;
         // Worked number: with a segment one chunk wide, w = 32 and x becomes -0.25 / 32 * 2 - 1 =
         // -1.015625. This is below -1, which is how the moved anchors are told apart below.
         const glm::vec2 expected(static_cast<float>(-0.25 / w * 2.0 - 1.0),
                                  static_cast<float>(double(1e-7f) / h * 2.0 - 1.0));
         size_t off_grid = 0;
         for (const PhysicsBody* body : placed.bodies) {
             for (const JointLink& link : body->joints) {
                 // Points that lie on the cells map into [-1, 1] by the rule above, so an x below
                 // -1 singles out the moved points.
                 if (link.local_anchor.x < -1.0f) {
                     EXPECT_FLOAT_EQ(link.local_anchor.x, expected.x);
                     EXPECT_FLOAT_EQ(link.local_anchor.y, expected.y);
                     ++off_grid;
                 }
             }
         }
         // One a joint whose second end is a segment's joint2.
         size_t segment_ends = 0;
         for (const MultiSpriteJoint& joint : snake.joints) {
             for (auto [instance, attachment] :
                  {std::pair{joint.instance_0, joint.attachment_0}, std::pair{joint.instance_1, joint.attachment_1}}) {
                 const size_t part = static_cast<size_t>(snake.instances[static_cast<size_t>(instance)].sprite);
                 // Counts the ends that sit on a segment's joint2 point, since only those were
                 // moved.
                 segment_ends +=
                     part == segment_part(snake) &&
                             snake.sprites[part].attachment_points[static_cast<size_t>(attachment)].cell_type ==
                                 int32_t(kJoint2)
                         ? 1
                         : 0;
             }
         }
         EXPECT_GT(segment_ends, 0u);
         // Each moved end must give exactly one off-grid anchor, on the body at that end.
         EXPECT_EQ(off_grid, segment_ends);
     }},
};

class StoredSnakeValue : public testing::TestWithParam<SnakeCase> {};

TEST_P(StoredSnakeValue, LoadsAndTheSceneBuildsTheSnakeAsTheRuleSays) {
    const SnakeCase& c = GetParam();
    // A fresh package for each case, so one case's change never reaches another.
    AssetPackage package = built_package();
    c.change(package);
    SceneOnPackage s(package);
    // The loader must keep every stored multi-sprite; none is dropped for holding an odd value.
    ASSERT_EQ(s.scene->assets().multi_sprites.m_assets.size(), package.multi_sprites.m_assets.size());
    const PlacedSnake placed = place_snake(s);
    // The check reads the edited package it wrote, and what the scene placed from the loaded copy.
    c.check(package, placed);
    // And the snake plays: a second of fixed ticks keeps every piece.
    for (int i = 0; i < 60; ++i) {
        s.fixed_tick();
    }
    // The counts after the ticks must equal those right after placing, so no piece was removed
    // while the snake ran.
    EXPECT_EQ(s.pool().list<RockEntity>().size(), placed.rocks);
    EXPECT_EQ(s.pool().list<SnakeHeadEntity>().size(), placed.heads);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredSnakeValue, testing::ValuesIn(kSnakeCases), NameByWhat());

// A multi-sprite nothing places is carried as stored, whatever it names; the snake beside it still places.
TEST(StoredSnakeValue, AMultiSpriteNothingPlacesIsCarriedAsStored) {
    AssetPackage package = built_package();
    // A copy of the snake under another name, then filled with values nothing could place: a
    // missing sprite, an attachment type of -7 with a NaN position, an out-of-range part index, a
    // huge position and 300 instances.
    MultiSpriteAsset other = snake_of(package);
    other.metadata.name = "unplaced";
    // Changing one byte gives the copy a uuid different from the snake's.
    other.metadata.uuid[0] ^= 0x5A;
    other.data.sprites[0].sprite = "no such sprite";
    other.data.sprites[0].attachment_points.push_back({-7, glm::vec2(std::numeric_limits<float>::quiet_NaN())});
    other.data.instances[0].sprite = 99;
    other.data.instances[1].position = glm::vec2(1e30f, 0.0f);
    // New instances are copies of instance 2, which brings the list to 300.
    other.data.instances.resize(300, other.data.instances[2]);
    // A joint whose indices fall outside the copy's instances and attachment points.
    other.data.joints.push_back({-1, 400, 5, -5});
    package.multi_sprites.m_assets.push_back(other);

    SceneOnPackage s(package);
    const MultiSpriteAsset& carried = s.scene->assets().get_by_name<MultiSpriteAsset>("unplaced");
    EXPECT_EQ(carried.data.sprites[0].sprite, "no such sprite");
    EXPECT_EQ(carried.data.sprites[0].attachment_points.back().cell_type, -7);
    // NaN is checked with isnan, since NaN never compares equal to itself.
    EXPECT_TRUE(std::isnan(carried.data.sprites[0].attachment_points.back().r.x));
    EXPECT_EQ(carried.data.instances.size(), 300u);
    EXPECT_EQ(carried.data.instances[0].sprite, 99);
    EXPECT_EQ(carried.data.instances[1].position.x, 1e30f);
    EXPECT_EQ(carried.data.joints.back().instance_1, 400);
    const PlacedSnake placed = place_snake(s);
    // The real snake still places one piece per instance.
    EXPECT_EQ(placed.rocks + placed.heads, snake_of(package).data.instances.size());
}

// The player's removed cells and where they come back. A cell's score is its active neighbours (of eight) over
// its distance to the type's root, |dx| + |dy|; the best one comes back.
struct RootCase {
    const char* what;
    // The Filled group's root position that the case stores for the player's sprite.
    glm::ivec2 root;
};

void PrintTo(const RootCase& c, std::ostream* out) { *out << c.what; }

// Every root lies off the grid, so no distance is zero. The extreme roots make |dx| + |dy| larger
// than a 32-bit int can hold.
const RootCase kRootCases[] = {
    {"root at (-1, -1) below the grid", {-1, -1}},
    {"root at (INT_MIN, INT_MAX)", {INT_MIN, INT_MAX}},
    {"root at (INT_MAX, INT_MIN)", {INT_MAX, INT_MIN}},
};

class StoredGroupRoot : public testing::TestWithParam<RootCase> {};

struct CellAt {
    glm::ivec2 p;
    int32_t chunk;
    int32_t cell;
};

TEST_P(StoredGroupRoot, RemovedCellsComeBackTowardsARootOffTheGrid) {
    const RootCase& c = GetParam();
    constexpr uint32_t kFilled = cell_type_value(CellType::Filled);
    AssetPackage package = built_package();
    for (SpriteAsset& sprite : package.sprites.m_assets) {
        if (sprite.metadata.name == scene_assets::kPlayer) {
            // Only the player's Filled group gets the case's root.
            sprite.groups[kFilled].root_grid_index_position = c.root;
        }
    }
    SceneOnPackage s(package);
    s.scene->factory().create_player(glm::vec2(0.0f));
    s.pool().flush();
    ASSERT_EQ(s.pool().list<PlayerEntity>().size(), 1u);
    EntityListView all;
    s.pool().list<PlayerEntity>().view_all(all);
    // The player's entity id, which the pickup event below addresses.
    const EntityId id = all.id(0);
    Sprite& sprite = s.pool().list<PlayerEntity>().entities()[0].sprite;
    const SpriteGrid& grid = sprite.grid();
    ASSERT_EQ(sprite.cell_type_info(kFilled).x, c.root.x) << "the sprite keeps the stored root";
    ASSERT_EQ(sprite.cell_type_info(kFilled).y, c.root.y);

    // Positions outside the grid count as inactive, so a cell on the edge has fewer than eight
    // possible neighbours.
    const auto active = [&](glm::ivec2 q) {
        if (!grid.contains_cell(q.x, q.y)) {
            return false;
        }
        const ChunkCell cc = grid.to_chunk_cell(q);
        return sprite.is_cell_active(cc.chunk, cc.cell);
    };
    const auto neighbours = [&](glm::ivec2 p) {
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                n += (dx != 0 || dy != 0) && active(p + glm::ivec2(dx, dy)) ? 1 : 0;
            }
        }
        return n;
    };
    // Filled cells none of which touches another, each with its own count of active neighbours, so that the
    // scores differ by whole ratios however far the root lies.
    std::vector<CellAt> picked;
    // counts[k] holds the neighbour count of picked[k].
    std::vector<int> counts;
    for (int32_t y = 0; y < int32_t(grid.cells_y); ++y) {
        for (int32_t x = 0; x < int32_t(grid.cells_x); ++x) {
            const glm::ivec2 p(x, y);
            const ChunkCell cc = grid.to_chunk_cell(p);
            // Only active cells of the Filled type can be picked, since the root belongs to that
            // type's group.
            if (!active(p) || cell_type_of(sprite.get_cell(cc.chunk, cc.cell).flags) != kFilled) {
                continue;
            }
            const int n = neighbours(p);
            const bool apart = std::all_of(picked.begin(), picked.end(), [&](const CellAt& o) {
                // More than two apart on one axis means the two 3 x 3 neighbourhoods share no
                // cell, so removing one picked cell leaves the others' counts unchanged.
                return std::abs(o.p.x - p.x) > 2 || std::abs(o.p.y - p.y) > 2;
            });
            // A count of zero is skipped, because a zero score would tie with another zero; each
            // count is taken at most once.
            if (n > 0 && apart && std::find(counts.begin(), counts.end(), n) == counts.end()) {
                picked.push_back({p, cc.chunk, cc.cell});
                counts.push_back(n);
            }
        }
    }
    ASSERT_GE(picked.size(), 3u) << "the player's sprite has cells of three neighbour counts apart";
    for (const CellAt& cell : picked) {
        sprite.remove_cell(cell.chunk, cell.cell);
    }
    // Taken after the removals, so the checks below see exactly what the pickup brings back.
    const uint32_t filled_before = sprite.cell_type_info(kFilled).active;
    const int32_t active_before = sprite.active_cell_count();

    // The rule in 64-bit integers and doubles: the first of the best scores.
    size_t expected = 0;
    double best = -1.0;
    for (size_t k = 0; k < picked.size(); ++k) {
        // Worked number: for a cell at (0, 0) and the root (INT_MIN, INT_MAX), the distance is
        // 2147483648 + 2147483647 = 4294967295. That fits in int64 but not in int32.
        const int64_t distance =
            std::llabs(int64_t{picked[k].p.x} - c.root.x) + std::llabs(int64_t{picked[k].p.y} - c.root.y);
        const double score = double(counts[k]) / double(distance);
        // The strict > keeps the first of equal scores, the order in which the cells were picked.
        if (score > best) {
            best = score;
            expected = k;
        }
    }
    // Dispatching right after the publish lets the player's handler run before the checks.
    s.engine.event_bus().publish(ItemPickupEvent{id, 1});
    s.engine.event_bus().dispatch();

    // Exactly one cell comes back: one more in the Filled group and one more in the whole sprite.
    EXPECT_EQ(sprite.cell_type_info(kFilled).active, filled_before + 1);
    EXPECT_EQ(sprite.active_cell_count(), active_before + 1);
    for (size_t k = 0; k < picked.size(); ++k) {
        SCOPED_TRACE(k);
        // Only the expected cell is active again; every other picked cell stays removed.
        EXPECT_EQ(sprite.is_cell_active(picked[k].chunk, picked[k].cell), k == expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StoredGroupRoot, testing::ValuesIn(kRootCases), NameByWhat());

// Pictures the sprite atlas cannot take load as stored; the atlas skips each, and the game draws the item without
// a picture while the other item's is packed and the scene plays on.
struct PictureCase {
    const char* what;
    std::function<void(ImageAsset&)> change;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.what; }

const PictureCase kPictureCases[] = {
    {"pixel bytes short of its size", [](ImageAsset& i) { i.pixels.pop_back(); }},
    {"three channels",
     [](ImageAsset& i) {
         i.channels = 3;
         // The buffer is exactly width x height x 3, so only the channel count differs from what
         // the atlas takes.
         i.pixels.resize(size_t(i.width) * size_t(i.height) * 3u);
     }},
    {"no channels",
     [](ImageAsset& i) {
         i.channels = 0;
         i.pixels.clear();
     }},
    {"a negative size", [](ImageAsset& i) { i.width = -i.width; }},
    {"wider than a texture",
     [](ImageAsset& i) {
         // 16385 pixels in one row. The buffer holds a full four channels for that size, so only
         // the width is out of range.
         i.width = 16385;
         i.height = 1;
         i.pixels.assign(16385u * 4u, 0xFF);
     }},
};

ImageAsset& image_of(AssetPackage& package, std::string_view name) {
    for (ImageAsset& image : package.images.m_assets) {
        if (image.metadata.name == name) {
            return image;
        }
    }
    throw std::invalid_argument(std::string(name));
}

class StoredPicture : public testing::TestWithParam<PictureCase> {};

TEST_P(StoredPicture, LoadsAndTheItemIsDrawnWithoutIt) {
    AssetPackage package = built_package();
    ImageAsset& core_image = image_of(package, scene_assets::kItemCore);
    // Only the core item's image is changed; the health item's image stays as built.
    GetParam().change(core_image);
    // A copy taken before loading, so the loaded image is compared with what was written.
    const ImageAsset stored = core_image;
    scene_frame::SceneFrame f(&package);
    const ImageAsset& loaded = f.scene->assets().get_by_name<ImageAsset>(scene_assets::kItemCore);
    EXPECT_EQ(loaded.width, stored.width);
    EXPECT_EQ(loaded.channels, stored.channels);
    EXPECT_EQ(loaded.pixels, stored.pixels);
    // A width of 0 means the core item got no picture from the atlas.
    EXPECT_EQ(f.scene->item_images()[ItemKindCore].width, 0u) << "no picture";
    // The health image keeps its stored width, so packing went on past the skipped picture.
    EXPECT_EQ(f.scene->item_images()[ItemKindHealth].width,
              uint32_t(image_of(package, scene_assets::kItemHealth).width));

    // One item of each kind is spawned, and then 30 ticks and frames are run, which draws both
    // items.
    f.engine.event_bus().publish(SpawnItemEvent{ItemKindCore, glm::vec2(1.0f, 1.0f), glm::vec2(0.0f)});
    f.engine.event_bus().publish(SpawnItemEvent{ItemKindHealth, glm::vec2(-1.0f, 1.0f), glm::vec2(0.0f)});
    for (int i = 0; i < 30; ++i) {
        f.tick();
        f.frame();
    }
    // Neither item was dropped for lacking a picture.
    EXPECT_EQ(f.scene->entity_pool().list<ItemEntity>().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredPicture, testing::ValuesIn(kPictureCases), NameByWhat());

// A core picture whose colours do not fill its size loads; the player's core is built without a picture, and
// the player plays on.
TEST(StoredCorePicture, ACorePictureShortOfItsSizeLoadsAndTheCoreHasNone) {
    constexpr uint32_t kCore = cell_type_value(CellType::Core);
    AssetPackage package = built_package();
    // The cast makes the package's stored player sprite writable so its cores can be changed
    // before writing.
    SpriteAsset& player = const_cast<SpriteAsset&>(sprite_of(package, scene_assets::kPlayer));
    // cores.size() stands for "none changed"; the loop leaves the index of the last Core entry it
    // shortened.
    size_t changed = player.cores.size();
    for (size_t k = 0; k < player.cores.size(); ++k) {
        if (player.cores[k].type == kCore) {
            // At least two colours, so that one is still left after the pop.
            ASSERT_GT(player.cores[k].color.size(), 1u);
            player.cores[k].color.pop_back();
            changed = k;
        }
    }
    // At least one core of the Core type must have been shortened.
    ASSERT_LT(changed, player.cores.size());
    SceneOnPackage s(package);
    s.scene->factory().create_player(glm::vec2(0.0f));
    s.pool().flush();
    ASSERT_EQ(s.pool().list<PlayerEntity>().size(), 1u);
    const SpriteCoreSet& cores = s.pool().list<PlayerEntity>().entities()[0].cores;
    ASSERT_EQ(cores.cores.size(), player.cores.size());
    for (size_t k = 0; k < cores.cores.size(); ++k) {
        SCOPED_TRACE(k);
        // Joint1 cores are built without a picture as well, so only the other cores that were not
        // changed have a nonzero width.
        const bool pictured = k != changed && cores.cores[k].type != cell_type_value(CellType::Joint1);
        EXPECT_EQ(cores.cores[k].width != 0, pictured);
    }
    for (int i = 0; i < 60; ++i) {
        s.fixed_tick();
    }
    EXPECT_EQ(s.pool().list<PlayerEntity>().size(), 1u);
}

} // namespace
