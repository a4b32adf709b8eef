/*
 * Builds the script struct that describes a sprite. The plain fields are copied first, then frames
 * for a bitmap sprite or skeleton members for a skeleton one, then the nine-slice and whatever the
 * sequence code adds. Skeleton and sequence data come through a global table of function pointers,
 * each tested before it is called, so the description can be built with none of them installed.
 */
#include "Files/Sprite/Sprite_Info.h"

#include "Files/Animation/SkeletonSprite_Info.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"

// Only the skeleton function is set from the start; the two sequence functions stay null until
// something installs them.
SpriteInfoLookups g_SpriteInfoLookups = {SkeletonSprite_AddInfoMembers, nullptr, nullptr};

VXObjectBase* SpriteInfo_NewStruct()
{
    VXObjectBase* object = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetupAsStruct();
    return object;
}

namespace {

// The frame's entry with its page whole.
VXObjectBase* SpriteInfo_FrameStruct(const RuntimePageEntry& described)
{
    const TexturePageEntry& entry = described.entry;
    VXObjectBase* frame = SpriteInfo_NewStruct();
    frame->AddInt("x", entry.x, 0);
    frame->AddInt("y", entry.y, 0);
    frame->AddInt("w", entry.w, 0);
    frame->AddInt("h", entry.h, 0);
    frame->AddInt("x_offset", entry.x_offset, 0);
    frame->AddInt("y_offset", entry.y_offset, 0);
    frame->AddInt("crop_width", entry.crop_width, 0);
    frame->AddInt("crop_height", entry.crop_height, 0);
    frame->AddInt("original_width", entry.original_width, 0);
    frame->AddInt("original_height", entry.original_height, 0);
    frame->AddInt("texture", described.page, 0);
    return frame;
}

// A frame without a page entry is described by its own page.
RuntimePageEntry SpriteInfo_FrameEntry(const CSprite& sprite, int32_t frame)
{
    if (const TexturePageEntry* entry = sprite.GetFrameEntry(frame))
        return {*entry, GR_TPE_Page(entry)};
    const auto w = int16_t(sprite.width);
    const auto h = int16_t(sprite.height);
    RuntimePageEntry described = {{0, 0, w, h, 0, 0, w, h, w, h, -1}, -1};
    GR_TPE_SetPage(&described, sprite.GetFramePage(frame));
    return described;
}

// Filled from the last frame to the first.
void SpriteInfo_AddFrames(const CSprite& sprite, VXObjectBase* info)
{
    // The entry list decides the count when there is one; otherwise num_subimages does, and each
    // frame is then described by its own page. A negative count gives an empty array and the loop
    // does not run.
    const int32_t count = sprite.frames.empty() ? sprite.num_subimages : int32_t(sprite.frames.size());
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    Array_Resize(array, count < 0 ? 0 : count);
    for (int32_t i = count - 1; i >= 0; --i)
        Result_SetObject(*Array_GetItemPtr(array, i), SpriteInfo_FrameStruct(SpriteInfo_FrameEntry(sprite, i)));
    ScopedRValue frames;
    Result_SetArray(frames.value, array);
    info->AddRValue("frames", &frames.value, 0);
}

void SpriteInfo_AddSequenceSpeed(const CSprite& sprite, VXObjectBase* info)
{
    double speed = -1.0;
    int32_t speedType = -1;
    // The lookup may have written to its outputs before answering false, so both are put back to
    // -1 here.
    if (!g_SpriteInfoLookups.sequenceSpeed || !g_SpriteInfoLookups.sequenceSpeed(sprite, &speed, &speedType)) {
        speed = -1.0;
        speedType = -1;
    }
    info->AddReal("frame_speed", speed, 0);
    info->AddInt("frame_type", speedType, 0);
}

void SpriteInfo_AddNineSlice(const CSprite& sprite, VXObjectBase* info)
{
    if (sprite.nineslice) {
        info->AddObject("nineslice", sprite.nineslice, 0);
        return;
    }
    // The member is added even without a nine-slice, so every description has the same "nineslice"
    // name to read.
    ScopedRValue none;
    info->AddRValue("nineslice", &none.value, 0);
}

}  // namespace

VXObjectBase* Sprite_NewInfoStruct(const CSprite& sprite)
{
    VXObjectBase* info = SpriteInfo_NewStruct();
    info->AddInt("width", sprite.width, 0);
    info->AddInt("height", sprite.height, 0);
    info->AddInt("xoffset", sprite.xoffset, 0);
    info->AddInt("yoffset", sprite.yoffset, 0);
    info->AddBool("transparent", sprite.transparent, 0);
    info->AddBool("smooth", sprite.smooth, 0);
    info->AddBool("preload", sprite.preload, 0);
    info->AddInt("type", sprite.type, 0);
    info->AddReal("bbox_left", sprite.bbox_left, 0);
    info->AddReal("bbox_top", sprite.bbox_top, 0);
    info->AddReal("bbox_right", sprite.bbox_right, 0);
    info->AddReal("bbox_bottom", sprite.bbox_bottom, 0);
    // A sprite without a name is given an empty string, so a null pointer is not passed on.
    info->AddString("name", sprite.name ? sprite.name : "", 0);
    info->AddInt("num_subimages", sprite.num_subimages, 0);
    SpriteInfo_AddSequenceSpeed(sprite, info);
    info->AddBool("use_mask", sprite.use_mask, 0);
    // Masks built at run time are counted first; the number from the data file is used only when
    // there are none.
    info->AddInt("num_masks", sprite.masks.empty() ? sprite.mask_data_count : int32_t(sprite.masks.size()), 0);
    if (sprite.type == SPRITE_TYPE_BITMAP)
        SpriteInfo_AddFrames(sprite, info);
    if (sprite.type == SPRITE_TYPE_SKELETON && g_SpriteInfoLookups.addSkeletonMembers)
        g_SpriteInfoLookups.addSkeletonMembers(sprite, info);
    SpriteInfo_AddNineSlice(sprite, info);
    if (g_SpriteInfoLookups.addSequenceMembers)
        g_SpriteInfoLookups.addSequenceMembers(sprite, info);
    return info;
}
