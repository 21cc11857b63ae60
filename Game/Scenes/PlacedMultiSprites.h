#pragma once
// The multi-sprites the scene places (the snake of the loader and the viewport menu) are checked when the scene
// takes the package on: placing one follows its parts' names and indices, which the loader does not hold to the
// package, since it carries every multi-sprite as stored.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct AssetPackage;
struct MultiSpriteAsset;

// The multi-sprites the scene looks up, the first of each name as its lookup finds it. One the package lacks is
// left out: its lookup fails on its own.
std::vector<const MultiSpriteAsset*> placed_multi_sprites(const AssetPackage& package);

struct UnplaceableMultiSprite {
    std::string_view name;
    std::string reason;
};

// The first multi-sprite the scene looks up that could not be placed safely, and why; nothing when every one
// can.
std::optional<UnplaceableMultiSprite> find_unplaceable_multi_sprite(const AssetPackage& package);

// Throws std::runtime_error ("./assets.bin cannot be used: multi-sprite ...") for the first multi-sprite the scene
// looks up that could not be placed safely.
void require_placeable_multi_sprites(const AssetPackage& package);
