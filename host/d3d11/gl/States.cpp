/*
 * Translates Direct3D 11 state descriptions into GL enums and values, refusing what it cannot
 * express instead of approximating it. Small helpers map one enum each and return kInvalid for an
 * unknown value; the Create methods turn that into E_INVALIDARG and write the output pointer only
 * on success. Blend, depth-stencil and rasterizer states merely carry translated values beside the
 * original description, with no GL call here. Samplers differ: Sampler_Make creates a GL object at
 * once, so it needs a current context.
 */
#include "host/d3d11/gl/States.h"

#include <algorithm>

namespace host::d3d11 {
namespace {

// Cannot be 0, because GL_ZERO is 0 and is a valid result for both blend factors and stencil
// operations.
constexpr GLenum kInvalid = 0xFFFFFFFF;

// Serves colour and alpha factors alike. The switch has no default, so a value outside the listed
// cases falls through to kInvalid.
GLenum BlendFactor(D3D11_BLEND factor)
{
    switch (factor) {
    case D3D11_BLEND_ZERO:
        return GL_ZERO;
    case D3D11_BLEND_ONE:
        return GL_ONE;
    case D3D11_BLEND_SRC_COLOR:
        return GL_SRC_COLOR;
    case D3D11_BLEND_INV_SRC_COLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3D11_BLEND_SRC_ALPHA:
        return GL_SRC_ALPHA;
    case D3D11_BLEND_INV_SRC_ALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3D11_BLEND_DEST_ALPHA:
        return GL_DST_ALPHA;
    case D3D11_BLEND_INV_DEST_ALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3D11_BLEND_DEST_COLOR:
        return GL_DST_COLOR;
    case D3D11_BLEND_INV_DEST_COLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3D11_BLEND_SRC_ALPHA_SAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3D11_BLEND_BLEND_FACTOR:
        return GL_CONSTANT_COLOR;
    case D3D11_BLEND_INV_BLEND_FACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return kInvalid;
}

GLenum BlendOperation(D3D11_BLEND_OP operation)
{
    switch (operation) {
    case D3D11_BLEND_OP_ADD:
        return GL_FUNC_ADD;
    case D3D11_BLEND_OP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3D11_BLEND_OP_REV_SUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    // GL ignores the factors for minimum and maximum, yet GLBlendState::Create still wants all of
    // them to be translatable.
    case D3D11_BLEND_OP_MIN:
        return GL_MIN;
    case D3D11_BLEND_OP_MAX:
        return GL_MAX;
    }
    return kInvalid;
}

// Shared by the depth test and the stencil test of each face.
GLenum Comparison(D3D11_COMPARISON_FUNC function)
{
    switch (function) {
    case D3D11_COMPARISON_NEVER:
        return GL_NEVER;
    case D3D11_COMPARISON_LESS:
        return GL_LESS;
    case D3D11_COMPARISON_EQUAL:
        return GL_EQUAL;
    case D3D11_COMPARISON_LESS_EQUAL:
        return GL_LEQUAL;
    case D3D11_COMPARISON_GREATER:
        return GL_GREATER;
    case D3D11_COMPARISON_NOT_EQUAL:
        return GL_NOTEQUAL;
    case D3D11_COMPARISON_GREATER_EQUAL:
        return GL_GEQUAL;
    case D3D11_COMPARISON_ALWAYS:
        return GL_ALWAYS;
    }
    return kInvalid;
}

GLenum StencilOperation(D3D11_STENCIL_OP operation)
{
    switch (operation) {
    case D3D11_STENCIL_OP_KEEP:
        return GL_KEEP;
    case D3D11_STENCIL_OP_ZERO:
        return GL_ZERO;
    case D3D11_STENCIL_OP_REPLACE:
        return GL_REPLACE;
    // The names cross over between the two interfaces: Direct3D's INCR_SAT is GL's plain GL_INCR,
    // which holds an 8-bit 255 at 255, while plain INCR is GL_INCR_WRAP, which takes 255 to 0. The
    // decrements pair up the same way.
    case D3D11_STENCIL_OP_INCR_SAT:
        return GL_INCR;
    case D3D11_STENCIL_OP_DECR_SAT:
        return GL_DECR;
    case D3D11_STENCIL_OP_INVERT:
        return GL_INVERT;
    case D3D11_STENCIL_OP_INCR:
        return GL_INCR_WRAP;
    case D3D11_STENCIL_OP_DECR:
        return GL_DECR_WRAP;
    }
    return kInvalid;
}

// All four fields are written before they are checked, so after false the face may hold kInvalid
// and has to be thrown away.
bool StencilFace(const D3D11_DEPTH_STENCILOP_DESC& desc, GLStencilFace* face)
{
    face->fail = StencilOperation(desc.StencilFailOp);
    face->depthFail = StencilOperation(desc.StencilDepthFailOp);
    face->pass = StencilOperation(desc.StencilPassOp);
    face->function = Comparison(desc.StencilFunc);
    return face->fail != kInvalid && face->depthFail != kInvalid && face->pass != kInvalid &&
        face->function != kInvalid;
}

GLenum AddressMode(D3D11_TEXTURE_ADDRESS_MODE mode)
{
    switch (mode) {
    case D3D11_TEXTURE_ADDRESS_WRAP:
        return GL_REPEAT;
    case D3D11_TEXTURE_ADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3D11_TEXTURE_ADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3D11_TEXTURE_ADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    // Mirrors once around zero and then clamps: -0.25 samples at 0.25, and -3 samples the edge at
    // 1.
    case D3D11_TEXTURE_ADDRESS_MIRROR_ONCE:
        return GL_MIRROR_CLAMP_TO_EDGE;
    }
    return kInvalid;
}

}  // namespace

HRESULT GLBlendState::Create(GLDevice* device, const D3D11_BLEND_DESC& desc, GLBlendState** state)
{
    // Only RenderTarget[0] is read, so separate settings per target are refused here instead of
    // being silently dropped.
    if (desc.IndependentBlendEnable)
        return E_INVALIDARG;
    const D3D11_RENDER_TARGET_BLEND_DESC& target = desc.RenderTarget[0];
    GLBlendValues values;
    values.enable = target.BlendEnable;
    // One bit for each of the four colour channels; higher bits are cut off, so 0x1F becomes 0xF.
    values.writeMask = target.RenderTargetWriteMask & 0xF;
    values.alphaToCoverage = desc.AlphaToCoverageEnable;
    // With blending off the factors are not looked at, so a description that leaves them zeroed is
    // accepted and the values keep their initial settings.
    if (target.BlendEnable) {
        values.source = BlendFactor(target.SrcBlend);
        values.destination = BlendFactor(target.DestBlend);
        values.operation = BlendOperation(target.BlendOp);
        values.sourceAlpha = BlendFactor(target.SrcBlendAlpha);
        values.destinationAlpha = BlendFactor(target.DestBlendAlpha);
        values.operationAlpha = BlendOperation(target.BlendOpAlpha);
        const GLenum all[] = {values.source,      values.destination,      values.operation,
                              values.sourceAlpha, values.destinationAlpha, values.operationAlpha};
        if (std::find(std::begin(all), std::end(all), kInvalid) != std::end(all))
            return E_INVALIDARG;
    }
    *state = new GLBlendState(device, desc, values);
    return S_OK;
}

HRESULT GLDepthStencilState::Create(GLDevice* device, const D3D11_DEPTH_STENCIL_DESC& desc, GLDepthStencilState** state)
{
    GLDepthStencilValues values;
    values.depthTest = desc.DepthEnable;
    values.depthWrite = desc.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL;
    // A disabled test ignores DepthFunc, so an unset one does not fail the check below.
    values.depthFunction = desc.DepthEnable ? Comparison(desc.DepthFunc) : GL_ALWAYS;
    values.stencilTest = desc.StencilEnable;
    values.readMask = desc.StencilReadMask;
    values.writeMask = desc.StencilWriteMask;
    // The write mask is checked even when depth is disabled.
    if (desc.DepthWriteMask > D3D11_DEPTH_WRITE_MASK_ALL || values.depthFunction == kInvalid)
        return E_INVALIDARG;
    // Face operations count only while stencil is enabled; then both faces have to translate,
    // including one that culling would hide.
    if (desc.StencilEnable &&
        (!StencilFace(desc.FrontFace, &values.front) || !StencilFace(desc.BackFace, &values.back)))
        return E_INVALIDARG;
    *state = new GLDepthStencilState(device, desc, values);
    return S_OK;
}

HRESULT GLRasterizerState::Create(GLDevice* device, const D3D11_RASTERIZER_DESC& desc, GLRasterizerState** state)
{
    // Solid fill sets no polygonMode, and front or back culling sets no cull flag, so this code
    // relies on the initial values in GLRasterizerValues for both.
    GLRasterizerValues values;
    if (desc.FillMode == D3D11_FILL_WIREFRAME)
        values.polygonMode = GL_LINE;
    else if (desc.FillMode != D3D11_FILL_SOLID)
        return E_INVALIDARG;
    switch (desc.CullMode) {
    case D3D11_CULL_NONE:
        values.cull = false;
        break;
    case D3D11_CULL_FRONT:
        values.cullFace = GL_FRONT;
        break;
    case D3D11_CULL_BACK:
        values.cullFace = GL_BACK;
        break;
    default:
        return E_INVALIDARG;
    }
    // Depth bias is not carried into the GL values, so any non-zero setting is refused.
    if (desc.DepthBias != 0 || desc.DepthBiasClamp != 0.0f || desc.SlopeScaledDepthBias != 0.0f)
        return E_INVALIDARG;
    // Kept in Direct3D's sense. The vertex shaders' flip of y reverses the winding GL sees, which
    // matters wherever this value becomes a GL front face.
    values.frontCounterClockwise = desc.FrontCounterClockwise;
    // The senses are opposite: turning depth clipping off means clamping depth, so a zeroed
    // description asks for the clamp.
    values.depthClamp = !desc.DepthClipEnable;
    values.scissor = desc.ScissorEnable;
    *state = new GLRasterizerState(device, desc, values);
    return S_OK;
}

D3D11_SAMPLER_DESC Sampler_DefaultDesc()
{
    D3D11_SAMPLER_DESC desc = {};
    desc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.MaxAnisotropy = 1;
    // Sampler_Make does not read this field, and it refuses the comparison filters that would use
    // it.
    desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    desc.BorderColor[0] = desc.BorderColor[1] = desc.BorderColor[2] = desc.BorderColor[3] = 1.0f;
    // The widest range a float can hold, so the level of detail is in effect unlimited.
    desc.MinLOD = -D3D11_FLOAT32_MAX;
    desc.MaxLOD = D3D11_FLOAT32_MAX;
    return desc;
}

// Returns 0 for a description it cannot express; otherwise the caller owns the new sampler name.
GLuint Sampler_Make(const D3D11_SAMPLER_DESC& desc, bool anisotropy)
{
    const uint32_t filter = desc.Filter;
    const bool anisotropic = filter == D3D11_FILTER_ANISOTROPIC;
    // Bits 0x1, 0x4 and 0x10 mean linear for mip, mag and min; any other bit, as in the comparison
    // filters, is refused. The anisotropic filter has bits outside this mask, so it is tested
    // first.
    if (!anisotropic && (filter & ~0x15u) != 0)
        return 0;
    const GLenum wrapU = AddressMode(desc.AddressU);
    const GLenum wrapV = AddressMode(desc.AddressV);
    const GLenum wrapW = AddressMode(desc.AddressW);
    // The limit of 16 holds for every filter, even those that ignore anisotropy.
    if (wrapU == kInvalid || wrapV == kInvalid || wrapW == kInvalid || desc.MaxAnisotropy > 16)
        return 0;
    const bool mipLinear = anisotropic || (filter & 0x1);
    const bool magLinear = anisotropic || (filter & 0x4);
    const bool minLinear = anisotropic || (filter & 0x10);
    // GL packs min and mip into one enum. A filter of 0x14 has min and mag linear but mip not,
    // giving GL_LINEAR_MIPMAP_NEAREST.
    const GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                       : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    // Created only after all checks have passed, so a refusal leaves no sampler behind.
    GLuint name = 0;
    glCreateSamplers(1, &name);
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GLint(wrapU));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GLint(wrapV));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, GLint(wrapW));
    glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, desc.MipLODBias);
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, desc.MinLOD);
    glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, desc.MaxLOD);
    glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, desc.BorderColor);
    // Where anisotropy is unsupported, GL would raise an error for this parameter. A MaxAnisotropy
    // of 0 is raised to 1, and other filters get 1.0, which turns it off.
    if (anisotropy)
        glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY,
                            anisotropic ? float(std::max(1u, desc.MaxAnisotropy)) : 1.0f);
    return name;
}

HRESULT GLSamplerState::Create(GLDevice* device, const D3D11_SAMPLER_DESC& desc, GLSamplerState** state)
{
    // GL never names a sampler 0, so 0 can stand for failure. On success the name passes to the
    // state object.
    const GLuint name = Sampler_Make(desc, device->HasAnisotropy());
    if (!name)
        return E_INVALIDARG;
    *state = new GLSamplerState(device, desc, name);
    return S_OK;
}

}  // namespace host::d3d11
