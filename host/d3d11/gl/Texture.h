// 2-D textures: GL textures (multisampled ones included) or, for staging
// usage, plain memory that copies read from and write to.
#pragma once

#include <vector>

#include "host/d3d11/gl/Device.h"
#include "host/d3d11/gl/Formats.h"

namespace host::d3d11 {

// A stand-in for a device without room, for tests: while it is set and
// answers true, the storage of a texture counts as missing.
extern bool (*GLTexture_FailStorage)();

class GLTexture2D final : public DeviceChild<ID3D11Texture2D> {
public:
    // Checks the description; E_INVALIDARG for what this layer does not offer.
    static HRESULT Create(GLDevice* device, const D3D11_TEXTURE2D_DESC& desc, const D3D11_SUBRESOURCE_DATA* data,
                          GLTexture2D** texture);

    void GetType(D3D11_RESOURCE_DIMENSION* dimension) override { *dimension = D3D11_RESOURCE_DIMENSION_TEXTURE2D; }
    void GetDesc(D3D11_TEXTURE2D_DESC* desc) override { *desc = desc_; }

    const D3D11_TEXTURE2D_DESC& Desc() const { return desc_; }
    const TextureFormat& Format() const { return *format_; }
    GLuint Name() const { return name_; }
    bool IsStaging() const { return desc_.Usage == D3D11_USAGE_STAGING; }
    bool IsMultisampled() const { return desc_.SampleDesc.Count > 1; }
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;

    // Staging memory of one level, rows of LevelWidth texels.
    uint8_t* StagingLevel(uint32_t level) { return staging_.data() + stagingOffsets_[level]; }
    uint32_t StagingPitch(uint32_t level) const { return LevelWidth(level) * format_->bytesPerPixel; }

    // GPU texels of a rectangle from or into client memory.
    void Upload(uint32_t level, uint32_t x, uint32_t y, uint32_t width, uint32_t height, const void* data,
                uint32_t rowPitch);
    void Download(uint32_t level, uint32_t x, uint32_t y, uint32_t width, uint32_t height, void* data,
                  uint32_t rowPitch);

private:
    GLTexture2D(GLDevice* device, const D3D11_TEXTURE2D_DESC& desc, const TextureFormat& format);
    ~GLTexture2D() override;
    // The texels' storage, in the device or for staging in memory; false
    // when there is no room for it.
    bool Allocate();

    D3D11_TEXTURE2D_DESC desc_;
    const TextureFormat* format_;
    GLuint name_ = 0;
    std::vector<uint8_t> staging_;
    std::vector<size_t> stagingOffsets_;
};

}  // namespace host::d3d11
