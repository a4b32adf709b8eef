/*
 * Holds the GLSL sources of the built-in shaders as string constants, most of them joined at
 * compile time from a shared header and a short main. The vertex stage transforms the position and
 * passes on colour, texture coordinates and a fog amount; the pixel stage multiplies in the
 * texture, then applies the alpha test and the fog. The stages meet through the lx_ variables, so
 * names and types must agree on both sides. Both headers declare a MaterialConstantBuffer, but
 * with different members and bindings, so each stage needs its data laid out for its own block.
 */
#include "Files/Shader/BuiltinShaders.h"

// Inputs have fixed locations so that one input layout serves every vertex
// shader with the same inputs (the lit and unlit 3-D shaders share one).
// Fog is linear in view-space depth: 0 at "fogstart", 1 at the fog end.
#define LX_VS_HEADER                                                                                                   \
    "#version 450 core\n"                                                                                              \
    "layout(binding = 0, std140, row_major) uniform ModelViewProjectionConstantBuffer {\n"                             \
    "    mat4 worldmat;\n"                                                                                             \
    "    mat4 worldviewmat;\n"                                                                                         \
    "    mat4 worldviewprojmat;\n"                                                                                     \
    "};\n"                                                                                                             \
    "layout(binding = 1, std140) uniform MaterialConstantBuffer {\n"                                                   \
    "    uint lightingenable;\n"                                                                                       \
    "    uint fogenable;\n"                                                                                            \
    "    float fogstart;\n"                                                                                            \
    "    float rcpfogrange;\n"                                                                                         \
    "};\n"                                                                                                             \
    "float lx_Fog(vec4 position)\n"                                                                                    \
    "{\n"                                                                                                              \
    "    if (fogenable == 0u)\n"                                                                                       \
    "        return 0.0;\n"                                                                                            \
    "    float depth = (position * worldviewmat).z;\n"                                                                 \
    "    return clamp((depth - fogstart) * rcpfogrange, 0.0, 1.0);\n"                                                  \
    "}\n"

// The pixel buffer is declared with scalars so that the fog colour starts at
// byte 4, as the state flush writes it.
#define LX_PS_HEADER                                                                                                   \
    "#version 450 core\n"                                                                                              \
    "layout(binding = 0, std140) uniform MaterialConstantBuffer {\n"                                                   \
    "    uint fogenable;\n"                                                                                            \
    "    float fogcolr;\n"                                                                                             \
    "    float fogcolg;\n"                                                                                             \
    "    float fogcolb;\n"                                                                                             \
    "    uint alphatestenable;\n"                                                                                      \
    "    float alpharef;\n"                                                                                            \
    "    float pad0;\n"                                                                                                \
    "    float pad1;\n"                                                                                                \
    "};\n"                                                                                                             \
    "out vec4 lx_Target;\n"                                                                                            \
    "vec4 lx_Finish(vec4 colour, float fog)\n"                                                                         \
    "{\n"                                                                                                              \
    "    if (alphatestenable != 0u && !(colour.a > alpharef))\n"                                                       \
    "        discard;\n"                                                                                               \
    "    if (fogenable != 0u)\n"                                                                                       \
    "        colour.rgb = mix(colour.rgb, vec3(fogcolr, fogcolg, fogcolb), fog);\n"                                    \
    "    return colour;\n"                                                                                             \
    "}\n"

// The vector stands left of the matrix, so it is a row vector, and row_major makes each run of
// four floats in the buffer one row; translation therefore sits in the fourth row, and the w of
// 1.0 lets it count. Swapping the operands would use the transposed matrix. The fog amount uses
// worldviewmat instead, because it needs depth before projection: with fogstart 100 and
// rcpfogrange 0.01, a depth of 150 gives 0.5.
const char* const g_BuiltinVSPlain = LX_VS_HEADER R"(
layout(location = 0) in vec3 POSITION0;
layout(location = 2) in vec4 COLOR0;
out vec4 lx_Colour;
out float lx_FogAmount;
void main()
{
    vec4 position = vec4(POSITION0, 1.0);
    gl_Position = position * worldviewprojmat;
    lx_Colour = COLOR0;
    lx_FogAmount = lx_Fog(position);
}
)";

// Adds texture coordinates at location 3; location 1 stays free, since the 3-D shaders have their
// normal there. Fog is clamped at each vertex and then interpolated, so large triangles only
// approximate it: with fog from 100 to 200, an edge from depth 0 to depth 200 has amounts 0 and 1,
// and its middle, at depth 100, gets 0.5 where the formula itself gives 0.
const char* const g_BuiltinVSTextured = LX_VS_HEADER R"(
layout(location = 0) in vec3 POSITION0;
layout(location = 2) in vec4 COLOR0;
layout(location = 3) in vec2 TEXCOORD0;
out vec4 lx_Colour;
out vec2 lx_UV;
out float lx_FogAmount;
void main()
{
    vec4 position = vec4(POSITION0, 1.0);
    gl_Position = position * worldviewprojmat;
    lx_Colour = COLOR0;
    lx_UV = TEXCOORD0;
    lx_FogAmount = lx_Fog(position);
}
)";

// NORMAL0 is declared but not read: it keeps the inputs the same as those of the lit shader. A
// GLSL compiler may drop an unused input, and the fixed locations keep colour at 2 and texture
// coordinates at 3 even then. The lightingenable flag has no effect here; the vertex colour passes
// through unchanged.
const char* const g_BuiltinVSUnlit3D = LX_VS_HEADER R"(
layout(location = 0) in vec3 POSITION0;
layout(location = 1) in vec3 NORMAL0;
layout(location = 2) in vec4 COLOR0;
layout(location = 3) in vec2 TEXCOORD0;
out vec4 lx_Colour;
out vec2 lx_UV;
out float lx_FogAmount;
void main()
{
    vec4 position = vec4(POSITION0, 1.0);
    gl_Position = position * worldviewprojmat;
    lx_Colour = COLOR0;
    lx_UV = TEXCOORD0;
    lx_FogAmount = lx_Fog(position);
}
)";

// Ambient plus eight directional lights (entries: direction, range, colour)
// and eight point lights (position, range, colour), in world space; a point
// light fades linearly to nothing at its range.
const char* const g_BuiltinVSLit3D = LX_VS_HEADER R"(
struct Light {
    vec4 vector;
    vec4 colour;
};
layout(binding = 2, std140) uniform LightingConstantBuffer {
    vec4 ambientcol;
    Light m_dirlights[8];
    Light m_pointlights[8];
};
layout(location = 0) in vec3 POSITION0;
layout(location = 1) in vec3 NORMAL0;
layout(location = 2) in vec4 COLOR0;
layout(location = 3) in vec2 TEXCOORD0;
out vec4 lx_Colour;
out vec2 lx_UV;
out float lx_FogAmount;
void main()
{
    vec4 position = vec4(POSITION0, 1.0);
    gl_Position = position * worldviewprojmat;
    lx_UV = TEXCOORD0;
    lx_FogAmount = lx_Fog(position);
    lx_Colour = COLOR0;
    if (lightingenable == 0u)
        return;
    vec3 normal = (vec4(NORMAL0, 0.0) * worldmat).xyz;
    float length2 = dot(normal, normal);
    normal = length2 > 0.0 ? normal * inversesqrt(length2) : normal;
    vec3 world = (position * worldmat).xyz;
    vec3 light = ambientcol.rgb;
    for (int i = 0; i < 8; ++i) {
        vec3 direction = normalize(m_dirlights[i].vector.xyz);
        light += m_dirlights[i].colour.rgb * max(dot(normal, -direction), 0.0);
        vec3 toLight = m_pointlights[i].vector.xyz - world;
        float distance = length(toLight);
        float range = m_pointlights[i].vector.w;
        float fade = range > 0.0 ? max(1.0 - distance / range, 0.0) : 0.0;
        vec3 towards = distance > 0.0 ? toLight / distance : vec3(0.0);
        light += m_pointlights[i].colour.rgb * fade * max(dot(normal, towards), 0.0);
    }
    lx_Colour = vec4(COLOR0.rgb * min(light, vec3(1.0)), COLOR0.a);
}
)";

// Without a texture, the alpha test works on the interpolated vertex alpha. The comparison is
// strict: with alpharef 0.5, an alpha of exactly 0.5 is discarded and 0.51 is kept.
const char* const g_BuiltinPSPlain = LX_PS_HEADER R"(
in vec4 lx_Colour;
in float lx_FogAmount;
void main()
{
    lx_Target = lx_Finish(lx_Colour, lx_FogAmount);
}
)";

// The shared main of the textured pixel shaders, meant to follow LX_PS_HEADER, which supplies the
// version line, lx_Target and lx_Finish. Texture and vertex colour are multiplied before the
// finishing step, so the alpha test sees the product: a texel alpha of 0.8 with a vertex alpha of
// 0.5 gives 0.4, which fails against alpharef 0.5. Fog is mixed in afterwards, so the vertex
// colour does not tint it. In OpenGL, sampler binding 0 and uniform block binding 0 are separate,
// so the two do not clash.
#define LX_PS_TEXTURED_BODY                                                                                            \
    "layout(binding = 0) uniform sampler2D simpleTexture;\n"                                                           \
    "in vec4 lx_Colour;\n"                                                                                             \
    "in vec2 lx_UV;\n"                                                                                                 \
    "in float lx_FogAmount;\n"                                                                                         \
    "void main()\n"                                                                                                    \
    "{\n"                                                                                                              \
    "    lx_Target = lx_Finish(texture(simpleTexture, lx_UV) * lx_Colour, lx_FogAmount);\n"                            \
    "}\n"

// Adjacent literals are joined by the compiler, so this is one complete source. In the finishing
// step fog changes only the colour and leaves alpha alone: a red of 1.0 with fog red 0.0 and a fog
// amount of 0.25 comes out as 0.75.
const char* const g_BuiltinPSTextured = LX_PS_HEADER LX_PS_TEXTURED_BODY;

// With fog and the alpha test both off the finishing step changes nothing;
// without it the software rasteriser shades a pixel markedly faster. The
// inputs stay those of the full shaders, so that the stages match exactly.
const char* const g_BuiltinPSPlainUnfinished = R"(#version 450 core
in vec4 lx_Colour;
in float lx_FogAmount;
out vec4 lx_Target;
void main()
{
    lx_Target = lx_Colour;
}
)";

// Stands in for g_BuiltinPSTextured only while fogenable and alphatestenable are both 0. It
// declares no uniform block, so it cannot react to either: with the alpha test on, a texel that
// should be discarded would still be written. Any change to how the textured body combines texture
// and colour must be repeated here, since this source does not use the macro.
const char* const g_BuiltinPSTexturedUnfinished = R"(#version 450 core
layout(binding = 0) uniform sampler2D simpleTexture;
in vec4 lx_Colour;
in vec2 lx_UV;
in float lx_FogAmount;
out vec4 lx_Target;
void main()
{
    lx_Target = texture(simpleTexture, lx_UV) * lx_Colour;
}
)";
// The same text as g_BuiltinPSTextured, so an edit to the header or the body macro reaches all
// three. Whether equal literals share one address is left to the compiler, so the pointers are no
// way to tell these shaders apart.
const char* const g_BuiltinPSUnlit3D = LX_PS_HEADER LX_PS_TEXTURED_BODY;
// Needs no lighting code, because g_BuiltinVSLit3D has already put the light into lx_Colour at
// each vertex. There the summed light is capped at 1 before it scales the colour, so lights can
// bring a surface up to its own colour but not beyond. A point light of range 100 at distance 25
// fades to 0.75, which is then scaled by the angle to the surface. Alpha is left unlit, so the
// alpha test gives the same result with lighting on or off.
const char* const g_BuiltinPSLit3D = LX_PS_HEADER LX_PS_TEXTURED_BODY;

#undef LX_PS_TEXTURED_BODY
#undef LX_PS_HEADER
#undef LX_VS_HEADER
