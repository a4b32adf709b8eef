// Vertex and constant buffers in GL buffer objects.
#pragma once

#include <vector>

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
    // A draw read the buffer: a later discard must not write where it read.
    void MarkDrawn() { drawn_ = true; }

private:
    // A dynamic vertex buffer's store: mapped once for its whole life, and
    // fenced when a discard leaves it while the GPU may still read it.
    struct Storage {
        GLuint name;
        uint8_t* data;
        GLsync fence;
    };

    GLBuffer(GLDevice* device, const D3D11_BUFFER_DESC& desc);
    ~GLBuffer() override;

    bool Persistent() const { return persistent_ != nullptr; }
    // A new persistently mapped store as the current one; false when GL
    // gives none.
    bool Storage_Make(const void* data);
    // Moves on from a store the GPU may still read, to a spare one it has
    // finished with or a new one.
    bool Storage_Rename();

    D3D11_BUFFER_DESC desc_;
    GLuint name_ = 0;
    bool mapped_ = false;
    uint8_t* persistent_ = nullptr;
    bool drawn_ = false;
    std::vector<Storage> spares_;
};

}  // namespace host::d3d11
