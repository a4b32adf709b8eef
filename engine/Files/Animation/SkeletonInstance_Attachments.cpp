// Attachments of an instance's skeleton: region attachments made from sprite
// frames or texture regions for this instance, and the attachment each slot shows.
#include <cstring>

#include "Files/Animation/Atlas.h"
#include "Files/Animation/Attachment.h"
#include "Files/Animation/AttachmentLoader.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/Skin.h"
#include "Files/Animation/Slot.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Sprite/Sprite.h"
#include "Platform/Console.h"

namespace {

// Keeps null out of the %s arguments and out of the names handed to callers.
const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// Searches the given skin first, then the data's skins in their order, so the given skin wins when
// several have the name. With a null first skin only the data's order counts. The record must have
// its data.
Attachment* FindInSkins(const SkeletonInstance* record, const Skin* first, int32_t slotIndex, const char* name)
{
    if (Attachment* found = first ? Skin_GetAttachment(first, slotIndex, name) : nullptr)
        return found;
    for (int32_t i = 0; i < record->data->skinCount; ++i) {
        const Skin* skin = record->data->skins[i];
        // Already searched above.
        if (skin == first)
            continue;
        if (Attachment* found = Skin_GetAttachment(skin, slotIndex, name))
            return found;
    }
    return nullptr;
}

// Created attachments are kept without a slot, so one matches for whichever slot asks. When two
// share a name, the one made earlier is found.
Attachment* FindCreated(const SkeletonInstance* record, const char* name)
{
    for (int32_t i = 0; i < record->created.count; ++i) {
        RegionAttachment* attachment = record->created.items[i].attachment;
        if (strcmp(attachment->name, name) == 0)
            return attachment;
    }
    return nullptr;
}

// The page entry of the frame, wrapped into the sprite's frames; null when
// the sprite has no entries on a page in use.
const TexturePageEntry* AttachmentEntry(const CSprite* sprite, int32_t frame)
{
    if (!sprite || !sprite->HasEntries())
        return nullptr;
    const TexturePageEntry* entry = sprite->GetFrameEntry(frame);
    // The page is tested here so that the caller can use it without a test of its own.
    return entry && GR_Texture_GetPage(GR_TPE_Page(entry)) ? entry : nullptr;
}

}  // namespace

void SkeletonInstance_CreateSpriteAttachment(SkeletonInstance* record, const char* name, const CSprite* sprite,
                                             int32_t frame, float x, float y, float xscale, float yscale,
                                             float rotation, uint32_t colour, float alpha)
{
    const TexturePageEntry* entry = AttachmentEntry(sprite, frame);
    if (!entry) {
        g_pDebugConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                                OrEmpty(sprite ? sprite->name : nullptr));
        return;
    }
    // Cropping only warns; the attachment is still made, with the cropped size.
    if (entry->w != entry->original_width || entry->h != entry->original_height)
        g_pDebugConsole->Output(
            "WARNING: Sprite '%s' is cropped, sprites used by skeletal animation must be uncropped\n",
            OrEmpty(sprite->name));
    const TexturePage* page = GR_Texture_GetPage(GR_TPE_Page(entry));
    const float texelWidth = page->inverseWidth;
    const float texelHeight = page->inverseHeight;
    // Splits the colour into channels from 0 to 1: 0x0080FF gives red 255 / 255 = 1, green 128 /
    // 255 = about 0.5 and blue 0. Alpha passes through unchanged.
    const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                           float((colour >> 16) & 0xFF) / 255.0f, alpha};
    // The inverse page size turns texels into texture coordinates: an entry at x 256 with width
    // 128 on a page 1024 wide spans u 0.25 to 0.375. The entry's offsets come off the position, so
    // x 10 with an offset of 4 gives 6.
    SkeletonInstance_CreateRegionAttachment(record, name, OrEmpty(sprite->name), GR_TPE_Page(entry), entry->w, entry->h,
                                            float(entry->x) * texelWidth, float(entry->y) * texelHeight,
                                            float(entry->x + entry->w) * texelWidth,
                                            float(entry->y + entry->h) * texelHeight, x - float(entry->x_offset),
                                            y - float(entry->y_offset), xscale, yscale, rotation, rgba);
}

void SkeletonInstance_CreateRegionAttachment(SkeletonInstance* record, const char* name, const char* pageName,
                                             intptr_t texture, int32_t width, int32_t height, float u, float v,
                                             float u2, float v2, float x, float y, float xscale, float yscale,
                                             float rotation, const float colour[4])
{
    if (!name)
        return;
    // The range test comes before the cast, which could otherwise turn a large value into the
    // number of some other page. Without a page the attachment is still made, on an atlas page of
    // size 0 by 0.
    const TexturePage* texturePage = texture >= 0 && texture <= INT32_MAX ? GR_Texture_GetPage(int32_t(texture))
                                                                          : nullptr;
    // Each attachment gets an atlas of its own with one region. The region bears the attachment's
    // name, which is also what the loader is asked for.
    Atlas* atlas = Atlas_Create();
    AtlasPage* page = Atlas_AddPage(atlas, OrEmpty(pageName), texturePage ? texturePage->width : 0,
                                    texturePage ? texturePage->height : 0, texture);
    Atlas_AddRegion(atlas, page, name, u, v, u2, v2, width, height);
    AttachmentLoader* loader = AttachmentLoader_Create(atlas);
    auto* attachment = loader
        ? static_cast<RegionAttachment*>(AttachmentLoader_NewAttachment(loader, ATTACHMENT_REGION, name, name))
        : nullptr;
    // The loader serves only this one call; the atlas outlives it and is kept with the attachment.
    AttachmentLoader_Dispose(loader);
    // A successful push hands both objects to the record, which disposes of them in
    // SkeletonInstance_Free. When the loader gave nothing or the push fails, they still belong to
    // this function and end here.
    if (!attachment || !SkeletonArray_Push(&record->created, SkeletonCreatedAttachment{attachment, atlas})) {
        Attachment_Dispose(attachment);
        Atlas_Dispose(atlas);
        return;
    }
    // The list holds the pointer, so values set after the push reach the stored attachment too.
    attachment->width = float(width);
    attachment->height = float(height);
    attachment->x = x;
    attachment->y = y;
    attachment->scaleX = xscale;
    attachment->scaleY = yscale;
    attachment->rotation = rotation;
    attachment->colour = {colour[0], colour[1], colour[2], colour[3]};
    // Comes last because it works from the size, position, scales and rotation set above.
    attachment->updateOffset();
}

void SkeletonInstance_SetAttachment(SkeletonInstance* record, const char* slot, const char* name, bool createdOnly)
{
    if (!record->skeleton) {
        g_pDebugConsole->Output("Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n",
                                OrEmpty(name), OrEmpty(slot));
        return;
    }
    // A skin is required in every case, even to clear the slot or to look only among the created
    // attachments.
    const Skin* skin = record->skeleton->skin;
    if (!skin) {
        g_pDebugConsole->Output("Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n",
                                OrEmpty(name), OrEmpty(slot));
        return;
    }
    Slot* target = Skeleton_FindSlot(record->skeleton, slot);
    if (!target)
        return;
    if (!name) {
        Slot_SetAttachment(target, nullptr);
        return;
    }
    // An attachment from a skin hides a created one of the same name; createdOnly skips the skins
    // to reach the created one.
    Attachment* found = createdOnly ? nullptr : FindInSkins(record, skin, target->data->index, name);
    if (!found)
        found = FindCreated(record, name);
    // An unknown name leaves the slot showing what it did.
    if (found)
        Slot_SetAttachment(target, found);
}

// Works from the data and the created list alone, so it needs no skeleton and gives the current
// skin no precedence. The result is the attachment's own string, not the caller's, and is valid
// only as long as that attachment lives.
const char* SkeletonInstance_FindAttachment(const SkeletonInstance* record, const char* slot, const char* name)
{
    const int32_t slotIndex = SkeletonData_FindSlotIndex(record->data, slot);
    if (slotIndex < 0 || !name)
        return nullptr;
    const Attachment* found = FindInSkins(record, nullptr, slotIndex, name);
    if (!found)
        found = FindCreated(record, name);
    return found ? found->name : nullptr;
}

// A missing skeleton, slot, attachment or name all give the empty string, so callers need no null
// test. Otherwise the string belongs to the attachment.
const char* SkeletonInstance_GetAttachmentName(const SkeletonInstance* record, const char* slot)
{
    const Slot* found = record->skeleton ? Skeleton_FindSlot(record->skeleton, slot) : nullptr;
    return found && found->attachment ? OrEmpty(found->attachment->name) : "";
}
