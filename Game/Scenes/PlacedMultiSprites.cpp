/*
 * Picks out the multi-sprites the game scene looks up from its required-asset list and checks that
 * each can be placed with the given package. placed_multi_sprites keeps only the MultiSprite
 * entries of scene_assets::kAll that the package finds. find_unplaceable_multi_sprite validates
 * them in that order and stops at the first failure. require_placeable_multi_sprites turns that
 * failure into an exception that names kSceneAssetsPath.
 */
#include "Game/Scenes/PlacedMultiSprites.h"

#include <stdexcept>

#include <fmt/format.h>

#include "Common/Assets/AssetPackage.h"
#include "Common/Assets/AssetValidation.h"
#include "Engine/Engine/Scene.h"
#include "Game/Scenes/GameSceneAssets.h"

std::vector<const MultiSpriteAsset*> placed_multi_sprites(const AssetPackage& package) {
    std::vector<const MultiSpriteAsset*> placed;
    for (const AssetName& name : scene_assets::kAll) {
        // Particles, images and sprites in the list are skipped here, so their validation is not
        // this file's concern.
        if (name.kind != AssetKind::MultiSprite) {
            continue;
        }
        // The scene's lookup takes the first of the name, so that is the one placed.
        if (const MultiSpriteAsset* multi = package.multi_sprites.find_by_name(name.name)) {
            placed.push_back(multi);
        }
    }
    return placed;
}

std::optional<UnplaceableMultiSprite> find_unplaceable_multi_sprite(const AssetPackage& package) {
    for (const MultiSpriteAsset* multi : placed_multi_sprites(package)) {
        if (Result r = validate_placeable_multi_sprite(*multi, package); r.failed) {
            // The failing Result is dropped after this return, so its message is moved out rather
            // than copied.
            return UnplaceableMultiSprite{multi->metadata.name, std::move(r.message)};
        }
    }
    return std::nullopt;
}

void require_placeable_multi_sprites(const AssetPackage& package) {
    if (const std::optional<UnplaceableMultiSprite> found = find_unplaceable_multi_sprite(package)) {
        throw std::runtime_error(
            fmt::format("{} cannot be used: multi-sprite \"{}\": {}", kSceneAssetsPath, found->name, found->reason));
    }
}
