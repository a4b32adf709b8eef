// The members sprite_get_info adds for a skeleton sprite.
#pragma once

class CSprite;
class VXObjectBase;

// "num_atlas", "atlas_textures" and "premultiplied" for a sprite with a
// skeleton; then, when it is loaded, "animation_names", "skin_names", "bones"
// and "slots".
void SkeletonSprite_AddInfoMembers(const CSprite& sprite, VXObjectBase* info);
