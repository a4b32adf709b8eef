/*
 * Carries out Direct3D 11 context calls on OpenGL. Most setters keep a counted reference to the
 * bound object and pass its GL name or values on at once; the input layout, vertex buffer and
 * topology are only recorded, and Draw turns them into a vertex array, a buffer binding and a
 * mode. Clears, resolves and window blits share GL state with drawing, so they run between
 * BeginRawWrite and EndRawWrite, which rebuilds the blend, depth-stencil and rasterizer state from
 * what was recorded. Copies take a GPU or a CPU path depending on which textures are staging.
 */
#include "host/d3d11/gl/Context.h"

#include <algorithm>
#include <cstring>

namespace host::d3d11 {
namespace {

// The Apply methods read these while no state object is bound, as is already the case when the
// constructor calls them.
const GLBlendValues kDefaultBlend;
const GLDepthStencilValues kDefaultDepthStencil;
const GLRasterizerValues kDefaultRasterizer;

// Direct3D calls a triangle front-facing when it runs clockwise on the
// target (FrontCounterClockwise false). GL counts window rows upwards from
// row 0, which is the top here, so a clockwise triangle turns the other way
// in its eyes.
constexpr GLenum kClockwise = GL_CCW;
constexpr GLenum kCounterClockwise = GL_CW;

constexpr GLenum kNoMode = 0xFFFFFFFF;  // GL_POINTS is 0

// A topology outside these five gives kNoMode, and Draw then does nothing.
GLenum Topology_Mode(D3D11_PRIMITIVE_TOPOLOGY topology)
{
    switch (topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST:
        return GL_POINTS;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST:
        return GL_LINES;
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP:
        return GL_LINE_STRIP;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    default:
        return kNoMode;
    }
}

void Enable(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// The cast is unchecked, so the object must really be a T; null stays null and empties the slot.
// The assignment takes the new reference before it drops the old one, so binding the object
// already in the slot cannot destroy it.
template <typename T, typename Interface>
void Bind(Ref<T>& slot, Interface* object)
{
    slot = static_cast<T*>(object);
}

// A box within a level, clipped to it; false when nothing is left.
bool Box_Clip(const D3D11_BOX* box, uint32_t width, uint32_t height, D3D11_BOX* out)
{
    *out = box ? *box : D3D11_BOX{0, 0, 0, width, height, 1};
    // Only the right and bottom edges move, so source data that starts at the box's top left
    // corner still lines up. On a level 64 wide, a box from 60 to 80 becomes 60 to 64, while one
    // from 70 to 80 ends with right below left and counts as empty.
    out->right = std::min(out->right, width);
    out->bottom = std::min(out->bottom, height);
    return out->left < out->right && out->top < out->bottom;
}

}  // namespace

// Sets the GL state that stays fixed for the context's life and creates its helper objects. It
// issues GL calls without device_->Use(), so the GL context must already be current.
GLDeviceContext::GLDeviceContext(GLDevice* device) : device_(device)
{
    // Depth 0..1; the vertex shaders flip y (see Shaders.cpp).
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // GL starts with dithering on, which would alter the colours written.
    glDisable(GL_DITHER);
    // Direct3D takes flat-shaded values from a primitive's first vertex, GL by default from its
    // last.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // GL's default alignment of 4 would pad rows: three one-byte pixels would take 4 bytes instead
    // of 3.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glCreateFramebuffers(1, &framebuffer_);
    glCreateFramebuffers(1, &readFramebuffer_);
    glCreateFramebuffers(1, &writeFramebuffer_);
    // This framebuffer stays bound for drawing; BlitToWindow is the one place that swaps it out,
    // and it puts it back. The read and write framebuffers are used by name only.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glCreateProgramPipelines(1, &pipeline_);
    glBindProgramPipeline(pipeline_);
    // A core profile refuses to draw with no vertex array bound, so draws without an input layout
    // use this one, which has no attributes.
    glCreateVertexArrays(1, &emptyArray_);
    glBindVertexArray(emptyArray_);
    boundArray_ = emptyArray_;
    defaultSampler_ = Sampler_Make(Sampler_DefaultDesc(), device->HasAnisotropy());
    // With sampler 0 a unit would fall back on the texture's own parameters, so an empty slot gets
    // the default sampler instead.
    for (GLuint unit = 0; unit < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT; ++unit)
        glBindSampler(unit, defaultSampler_);
    glViewportIndexedf(0, 0, 0, 0, 0);
    ApplyBlend();
    ApplyDepthStencil();
    ApplyRasterizer();
}

GLDeviceContext::~GLDeviceContext()
{
    // Must come first: it calls device_->Use() through VSSetShader before any GL call is made
    // here, and it drops the references to bound objects while their GL bindings are being
    // cleared.
    ClearState();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindProgramPipeline(0);
    glBindVertexArray(0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteFramebuffers(1, &readFramebuffer_);
    glDeleteFramebuffers(1, &writeFramebuffer_);
    glDeleteProgramPipelines(1, &pipeline_);
    glDeleteVertexArrays(1, &emptyArray_);
    glDeleteSamplers(1, &defaultSampler_);
}

// Works through the public setters, so that the held references and the GL bindings are emptied
// together.
void GLDeviceContext::ClearState()
{
    VSSetShader(nullptr);
    PSSetShader(nullptr);
    IASetInputLayout(nullptr);
    vertexBuffer_.Reset();
    for (uint32_t slot = 0; slot < D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT; ++slot) {
        ID3D11Buffer* none = nullptr;
        VSSetConstantBuffers(slot, 1, &none);
        PSSetConstantBuffers(slot, 1, &none);
    }
    for (uint32_t slot = 0; slot < D3D11_SHADER_RESOURCE_SLOT_COUNT; ++slot) {
        ID3D11ShaderResourceView* none = nullptr;
        PSSetShaderResources(slot, 1, &none);
    }
    for (uint32_t slot = 0; slot < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT; ++slot) {
        ID3D11SamplerState* none = nullptr;
        PSSetSamplers(slot, 1, &none);
    }
    OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    OMSetDepthStencilState(nullptr, 0);
    RSSetState(nullptr);
    OMSetRenderTargets(0, nullptr, nullptr);
}

void GLDeviceContext::VSSetShader(ID3D11VertexShader* shader)
{
    device_->Use();
    Bind(vertexShader_, shader);
    // The pipeline object is already bound, so the new stage counts from the next draw. Program 0
    // removes the stage.
    glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, vertexShader_ ? vertexShader_->Program() : 0);
}

void GLDeviceContext::PSSetShader(ID3D11PixelShader* shader)
{
    device_->Use();
    Bind(pixelShader_, shader);
    // Unlike the vertex shader, a missing pixel shader does not stop Draw, which leaves depth-only
    // passes possible.
    glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, pixelShader_ ? pixelShader_->Program() : 0);
}

void GLDeviceContext::VSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers)
{
    device_->Use();
    // Slots past the limit are dropped silently, and a null array empties the whole range.
    for (uint32_t i = 0; i < count && start + i < D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT; ++i) {
        Bind(vertexConstants_[start + i], buffers ? buffers[i] : nullptr);
        const Ref<GLBuffer>& buffer = vertexConstants_[start + i];
        // GL remembers the name, not the GLBuffer, so the name must stay valid while bound. It
        // does: the slot holds a reference, and a buffer created with the constant buffer flag
        // never goes through Storage_Rename.
        glBindBufferBase(GL_UNIFORM_BUFFER, start + i, buffer ? buffer->Name() : 0);
    }
}

void GLDeviceContext::PSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers)
{
    device_->Use();
    for (uint32_t i = 0; i < count && start + i < D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT; ++i) {
        Bind(pixelConstants_[start + i], buffers ? buffers[i] : nullptr);
        const Ref<GLBuffer>& buffer = pixelConstants_[start + i];
        // GL has one table of uniform buffer bindings for all stages, so pixel shader slots are
        // shifted by kPixelConstantBase. The shaders' block bindings must use the same shift.
        glBindBufferBase(GL_UNIFORM_BUFFER, kPixelConstantBase + start + i, buffer ? buffer->Name() : 0);
    }
}

void GLDeviceContext::PSSetShaderResources(uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views)
{
    device_->Use();
    for (uint32_t i = 0; i < count && start + i < D3D11_SHADER_RESOURCE_SLOT_COUNT; ++i) {
        Bind(views_[start + i], views ? views[i] : nullptr);
        const Ref<GLShaderResourceView>& view = views_[start + i];
        // Texture 0 clears the unit, so no texture from an earlier binding can be sampled there.
        glBindTextureUnit(start + i, view ? view->Texture().Name() : 0);
    }
}

void GLDeviceContext::PSSetSamplers(uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers)
{
    device_->Use();
    for (uint32_t i = 0; i < count && start + i < D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT; ++i) {
        Bind(samplers_[start + i], samplers ? samplers[i] : nullptr);
        const Ref<GLSamplerState>& sampler = samplers_[start + i];
        glBindSampler(start + i, sampler ? sampler->Name() : defaultSampler_);
    }
}

// No GL call is made yet: the vertex array depends on the vertex shader as well, and either may
// still change before Draw looks it up.
void GLDeviceContext::IASetInputLayout(ID3D11InputLayout* layout)
{
    Bind(layout_, layout);
}

void GLDeviceContext::IASetVertexBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers,
                                         const uint32_t* strides, const uint32_t* offsets)
{
    // Only slot 0 is kept. A range that starts higher is ignored and leaves slot 0 as it was.
    if (start != 0 || count == 0)
        return;
    Bind(vertexBuffer_, buffers ? buffers[0] : nullptr);
    stride_ = strides ? strides[0] : 0;
    offset_ = offsets ? offsets[0] : 0;
}

void GLDeviceContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology)
{
    mode_ = Topology_Mode(topology);
}

void GLDeviceContext::OMSetBlendState(ID3D11BlendState* state, const float factor[4], uint32_t sampleMask)
{
    device_->Use();
    Bind(blend_, state);
    const float white[4] = {1, 1, 1, 1};
    // Copied because ApplyBlend runs again after every raw write, long after the caller's array
    // may be gone. A null factor means all ones.
    std::copy_n(factor ? factor : white, 4, blendFactor_);
    sampleMask_ = sampleMask;
    ApplyBlend();
}

void GLDeviceContext::OMSetDepthStencilState(ID3D11DepthStencilState* state, uint32_t stencilRef)
{
    device_->Use();
    Bind(depthStencil_, state);
    stencilRef_ = stencilRef;
    ApplyDepthStencil();
}

void GLDeviceContext::RSSetState(ID3D11RasterizerState* state)
{
    device_->Use();
    Bind(rasterizer_, state);
    ApplyRasterizer();
}

void GLDeviceContext::ApplyBlend()
{
    const GLBlendValues& values = blend_ ? blend_->Values() : kDefaultBlend;
    Enable(GL_BLEND, values.enable);
    glBlendFuncSeparate(values.source, values.destination, values.sourceAlpha, values.destinationAlpha);
    glBlendEquationSeparate(values.operation, values.operationAlpha);
    // Bits 0 to 3 of the mask stand for red, green, blue and alpha: 0x7 writes the colours and
    // keeps the target's alpha.
    glColorMask(values.writeMask & 1, (values.writeMask >> 1) & 1, (values.writeMask >> 2) & 1,
                (values.writeMask >> 3) & 1);
    Enable(GL_SAMPLE_ALPHA_TO_COVERAGE, values.alphaToCoverage);
    glBlendColor(blendFactor_[0], blendFactor_[1], blendFactor_[2], blendFactor_[3]);
    // A mask of all ones excludes no sample, so the test is switched off for it.
    Enable(GL_SAMPLE_MASK, sampleMask_ != 0xFFFFFFFF);
    glSampleMaski(0, sampleMask_);
}

void GLDeviceContext::ApplyDepthStencil()
{
    const GLDepthStencilValues& values = depthStencil_ ? depthStencil_->Values() : kDefaultDepthStencil;
    Enable(GL_DEPTH_TEST, values.depthTest);
    glDepthFunc(values.depthFunction);
    glDepthMask(values.depthWrite ? GL_TRUE : GL_FALSE);
    Enable(GL_STENCIL_TEST, values.stencilTest);
    // The reference is cut to the 8 bits of a stencil value, so 0x1FF compares as 0xFF. Both faces
    // share the reference and the masks and differ only in function and operations.
    glStencilFuncSeparate(GL_FRONT, values.front.function, GLint(stencilRef_ & 0xFF), values.readMask);
    glStencilFuncSeparate(GL_BACK, values.back.function, GLint(stencilRef_ & 0xFF), values.readMask);
    glStencilOpSeparate(GL_FRONT, values.front.fail, values.front.depthFail, values.front.pass);
    glStencilOpSeparate(GL_BACK, values.back.fail, values.back.depthFail, values.back.pass);
    glStencilMask(values.writeMask);
}

void GLDeviceContext::ApplyRasterizer()
{
    const GLRasterizerValues& values = rasterizer_ ? rasterizer_->Values() : kDefaultRasterizer;
    glPolygonMode(GL_FRONT_AND_BACK, values.polygonMode);
    Enable(GL_CULL_FACE, values.cull);
    glCullFace(values.cullFace);
    // The two constants are already swapped for the upside-down row order, so the flag is used
    // here as Direct3D defines it.
    glFrontFace(values.frontCounterClockwise ? kCounterClockwise : kClockwise);
    Enable(GL_DEPTH_CLAMP, values.depthClamp);
    // This only switches the test; the rectangle comes from RSSetScissorRects and survives the
    // test being off.
    Enable(GL_SCISSOR_TEST, values.scissor);
}

void GLDeviceContext::OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views,
                                         ID3D11DepthStencilView* depthView)
{
    device_->Use();
    GLenum buffers[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT];
    for (uint32_t i = 0; i < D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
        ID3D11RenderTargetView* view = (views && i < count) ? views[i] : nullptr;
        // Comparing pointers is enough to spot a change: the slot's reference keeps the old view
        // alive, so a new view cannot have the same address.
        if (targets_[i].Get() != view) {
            Bind(targets_[i], view);
            glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0 + i,
                                      targets_[i] ? targets_[i]->Texture().Name() : 0,
                                      targets_[i] ? GLint(targets_[i]->Level()) : 0);
        }
        // Every slot is visited, so those past count are emptied. With one view, output 0 goes to
        // attachment 0 and the others to GL_NONE.
        buffers[i] = targets_[i] ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    glNamedFramebufferDrawBuffers(framebuffer_, D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, buffers);
    if (depthTarget_.Get() != depthView) {
        Bind(depthTarget_, depthView);
        glNamedFramebufferTexture(framebuffer_, GL_DEPTH_STENCIL_ATTACHMENT,
                                  depthTarget_ ? depthTarget_->Texture().Name() : 0,
                                  depthTarget_ ? GLint(depthTarget_->Level()) : 0);
    }
}

void GLDeviceContext::RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports)
{
    device_->Use();
    if (count == 0 || !viewports)
        return;
    // Kept so that BlitToWindow can restore it. The y origin is passed on unflipped because row 0
    // is the top of a target here.
    viewport_ = viewports[0];
    glViewportIndexedf(0, viewport_.TopLeftX, viewport_.TopLeftY, viewport_.Width, viewport_.Height);
    glDepthRangeIndexed(0, viewport_.MinDepth, viewport_.MaxDepth);
}

void GLDeviceContext::RSSetScissorRects(uint32_t count, const D3D11_RECT* rects)
{
    device_->Use();
    if (count == 0 || !rects)
        return;
    const D3D11_RECT& rect = rects[0];
    // GL rejects a negative size and would keep the old rectangle. An inverted one, say left 10
    // and right 4, gives width 0 and lets nothing through.
    glScissorIndexed(0, rect.left, rect.top, std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top));
}

void GLDeviceContext::Draw(uint32_t vertexCount, uint32_t startVertex)
{
    device_->Use();
    if (!vertexShader_ || mode_ == kNoMode || vertexCount == 0)
        return;
    // The array belongs to the pair of layout and vertex shader, so changing either one can select
    // another.
    const GLuint array = layout_ ? layout_->ArrayFor(*vertexShader_.Get()) : emptyArray_;
    // boundArray_ mirrors GL's binding to save repeated binds; code that binds a vertex array
    // anywhere else must update it too.
    if (array != boundArray_) {
        glBindVertexArray(array);
        boundArray_ = array;
    }
    if (layout_ && vertexBuffer_) {
        // Tells the buffer that its current store is in use, so that the next discard moves to
        // another one. The name is read afresh for each draw because such a move changes it.
        vertexBuffer_->MarkDrawn();
        glVertexArrayVertexBuffer(array, 0, vertexBuffer_->Name(), offset_, GLsizei(stride_));
    } else if (layout_) {
        // The binding is stored in the vertex array, which may still hold the buffer of an earlier
        // draw.
        glVertexArrayVertexBuffer(array, 0, 0, offset_, GLsizei(stride_));
    }
    glDrawArrays(mode_, GLint(startVertex), GLsizei(vertexCount));
}

HRESULT GLDeviceContext::Map(ID3D11Resource* resource, uint32_t subresource, D3D11_MAP type, uint32_t,
                             D3D11_MAPPED_SUBRESOURCE* mapped)
{
    device_->Use();
    if (!resource || !mapped)
        return E_INVALIDARG;
    GLTexture2D* texture = Resource_Texture(resource);
    // What is not a texture is taken to be a buffer, and a buffer has just subresource 0.
    if (!texture)
        return subresource == 0 ? static_cast<GLBuffer*>(resource)->Map(type, mapped) : E_INVALIDARG;
    const D3D11_TEXTURE2D_DESC& desc = texture->Desc();
    const bool reads = type == D3D11_MAP_READ || type == D3D11_MAP_READ_WRITE;
    const bool writes = type == D3D11_MAP_WRITE || type == D3D11_MAP_READ_WRITE;
    // Textures can be mapped only when staging, with read or write types that their CPU access
    // flags allow; the discard and no-overwrite types fail here.
    if (!texture->IsStaging() || subresource >= desc.MipLevels || (!reads && !writes) ||
        (reads && !(desc.CPUAccessFlags & D3D11_CPU_ACCESS_READ)) ||
        (writes && !(desc.CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)))
        return E_INVALIDARG;
    // The pointer leads straight into the staging level, the same memory the copies use, so Unmap
    // has nothing to do for a texture.
    mapped->pData = texture->StagingLevel(subresource);
    mapped->RowPitch = texture->StagingPitch(subresource);
    // The size of the whole level in bytes: a pitch of 256 and 64 rows give 16384.
    mapped->DepthPitch = mapped->RowPitch * texture->LevelHeight(subresource);
    return S_OK;
}

void GLDeviceContext::Unmap(ID3D11Resource* resource, uint32_t subresource)
{
    device_->Use();
    if (resource && !Resource_Texture(resource) && subresource == 0)
        static_cast<GLBuffer*>(resource)->Unmap();
}

void GLDeviceContext::UpdateSubresource(ID3D11Resource* resource, uint32_t subresource, const D3D11_BOX* box,
                                        const void* data, uint32_t rowPitch, uint32_t)
{
    device_->Use();
    if (!resource || !data)
        return;
    GLTexture2D* texture = Resource_Texture(resource);
    if (!texture) {
        GLBuffer* buffer = static_cast<GLBuffer*>(resource);
        // For a buffer, left and right are byte offsets: 16 and 48 write 32 bytes from offset 16.
        // An empty box writes nothing.
        if (box && box->right > box->left)
            buffer->Update(box->left, box->right - box->left, data);
        else if (!box)
            buffer->Update(0, buffer->Desc().ByteWidth, data);
        return;
    }
    const D3D11_TEXTURE2D_DESC& desc = texture->Desc();
    if (desc.Usage != D3D11_USAGE_DEFAULT || texture->IsMultisampled() || subresource >= desc.MipLevels)
        return;
    D3D11_BOX region;
    if (!Box_Clip(box, texture->LevelWidth(subresource), texture->LevelHeight(subresource), &region))
        return;
    const uint32_t width = region.right - region.left;
    // Zero means tightly packed rows: 10 pixels of 4 bytes give a pitch of 40.
    if (rowPitch == 0)
        rowPitch = width * texture->Format().bytesPerPixel;
    texture->Upload(subresource, region.left, region.top, width, region.bottom - region.top, data, rowPitch);
}

void GLDeviceContext::CopySubresourceRegion(ID3D11Resource* destination, uint32_t destinationSubresource, uint32_t x,
                                            uint32_t y, uint32_t, ID3D11Resource* source, uint32_t sourceSubresource,
                                            const D3D11_BOX* box)
{
    device_->Use();
    GLTexture2D* to = Resource_Texture(destination);
    GLTexture2D* from = Resource_Texture(source);
    // The formats must be equal, since pixels are moved as they are. A request that fails any of
    // these tests is dropped without an error.
    if (!to || !from || to->Desc().Format != from->Desc().Format || to->IsMultisampled() || from->IsMultisampled() ||
        to->Format().depthStencil || sourceSubresource >= from->Desc().MipLevels ||
        destinationSubresource >= to->Desc().MipLevels)
        return;
    D3D11_BOX region;
    if (!Box_Clip(box, from->LevelWidth(sourceSubresource), from->LevelHeight(sourceSubresource), &region))
        return;
    const uint32_t toWidth = to->LevelWidth(destinationSubresource);
    const uint32_t toHeight = to->LevelHeight(destinationSubresource);
    // Tested before the subtractions below, which would wrap for an origin outside the level.
    if (x >= toWidth || y >= toHeight)
        return;
    // The region shrinks to the room left at the destination: 64 columns copied to x 60 of a level
    // 100 wide become 40.
    const uint32_t width = std::min(region.right - region.left, toWidth - x);
    const uint32_t height = std::min(region.bottom - region.top, toHeight - y);
    const uint32_t bpp = from->Format().bytesPerPixel;

    if (!to->IsStaging() && !from->IsStaging()) {
        // This copy ignores the scissor and the write masks, so it needs no BeginRawWrite.
        glCopyImageSubData(from->Name(), GL_TEXTURE_2D, GLint(sourceSubresource), GLint(region.left), GLint(region.top),
                           0, to->Name(), GL_TEXTURE_2D, GLint(destinationSubresource), GLint(x), GLint(y), 0,
                           GLsizei(width), GLsizei(height), 1);
        return;
    }
    if (to->IsStaging() && !from->IsStaging()) {
        const uint32_t pitch = to->StagingPitch(destinationSubresource);
        // Widened to size_t before multiplying, so large levels do not overflow. With pitch 256
        // and 4-byte pixels, x 3 and y 2 lie at 2 * 256 + 3 * 4 = 524.
        uint8_t* at = to->StagingLevel(destinationSubresource) + size_t(y) * pitch + size_t(x) * bpp;
        from->Download(sourceSubresource, region.left, region.top, width, height, at, pitch);
        return;
    }
    // From here on the source is staging: its pixels are uploaded to a GPU texture or copied in
    // memory to another staging one.
    const uint32_t pitch = from->StagingPitch(sourceSubresource);
    const uint8_t* at = from->StagingLevel(sourceSubresource) + size_t(region.top) * pitch + size_t(region.left) * bpp;
    if (!to->IsStaging()) {
        to->Upload(destinationSubresource, x, y, width, height, at, pitch);
        return;
    }
    const uint32_t toPitch = to->StagingPitch(destinationSubresource);
    // Copied row by row because the two pitches may differ.
    for (uint32_t row = 0; row < height; ++row)
        memmove(to->StagingLevel(destinationSubresource) + size_t(y + row) * toPitch + size_t(x) * bpp,
                at + size_t(row) * pitch, size_t(width) * bpp);
}

void GLDeviceContext::ResolveSubresource(ID3D11Resource* destination, uint32_t destinationSubresource,
                                         ID3D11Resource* source, uint32_t sourceSubresource, DXGI_FORMAT format)
{
    device_->Use();
    GLTexture2D* to = Resource_Texture(destination);
    GLTexture2D* from = Resource_Texture(source);
    if (!to || !from || !from->IsMultisampled() || to->IsMultisampled() || to->IsStaging() || sourceSubresource != 0 ||
        destinationSubresource >= to->Desc().MipLevels || from->Format().depthStencil ||
        format != from->Desc().Format || format != to->Desc().Format)
        return;
    const uint32_t width = to->LevelWidth(destinationSubresource);
    const uint32_t height = to->LevelHeight(destinationSubresource);
    // A multisampled blit cannot scale, so the target level must match the source exactly.
    if (width != from->Desc().Width || height != from->Desc().Height)
        return;
    glNamedFramebufferTexture(readFramebuffer_, GL_COLOR_ATTACHMENT0, from->Name(), 0);
    glNamedFramebufferTexture(writeFramebuffer_, GL_COLOR_ATTACHMENT0, to->Name(), GLint(destinationSubresource));
    // A blit obeys the scissor test, which would otherwise cut the resolve down to the current
    // rectangle.
    BeginRawWrite();
    glBlitNamedFramebuffer(readFramebuffer_, writeFramebuffer_, 0, 0, GLint(width), GLint(height), 0, 0, GLint(width),
                           GLint(height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    EndRawWrite();
    // Detached again because a framebuffer that is not bound would keep a deleted texture's
    // storage alive.
    glNamedFramebufferTexture(readFramebuffer_, GL_COLOR_ATTACHMENT0, 0, 0);
    glNamedFramebufferTexture(writeFramebuffer_, GL_COLOR_ATTACHMENT0, 0, 0);
}

void GLDeviceContext::BlitToWindow(GLTexture2D& texture, int width, int height)
{
    device_->Use();
    const GLint textureWidth = GLint(texture.Desc().Width);
    const GLint textureHeight = GLint(texture.Desc().Height);
    glNamedFramebufferTexture(readFramebuffer_, GL_COLOR_ATTACHMENT0, texture.Name(), 0);
    // The driver takes a window's new size only for its framebuffer while it
    // is bound (and given a viewport): a blit into it from afar goes to the
    // size it had when last bound, into a corner of the window.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewportIndexedf(0, 0, 0, float(width), float(height));
    BeginRawWrite();
    const bool sameSize = width == textureWidth && height == textureHeight;
    // The target's y range runs backwards, from height to 0, because row 0 is the top of the
    // texture but the bottom of the window. At height 720, texture row 0 lands in window row 719.
    glBlitNamedFramebuffer(readFramebuffer_, 0, 0, 0, textureWidth, textureHeight, 0, height, width, 0,
                           GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    EndRawWrite();
    // Puts back what draws expect, since they never bind the framebuffer themselves.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    glViewportIndexedf(0, viewport_.TopLeftX, viewport_.TopLeftY, viewport_.Width, viewport_.Height);
    glNamedFramebufferTexture(readFramebuffer_, GL_COLOR_ATTACHMENT0, 0, 0);
}

// Direct3D clears ignore the scissor and the write masks, but GL clears obey them, so these are
// opened up first. Each call needs a matching EndRawWrite, or later draws would run with the wrong
// masks.
void GLDeviceContext::BeginRawWrite()
{
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
}

// Nothing was saved: the state is derived again from the bound objects, so any state that
// BeginRawWrite comes to change must be one that these three methods set.
void GLDeviceContext::EndRawWrite()
{
    ApplyBlend();
    ApplyDepthStencil();
    ApplyRasterizer();
}

void GLDeviceContext::ClearRenderTargetView(ID3D11RenderTargetView* view, const float colour[4])
{
    device_->Use();
    if (!view || !colour)
        return;
    BeginRawWrite();
    // The view brings its own framebuffer, so it can be cleared without being bound as a render
    // target.
    glClearNamedFramebufferfv(static_cast<GLRenderTargetView*>(view)->Framebuffer(), GL_COLOR, 0, colour);
    EndRawWrite();
}

void GLDeviceContext::ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil)
{
    device_->Use();
    if (!view)
        return;
    const GLuint framebuffer = static_cast<GLDepthStencilView*>(view)->Framebuffer();
    const GLint stencilValue = stencil;
    BeginRawWrite();
    // Clearing both goes through the one GL call that takes depth and stencil together; otherwise
    // only the flagged part is touched and the other keeps its contents.
    if ((flags & D3D11_CLEAR_DEPTH) && (flags & D3D11_CLEAR_STENCIL))
        glClearNamedFramebufferfi(framebuffer, GL_DEPTH_STENCIL, 0, depth, stencilValue);
    else if (flags & D3D11_CLEAR_DEPTH)
        glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &depth);
    else if (flags & D3D11_CLEAR_STENCIL)
        glClearNamedFramebufferiv(framebuffer, GL_STENCIL, 0, &stencilValue);
    EndRawWrite();
}

void GLDeviceContext::Flush()
{
    device_->Use();
    // Sends the queued commands to the GPU without waiting for them. It also gets pending buffer
    // fences moving, which a zero-timeout poll does not do.
    glFlush();
}

}  // namespace host::d3d11
