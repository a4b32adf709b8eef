// What sprite_get_info tells of a skeleton sprite: its atlas pages and, when
// loaded, the names of its animations and skins and its bones and slots.
#include "Files/Animation/SkeletonSprite_Info.h"

#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Animation/Skin.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Info.h"

namespace {

// Builds an array of `count` elements and adds it to the struct under `name`. The array gets its
// full size first, so `fill` is handed an existing element for each index from 0 to count - 1. A
// count of zero adds an empty array, so the member is there all the same.
template <typename Fill>
void AddArray(VXObjectBase* info, const char* name, int32_t count, Fill fill)
{
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    Array_Resize(array, count);
    for (int32_t i = 0; i < count; ++i)
        fill(*Array_GetItemPtr(array, i), i);
    ScopedRValue value;
    Result_SetArray(value.value, array);
    info->AddRValue(name, &value.value, 0);
}

void AddTextOrUndefined(VXObjectBase* object, const char* name, const char* text)
{
    // The member is added in both cases, so a script finds the key even when there is no text. A
    // bone without a parent, for example, has "parent" as undefined.
    if (text) {
        object->AddString(name, text, 0);
        return;
    }
    ScopedRValue none;
    object->AddRValue(name, &none.value, 0);
}

// Bones have no shear and transform as their parents do.
VXObjectBase* BoneStruct(const BoneData* bone)
{
    VXObjectBase* info = SpriteInfo_NewStruct();
    AddTextOrUndefined(info, "parent", bone->parent ? bone->parent->name : nullptr);
    info->AddString("name", bone->name, 0);
    info->AddInt("index", bone->index, 0);
    info->AddReal("length", bone->length, 0);
    info->AddReal("x", bone->x, 0);
    info->AddReal("y", bone->y, 0);
    info->AddReal("rotation", bone->rotation, 0);
    info->AddReal("scale_x", bone->scaleX, 0);
    info->AddReal("scale_y", bone->scaleY, 0);
    info->AddReal("shear_x", 0.0, 0);
    info->AddReal("shear_y", 0.0, 0);
    info->AddInt("transform_mode", 0, 0);
    return info;
}

VXObjectBase* SlotStruct(const SlotData* slot)
{
    VXObjectBase* info = SpriteInfo_NewStruct();
    info->AddString("name", slot->name, 0);
    info->AddInt("index", slot->index, 0);
    // A slot without bone data gets the text "(none)", whereas a slot without a setup attachment
    // gets undefined in the next member.
    info->AddString("bone", slot->boneData ? slot->boneData->name : "(none)", 0);
    AddTextOrUndefined(info, "attachment", slot->attachmentName);
    info->AddReal("red", slot->colour.r, 0);
    info->AddReal("green", slot->colour.g, 0);
    info->AddReal("blue", slot->colour.b, 0);
    info->AddReal("alpha", slot->colour.a, 0);
    info->AddInt("blend_mode", slot->blendMode, 0);
    // The four dark members exist only for a slot with a dark colour. Such a slot has 13 members
    // and another has 9, so a script has to check for them before reading.
    if (!slot->hasDarkColour)
        return info;
    info->AddReal("dark_red", slot->darkColour.r, 0);
    info->AddReal("dark_green", slot->darkColour.g, 0);
    info->AddReal("dark_blue", slot->darkColour.b, 0);
    info->AddReal("dark_alpha", slot->darkColour.a, 0);
    return info;
}

void AddDataMembers(const SkeletonData* data, VXObjectBase* info)
{
    // Elements follow the order of the data's own arrays, so position i here is entry i there. The
    // lambdas keep just the data pointer and run before AddArray returns, so the data has to stay
    // alive only during this call.
    AddArray(info, "animation_names", data->animationCount,
             [data](RValue& item, int32_t i) { Result_SetString(item, data->animations[i]->name); });
    AddArray(info, "skin_names", data->skinCount,
             [data](RValue& item, int32_t i) { Result_SetString(item, data->skins[i]->name); });
    AddArray(info, "bones", data->boneCount,
             [data](RValue& item, int32_t i) { Result_SetObject(item, BoneStruct(data->bones[i])); });
    AddArray(info, "slots", data->slotCount,
             [data](RValue& item, int32_t i) { Result_SetObject(item, SlotStruct(data->slots[i])); });
}

}  // namespace

void SkeletonSprite_AddInfoMembers(const CSprite& sprite, VXObjectBase* info)
{
    const SkeletonSprite* skeleton = sprite.skeleton;
    // A sprite without a skeleton gets no members at all from here.
    if (!skeleton)
        return;
    const int32_t pages = SkeletonSprite_GetAtlasPageCount(skeleton);
    info->AddInt("num_atlas", pages, 0);
    AddArray(info, "atlas_textures", pages, [skeleton](RValue& item, int32_t i) {
        // The index stays below the page count, so the fallback to the first page in
        // SkeletonSprite_GetAtlasTexture does not come into play. Each element is that page's own
        // texture id.
        Result_SetReal(item, SkeletonSprite_GetAtlasTexture(skeleton, i));
    });
    info->AddBool("premultiplied", SkeletonSprite_IsPremultiplied(skeleton), 0);
    // The page members above need only an atlas, or are 0 and empty without one. The names, bones
    // and slots wait for a complete load, so a sprite with an atlas but no skeleton data still
    // reports its pages.
    if (SkeletonSprite_IsLoaded(skeleton))
        AddDataMembers(skeleton->data, info);
}
