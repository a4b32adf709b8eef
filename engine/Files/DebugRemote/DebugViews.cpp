/*
 * Answers the IDE's look-ups by id, address or handle. Each writer reads a count and then
 * fixed-size records from the request, and for each record adds to the reply what it found or a
 * marker for nothing. Debug_ListTakes decides whether an entry starts and Debug_ListKeeps whether
 * to go on after it; the first refusal ends the loop, and the list is still closed. Instances and
 * struct members are written by the functions of DebugValues.h, buffer pages and pixels here.
 */
#include "Files/DebugRemote/DebugViews.h"

#include <algorithm>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/DebugRemote/DebugValues.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Object/Instance.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kPageBytes = 1024;
constexpr uint32_t kNotABuffer = 0xFFFFFFFFu;
// The page and surface ids, the width, height and byte count before an image's pixels.
constexpr int64_t kImageHeaderBytes = 20;
static_assert(kImageReplyBytes < kDebugReplyBytes, "an images reply fits in a reply");

// The live struct or array at an address from the IDE, which is only
// compared with the collector's objects, never followed; one look-up
// however many objects live.
VXObjectBase* FindLive(uint64_t address, bool array)
{
    VXObjectBase* object = GC_FindLiveObject(address);
    if (!object)
        return nullptr;
    // An object of the other sort counts as not found, so a struct's address sent to the array
    // command never reaches the cast to an array.
    return (object->objectKind == OBJECT_KIND_ARRAY) == array ? object : nullptr;
}

void WriteBufferView(IBuffer* reply, const IBuffer* buffer, uint32_t page)
{
    // Widened before multiplying, because the page number can be any u32 and the product may not
    // fit in 32 bits.
    int64_t offset = int64_t(page) * kPageBytes;
    // A page past the end falls back to the last one: with size 2500 and page 9, offset 9216
    // becomes 2499 / 1024 * 1024 = 2048, and the length below is 452. An empty buffer gives offset
    // 0 and length 0.
    if (offset >= buffer->size)
        offset = std::max(buffer->size - 1, 0) / kPageBytes * kPageBytes;
    const int32_t length = int32_t(std::clamp<int64_t>(buffer->size - offset, 0, kPageBytes));
    Debug_WriteU32(reply, uint32_t(buffer->size));
    Debug_WriteU32(reply, uint32_t(buffer->type));
    Debug_WriteU32(reply, uint32_t(buffer->alignment));
    Debug_WriteU32(reply, uint32_t(buffer->cursor));
    // The offset actually used is sent, so the reader can tell when it got another page than it
    // asked for.
    Debug_WriteU32(reply, uint32_t(offset));
    Debug_WriteU32(reply, uint32_t(length));
    Debug_WriteBytes(reply, buffer->data + offset, length);
}

// A texture page or surface whose pixels can be read, with its size.
struct Image {
    D3DTexture* texture = nullptr;
    bool texturePage = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t surface = -1;
    int32_t page = -1;

    // Four bytes a pixel, computed in 64 bits. A 4096 x 4096 image takes 67108864 bytes, exactly
    // kImageReplyBytes, and so still fits.
    int64_t Bytes() const { return int64_t(width) * height * 4; }
};

Image FindImage(int32_t id, bool texturePage)
{
    if (texturePage) {
        const TexturePage* page = GR_Texture_GetPage(id);
        if (!page || !page->texture)
            return {};
        return {page->texture, true, page->width, page->height, -1, id};
    }
    const Surface* surface = Surface_Get(id);
    // A surface has no texture of its own here: it names a texture page, and that page's texture
    // is the one read. The size is the surface's, not the page's.
    D3DTexture* texture = surface ? GR_Texture_Get(surface->page) : nullptr;
    if (!texture)
        return {};
    return {texture, false, surface->width, surface->height, id, surface->page};
}

// The caller owns the returned block and frees it with MemoryManager_Free; null means the pixels
// could not be read.
uint8_t* ReadPixels(const Image& image)
{
    if (image.texturePage)
        return GR_D3D_ReadTexturePixels(image.texture, 0, 0, image.width, image.height);
    return GR_D3D_ReadPixels(image.texture, 0, 0, image.width, image.height);
}

// One entry of an images reply, its pixels taken from the room left; false,
// with nothing written, when they would take the reply past it. An image
// larger than a whole reply answers -1 as one without pixels.
bool WriteImage(IBuffer* reply, int32_t id, bool texturePage, int64_t* room)
{
    // Without a device the image stays empty: its 0 bytes pass both size tests and it is answered
    // with -1.
    const Image image = GR_D3D_HasDevice() ? FindImage(id, texturePage) : Image{};
    const int64_t bytes = image.Bytes();
    // Tested before the room left; otherwise such an image would end the list instead of getting
    // its -1, and the images after it would not be reached.
    if (bytes > kImageReplyBytes) {
        g_pDebugConsole->Output("Debug_WriteImages: %d x %d image %d is larger than a reply\n", image.width,
                                image.height, id);
        Debug_WriteS32(reply, -1);
        return true;
    }
    // Checked before the pixels are read, so no read is wasted and no half entry has to be taken
    // back.
    if (bytes > *room || !Debug_ReplyHasRoom(reply, kImageHeaderBytes + bytes))
        return false;
    uint8_t* pixels = image.texture ? ReadPixels(image) : nullptr;
    // An image without pixels uses up none of the room, which is reduced only after this test.
    if (!pixels) {
        Debug_WriteS32(reply, -1);
        return true;
    }
    *room -= bytes;
    Debug_WriteS32(reply, image.page);
    Debug_WriteS32(reply, image.surface);
    Debug_WriteU32(reply, uint32_t(image.width));
    Debug_WriteU32(reply, uint32_t(image.height));
    Debug_WriteU32(reply, uint32_t(bytes));
    Debug_WriteBytes(reply, pixels, int32_t(bytes));
    MemoryManager_Free(pixels);
    return true;
}

}  // namespace

void Debug_WriteInstances(IBuffer* reply, IBuffer* request)
{
    // The 4 matches the bytes one record takes in the request: a single s32 id.
    const uint32_t count = Debug_ReadCount(request, 4);
    DebugList list = Debug_BeginList(reply);
    for (uint32_t i = 0; i < count && Debug_ListTakes(&list); ++i) {
        const int32_t id = Debug_ReadS32(request);
        Debug_WriteU32(reply, uint32_t(id));
        // A negative id is not looked up; it is echoed with its bits unchanged, so -1 goes out as
        // 0xFFFFFFFF, followed by 0.
        CInstance* instance = id < 0 ? nullptr : Instance_FindById(id);
        Debug_WriteU32(reply, instance ? 1 : 0);
        if (instance)
            Debug_WriteInstance(reply, instance);
        if (!Debug_ListKeeps(&list))
            break;
    }
    Debug_EndList(&list);
}

// Each is looked up when its turn comes: a getter of one may make or free
// the objects of the next.
void Debug_WriteStructs(IBuffer* reply, IBuffer* request)
{
    const uint32_t count = Debug_ReadCount(request, 8);
    DebugList list = Debug_BeginList(reply);
    for (uint32_t i = 0; i < count && Debug_ListTakes(&list); ++i) {
        const uint64_t address = Debug_ReadU64(request);
        Debug_WriteU64(reply, address);
        VXObjectBase* object = FindLive(address, false);
        Debug_WriteU32(reply, object ? 1 : 0);
        if (object)
            Debug_WriteNamedMembers(reply, object, true);
        if (!Debug_ListKeeps(&list))
            break;
    }
    Debug_EndList(&list);
}

void Debug_WriteArrays(IBuffer* reply, IBuffer* request)
{
    // A record is 12 bytes: the u64 address and 4 more that are skipped.
    const uint32_t count = Debug_ReadCount(request, 12);
    DebugList list = Debug_BeginList(reply);
    for (uint32_t i = 0; i < count && Debug_ListTakes(&list); ++i) {
        const uint64_t address = Debug_ReadU64(request);
        // Without this skip the next address would be read from the wrong place.
        request->Seek(BUFFER_SEEK_RELATIVE, 4);
        auto* array = static_cast<RefDynamicArrayOfRValue*>(FindLive(address, true));
        // An address that is not a live array, or an array without items, still gets an entry,
        // with length 0 and no values.
        const int32_t length = array && array->items ? array->length : 0;
        Debug_WriteU64(reply, address);
        Debug_WriteU32(reply, uint32_t(length));
        Debug_WriteU32(reply, 0);
        Debug_WriteU32(reply, uint32_t(length));
        // The length is already written when a full reply stops this loop early; Debug_ListKeeps
        // then decides what happens next.
        for (int32_t at = 0; at < length && !Debug_ReplyFull(reply); ++at)
            Debug_WriteRValue(reply, &array->items[at]);
        if (!Debug_ListKeeps(&list))
            break;
    }
    Debug_EndList(&list);
}

void Debug_WriteBufferViews(IBuffer* reply, IBuffer* request)
{
    const uint32_t count = Debug_ReadCount(request, 8);
    DebugList list = Debug_BeginList(reply);
    for (uint32_t i = 0; i < count && Debug_ListTakes(&list); ++i) {
        const int32_t handle = Debug_ReadS32(request);
        const uint32_t page = Debug_ReadU32(request);
        Debug_WriteU32(reply, uint32_t(handle));
        const IBuffer* buffer = Buffer_Get(handle);
        // The request and the reply may themselves be found by handle. They are refused, because a
        // view of the reply would copy from the very storage being written.
        if (!buffer || buffer == request || buffer == reply)
            Debug_WriteU32(reply, kNotABuffer);
        else
            WriteBufferView(reply, buffer, page);
        if (!Debug_ListKeeps(&list))
            break;
    }
    Debug_EndList(&list);
}

void Debug_WriteImages(IBuffer* reply, IBuffer* request)
{
    const uint32_t count = Debug_ReadCount(request, 8);
    DebugList list = Debug_BeginList(reply);
    // Done once, before the first image is read, so that drawing still held by the vertex builder
    // shows in the pixels.
    if (GR_D3D_HasDevice())
        VertexBuilder_Flush();
    // Shared by all images of the request: after one 4096 x 4096 page no room is left, and the
    // next image that has pixels ends the list.
    int64_t room = kImageReplyBytes;
    for (uint32_t i = 0; i < count && Debug_ListTakes(&list); ++i) {
        const int32_t id = Debug_ReadS32(request);
        const bool texturePage = Debug_ReadU32(request) != 0;
        // When WriteImage returns false it has written nothing, so there is no entry for
        // Debug_ListKeeps to judge.
        if (!WriteImage(reply, id, texturePage, &room) || !Debug_ListKeeps(&list))
            break;
    }
    Debug_EndList(&list);
}
