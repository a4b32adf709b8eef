// A sprite's lifetime and the finishing steps that keep its bitmaps,
// textures, own entries, bounding box and masks consistent.
#include "Files/Sprite/Sprite.h"

#include <algorithm>
#include <cmath>

#include "Files/Animation/SkeletonSprite.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Graphics/Image/Bitmap.h"
#include "Files/Graphics/Image/Bitmap32.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite_GCProxy.h"
#include "Platform/MemoryManager.h"

// Bitmaps are the source from which a run-time sprite derives its texture pages, page entries,
// bounding box and masks. Finish runs those steps in order, but leaves the pages at -1 until a
// frame's entry or page is asked for; they are then created and written into the existing entries.
// Frames that come from elsewhere, shown by a filled frame list without owns_frames, are left
// alone by these steps. Nine-slice settings and sequences belong to the sprite while the garbage
// collector is off and to the collector while it is on.
CSprite::~CSprite()
{
    Free();
}

// Entries are unregistered by the address of their storage, so this must happen before the vector
// is cleared or resized. The frame list goes too when it points into that storage, since its
// pointers would dangle.
void CSprite::FreeOwnEntries()
{
    if (!ownEntries.empty())
        GR_TPE_RemoveRuntime(ownEntries.data());
    if (owns_frames)
        frames.clear();
    ownEntries.clear();
    owns_frames = false;
}

void CSprite::FreeRunTimeMasks()
{
    masks.clear();
    masks_built = false;
}

void CSprite::DropSequence()
{
    if (!sequence)
        return;
    // With the collector active the sequence is merely unrooted, because other references may
    // still hold it; otherwise the sprite is its owner and deletes it.
    if (g_GCSettings.active)
        GC_RemoveRoot(sequence);
    else
        delete sequence;
    sequence = nullptr;
    sequenceFrameKeys.clear();
}

// The list keeps its length and its slots go back to -1, so a second call frees nothing twice.
void CSprite::FreeTextures()
{
    for (int32_t& page : textures) {
        if (page >= 0)
            GR_Texture_Free(page);
        page = -1;
    }
}

void CSprite::Free()
{
    FreeVectorData();
    vector = false;
    SkeletonSprite_Delete(skeleton);
    skeleton = nullptr;
    FreeOwnEntries();
    bitmaps.clear();
    DropSequence();
    if (gc_proxy) {
        Sprite_GCProxy_Release(gc_proxy);
        gc_proxy = nullptr;
    }
    // The pointer is dropped in both cases, but the settings are deleted only when no collector
    // manages them.
    if (!g_GCSettings.active)
        delete nineslice;
    nineslice = nullptr;
    FreeTextures();
    textures.clear();
    textures_pending = false;
    num_subimages = 0;
    bbox_left = bbox_top = bbox_right = bbox_bottom = 0.0f;
    width = height = 1;
    xoffset = yoffset = 0;
    transparent = preload = true;
    smooth = false;
    bbox_mode = SPRITE_BBOX_AUTOMATIC;
    use_mask = true;
    frames.clear();
    FreeRunTimeMasks();
    // Masks of the data file describe the frames being dropped; kept, they
    // would be read with the stride of whatever image comes next.
    mask_data = nullptr;
    mask_data_count = 0;
    name = nullptr;
    // The index stays: a sprite refilled at run time stays in its slot.
    type = SPRITE_TYPE_BITMAP;
}

// Pages of a sprite built at run time are made when first asked for: a
// sprite only read for its pixels or mask never copies them to a texture.
void CSprite::Finish()
{
    // This comes first so that the new entries start with page -1 instead of the number of a page
    // that has been freed.
    DeferTextures();
    BuildOwnEntries();
    ComputeBoundingBox();
    BuildPreciseMasks();
}

void CSprite::CreateTextures()
{
    FreeTextures();
    // The flag is cleared before the early return as well, so sprites with foreign frames do not
    // come back here on each lookup.
    textures_pending = false;
    if (!frames.empty() && !owns_frames)
        return;
    textures.assign(size_t(std::max(num_subimages, 0)), -1);
    for (size_t i = 0; i < textures.size() && i < bitmaps.size(); ++i) {
        if (!bitmaps[i])
            continue;
        textures[i] = GR_Texture_CreateFromBitmap32(bitmaps[i].get());
        if (preload && textures[i] >= 0)
            GR_Texture_Preload(textures[i]);
    }
}

void CSprite::DeferTextures()
{
    FreeTextures();
    textures_pending = frames.empty() || owns_frames;
    if (textures_pending)
        textures.assign(size_t(std::max(num_subimages, 0)), -1);
}

// Entries are patched in place, so pointers to them handed out through the frame list stay valid.
void CSprite::MakePendingTextures()
{
    if (!textures_pending)
        return;
    CreateTextures();
    for (size_t i = 0; i < ownEntries.size() && i < textures.size(); ++i)
        GR_TPE_SetPage(&ownEntries[i], textures[i]);
}

void CSprite::BuildOwnEntries()
{
    if (!frames.empty() && !owns_frames)
        return;
    FreeOwnEntries();
    // The storage gets its full size before any address is taken; growing it inside the loop could
    // move the entries and break the pointers already put in the frame list.
    ownEntries.resize(bitmaps.size());
    frames.resize(bitmaps.size());
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const int16_t w = bitmaps[i] ? int16_t(bitmaps[i]->width) : 0;
        const int16_t h = bitmaps[i] ? int16_t(bitmaps[i]->height) : 0;
        // The entry covers the whole bitmap without trimming: a 64 by 32 image gives {0, 0, 64,
        // 32, 0, 0, 64, 32, 64, 32, -1}. A missing bitmap gives an entry of size zero, which keeps
        // the frame numbers aligned.
        ownEntries[i].entry = {0, 0, w, h, 0, 0, w, h, w, h, -1};
        GR_TPE_SetPage(&ownEntries[i], i < textures.size() ? textures[i] : -1);
        frames[i] = &ownEntries[i].entry;
    }
    GR_TPE_AddRuntime(ownEntries.data(), int32_t(ownEntries.size()));
    owns_frames = true;
}

void CSprite::ComputeBoundingBox()
{
    // The cull radius is renewed in each mode, including the manual one that returns just below.
    ComputeCullRadius();
    if (bbox_mode == SPRITE_BBOX_MANUAL)
        return;
    if (!transparent || bbox_mode == SPRITE_BBOX_FULL) {
        bbox_left = bbox_top = 0.0f;
        // Edges are inclusive, so a width of 32 gives a right edge of 31. In automatic mode this
        // box is provisional, as the scan below replaces it when there are bitmaps.
        bbox_right = float(width - 1);
        bbox_bottom = float(height - 1);
    }
    if (num_subimages == 0)
        bbox_left = bbox_top = bbox_right = bbox_bottom = 0.0f;
    if (type == SPRITE_TYPE_VECTOR) {
        if (vector_frames) {
            bbox_left = vector_frames->left;
            bbox_top = vector_frames->top;
            bbox_right = vector_frames->right;
            bbox_bottom = vector_frames->bottom;
        }
        return;
    }
    if (bbox_mode != SPRITE_BBOX_AUTOMATIC)
        return;
    // Bitmaps read back from textures serve only this scan and are cleared at the end, so the
    // sprite does not keep a second copy of its pixels.
    const bool readBack = bitmaps.empty() && ReadBitmapsFromTextures();
    if (!bitmaps.empty()) {
        // The box starts inside out so that the first bitmap sets all four edges. Frames spanning
        // 4 to 20 and 8 to 25 across unite to 4 to 25.
        float left = float(width - 1), top = float(height - 1), right = 0.0f, bottom = 0.0f;
        for (const auto& bitmap : bitmaps) {
            if (!bitmap)
                continue;
            float* bounds = bitmap->GetOpaqueBounds();
            left = std::min(left, bounds[0]);
            top = std::min(top, bounds[1]);
            right = std::max(right, bounds[2]);
            bottom = std::max(bottom, bounds[3]);
            MemoryManager_Free(bounds);
        }
        bbox_left = left;
        bbox_top = top;
        bbox_right = right;
        bbox_bottom = bottom;
    }
    if (readBack)
        bitmaps.clear();
}

void CSprite::BuildPreciseMasks()
{
    // Old masks go before the conditions are tested, so a sprite that no longer qualifies does not
    // keep masks of its former pixels.
    if (masks_built)
        FreeRunTimeMasks();
    if (!use_mask || !transparent || num_subimages == 0 || type != SPRITE_TYPE_BITMAP ||
        (!frames.empty() && !owns_frames))
        return;
    const size_t size = size_t(Sprite_MaskStride(width)) * size_t(std::max(height, 0));
    // Each subimage gets a zeroed mask of stride times height bytes, and one without a bitmap
    // keeps it empty.
    masks.assign(size_t(num_subimages), std::vector<uint8_t>(size, 0));
    for (size_t i = 0; i < masks.size() && i < bitmaps.size(); ++i) {
        if (bitmaps[i])
            BuildMask(nullptr, masks[i].data(), int32_t(size), bitmaps[i].get(), SPRITE_MASK_PRECISE);
    }
    masks_built = true;
}

// The box is taken only in manual mode, so SetBBoxMode must be called first. Switching to manual
// keeps the last computed box until this replaces it.
void CSprite::SetBBox(float left, float top, float right, float bottom)
{
    if (bbox_mode != SPRITE_BBOX_MANUAL)
        return;
    bbox_left = left;
    bbox_top = top;
    bbox_right = right;
    bbox_bottom = bottom;
}

void CSprite::SetBBoxMode(int32_t mode)
{
    if (mode < SPRITE_BBOX_AUTOMATIC || mode > SPRITE_BBOX_MANUAL || mode == bbox_mode)
        return;
    bbox_mode = mode;
    ComputeBoundingBox();
}

void CSprite::SetNineSliceData(CNineSliceData* data)
{
    // Settings kept for another sprite, or for this one before it was filled
    // again at the same index, make their tiles anew.
    if (data && data != nineslice)
        data->MarkDirty();
    if (!g_GCSettings.active) {
        // Passing the settings already held must not delete them, as the same pointer is stored
        // again right after.
        if (nineslice != data)
            delete nineslice;
        nineslice = data;
        return;
    }
    nineslice = data;
    if (data) {
        // The collector follows references between its own objects, so the proxy stands in for the
        // sprite and the write barrier reports its new reference to the settings.
        if (!gc_proxy)
            gc_proxy = Sprite_GCProxy_Create(this);
        GC_WriteBarrier(gc_proxy, data);
        return;
    }
    if (gc_proxy) {
        Sprite_GCProxy_Release(gc_proxy);
        gc_proxy = nullptr;
    }
}

int32_t CSprite::WrapFrame(int32_t frame) const
{
    if (num_subimages <= 0)
        return 0;
    // The remainder takes the sign of the frame, hence the correction: with 4 subimages, frame 9
    // gives 1 and frame -1 gives -1, then 3.
    int32_t f = frame % num_subimages;
    if (f < 0)
        f += num_subimages;
    return f;
}

TexturePageEntry* CSprite::GetFrameEntry(int32_t frame) const
{
    // Pages are made before the entry is handed out, since a caller may draw from it directly.
    const_cast<CSprite*>(this)->MakePendingTextures();
    if (frames.empty() || num_subimages <= 0)
        return nullptr;
    const size_t f = size_t(WrapFrame(frame));
    return f < frames.size() ? frames[f] : nullptr;
}

int32_t CSprite::GetFramePage(int32_t frame) const
{
    const_cast<CSprite*>(this)->MakePendingTextures();
    if (textures.empty() || num_subimages <= 0)
        return -1;
    const size_t f = size_t(WrapFrame(frame));
    return f < textures.size() ? textures[f] : -1;
}

// The result is either the address of a page entry or a plain page number, depending on whether
// the sprite has a frame list; -1 means no texture.
int64_t CSprite::GetFrameTexture(int32_t frame) const
{
    if (type == SPRITE_TYPE_VECTOR || num_subimages <= 0)
        return -1;
    if (!frames.empty()) {
        TexturePageEntry* entry = GetFrameEntry(frame);
        return entry ? int64_t(reinterpret_cast<intptr_t>(entry)) : -1;
    }
    return GetFramePage(frame);
}

// Unlike the texture lookups, this does not wrap: a frame outside the range gives null.
IBitmap* CSprite::GetFrameBitmap(int32_t frame) const
{
    if (type != SPRITE_TYPE_BITMAP || frame < 0 || frame >= num_subimages || size_t(frame) >= bitmaps.size() ||
        !bitmaps[size_t(frame)])
        return nullptr;
    return bitmaps[size_t(frame)]->ToBitmap();
}

SpriteBox CSprite::GetFrameRect(int32_t frame) const
{
    SpriteBox rect{0.0f, 0.0f, 0.0f, 0.0f};
    if (frame < 0 || frame >= num_subimages)
        return rect;
    if (type == SPRITE_TYPE_VECTOR) {
        if (vector_frames && size_t(frame) < vector_frames->frames.size()) {
            const VectorFrame& f = vector_frames->frames[size_t(frame)];
            rect = {f.left, f.top, f.right, f.bottom};
        }
        return rect;
    }
    if (!frames.empty()) {
        // A frame with an entry gets its rectangle from the offset and size: offset 3 and width 10
        // run from 3 to 13.
        const TexturePageEntry* entry = size_t(frame) < frames.size() ? frames[size_t(frame)] : nullptr;
        if (entry)
            rect = {float(entry->x_offset), float(entry->y_offset), float(entry->x_offset + entry->w),
                    float(entry->y_offset + entry->h)};
        return rect;
    }
    if (size_t(frame) < bitmaps.size() && bitmaps[size_t(frame)]) {
        float* bounds = bitmaps[size_t(frame)]->GetOpaqueBounds();
        rect = {bounds[0], bounds[1], bounds[2], bounds[3]};
        MemoryManager_Free(bounds);
    }
    return rect;
}

float Math_FModPositive(float a, float b)
{
    if (b <= 0.0f)
        return a;
    // The inner remainder may be negative, so b is added and the remainder taken again: -30 and
    // 360 give -30, 330, 330, while 370 gives 10, 370, 10.
    return std::fmod(std::fmod(a, b) + b, b);
}
