/*
 * Implements the Direct3D device over a GL context that is either lent by a window or owned by the
 * device. Creation picks a feature level, checks that the current context is good enough and of
 * the wanted kind, and only then builds the device. The methods that make objects share one path:
 * make the context current, let the object's own class build it, then hand its first reference to
 * the caller. Two counts decide the device's life, one for callers and one for living objects, and
 * it deletes itself when both are zero.
 */
#include "host/d3d11/gl/Device.h"

#include <cstring>

#include "host/d3d11/gl/AheadCompiler.h"
#include "host/d3d11/gl/Buffer.h"
#include "host/d3d11/gl/Context.h"
#include "host/d3d11/gl/Dxgi.h"
#include "host/d3d11/gl/Shaders.h"
#include "host/d3d11/gl/States.h"
#include "host/d3d11/gl/Texture.h"
#include "host/d3d11/gl/Views.h"

namespace host::d3d11 {
namespace {

// The core profile has no single string of extensions, so the names are fetched one by one.
// Comparing whole names keeps a longer name that merely contains this one from matching.
bool HasGLExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        if (strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))), name) == 0)
            return true;
    return false;
}

// Looks for a part of the name, since drivers add details after it: "llvmpipe (LLVM, 256 bits)"
// still counts as software. The match is case-sensitive.
bool IsSoftwareRenderer(const char* renderer)
{
    return strstr(renderer, "llvmpipe") || strstr(renderer, "softpipe") || strstr(renderer, "Software");
}

// What the layer needs of the context beyond plain 4.5 core.
bool Context_Usable()
{
    // Zeros to begin with, so a query that fails and writes nothing makes the check below fail
    // too.
    GLint major = 0;
    GLint minor = 0;
    GLint bindings = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &bindings);
    // Both stages share GL's uniform buffer bindings, with the pixel slots placed from
    // kPixelConstantBase up. The limit must reach past the last pixel slot.
    const GLuint needed = kPixelConstantBase + D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT;
    // The minor version matters just for major 4: 4.4 fails, 4.5 passes, and 5.0 passes although
    // its minor is below 5.
    return (major > 4 || (major == 4 && minor >= 5)) && GLuint(bindings) >= needed;
}

}  // namespace

// Asks GL for its strings at once without calling Use(), so the context passed in must already be
// current on this thread.
GLDevice::GLDevice(GLContext* external, std::unique_ptr<GLContext> owned, D3D_FEATURE_LEVEL level)
    : external_(external), owned_(std::move(owned)), level_(level)
{
    renderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    anisotropy_ = HasGLExtension("GL_ARB_texture_filter_anisotropic") ||
        HasGLExtension("GL_EXT_texture_filter_anisotropic");
    immediate_ = std::make_unique<GLDeviceContext>(this);
}

GLDevice::~GLDevice()
{
    // Another device's context may be current, and deleting GL names there would hit the wrong
    // objects.
    Use();
    // Both are dropped by hand while the GL context still exists. An owned context goes later,
    // when the members are destroyed after this body.
    ahead_.reset();
    immediate_.reset();
    // Waits until GL has finished the commands issued so far, before an owned context is
    // destroyed.
    glFinish();
}

uint32_t GLDevice::AddRef()
{
    return ++refs_;
}

uint32_t GLDevice::Release()
{
    const uint32_t left = --refs_;
    if (left == 0) {
        // Bound objects may be the last holders of other objects.
        ++refs_;
        // The extra reference guards this call. Say one bound buffer is the last child: dropping
        // it takes children_ from 1 to 0 and runs DestroyIfUnused, which would delete the device
        // in the middle of ClearState if refs_ were 0. With refs_ at 1 it does nothing, and the
        // check after the decrement does the deleting.
        immediate_->ClearState();
        --refs_;
        DestroyIfUnused();
    }
    // Reads a local, as the device itself may be gone by now.
    return left;
}

void GLDevice::ChildDestroyed()
{
    // Called from the destructor of each child. If callers have already let go, the last child to
    // die deletes the device here, so the child must not use it afterwards.
    --children_;
    DestroyIfUnused();
}

void GLDevice::DestroyIfUnused()
{
    if (refs_ == 0 && children_ == 0)
        delete this;
}

const ShaderSignature* GLDevice::Signature(const std::string& source)
{
    // Keyed by the full source text. The pointer handed out stays good when more signatures are
    // added, as an unordered_map does not move its elements when it grows.
    auto found = signatures_.find(source);
    return found == signatures_.end() ? nullptr : &found->second;
}

void GLDevice::RememberSignature(const std::string& source, const ShaderSignature& signature)
{
    signatures_[source] = signature;
}

// The pattern for the other Create methods: a failure is passed on unchanged and leaves the out
// parameter unwritten. With a null out parameter the object is still built, then released, so a
// caller can test whether a description is accepted.
HRESULT GLDevice::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data, ID3D11Buffer** buffer)
{
    Use();
    if (!desc)
        return E_INVALIDARG;
    GLBuffer* created = nullptr;
    const HRESULT result = GLBuffer::Create(this, *desc, data, &created);
    return FAILED(result) ? result : Device_Hand(created, buffer);
}

HRESULT GLDevice::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                  ID3D11Texture2D** texture)
{
    Use();
    if (!desc)
        return E_INVALIDARG;
    GLTexture2D* created = nullptr;
    const HRESULT result = GLTexture2D::Create(this, *desc, data, &created);
    return FAILED(result) ? result : Device_Hand(created, texture);
}

// The three view methods pass a null desc on instead of refusing it, because in Direct3D it is a
// valid request for a view of the whole resource.
HRESULT GLDevice::CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                           ID3D11ShaderResourceView** view)
{
    Use();
    GLShaderResourceView* created = nullptr;
    const HRESULT result = GLShaderResourceView::Create(this, resource, desc, &created);
    return FAILED(result) ? result : Device_Hand(created, view);
}

HRESULT GLDevice::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                         ID3D11RenderTargetView** view)
{
    Use();
    GLRenderTargetView* created = nullptr;
    const HRESULT result = GLRenderTargetView::Create(this, resource, desc, &created);
    return FAILED(result) ? result : Device_Hand(created, view);
}

HRESULT GLDevice::CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                         ID3D11DepthStencilView** view)
{
    Use();
    GLDepthStencilView* created = nullptr;
    const HRESULT result = GLDepthStencilView::Create(this, resource, desc, &created);
    return FAILED(result) ? result : Device_Hand(created, view);
}

HRESULT GLDevice::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count, const void* signature,
                                    size_t signatureSize, ID3D11InputLayout** layout)
{
    Use();
    GLInputLayout* created = nullptr;
    const HRESULT result = GLInputLayout::Create(this, elements, count, signature, signatureSize, &created);
    return FAILED(result) ? result : Device_Hand(created, layout);
}

// Bytecode is refused for both stages without a look at it. Shaders come in as GLSL source through
// the two methods below.
HRESULT GLDevice::CreateVertexShader(const void*, size_t, ID3D11VertexShader**)
{
    return E_FAIL;
}
HRESULT GLDevice::CreatePixelShader(const void*, size_t, ID3D11PixelShader**)
{
    return E_FAIL;
}

HRESULT GLDevice::CreateVertexShaderFromGLSL(const char* source, ID3D11VertexShader** shader)
{
    Use();
    GLVertexShader* created = nullptr;
    const HRESULT result = GLVertexShader::Create(this, source, &created);
    return FAILED(result) ? result : Device_Hand(created, shader);
}

HRESULT GLDevice::CreatePixelShaderFromGLSL(const char* source, ID3D11PixelShader** shader)
{
    Use();
    GLPixelShader* created = nullptr;
    const HRESULT result = GLPixelShader::Create(this, source, &created);
    return FAILED(result) ? result : Device_Hand(created, shader);
}

bool GLDevice::CompileGLSLAhead(const GLSLStage* stages, uint32_t count)
{
    Use();
    // A new call replaces the earlier batch, and an empty one just drops it.
    ahead_.reset();
    if (!stages || count == 0)
        return true;
    // GL contexts that share objects see each other's programs, so a stage compiled there can be
    // used here. Without such a context the answer is still true: MakeStage then compiles each
    // stage when it is asked for.
    std::unique_ptr<GLContext> shared = Context().CreateShared();
    if (!shared)
        return true;
    ahead_ = std::make_unique<AheadCompiler>(std::move(shared), stages, count);
    return ahead_->Started();
}

StageProgram GLDevice::MakeStage(GLenum stage, const char* source)
{
    StageProgram made;
    // Take may decline, for instance when no batch holds this stage; the caller then gets a stage
    // compiled on the spot and needs no other path.
    if (ahead_ && ahead_->Take(stage, source, &made))
        return made;
    return Shader_MakeStage(stage, source);
}

HRESULT GLDevice::CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state)
{
    Use();
    if (!desc)
        return E_INVALIDARG;
    GLBlendState* created = nullptr;
    const HRESULT result = GLBlendState::Create(this, *desc, &created);
    return FAILED(result) ? result : Device_Hand(created, state);
}

HRESULT GLDevice::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state)
{
    Use();
    if (!desc)
        return E_INVALIDARG;
    GLDepthStencilState* created = nullptr;
    const HRESULT result = GLDepthStencilState::Create(this, *desc, &created);
    return FAILED(result) ? result : Device_Hand(created, state);
}

HRESULT GLDevice::CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state)
{
    Use();
    if (!desc)
        return E_INVALIDARG;
    GLRasterizerState* created = nullptr;
    const HRESULT result = GLRasterizerState::Create(this, *desc, &created);
    return FAILED(result) ? result : Device_Hand(created, state);
}

HRESULT GLDevice::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state)
{
    Use();
    if (!desc)
        return E_INVALIDARG;
    GLSamplerState* created = nullptr;
    const HRESULT result = GLSamplerState::Create(this, *desc, &created);
    return FAILED(result) ? result : Device_Hand(created, state);
}

HRESULT GLDevice::CheckMultisampleQualityLevels(DXGI_FORMAT format, uint32_t sampleCount, uint32_t* qualityLevels)
{
    Use();
    if (!qualityLevels)
        return E_INVALIDARG;
    *qualityLevels = 0;
    const TextureFormat* texture = Format_Texture(format);
    if (!texture || sampleCount == 0)
        return E_INVALIDARG;
    // One sample means no multisampling, so a known format is accepted without asking GL.
    if (sampleCount == 1) {
        *qualityLevels = 1;
        return S_OK;
    }
    GLint count = 0;
    glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, texture->internalFormat, GL_NUM_SAMPLE_COUNTS, 1, &count);
    // GL lists the sample counts it supports. If it reports 8, 4 and 2, asking for 4 gives one
    // quality level, while asking for 3 leaves zero and still returns S_OK. The loop stops at 32
    // because no more than that fits here.
    GLint samples[32] = {};
    glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, texture->internalFormat, GL_SAMPLES, 32, samples);
    for (GLint i = 0; i < count && i < 32; ++i)
        if (GLuint(samples[i]) == sampleCount)
            *qualityLevels = 1;
    return S_OK;
}

void GLDevice::GetImmediateContext(ID3D11DeviceContext** context)
{
    // The context shares the device's count, so this pairs with the caller's Release on the
    // context.
    AddRef();
    *context = immediate_.get();
}

HRESULT GLDevice::QueryInterface(IDXGIDevice** dxgiDevice)
{
    if (!dxgiDevice)
        return E_INVALIDARG;
    *dxgiDevice = new DxgiDevice(this);
    return S_OK;
}

HRESULT D3D11CreateDevice(GLContext* context, D3D_DRIVER_TYPE driverType, uint32_t, const D3D_FEATURE_LEVEL* levels,
                          uint32_t levelCount, ID3D11Device** device, D3D_FEATURE_LEVEL* level,
                          ID3D11DeviceContext** immediateContext)
{
    // Takes the first listed level that is not above 11_0: a list of 11_1, 11_0, 10_0 gives 11_0,
    // but 10_0 before 11_0 gives 10_0. A list with nothing low enough is refused.
    D3D_FEATURE_LEVEL chosen = D3D_FEATURE_LEVEL_11_0;
    if (levels && levelCount > 0) {
        uint32_t i = 0;
        while (i < levelCount && levels[i] > D3D_FEATURE_LEVEL_11_0)
            ++i;
        if (i == levelCount)
            return E_INVALIDARG;
        chosen = levels[i];
    }
    if (driverType != D3D_DRIVER_TYPE_HARDWARE && driverType != D3D_DRIVER_TYPE_WARP)
        return E_INVALIDARG;
    const bool software = driverType == D3D_DRIVER_TYPE_WARP;

    std::unique_ptr<GLContext> owned;
    if (!context) {
        owned = GL_CreateOffscreenContext(software);
        if (!owned)
            return E_FAIL;
    } else if (!context->MakeCurrent()) {
        return E_FAIL;
    }
    // The kind must match both ways: a hardware request fails on a software renderer, and WARP
    // fails on a real GPU. An offscreen context made above is freed by its unique_ptr on failure.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer || IsSoftwareRenderer(renderer) != software || !Context_Usable())
        return E_FAIL;

    GLDevice* created = new GLDevice(context, std::move(owned), chosen);
    if (level)
        *level = chosen;
    // Must come before the hand-over below. If the caller wants just the context, Device_Hand
    // releases the device's first reference, and the one taken here keeps the device alive.
    if (immediateContext)
        created->GetImmediateContext(immediateContext);
    return Device_Hand(created, device);
}

bool D3D11_PrepareOffscreenDevice()
{
    return GL_PrepareOffscreenContext();
}

void D3D11_DropPreparedDevice()
{
    GL_DropPreparedContext();
}

}  // namespace host::d3d11
