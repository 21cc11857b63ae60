#include "Game/Scenes/PlacedMultiSprites.h"

#include <stdexcept>

#include <fmt/format.h>

#include "Common/Assets/AssetPackage.h"
#include "Common/Assets/AssetValidation.h"
#include "Engine/Engine/Scene.h"
#include "Game/Scenes/GameSceneAssets.h"

void require_placeable_multi_sprites(const AssetPackage& package) {
    for (const AssetName& name : scene_assets::kAll) {
        if (name.kind != AssetKind::MultiSprite) {
            continue;
        }
        // The scene's lookup takes the first of the name, so that is the one placed.
        const MultiSpriteAsset* multi = package.multi_sprites.find_by_name(name.name);
        if (multi == nullptr) {
            continue;
        }
        if (const Result r = validate_placeable_multi_sprite(*multi, package); r.failed) {
            throw std::runtime_error(
                fmt::format("{} cannot be used: multi-sprite \"{}\": {}", kSceneAssetsPath, name.name, r.message));
        }
    }
}
