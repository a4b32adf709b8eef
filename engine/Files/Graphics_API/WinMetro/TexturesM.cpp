/*
 * Creates, fills, sets up and frees textures. A record starts without device objects and holds
 * kept pixels, an encoded blob or, for a render target, neither. GR_D3D_PrepareTexture has
 * SetupD3DTexture build the objects when a texture is used, and rebuilds them when the wanted mip
 * levels differ; since the source stays in the record, the objects can be dropped and made again.
 * Every record is linked into g_AllTextures, and GR_D3D_FreeTexture clears it out of the vertex
 * batch, the target stack and the stages before its memory goes.
 */
#include "Files/Graphics_API/WinMetro/TexturesM.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics/Texture/Graphics_TextureLog.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/Graphics_FunctionsM.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "Window/MessageBox.h"

using namespace host::d3d11;

D3DTexture* g_AllTextures = nullptr;
D3DTexture* g_WhiteTexture = nullptr;
D3DTexture* g_ScreenTexture = nullptr;
int32_t g_MaxTextureSize = GR_MAX_TEXTURE_SIDE;

namespace {

// Each constant is a blob's first four bytes read as a little-endian word: "R" is 0x52 and lands
// in the lowest byte.
constexpr uint32_t kMagicRaw = 0x20574152;  // "RAW "
constexpr uint32_t kMagicPng = 0x474E5089;  // 0x89 "PNG"
constexpr uint32_t kMagicFioq = 0x716F6966;  // "fioq"
constexpr uint32_t kMagic2zoq = 0x716F7A32;  // "2zoq"

uint32_t ReadWord(const uint8_t* bytes)
{
    // Copied byte by byte because a blob need not be aligned for a 32-bit read.
    uint32_t word;
    memcpy(&word, bytes, 4);
    return word;
}

DXGI_FORMAT Format_D3D(int32_t format)
{
    switch (format) {
    case 1:
    case 2:
        return DXGI_FORMAT_BC1_UNORM;
    case 3:
    case 4:
        return DXGI_FORMAT_BC2_UNORM;
    case 5:
        return DXGI_FORMAT_BC3_UNORM;
    case TEXFMT_RGBA8:
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    case TEXFMT_R16F:
        return DXGI_FORMAT_R16_FLOAT;
    case TEXFMT_R32F:
        return DXGI_FORMAT_R32_FLOAT;
    case TEXFMT_B5G6R5:
        return DXGI_FORMAT_B5G6R5_UNORM;
    case TEXFMT_A8:
        return DXGI_FORMAT_A8_UNORM;
    default:
        return DXGI_FORMAT_UNKNOWN;
    }
}

uint32_t BytesPerPixel(DXGI_FORMAT format)
{
    if (format == DXGI_FORMAT_A8_UNORM)
        return 1;
    return format == DXGI_FORMAT_R16_FLOAT || format == DXGI_FORMAT_B5G6R5_UNORM ? 2 : 4;
}

int32_t PowerOfTwoAtLeast(int32_t side)
{
    // A side of 100 gives 128, and 128 stays 128. Zero or less gives 1, and doubling stops once
    // GR_MAX_TEXTURE_SIDE is reached.
    int32_t size = 1;
    while (size < side && size < GR_MAX_TEXTURE_SIDE)
        size <<= 1;
    return size;
}

// The pixels a texture is set up from.
struct PixelSource {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool failed = false;  // a blob that did not decode
    bool fromPng = false;  // the PNG decoder keeps them
    bool decoded = false;  // a buffer of the decoder's to free
};

// Finds the pixels by the blob's first word, or takes the record's own when there is no blob. A
// record with neither comes back with null pixels but failed unset, which is how SetupD3DTexture
// recognises a render target. The result may point into the record or its blob, so it must not
// outlive them, and it has to go through Source_Free.
PixelSource Source_Read(const D3DTexture* texture)
{
    PixelSource source;
    if (!texture->blob) {
        source.pixels = texture->pixels;
        source.width = texture->width;
        source.height = texture->height;
        return source;
    }
    const uint8_t* blob = texture->blob;
    const uint32_t size = uint32_t(texture->blobSize);
    const uint32_t magic = size >= 4 ? ReadWord(blob) : 0;
    int32_t width = -1;
    int32_t height = -1;
    if (magic == kMagicRaw && size >= 16) {
        width = int32_t(ReadWord(blob + 4));
        height = int32_t(ReadWord(blob + 8));
        // The pixels must all lie in the blob.
        const uint64_t bytes = uint64_t(uint32_t(width)) * uint32_t(height) * (ReadWord(blob + 12) == 1 ? 2 : 4);
        // A 64 x 64 image of four-byte pixels takes 16384 bytes, so its blob must hold at least
        // 16400. The subtraction cannot wrap because size is at least 16 here, and with both sides
        // positive the 64-bit product cannot overflow.
        if (width > 0 && height > 0 && bytes <= size - 16)
            source.pixels = blob + 16;
    } else if (magic == kMagicPng) {
        source.pixels = PNG_Load(blob, size, !(texture->flags & TEXFLAG_NO_DOWNSCALE), &width, &height);
        source.fromPng = true;
    } else if (magic == kMagicFioq || magic == kMagic2zoq) {
        source.pixels = QOIF_Decode(blob, size, &width, &height);
        source.decoded = true;
    }
    source.width = width;
    source.height = height;
    source.failed = !source.pixels;
    return source;
}

// Releases only what a decoder made; the record's own pixels and those inside a RAW blob are left
// alone. The PNG decoder is released even when the load failed, so SetupD3DTexture calls this on
// each way out once the source has been read.
void Source_Free(const PixelSource& source)
{
    if (source.fromPng)
        PNG_FreeDecoder();
    else if (source.decoded && source.pixels)
        Image_FreePixels(const_cast<uint8_t*>(source.pixels));
}

// Reads the size and the TEXSTATE_CAN_MIPMAP bit from the objects, so both must be filled in
// first. The longer side decides: 256 x 64 halves eight times to reach 1, giving 9 levels. A
// mipLimit of 3 cuts that to 4, the top level plus three, while 0 means no limit.
int32_t LevelCount(const D3DTexture* texture, const D3DTextureObjects* objects, int32_t mipMode)
{
    const bool wanted = mipMode == TEXMIP_ALL || (mipMode == TEXMIP_MARKED && (texture->flags & TEXFLAG_MIPMAPS));
    if (!(objects->state & TEXSTATE_CAN_MIPMAP) || !wanted)
        return 1;
    int32_t levels = 1;
    for (uint32_t side = uint32_t(std::max(objects->desc.Width, objects->desc.Height)); side > 1; side >>= 1)
        ++levels;
    if (texture->mipLimit > 0)
        levels = std::min(levels, texture->mipLimit + 1);
    return levels;
}

// A device call's failure, reported unless the texture's set-up already had
// one reported: a texture the device had no room for is tried again at each
// use until there is room, quietly.
void CheckCall(bool report, HRESULT result, const char* call, int line)
{
    if (report)
        GR_D3D_CheckHResult(result, call, __FILE__, line);
}

// Level data for the texture's creation; further levels are built here.
bool CreateMainTexture(D3DTextureObjects* objects, const PixelSource& source, bool report)
{
    // A render target has no source and is created empty. It also has a single level, because only
    // textures with pixels are marked as able to have mipmaps.
    D3D11_TEXTURE2D_DESC& desc = objects->desc;
    if (!source.pixels) {
        CheckCall(report, g_D3D.device->CreateTexture2D(&desc, nullptr, &objects->texture),
                  "GR_D3D_Device->CreateTexture2D", __LINE__);
        return objects->texture != nullptr;
    }
    const uint32_t bytesPerPixel = BytesPerPixel(desc.Format);
    D3D11_SUBRESOURCE_DATA levels[16] = {};
    uint32_t* built[16] = {};
    levels[0] = {source.pixels, desc.Width * bytesPerPixel, 0};
    int32_t width = int32_t(desc.Width);
    int32_t height = int32_t(desc.Height);
    uint32_t count = 1;
    // Each level is averaged from the one before it, so the built buffers have to stay alive until
    // the texture is created. Entry 0 of built stays null because the top level belongs to the
    // source.
    for (; count < desc.MipLevels && (width > 1 || height > 1); ++count) {
        const int32_t nextWidth = std::max(1, width / 2);
        const int32_t nextHeight = std::max(1, height / 2);
        built[count] = static_cast<uint32_t*>(LX_ALLOC(size_t(nextWidth) * size_t(nextHeight) * 4, false));
        // Without memory for a level the texture has the levels made so far.
        if (!built[count])
            break;
        Texture_BuildMipLevel(static_cast<const uint32_t*>(levels[count - 1].pSysMem), width, height, built[count]);
        levels[count] = {built[count], uint32_t(nextWidth) * 4, 0};
        width = nextWidth;
        height = nextHeight;
    }
    // Direct3D reads one data entry for each level in the description, so the count has to match
    // the levels filled here when the loop stopped early.
    desc.MipLevels = count;
    CheckCall(report, g_D3D.device->CreateTexture2D(&desc, levels, &objects->texture), "GR_D3D_Device->CreateTexture2D",
              __LINE__);
    // CreateTexture2D has copied the data by now, so the buffers can go whether or not it
    // succeeded.
    for (uint32_t* level : built)
        MemoryManager_Free(level);
    if (count > 1)
        objects->state |= TEXSTATE_HAS_MIPMAPS;
    return objects->texture != nullptr;
}

void CreateTargetObjects(const D3DTexture* texture, D3DTextureObjects* objects, bool report)
{
    // Drawing goes to the multisampled texture when there is one, and otherwise straight into the
    // texture that is sampled.
    ID3D11Resource* colour = objects->multisampled ? objects->multisampled : objects->texture;
    D3D11_RENDER_TARGET_VIEW_DESC targetDesc = {objects->desc.Format,
                                                objects->multisampled ? D3D11_RTV_DIMENSION_TEXTURE2DMS
                                                                      : D3D11_RTV_DIMENSION_TEXTURE2D,
                                                {0}};
    CheckCall(report, g_D3D.device->CreateRenderTargetView(colour, &targetDesc, &objects->targetView),
              "GR_D3D_Device->CreateRenderTargetView", __LINE__);
    if (!(texture->flags & TEXFLAG_DEPTH))
        return;
    D3D11_TEXTURE2D_DESC depthDesc = objects->desc;
    depthDesc.MipLevels = 1;
    depthDesc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    // Colour and depth buffers bound together must have the same sample count. objects->desc
    // describes the single-sample texture, so the count is read from the multisampled one.
    if (objects->multisampled) {
        D3D11_TEXTURE2D_DESC ms;
        objects->multisampled->GetDesc(&ms);
        depthDesc.SampleDesc = ms.SampleDesc;
    }
    depthDesc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    CheckCall(report, g_D3D.device->CreateTexture2D(&depthDesc, nullptr, &objects->depthTexture),
              "GR_D3D_Device->CreateTexture2D", __LINE__);
    if (!objects->depthTexture)
        return;
    const D3D11_DEPTH_STENCIL_VIEW_DESC viewDesc = {DXGI_FORMAT_D24_UNORM_S8_UINT,
                                                    objects->multisampled ? D3D11_DSV_DIMENSION_TEXTURE2DMS
                                                                          : D3D11_DSV_DIMENSION_TEXTURE2D,
                                                    0,
                                                    {0}};
    CheckCall(report, g_D3D.device->CreateDepthStencilView(objects->depthTexture, &viewDesc, &objects->depthView),
              "GR_D3D_Device->CreateDepthStencilView", __LINE__);
}

// Render targets take the anti-aliasing level when the format allows it.
void CreateMultisampled(D3DTextureObjects* objects, bool report)
{
    // Leaving without a multisampled texture is not an error: SetupD3DTexture then lets the
    // sampled texture serve as the target itself.
    if (g_D3D.aaLevel < 1)
        return;
    uint32_t quality = 0;
    CheckCall(report,
              g_D3D.device->CheckMultisampleQualityLevels(objects->desc.Format, uint32_t(g_D3D.aaLevel), &quality),
              "GR_D3D_Device->CheckMultisampleQualityLevels", __LINE__);
    // Direct3D reports zero quality levels when the format does not support this sample count.
    if (quality < 1)
        return;
    D3D11_TEXTURE2D_DESC desc = objects->desc;
    desc.SampleDesc = {uint32_t(g_D3D.aaLevel), 0};
    // This texture is only drawn into. Shaders read the ordinary texture, which gets the result
    // through ResolveSubresource in GR_D3D_PrepareTexture.
    desc.BindFlags = D3D11_BIND_RENDER_TARGET;
    CheckCall(report, g_D3D.device->CreateTexture2D(&desc, nullptr, &objects->multisampled),
              "GR_D3D_Device->CreateTexture2D", __LINE__);
    if (objects->multisampled)
        objects->state |= TEXSTATE_MULTISAMPLED;
}

void List_Link(D3DTexture* texture)
{
    // New textures go to the front, so the list runs from newest to oldest.
    texture->next = g_AllTextures;
    texture->previous = nullptr;
    if (g_AllTextures)
        g_AllTextures->previous = texture;
    g_AllTextures = texture;
}

void List_Unlink(D3DTexture* texture)
{
    // With no previous entry the texture should be the head; the comparison keeps the list intact
    // if it was not linked at all.
    if (texture->previous)
        texture->previous->next = texture->next;
    else if (g_AllTextures == texture)
        g_AllTextures = texture->next;
    if (texture->next)
        texture->next->previous = texture->previous;
    texture->next = texture->previous = nullptr;
}

// A blob inside the game data or the built-in images is borrowed. Any other blob belongs to the
// texture and is freed with it.
bool BlobIsOwned(const D3DTexture* texture)
{
    return texture->blob && !GameData_Contains(texture->blob, uint64_t(texture->blobSize)) &&
        !GR_BuiltinImage_Contains(texture->blob);
}

}  // namespace

// Halves an image by averaging blocks of 2 x 2 pixels, each 8-bit channel by itself and rounding
// down: 10, 11, 11 and 11 sum to 43 and give 10. An odd last row or column is dropped, so a width
// of 5 gives 2. At least one side must be above 1, since even the narrow case reads two pixels;
// the loop in CreateMainTexture ends before that is broken.
void Texture_BuildMipLevel(const uint32_t* source, int32_t width, int32_t height, uint32_t* destination)
{
    const int32_t nextWidth = std::max(1, width / 2);
    const int32_t nextHeight = std::max(1, height / 2);
    auto channel = [](uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; };
    for (int32_t y = 0; y < nextHeight; ++y) {
        for (int32_t x = 0; x < nextWidth; ++x) {
            uint32_t taken[4];
            int32_t count = 0;
            // An image one pixel wide or high has no 2 x 2 blocks, so pairs along its longer side
            // are averaged.
            if (width == 1 || height == 1) {
                const int32_t i = width == 1 ? y : x;
                taken[count++] = source[2 * i];
                taken[count++] = source[2 * i + 1];
            } else {
                const uint32_t* row = source + size_t(2 * y) * size_t(width);
                taken[count++] = row[2 * x];
                taken[count++] = row[2 * x + 1];
                taken[count++] = row[size_t(width) + 2 * x];
                taken[count++] = row[size_t(width) + 2 * x + 1];
            }
            uint32_t pixel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (int32_t k = 0; k < count; ++k)
                    sum += channel(taken[k], shift);
                pixel |= (sum / uint32_t(count)) << shift;
            }
            destination[size_t(y) * size_t(nextWidth) + x] = pixel;
        }
    }
}

int32_t Texture_BytesPerTexel(int32_t format)
{
    return format == TEXFMT_A8 ? 1 : 4;
}

// Makes a record with a blank pixel buffer, or with none for a render target, and leaves the
// device objects to the first use. Unless the size is exact, each side is rounded up to a power of
// two and capped at g_MaxTextureSize, so 100 x 30 becomes 128 x 32; callers must read the size
// back from the record.
D3DTexture* GR_D3D_CreateTexture(int32_t width, int32_t height, int32_t mipLimit, uint32_t flags, int32_t format)
{
    auto* texture = static_cast<D3DTexture*>(LX_ALLOC(sizeof(D3DTexture), true));
    if (!texture)
        return nullptr;
    texture->format = format;
    texture->pageIndex = -1;
    List_Link(texture);
    // A record without a size is still linked and returned, but SetupD3DTexture passes over it.
    if (width <= 0 || height <= 0)
        return texture;
    const bool target = (flags & TEXCREATE_TARGET) != 0;
    const bool exact = target || (flags & TEXCREATE_EXACT) != 0;
    texture->width = exact ? width : std::min(PowerOfTwoAtLeast(width), g_MaxTextureSize);
    texture->height = exact ? height : std::min(PowerOfTwoAtLeast(height), g_MaxTextureSize);
    texture->mipLimit = target ? 0 : mipLimit;
    if (target && (flags & TEXCREATE_DEPTH))
        texture->flags |= TEXFLAG_DEPTH;
    if (flags & TEXCREATE_MIPMAPS)
        texture->flags |= TEXFLAG_MIPMAPS;
    if (flags & TEXCREATE_KEEP)
        texture->flags |= TEXFLAG_KEEP;
    // Starting with this flag set silences device failures from the first set-up on, until one
    // set-up succeeds.
    if (flags & TEXCREATE_QUIET)
        texture->flags |= TEXFLAG_NO_ROOM;
    if (target)
        return texture;
    texture->pixels = static_cast<uint8_t*>(
        LX_ALLOC(size_t(texture->width) * size_t(texture->height) * size_t(Texture_BytesPerTexel(format)) + 16, false));
    if (!texture->pixels) {
        // The record is already in the list, so it has to be freed through GR_D3D_FreeTexture,
        // which unlinks it.
        GR_D3D_FreeTexture(texture);
        return nullptr;
    }
    return texture;
}

D3DTexture* GR_D3D_CreateTextureFromRGBA(const uint8_t* pixels, int32_t width, int32_t height, D3DTextureInfo* info)
{
    D3DTexture* texture = GR_D3D_CreateTexture(width, height, 0, 0, TEXFMT_RGBA8);
    if (!texture)
        return nullptr;
    GR_D3D_UpdateTexturePixels(texture, width, height, pixels);
    // Reports the rounded size rather than the caller's: a 100 x 50 image is reported as 128 x 64.
    if (info)
        *info = {texture->width, texture->height, 32, TEXFMT_RGBA8};
    return texture;
}

// Reads only the header; decoding waits until SetupD3DTexture needs the pixels. The blob is kept
// by pointer and not copied, so it must stay valid as long as the texture does. On success the
// texture also takes over freeing it, unless BlobIsOwned finds it borrowed; on a null return the
// caller still has it.
D3DTexture* GR_D3D_CreateTextureFromImage(const uint8_t* blob, int32_t size, D3DTextureInfo* info, bool allowDownscale)
{
    if (!blob || size < 4)
        return nullptr;
    const uint32_t magic = ReadWord(blob);
    int32_t width = 1;
    int32_t height = 1;
    int32_t format = TEXFMT_RGBA8;
    uint32_t flags = 0;
    if (magic == kMagicRaw) {
        if (size < 16)
            return nullptr;
        width = int32_t(ReadWord(blob + 4));
        height = int32_t(ReadWord(blob + 8));
        format = ReadWord(blob + 12) == 1 ? TEXFMT_B5G6R5 : TEXFMT_RGBA8;
    } else if (magic == kMagicPng || magic == kMagicFioq || magic == kMagic2zoq) {
        int32_t w = -1;
        int32_t h = -1;
        bool known = true;
        if (magic == kMagicPng)
            known = PNG_GetSize(blob, uint32_t(size), &w, &h);
        else if (size >= 12)
            QOIF_GetSize(blob, &w, &h);
        else
            known = false;
        // When the size cannot be read the record is still made, as 1 x 1.
        if (known) {
            width = w;
            height = h;
        } else {
            g_pDebugConsole->Output("an error occured");
        }
        if (!allowDownscale)
            flags |= TEXFLAG_NO_DOWNSCALE;
    } else {
        return nullptr;
    }
    auto* texture = static_cast<D3DTexture*>(LX_ALLOC(sizeof(D3DTexture), true));
    if (!texture)
        return nullptr;
    texture->format = format;
    texture->width = width;
    texture->height = height;
    texture->pageIndex = -1;
    texture->flags = flags;
    texture->blob = blob;
    texture->blobSize = size;
    List_Link(texture);
    if (info)
        *info = {width, height, format == TEXFMT_RGBA8 ? 32 : 16, format};
    return texture;
}

// Builds the whole set of device objects from the record's source, or leaves the record with none.
// It overwrites texture->objects, so an earlier set must be released first, as
// GR_D3D_PrepareTexture does.
void SetupD3DTexture(D3DTexture* texture, int32_t mipMode)
{
    if (!texture || !GR_D3D_HasDevice() || texture->width <= 0 || texture->height <= 0)
        return;
    const PixelSource source = Source_Read(texture);
    if (source.failed) {
        Source_Free(source);
        return;
    }
    // The decoded size wins over the record's, because the PNG loader may be allowed to return a
    // smaller image.
    const int32_t width = source.pixels ? source.width : texture->width;
    const int32_t height = source.pixels ? source.height : texture->height;
    if (width > GR_MAX_TEXTURE_SIDE || height > GR_MAX_TEXTURE_SIDE) {
        char text[256];
        snprintf(text, sizeof(text),
                 "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the "
                 "maximum allowable dimension (%d)\n",
                 texture->width, texture->height, GR_MAX_TEXTURE_SIDE);
        Win32_MessageBox(text);
        Source_Free(source);
        return;
    }
    auto* objects = static_cast<D3DTextureObjects*>(LX_ALLOC(sizeof(D3DTextureObjects), true));
    if (!objects) {
        Source_Free(source);
        return;
    }
    D3D11_TEXTURE2D_DESC& desc = objects->desc;
    desc = {uint32_t(width),     uint32_t(height),           1, 1, Format_D3D(texture->format), {1, 0},
            D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
    // Texture_BuildMipLevel works on pixels of four 8-bit channels, so only RGBA8 qualifies. The
    // bit must be set before LevelCount, which tests it.
    if (source.pixels && texture->format == TEXFMT_RGBA8)
        objects->state |= TEXSTATE_CAN_MIPMAP;
    desc.MipLevels = uint32_t(LevelCount(texture, objects, mipMode));
    const bool report = !(texture->flags & TEXFLAG_NO_ROOM);
    // A failed decode has already returned, so missing pixels can only mean a render target.
    const bool target = !source.pixels;
    if (target) {
        // This comes before the main texture because its outcome decides whether that one needs
        // the render-target bind flag.
        CreateMultisampled(objects, report);
        if (!objects->multisampled)
            desc.BindFlags |= D3D11_BIND_RENDER_TARGET;
    }
    // Attached before anything is created, so that GR_D3D_ReleaseTextureObjects can clear away a
    // half-built set on failure.
    texture->objects = objects;
    if (CreateMainTexture(objects, source, report)) {
        // A level count of ~0u makes the view cover all levels from the top one down.
        const D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {desc.Format, D3D11_SRV_DIMENSION_TEXTURE2D, {0, ~0u}};
        CheckCall(report, g_D3D.device->CreateShaderResourceView(objects->texture, &viewDesc, &objects->view),
                  "GR_D3D_Device->CreateShaderResourceView", __LINE__);
        if (target)
            CreateTargetObjects(texture, objects, report);
    }
    Source_Free(source);
    // What the device had no room for is not set up: the texture keeps its
    // source and is made at a later use, once there is room.
    const bool depthMissing = (texture->flags & TEXFLAG_DEPTH) && !objects->depthView;
    if (!objects->view || (target && (!objects->targetView || depthMissing))) {
        GR_D3D_ReleaseTextureObjects(texture);
        texture->flags |= TEXFLAG_NO_ROOM;
        return;
    }
    // Success clears the no-room flag, so a later failure is reported again.
    texture->flags = (texture->flags & ~TEXFLAG_NO_ROOM) | TEXFLAG_SET_UP;
    if (g_TextureDebugLevel != 0)
        Texture_LogUnpacked(texture);
}

// Must run before a texture's views are used. With TEXMIP_ANY existing objects are taken as they
// are; the other modes rebuild them when their levels do not fit. A texture built with levels
// under TEXMIP_ALL, for example, is rebuilt without them under TEXMIP_MARKED if it does not carry
// TEXFLAG_MIPMAPS.
void GR_D3D_PrepareTexture(D3DTexture* texture, bool resolve, int32_t mipMode)
{
    if (!texture)
        return;
    if (const D3DTextureObjects* objects = texture->objects) {
        const bool canMip = (objects->state & TEXSTATE_CAN_MIPMAP) != 0;
        const bool hasMips = (objects->state & TEXSTATE_HAS_MIPMAPS) != 0;
        const bool marked = (texture->flags & TEXFLAG_MIPMAPS) != 0;
        const bool rebuild = (mipMode == TEXMIP_ALL && canMip && !hasMips) ||
            (mipMode == TEXMIP_MARKED && marked != hasMips) || (mipMode == TEXMIP_NONE && hasMips);
        if (rebuild) {
            GR_D3D_ReleaseTextureObjects(texture);
            SetupD3DTexture(texture, mipMode);
        }
    } else {
        SetupD3DTexture(texture, mipMode);
    }
    D3DTextureObjects* objects = texture->objects;
    const uint32_t pending = TEXSTATE_NEEDS_RESOLVE | TEXSTATE_MULTISAMPLED;
    // Resolving is needed only if the texture was bound as a target since the last resolve, so
    // both bits must be set. Clearing the mark spares later uses the copy until
    // GR_D3D_ApplyRenderTargets sets it again.
    if (resolve && objects && (objects->state & pending) == pending) {
        g_D3D.context->ResolveSubresource(objects->texture, 0, objects->multisampled, 0, objects->desc.Format);
        objects->state &= ~TEXSTATE_NEEDS_RESOLVE;
    }
}

void GR_D3D_PrefetchTexture(D3DTexture* texture)
{
    GR_D3D_PrepareTexture(texture, true, int32_t(g_RenderStateManager.GetSamplerState(0, SS_MIPENABLE)));
}

// Drops the device's copy but keeps the record, so the next use builds it again from the kept
// source. A render target has no such source, and what was drawn into it is lost.
void GR_D3D_FlushTexture(D3DTexture* texture)
{
    if (!texture)
        return;
    VertexBuilder_ForgetTexture(texture);
    GR_D3D_RemoveFromTargets(texture);
    GR_D3D_ReleaseTextureObjects(texture);
}

void GR_D3D_ReleaseTextureObjects(D3DTexture* texture)
{
    D3DTextureObjects* objects = texture ? texture->objects : nullptr;
    if (!objects)
        return;
    GR_D3D_Release(objects->depthView);
    GR_D3D_Release(objects->depthTexture);
    GR_D3D_Release(objects->targetView);
    GR_D3D_Release(objects->view);
    GR_D3D_Release(objects->multisampled);
    GR_D3D_Release(objects->texture);
    MemoryManager_Free(objects);
    texture->objects = nullptr;
    texture->flags &= ~TEXFLAG_SET_UP;
    if (g_TextureDebugLevel != 0)
        Texture_LogFlushed(texture);
}

void GR_D3D_FreeTexture(D3DTexture* texture)
{
    if (!texture)
        return;
    VertexBuilder_ForgetTexture(texture);
    // A colour target of the current level or one below is refused and stays allocated. The screen
    // texture is exempt, so it can be replaced while it is a target.
    if (texture != g_ScreenTexture && GR_D3D_IsColourTarget(texture)) {
        Error_Print("Cannot free this surface - call surface_reset_target before calling surface_free\n");
        return;
    }
    // All references in the stack and the stages must go before the memory does, or they would
    // point at a freed record.
    GR_D3D_RemoveFromTargets(texture);
    GR_D3D_UnbindTexture(texture);
    GR_D3D_ReleaseTextureObjects(texture);
    if (BlobIsOwned(texture))
        MemoryManager_Free(const_cast<uint8_t*>(texture->blob));
    MemoryManager_Free(texture->pixels);
    List_Unlink(texture);
    MemoryManager_Free(texture);
}

// Copies RGBA pixels into the top left of the kept buffer, cropping a source that is too large,
// and uploads the result if the texture is set up. A smaller source has its last column and row
// repeated once, so filtering at its edge meets the same colour: for 100 x 50 in 128 x 64, column
// 100 repeats column 99 and row 50 repeats row 49.
void GR_D3D_UpdateTexturePixels(D3DTexture* texture, int32_t sourceWidth, int32_t sourceHeight, const uint8_t* pixels)
{
    if (!texture || !pixels || texture->width <= 0 || texture->height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    // The source is RGBA; a record of another texel size keeps its own pixels.
    if (texture->format != TEXFMT_B5G6R5 && Texture_BytesPerTexel(texture->format) == 4 && texture->pixels) {
        const int32_t width = texture->width;
        const int32_t rows = std::min(sourceHeight, texture->height);
        const int32_t columns = std::min(sourceWidth, width);
        auto* target = reinterpret_cast<uint32_t*>(texture->pixels);
        const auto* source = reinterpret_cast<const uint8_t*>(pixels);
        for (int32_t y = 0; y < rows; ++y) {
            uint32_t* row = target + size_t(y) * size_t(width);
            memcpy(row, source + size_t(y) * size_t(sourceWidth) * 4, size_t(columns) * 4);
            if (sourceWidth < width)
                row[sourceWidth] = row[sourceWidth - 1];
        }
        if (sourceHeight < texture->height) {
            uint32_t* below = target + size_t(sourceHeight) * size_t(width);
            // The row above is the source's last row, already copied by the loop.
            memcpy(below, below - width, size_t(columns) * 4);
            if (sourceWidth < width)
                below[sourceWidth] = below[sourceWidth - 1];
        }
    }
    D3DTextureObjects* objects = texture->objects;
    if (objects && objects->texture && texture->pixels)
        g_D3D.context->UpdateSubresource(objects->texture, 0, nullptr, texture->pixels,
                                         uint32_t(texture->width) * BytesPerPixel(objects->desc.Format), 0);
}

// Uploads part of the kept pixels after they were changed in place. False means only that there
// are no kept pixels; a texture not yet set up returns true, since its set-up will read the whole
// buffer anyway.
bool GR_D3D_UpdateTextureRegion(D3DTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!texture || !texture->pixels)
        return false;
    D3DTextureObjects* objects = texture->objects;
    if (!objects || !objects->texture)
        return true;
    // The region is clipped to the texture: x = -8 with width 32 uploads columns 0 to 23. One
    // lying wholly outside counts as done.
    const int32_t x0 = std::max(x, 0);
    const int32_t y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + width, texture->width);
    const int32_t y1 = std::min(y + height, texture->height);
    if (x1 <= x0 || y1 <= y0)
        return true;
    const size_t texel = size_t(Texture_BytesPerTexel(texture->format));
    const size_t rowBytes = size_t(x1 - x0) * texel;
    auto* block = static_cast<uint8_t*>(LX_ALLOC(rowBytes * size_t(y1 - y0), false));
    // Without memory for the region the device's copy goes: the next use
    // makes it again from the whole of the kept pixels.
    if (!block) {
        GR_D3D_FlushTexture(texture);
        return true;
    }
    // The rows are packed without gaps, so the row pitch given to the upload is just rowBytes.
    for (int32_t row = y0; row < y1; ++row)
        memcpy(block + size_t(row - y0) * rowBytes,
               texture->pixels + (size_t(row) * size_t(texture->width) + size_t(x0)) * texel, rowBytes);
    // The right, bottom and back edges are exclusive, so a flat texture needs a depth range of 0
    // to 1.
    const D3D11_BOX box = {uint32_t(x0), uint32_t(y0), 0, uint32_t(x1), uint32_t(y1), 1};
    g_D3D.context->UpdateSubresource(objects->texture, 0, &box, block, uint32_t(rowBytes), 0);
    MemoryManager_Free(block);
    return true;
}

void GR_D3D_CreateWhiteTexture()
{
    g_WhiteTexture = GR_D3D_CreateTexture(16, 16, 1, 0, TEXFMT_RGBA8);
    // All bytes at 0xFF make every pixel opaque white. Both sides are already powers of two, so
    // the buffer has exactly the size filled here.
    memset(g_WhiteTexture->pixels, 0xFF, size_t(16) * 16 * 4);
}

void GR_D3D_CreateScreenTexture()
{
    // A side of zero would give a record without a size, which is never set up, so at least 1 is
    // used.
    const int32_t width = std::max(1, g_Display.maxWidth);
    const int32_t height = std::max(1, g_Display.maxHeight);
    g_ScreenTexture = GR_D3D_CreateTexture(width, height, 0, TEXCREATE_TARGET | TEXCREATE_DEPTH | TEXCREATE_KEEP,
                                           TEXFMT_RGBA8);
    // Set up at once instead of at its first use.
    SetupD3DTexture(g_ScreenTexture, TEXMIP_NONE);
}

void GR_D3D_FreeSpecialTextures()
{
    GR_D3D_FreeTexture(g_WhiteTexture);
    g_WhiteTexture = nullptr;
    // The global is cleared only after the call, because GR_D3D_FreeTexture compares against it to
    // let the screen texture go while it is a target.
    GR_D3D_FreeTexture(g_ScreenTexture);
    g_ScreenTexture = nullptr;
}

void GR_D3D_RecreateSpecialTextures()
{
    GR_D3D_FreeSpecialTextures();
    GR_D3D_CreateWhiteTexture();
    GR_D3D_CreateScreenTexture();
}

void GR_D3D_RecreateScreenTexture()
{
    GR_D3D_FreeTexture(g_ScreenTexture);
    g_ScreenTexture = nullptr;
    GR_D3D_CreateScreenTexture();
}

// Sets the largest side Direct3D guarantees at the device's feature level. Only the rounding in
// GR_D3D_CreateTexture uses it here; exact sizes and image blobs are checked against
// GR_MAX_TEXTURE_SIDE at set-up instead.
void GR_D3D_GetMaxTextureSize()
{
    switch (g_D3D.featureLevel) {
    case D3D_FEATURE_LEVEL_11_0:
    case D3D_FEATURE_LEVEL_11_1:
        g_MaxTextureSize = 16384;
        break;
    case D3D_FEATURE_LEVEL_10_0:
    case D3D_FEATURE_LEVEL_10_1:
        g_MaxTextureSize = 8192;
        break;
    case D3D_FEATURE_LEVEL_9_3:
        g_MaxTextureSize = 4096;
        break;
    default:
        g_MaxTextureSize = 2048;
        break;
    }
}
