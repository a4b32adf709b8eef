/*
 * Gives each buffer a GL data store and lets the CPU write to it. A dynamic vertex buffer stays
 * mapped; when a discard meets a store that draws have used, the store is fenced and set aside,
 * and a finished or new one takes its place, so the GL name can change between draws. Other
 * buffers keep one name and are mapped on demand or written by Update. A Map must be ended by
 * Unmap before the next one, and the draw path must call MarkDrawn, or a discard would reuse
 * memory still being read.
 */
#include "host/d3d11/gl/Buffer.h"

namespace host::d3d11 {

GLBuffer::GLBuffer(GLDevice* device, const D3D11_BUFFER_DESC& desc) : DeviceChild(device), desc_(desc)
{
    glCreateBuffers(1, &name_);
}

GLBuffer::~GLBuffer()
{
    // A persistent mapping ends when its buffer is deleted, and GL keeps a deleted buffer's memory
    // until commands already issued are done with it, so no fence is waited for here.
    if (mapped_ && !Persistent())
        glUnmapNamedBuffer(name_);
    glDeleteBuffers(1, &name_);
    for (const Storage& spare : spares_) {
        glDeleteSync(spare.fence);
        glDeleteBuffers(1, &spare.name);
    }
}

namespace {

// At most this many stores wait for the GPU before a discard waits too.
constexpr size_t kMaxSpares = 4;

// The store's flags must cover every access bit of the later mapping, hence one constant for both
// calls. Coherent means CPU writes reach later draws with no flush or unmap.
constexpr GLbitfield kPersistentAccess = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT |
    GL_MAP_COHERENT_BIT;

bool Fence_Passed(GLsync fence, GLuint64 timeout)
{
    // A zero timeout only polls. A real wait also flushes, since a fence still sitting in the
    // unsent command queue would never signal.
    const GLenum status = glClientWaitSync(fence, timeout ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, timeout);
    return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
}

}  // namespace

bool GLBuffer::Storage_Make(const void* data)
{
    glNamedBufferStorage(name_, desc_.ByteWidth, data, kPersistentAccess);
    persistent_ = static_cast<uint8_t*>(glMapNamedBufferRange(name_, 0, desc_.ByteWidth, kPersistentAccess));
    drawn_ = false;
    return persistent_ != nullptr;
}

bool GLBuffer::Storage_Rename()
{
    // The fence is set at the discard, so it lies behind every draw already issued from this
    // store.
    spares_.push_back({name_, persistent_, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)});
    auto done = spares_.end();
    for (auto spare = spares_.begin(); spare != spares_.end() && done == spares_.end(); ++spare)
        if (Fence_Passed(spare->fence, 0))
            done = spare;
    // With none finished, up to four spares lead to a new store; a fifth makes the discard wait
    // for the oldest, which was fenced first and so finishes first.
    if (done == spares_.end() && spares_.size() > kMaxSpares && Fence_Passed(spares_.front().fence, ~GLuint64(0)))
        done = spares_.begin();
    if (done != spares_.end()) {
        glDeleteSync(done->fence);
        name_ = done->name;
        persistent_ = done->data;
        drawn_ = false;
        spares_.erase(done);
        return true;
    }
    glCreateBuffers(1, &name_);
    return Storage_Make(nullptr);
}

HRESULT GLBuffer::Create(GLDevice* device, const D3D11_BUFFER_DESC& desc, const D3D11_SUBRESOURCE_DATA* data,
                         GLBuffer** buffer)
{
    const uint32_t kinds = D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_CONSTANT_BUFFER;
    if (desc.ByteWidth == 0 || desc.BindFlags == 0 || (desc.BindFlags & ~kinds) != 0)
        return E_INVALIDARG;
    // Constant buffers come in whole 16-byte registers.
    if ((desc.BindFlags & D3D11_BIND_CONSTANT_BUFFER) && (desc.ByteWidth % 16) != 0)
        return E_INVALIDARG;
    GLenum hint = GL_STATIC_DRAW;
    switch (desc.Usage) {
    case D3D11_USAGE_DEFAULT:
        if (desc.CPUAccessFlags != 0)
            return E_INVALIDARG;
        hint = (desc.BindFlags & D3D11_BIND_CONSTANT_BUFFER) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        break;
    case D3D11_USAGE_IMMUTABLE:
        if (desc.CPUAccessFlags != 0 || !data || !data->pSysMem)
            return E_INVALIDARG;
        break;
    case D3D11_USAGE_DYNAMIC:
        if (desc.CPUAccessFlags != D3D11_CPU_ACCESS_WRITE)
            return E_INVALIDARG;
        hint = GL_STREAM_DRAW;
        break;
    default:
        return E_INVALIDARG;
    }
    GLBuffer* created = new GLBuffer(device, desc);
    // Buffer storage is core from GL 4.4, below what the layer asks of a
    // context, so every dynamic vertex buffer stays mapped; constant buffers
    // keep plain data stores.
    if (desc.Usage == D3D11_USAGE_DYNAMIC && desc.BindFlags == D3D11_BIND_VERTEX_BUFFER) {
        if (!created->Storage_Make(data ? data->pSysMem : nullptr)) {
            created->Release();
            return E_OUTOFMEMORY;
        }
    } else {
        glNamedBufferData(created->name_, desc.ByteWidth, data ? data->pSysMem : nullptr, hint);
    }
    *buffer = created;
    return S_OK;
}

HRESULT GLBuffer::Map(D3D11_MAP type, D3D11_MAPPED_SUBRESOURCE* mapped)
{
    if (desc_.Usage != D3D11_USAGE_DYNAMIC || mapped_ || !mapped)
        return E_INVALIDARG;
    GLbitfield access = GL_MAP_WRITE_BIT;
    if (type == D3D11_MAP_WRITE_DISCARD)
        access |= GL_MAP_INVALIDATE_BUFFER_BIT;
    else if (type == D3D11_MAP_WRITE_NO_OVERWRITE)
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    else
        return E_INVALIDARG;
    // A discard must not hand out memory a draw may still read.
    if (Persistent() && type == D3D11_MAP_WRITE_DISCARD && drawn_ && !Storage_Rename())
        return E_OUTOFMEMORY;
    // The access bits matter only to a mapping made here. A persistent store hands out its
    // standing pointer, so a no-overwrite map costs no GL call.
    void* data = Persistent() ? persistent_ : glMapNamedBufferRange(name_, 0, desc_.ByteWidth, access);
    if (!data)
        return E_OUTOFMEMORY;
    mapped_ = true;
    mapped->pData = data;
    mapped->RowPitch = desc_.ByteWidth;
    mapped->DepthPitch = desc_.ByteWidth;
    return S_OK;
}

void GLBuffer::Unmap()
{
    if (!mapped_)
        return;
    if (!Persistent())
        glUnmapNamedBuffer(name_);
    mapped_ = false;
}

void GLBuffer::Update(uint32_t offset, uint32_t size, const void* data)
{
    if (desc_.Usage != D3D11_USAGE_DEFAULT || !data || offset >= desc_.ByteWidth)
        return;
    // The offset is below ByteWidth here, so the subtraction cannot wrap: with 64 bytes, offset 48
    // and size 32, 16 bytes are written.
    if (size > desc_.ByteWidth - offset)
        size = desc_.ByteWidth - offset;
    glNamedBufferSubData(name_, offset, size, data);
}

}  // namespace host::d3d11
