/*
 * Checks a Direct3D texture description, then builds the texture either as GL storage or, for
 * staging usage, as one block of plain memory. Create validates, constructs, allocates and fills
 * the levels, and only then hands the object out, so a failed call leaves the caller's pointer
 * untouched. Upload and Download move rectangles between GL storage and client memory through the
 * GL name, which staging textures do not have. Both set a row length in the context's pixel-store
 * state and put it back to 0.
 */
#include "host/d3d11/gl/Texture.h"

#include <algorithm>
#include <new>

namespace host::d3d11 {

bool (*GLTexture_FailStorage)() = nullptr;

namespace {

constexpr uint32_t kMaxSize = 16384;

// Halves the longer side, rounding down, until it is 1: 256 by 64 gives 9 levels, and 5 by 3 gives
// 3 (5, 2, 1).
uint32_t FullChain(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    for (uint32_t side = std::max(width, height); side > 1; side /= 2)
        ++levels;
    return levels;
}

// Takes GL's error flags; true when one said there was no room, which GL
// reports only so.
bool TakeErrors()
{
    bool outOfMemory = false;
    // GL may hold several flags and hands out one per call, so the loop runs until none is left;
    // stopping at the first could miss the out-of-memory flag or leave one behind for a later
    // check.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        outOfMemory = outOfMemory || error == GL_OUT_OF_MEMORY;
    return outOfMemory;
}

bool ValidUsage(const D3D11_TEXTURE2D_DESC& desc, const TextureFormat& format, const D3D11_SUBRESOURCE_DATA* data)
{
    const uint32_t views = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL;
    if ((desc.BindFlags & ~views) != 0)
        return false;
    if ((desc.BindFlags & D3D11_BIND_RENDER_TARGET) && format.depthStencil)
        return false;
    if ((desc.BindFlags & D3D11_BIND_DEPTH_STENCIL) && !format.depthStencil)
        return false;
    switch (desc.Usage) {
    case D3D11_USAGE_DEFAULT:
        return desc.CPUAccessFlags == 0;
    // Immutable textures can't be written after creation, so they need their data now and can't be
    // targets.
    case D3D11_USAGE_IMMUTABLE:
        return desc.CPUAccessFlags == 0 && data && data->pSysMem &&
            (desc.BindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL)) == 0;
    case D3D11_USAGE_STAGING:
        return desc.BindFlags == 0 && desc.CPUAccessFlags != 0 &&
            (desc.CPUAccessFlags & ~(D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE)) == 0 && !format.depthStencil;
    default:
        return false;
    }
}

}  // namespace

GLTexture2D::GLTexture2D(GLDevice* device, const D3D11_TEXTURE2D_DESC& desc, const TextureFormat& format)
    : DeviceChild(device), desc_(desc), format_(&format)
{ }

GLTexture2D::~GLTexture2D()
{
    if (name_)
        glDeleteTextures(1, &name_);
}

uint32_t GLTexture2D::LevelWidth(uint32_t level) const
{
    // A level never shrinks below one texel: a width of 5 gives 5, 2, 1 and then stays at 1 while
    // a longer height is still halving.
    return std::max(1u, desc_.Width >> level);
}
uint32_t GLTexture2D::LevelHeight(uint32_t level) const
{
    return std::max(1u, desc_.Height >> level);
}

HRESULT GLTexture2D::Create(GLDevice* device, const D3D11_TEXTURE2D_DESC& in, const D3D11_SUBRESOURCE_DATA* data,
                            GLTexture2D** texture)
{
    const TextureFormat* format = Format_Texture(in.Format);
    if (!format || in.ArraySize != 1 || in.Width == 0 || in.Height == 0 || in.Width > kMaxSize ||
        in.Height > kMaxSize || !ValidUsage(in, *format, data))
        return E_INVALIDARG;
    D3D11_TEXTURE2D_DESC desc = in;
    const uint32_t chain = FullChain(desc.Width, desc.Height);
    // Zero asks for the full chain. The stored copy gets the real count, so GetDesc and the checks
    // of the views see that and not 0.
    if (desc.MipLevels == 0)
        desc.MipLevels = chain;
    if (desc.MipLevels > chain)
        return E_INVALIDARG;
    const uint32_t samples = desc.SampleDesc.Count;
    if (samples == 0 || desc.SampleDesc.Quality != 0)
        return E_INVALIDARG;
    if (samples > 1) {
        uint32_t quality = 0;
        device->CheckMultisampleQualityLevels(desc.Format, samples, &quality);
        if (quality == 0 || desc.MipLevels != 1 || desc.Usage != D3D11_USAGE_DEFAULT || data)
            return E_INVALIDARG;
    }

    GLTexture2D* created = new (std::nothrow) GLTexture2D(device, desc, *format);
    if (!created)
        return E_OUTOFMEMORY;
    if (!created->Allocate()) {
        // The object goes through its reference count, and its destructor deletes the GL name if
        // one was made.
        created->Release();
        return E_OUTOFMEMORY;
    }
    // With an array size of 1 the subresource index is the level. A level without data keeps what
    // Allocate left, which is zeros for staging.
    for (uint32_t level = 0; data && level < desc.MipLevels; ++level) {
        if (!data[level].pSysMem)
            continue;
        const uint32_t width = created->LevelWidth(level);
        const uint32_t height = created->LevelHeight(level);
        if (created->IsStaging()) {
            // Staging rows are packed, so each row is copied alone and the padding of the caller's
            // rows is dropped.
            for (uint32_t row = 0; row < height; ++row)
                std::copy_n(static_cast<const uint8_t*>(data[level].pSysMem) + size_t(row) * data[level].SysMemPitch,
                            created->StagingPitch(level),
                            created->StagingLevel(level) + size_t(row) * created->StagingPitch(level));
        } else {
            created->Upload(level, 0, 0, width, height, data[level].pSysMem, data[level].SysMemPitch);
        }
    }
    *texture = created;
    return S_OK;
}

bool GLTexture2D::Allocate()
{
    if (IsStaging()) {
        try {
            size_t size = 0;
            for (uint32_t level = 0; level < desc_.MipLevels; ++level) {
                // Levels lie one after the other. A 4 by 4 texture of 4-byte texels with 3 levels
                // gets the offsets 0, 64 and 80 and a size of 84.
                stagingOffsets_.push_back(size);
                size += size_t(StagingPitch(level)) * LevelHeight(level);
            }
            staging_.assign(size, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // Errors of earlier calls are not this texture's.
    TakeErrors();
    if (IsMultisampled()) {
        glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &name_);
        glTextureStorage2DMultisample(name_, desc_.SampleDesc.Count, format_->internalFormat, desc_.Width, desc_.Height,
                                      GL_TRUE);
    } else {
        glCreateTextures(GL_TEXTURE_2D, 1, &name_);
        glTextureStorage2D(name_, desc_.MipLevels, format_->internalFormat, desc_.Width, desc_.Height);
        if (format_->whiteAlpha) {
            static constexpr GLint kWhiteAlpha[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
            glTextureParameteriv(name_, GL_TEXTURE_SWIZZLE_RGBA, kWhiteAlpha);
        }
    }
    // Taken before the hook is asked, so GL's flags are cleared even when the hook makes the
    // storage count as missing.
    const bool missing = TakeErrors();
    return !missing && !(GLTexture_FailStorage && GLTexture_FailStorage());
}

void GLTexture2D::Upload(uint32_t level, uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* data,
                         uint32_t rowPitch)
{
    const uint32_t bpp = format_->bytesPerPixel;
    // GL counts the row length in texels: a pitch of 1024 bytes at 4 bytes a texel is 256. A pitch
    // of 1026 has no such count and takes the loop below.
    if (rowPitch % bpp == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowPitch / bpp));
        glTextureSubImage2D(name_, GLint(level), GLint(x), GLint(y), GLsizei(width), GLsizei(height),
                            format_->pixelFormat, format_->pixelType, data);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    // Rows that do not start on a texel boundary go one by one.
    for (uint32_t row = 0; row < height; ++row)
        glTextureSubImage2D(name_, GLint(level), GLint(x), GLint(y + row), GLsizei(width), 1, format_->pixelFormat,
                            format_->pixelType, static_cast<const uint8_t*>(data) + size_t(row) * rowPitch);
}

void GLTexture2D::Download(uint32_t level, uint32_t x, uint32_t y, uint32_t width, uint32_t height, void* data,
                           uint32_t rowPitch)
{
    const uint32_t bpp = format_->bytesPerPixel;
    // The last row needs no padding, so the buffer may end at its last texel: 10 by 2 texels of 4
    // bytes with a pitch of 64 take 64 + 40 = 104 bytes. The height must be at least 1, or the
    // subtraction wraps.
    const GLsizei extent = GLsizei(size_t(height - 1) * rowPitch + size_t(width) * bpp);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(rowPitch / bpp));
    // The software driver's rasteriser threads may still be drawing into the
    // texture, and the read does not always wait for them.
    glFinish();
    glGetTextureSubImage(name_, GLint(level), GLint(x), GLint(y), 0, GLsizei(width), GLsizei(height), 1,
                         format_->pixelFormat, format_->pixelType, extent, data);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

}  // namespace host::d3d11
