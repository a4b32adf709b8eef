// Vertex and constant buffers in GL buffer objects.
#pragma once

#include "host/d3d11/gl/Device.h"

namespace host::d3d11 {

class GLBuffer final : public DeviceChild<ID3D11Buffer> {
public:
    // Checks the description; E_INVALIDARG for what this layer does not offer.
    static HRESULT Create(GLDevice* device, const D3D11_BUFFER_DESC& desc, const D3D11_SUBRESOURCE_DATA* data,
                          GLBuffer** buffer);

    void GetType(D3D11_RESOURCE_DIMENSION* dimension) override { *dimension = D3D11_RESOURCE_DIMENSION_BUFFER; }
    void GetDesc(D3D11_BUFFER_DESC* desc) override { *desc = desc_; }

    GLuint Name() const { return name_; }
    const D3D11_BUFFER_DESC& Desc() const { return desc_; }

    HRESULT Map(D3D11_MAP type, D3D11_MAPPED_SUBRESOURCE* mapped);
    void Unmap();
    // Default usage only; bytes [offset, offset + size).
    void Update(uint32_t offset, uint32_t size, const void* data);

private:
    GLBuffer(GLDevice* device, const D3D11_BUFFER_DESC& desc);
    ~GLBuffer() override;

    D3D11_BUFFER_DESC desc_;
    GLuint name_ = 0;
    bool mapped_ = false;
};

}  // namespace host::d3d11
