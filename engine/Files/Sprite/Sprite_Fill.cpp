// Filling a sprite at run time: from image files and decoded pixels, from
// one image, by adding frames, merging, copying and alpha transfer, and by
// reading frames of the data file back from their texture pages.
#include <algorithm>
#include <cstring>

#include "Files/Animation/SkeletonSprite.h"
#include "Files/Base/Text_Compare.h"
#include "Files/Graphics/Image/Bitmap.h"
#include "Files/Graphics/Image/Bitmap32.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

std::unique_ptr<CBitmap32> BitmapFromImage(IBitmap* image, bool transparent, bool smooth, bool direct)
{
    auto bitmap = std::make_unique<CBitmap32>();
    bitmap->ConstructFromImage(image, transparent, smooth, direct);
    return bitmap;
}

// The length has to exceed 5, so a path that is nothing but ".json" is not taken for a skeleton.
bool NamesSkeleton(const char* path)
{
    const size_t length = strlen(path);
    return length > 5 && Text_CompareNoCase(path + length - 5, ".json") == 0;
}

// Leaves the file at its start.
bool StartsAsPNG(FILE* file)
{
    uint8_t head[4];
    // The count read is tested before the bytes, so a file shorter than four bytes never has unset
    // parts of head compared.
    const bool png = fread(head, 1, 4, file) == 4 && memcmp(head, "\x89PNG", 4) == 0;
    rewind(file);
    return png;
}

}  // namespace

// The new skeleton is loaded and checked before Free runs, so a failed load leaves the sprite as
// it was and LoadFromFile can go on to try the path as an image.
bool CSprite::LoadSkeletonFile(const char* path)
{
    SkeletonSprite* loaded = SkeletonSprite_Create();
    if (!loaded || !SkeletonSprite_LoadFromPath(loaded, path) || !SkeletonSprite_IsLoaded(loaded)) {
        SkeletonSprite_Delete(loaded);
        return false;
    }
    Free();
    skeleton = loaded;
    num_subimages = SPRITE_SKELETON_FRAMES;
    type = SPRITE_TYPE_SKELETON;
    return true;
}

// PNG files are decoded as they are read: a large image never has its
// compressed bytes held whole beside its pixels. Closes the file.
bool CSprite::LoadFromPNGFile(FILE* file, int32_t frameCount, bool useMask, bool transparentImage, bool smoothImage,
                              int32_t xorigin, int32_t yorigin, bool direct)
{
    int32_t w = 0, h = 0;
    uint8_t* pixels = PNG_ReadFile(file, &w, &h);
    // Closed before the result is looked at, so the success and the failure path both leave the
    // file closed exactly once.
    fclose(file);
    if (!pixels)
        return false;
    return LoadFromOwnedPixels(pixels, w, h, frameCount, useMask, transparentImage, smoothImage, xorigin, yorigin,
                               direct);
}

// Apart from the .json test on the name, the format is chosen by the leading bytes, so a JPEG
// named "a.png" still loads. A null path, a file that does not open and an unknown format return
// false before LoadStrip is reached, and the sprite keeps its contents.
bool CSprite::LoadFromFile(const char* path, int32_t frameCount, bool useMask, bool transparentImage, bool smoothImage,
                           int32_t xorigin, int32_t yorigin, bool direct)
{
    if (!path)
        return false;
    if (NamesSkeleton(path) && LoadSkeletonFile(path))
        return true;
    FILE* file = LoadSave_OpenSaveOrBundleFile(path);
    if (!file)
        return false;
    if (StartsAsPNG(file))
        return LoadFromPNGFile(file, frameCount, useMask, transparentImage, smoothImage, xorigin, yorigin, direct);
    // The remaining decoders work on a buffer, so the open file is given up and the path is read
    // again, this time whole.
    fclose(file);
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadSaveOrBundleFile(path, &size);
    if (!data)
        return false;
    const uint8_t* bytes = data;
    const uint32_t length = uint32_t(size);
    bool loaded = false;
    // Each length test stands before its memcmp, so a very short file is not read past its end;
    // JPEG is told by three bytes, the others by four.
    if (length >= 4 && memcmp(bytes, "GIF8", 4) == 0)
        loaded = LoadFromGIFData(bytes, length, frameCount, useMask, transparentImage, smoothImage, xorigin, yorigin,
                                 direct);
    else if (length >= 4 && memcmp(bytes, "\x89PNG", 4) == 0)
        loaded = LoadFromPNGData(bytes, length, frameCount, useMask, transparentImage, smoothImage, xorigin, yorigin,
                                 direct);
    else if (length >= 3 && memcmp(bytes, "\xFF\xD8\xFF", 3) == 0)
        loaded = LoadFromJPEGData(bytes, length, frameCount, useMask, transparentImage, smoothImage, xorigin, yorigin,
                                  direct);
    // This function owns the compressed bytes whichever format matched. They can go now because
    // the sprite's pixels lie in a buffer of their own.
    MemoryManager_Free(data);
    return loaded;
}

bool CSprite::LoadFromPNGData(const uint8_t* data, uint32_t size, int32_t frameCount, bool useMask,
                              bool transparentImage, bool smoothImage, int32_t xorigin, int32_t yorigin, bool direct)
{
    int32_t w = 0, h = 0;
    if (!PNG_Load(data, size, false, &w, &h))
        return false;
    // The pixels are taken out of the decoder before it is freed, and from here
    // LoadFromOwnedPixels is responsible for them.
    uint8_t* pixels = PNG_TakePixels();
    PNG_FreeDecoder();
    return LoadFromOwnedPixels(pixels, w, h, frameCount, useMask, transparentImage, smoothImage, xorigin, yorigin,
                               direct);
}

bool CSprite::LoadFromJPEGData(const uint8_t* data, uint32_t size, int32_t frameCount, bool useMask,
                               bool transparentImage, bool smoothImage, int32_t xorigin, int32_t yorigin, bool direct)
{
    int32_t w = 0, h = 0;
    uint8_t* pixels = ReadJPEG(data, size, &w, &h);
    // A failed decode returns before LoadFromOwnedPixels, whose call to LoadStrip would free the
    // sprite's present contents.
    if (!pixels)
        return false;
    return LoadFromOwnedPixels(pixels, w, h, frameCount, useMask, transparentImage, smoothImage, xorigin, yorigin,
                               direct);
}

bool CSprite::LoadFromGIFData(const uint8_t* data, uint32_t size, int32_t frameCount, bool useMask,
                              bool transparentImage, bool smoothImage, int32_t xorigin, int32_t yorigin, bool direct)
{
    int32_t w = 0, h = 0;
    uint8_t* pixels = ReadGIF(data, size, &w, &h);
    if (!pixels)
        return false;
    return LoadFromOwnedPixels(pixels, w, h, frameCount, useMask, transparentImage, smoothImage, xorigin, yorigin,
                               direct);
}

// The caller keeps its own buffer: the pixels are copied and the copy is handed on. At 4 bytes a
// pixel a 64 by 32 image takes 8192 bytes, with the product formed in 64 bits. If the allocation
// fails, the null copy is passed on and LoadStrip reports the failure for an image that has any
// area.
bool CSprite::LoadFromPixels(const uint8_t* pixels, int32_t imageWidth, int32_t imageHeight, int32_t frameCount,
                             bool useMask, bool transparentImage, bool smoothImage, int32_t xorigin, int32_t yorigin,
                             bool direct)
{
    const uint64_t bytes = uint64_t(imageWidth) * uint64_t(imageHeight) * 4;
    auto* copy = static_cast<uint8_t*>(LX_ALLOC(bytes, false));
    if (copy)
        memcpy(copy, pixels, size_t(bytes));
    return LoadFromOwnedPixels(copy, imageWidth, imageHeight, frameCount, useMask, transparentImage, smoothImage,
                               xorigin, yorigin, direct);
}

// A decoded image is a single frame, cut as a strip; it goes into the
// sprite's first bitmap without a copy.
bool CSprite::LoadFromOwnedPixels(uint8_t* pixels, int32_t imageWidth, int32_t imageHeight, int32_t frameCount,
                                  bool useMask, bool transparentImage, bool smoothImage, int32_t xorigin,
                                  int32_t yorigin, bool direct)
{
    std::unique_ptr<CBitmap32> image;
    // Null pixels are accepted only for an image with no area. Otherwise image stays null, which
    // is how LoadStrip learns that there is nothing to load.
    if (pixels || int64_t(imageWidth) * imageHeight == 0) {
        image = std::make_unique<CBitmap32>();
        image->ConstructAdopting(reinterpret_cast<uint32_t*>(pixels), imageWidth, imageHeight);
    }
    // LoadStrip starts with Free, so the origin, mask and preload settings are written after it.
    // They are set and Finish runs even when the cut failed; only the return value tells the
    // caller.
    const bool cut = LoadStrip(std::move(image), transparentImage, smoothImage, frameCount, direct);
    bbox_mode = SPRITE_BBOX_AUTOMATIC;
    preload = true;
    use_mask = useMask;
    xoffset = xorigin;
    yoffset = yorigin;
    Finish();
    return cut;
}

// Takes ownership of the image and replaces whatever the sprite held. Free comes first, so a false
// return leaves the sprite with num_subimages at 0, not with its former frames.
bool CSprite::LoadStrip(std::unique_ptr<CBitmap32> image, bool transparentImage, bool smoothImage, int32_t frameCount,
                        bool direct)
{
    Free();
    transparent = transparentImage;
    smooth = smoothImage;
    // A frame count of zero or below is treated as one, which also keeps the division by
    // num_subimages further down from dividing by zero.
    num_subimages = std::max(frameCount, 1);
    if (!image) {
        g_pDebugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        num_subimages = 0;
        return false;
    }
    // Every frame at least one column wide: a frame count beyond the image's
    // width would only make empty frames, as many as the caller asked for.
    if (num_subimages > 1 && num_subimages > image->width) {
        g_pDebugConsole->Output("CSprite::LoadStrip :: %d frames do not fit an image %d pixels wide\n", num_subimages,
                                image->width);
        num_subimages = 0;
        return false;
    }
    // A direct copy keeps the pixels as they are, both settings off.
    if (!direct)
        image->ConvertInPlace(transparent, smooth);
    // The division drops the remainder: an image 100 pixels wide cut into 3 frames gives frames of
    // 33, starting at 0, 33 and 66, and column 99 belongs to no frame.
    width = image->width / num_subimages;
    height = image->height;
    // A single frame takes over the image itself, so large pictures are not held twice. Only a
    // real strip is copied, frame by frame, and the whole image is released when this function
    // returns.
    if (num_subimages == 1) {
        bitmaps.push_back(std::move(image));
        return true;
    }
    for (int32_t i = 0; i < num_subimages; ++i) {
        auto frame = std::make_unique<CBitmap32>();
        frame->ConstructSubRect(*image, i * width, 0, width, height);
        bitmaps.push_back(std::move(frame));
    }
    return true;
}

void CSprite::CreateFromBitmap(IBitmap* image, bool useMask, bool transparentImage, bool smoothImage,
                               bool preloadTextures, int32_t xorigin, int32_t yorigin, bool direct)
{
    // The name pointer is saved across Free, so a sprite recreated from an image can still be
    // found under the name it had.
    const char* keptName = name;
    Free();
    name = keptName;
    num_subimages = 1;
    width = image->GetWidth();
    height = image->GetHeight();
    bbox_mode = SPRITE_BBOX_AUTOMATIC;
    use_mask = useMask;
    transparent = transparentImage;
    smooth = smoothImage;
    preload = preloadTextures;
    xoffset = xorigin;
    yoffset = yorigin;
    bitmaps.push_back(BitmapFromImage(image, transparent, smooth, direct));
    Finish();
}

// The first frame decides the sprite's size and later ones are resized to it: a 64 by 64 image
// added to a 32 by 32 sprite becomes 32 by 32.
void CSprite::AddFrameFromBitmap(IBitmap* image, bool transparentImage, bool smoothImage, bool direct)
{
    if (num_subimages == 0) {
        width = image->GetWidth();
        height = image->GetHeight();
    }
    // The list is brought to num_subimages first, so the new frame's index equals the old count. A
    // sprite with 3 frames and no bitmaps gets three empty slots, the new frame lands at index 3
    // and the count becomes 4.
    bitmaps.resize(size_t(std::max(num_subimages, 0)));
    auto frame = BitmapFromImage(image, transparentImage, smoothImage, direct);
    frame->Resize(width, height);
    bitmaps.push_back(std::move(frame));
    // The sprite's own entries were made for the old set of frames, so they are dropped before the
    // count changes and Finish runs.
    FreeOwnEntries();
    num_subimages = int32_t(bitmaps.size());
    Finish();
}

// Appends copies of the source's frames, resized to this sprite's size; the source keeps its own.
// Both sprites need bitmaps in memory, and when either has none the error is reported and neither
// is changed.
void CSprite::Merge(const CSprite* source)
{
    if (bitmaps.empty()) {
        Error_Print("sprite_merge() requires the destination sprite to have been duplicated");
        return;
    }
    if (source->bitmaps.empty()) {
        Error_Print("sprite_merge() requires the source sprite to have been duplicated");
        return;
    }
    if (num_subimages == 0) {
        width = source->width;
        height = source->height;
    }
    // The source may be this sprite: its frames are counted and read by
    // index, as the list they are appended to grows and moves.
    bitmaps.resize(size_t(std::max(num_subimages, 0)));
    // Counted after the resize, so merging a sprite of 3 frames into itself reads exactly those 3
    // and ends with 6. The reserve keeps the list from moving while frames are appended.
    const size_t count = source->bitmaps.size();
    bitmaps.reserve(bitmaps.size() + count);
    for (size_t i = 0; i < count; ++i) {
        auto copy = std::make_unique<CBitmap32>();
        // An empty slot in the source still appends a bitmap, so the frame count grows by the full
        // length of the source's list.
        if (const CBitmap32* bitmap = source->bitmaps[i].get())
            copy->ConstructCopy(*bitmap);
        copy->Resize(width, height);
        bitmaps.push_back(std::move(copy));
    }
    num_subimages = int32_t(bitmaps.size());
    Finish();
}

// Makes this sprite a copy of a bitmap sprite. Assigning a sprite to itself has to be turned away
// here, because Free would destroy the data about to be copied.
void CSprite::Assign(const CSprite* source)
{
    if (!source || source == this || source->type != SPRITE_TYPE_BITMAP)
        return;
    Free();
    width = source->width;
    height = source->height;
    bbox_left = source->bbox_left;
    bbox_top = source->bbox_top;
    bbox_right = source->bbox_right;
    bbox_bottom = source->bbox_bottom;
    transparent = source->transparent;
    smooth = source->smooth;
    preload = source->preload;
    bbox_mode = source->bbox_mode;
    use_mask = source->use_mask;
    xoffset = source->xoffset;
    yoffset = source->yoffset;
    num_subimages = source->num_subimages;
    cull_radius = source->cull_radius;
    // Only entries the source does not own may be shared by pointer. Entries it does own are left
    // alone, and BuildOwnEntries makes new ones for this sprite further down.
    const bool shared = !source->frames.empty() && !source->owns_frames;
    if (shared) {
        // The data file's frames and masks belong to the file, not the source.
        frames = source->frames;
        mask_data = source->mask_data;
        mask_data_count = source->mask_data_count;
        per_frame_masks = source->per_frame_masks;
    }
    for (const auto& bitmap : source->bitmaps) {
        auto copy = std::make_unique<CBitmap32>();
        // An empty slot is copied as a bitmap without contents, so every later frame keeps its
        // index.
        if (bitmap)
            copy->ConstructCopy(*bitmap);
        bitmaps.push_back(std::move(copy));
    }
    DeferTextures();
    if (!shared)
        BuildOwnEntries();
    // The source's run-time mask list is not copied. This step comes after the size, the box and
    // the bitmaps are in place.
    BuildPreciseMasks();
    // The nine-slice is copied field by field into a new object, so changing the guides of one
    // sprite does not change the other.
    if (source->nineslice) {
        auto* copy = new CNineSliceData();
        copy->left = source->nineslice->left;
        copy->top = source->nineslice->top;
        copy->right = source->nineslice->right;
        copy->bottom = source->nineslice->bottom;
        copy->enabled = source->nineslice->enabled;
        std::copy(std::begin(source->nineslice->tilemode), std::end(source->nineslice->tilemode), copy->tilemode);
        SetNineSliceData(copy);
    }
}

// Source frames repeat when there are fewer of them than here: with 2 source frames and 5 of this
// sprite's, frames 0 to 4 take their alpha from 0, 1, 0, 1, 0. The checks on the source's bitmaps
// also keep that modulo from dividing by zero.
void CSprite::SetAlphaFromSprite(const CSprite* source)
{
    if (!source || source->num_subimages <= 0)
        return;
    if (!owns_frames) {
        Error_Print("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if (!source->owns_frames || source->bitmaps.empty()) {
        Error_Print("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const CBitmap32* alpha = source->bitmaps[i % source->bitmaps.size()].get();
        if (bitmaps[i] && alpha)
            bitmaps[i]->SetAlphaFromGrey(alpha);
    }
    // The pixels have changed, so the textures and the sprite's entries have to be made again from
    // them.
    DeferTextures();
    BuildOwnEntries();
}

// Replaces the bitmaps with one per frame, read from the texture pages. The old ones are cleared
// first, and the first frame that cannot be read ends the work with false, leaving just the frames
// read before it.
bool CSprite::ReadBitmapsFromTextures()
{
    if (type != SPRITE_TYPE_BITMAP)
        return false;
    bitmaps.clear();
    for (int32_t i = 0; i < num_subimages; ++i) {
        const TexturePageEntry* entry = size_t(i) < frames.size() ? frames[size_t(i)] : nullptr;
        // A missing entry or page carries through as null to the single test below. Past that test
        // entry is known not to be null.
        D3DTexture* page = entry ? GR_Texture_Get(GR_TPE_Page(entry)) : nullptr;
        uint8_t* pixels = page ? GR_D3D_ReadTexturePixels(page, entry->x, entry->y, entry->w, entry->h) : nullptr;
        if (!pixels)
            return false;
        // Frames stored at a reduced scale come back at that scale.
        const int32_t scale = entry->w > 0 ? std::max(1, int32_t(float(entry->crop_width) / float(entry->w))) : 1;
        auto bitmap = std::make_unique<CBitmap32>();
        bitmap->ConstructFilled(entry->original_width / scale, entry->original_height / scale, 0);
        // Pixels outside the stored region stay 0, alpha included, which restores the border that
        // was trimmed from the frame.
        std::fill(bitmap->pixels, bitmap->pixels + int64_t(bitmap->width) * bitmap->height, 0u);
        const int32_t left = entry->x_offset / scale;
        const int32_t top = entry->y_offset / scale;
        const auto* source = reinterpret_cast<const uint32_t*>(pixels);
        for (int32_t row = 0; row < entry->h; ++row) {
            const int32_t y = top + row;
            // The scale comes from the width alone, so the stored height may not fit: 33 rows
            // stored as 17 at scale 2 meet a bitmap of 16 rows. Row 16 is skipped, as writing it
            // would run past the bitmap.
            if (y < 0 || y >= bitmap->height)
                continue;
            for (int32_t column = 0; column < entry->w; ++column) {
                const int32_t x = left + column;
                if (x >= 0 && x < bitmap->width)
                    bitmap->pixels[int64_t(y) * bitmap->width + x] = source[int64_t(row) * entry->w + column];
            }
        }
        MemoryManager_Free(pixels);
        bitmaps.push_back(std::move(bitmap));
    }
    return true;
}
