/*
 * Builds a game file in memory from shader descriptions, loads its shaders through the engine's
 * own loader, and reads back what their constants hold. The stage builders supply GLSL bodies with
 * matching buffer, input and sampler tables, which Shader joins into one description.
 * LoadedShaders turns a list of these into a file image and keeps it current while it lives. The
 * D3DOf and Constant helpers look shaders up by index in the loaded table, so they need a
 * LoadedShaders alive.
 */
#include "tests/support/ShaderTestSupport.h"

#include <cstring>

#include "Files/Shader/Shader_Load.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"
#include "tools/gamedata/GameDataFile.h"

namespace shadertest {

uint32_t FileWord(const std::vector<uint8_t>& bytes, uint32_t at)
{
    // Copied rather than cast, as the offset need not be aligned; the caller ensures that four
    // bytes remain there.
    uint32_t value;
    memcpy(&value, bytes.data() + at, 4);
    return value;
}

uint32_t ShaderChunkAt(const std::vector<uint8_t>& bytes)
{
    // Chunks start after the file's own 8-byte header, each with a 4-byte tag and a 4-byte size
    // that leaves out those 8 bytes: a chunk at 8 of size 100 puts the next at 116.
    for (uint32_t at = 8; at + 8 <= bytes.size(); at += 8 + FileWord(bytes, at + 4)) {
        if (memcmp(bytes.data() + at, "SHDR", 4) == 0)
            return at;
    }
    // No chunk can start at 0, so it means not found.
    return 0;
}

std::vector<uint8_t> ShaderFileBytes(const ShaderList& shaders)
{
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader({}));
    file.Add("SHDR", lxdata::BuildShaders(shaders));
    return file.Build();
}

LoadedShaders::LoadedShaders(const ShaderList& shaders) : savedImage_(g_pWadData), savedSize_(g_WadSize)
{
    const std::vector<uint8_t> bytes = ShaderFileBytes(shaders);
    // The image must outlive the local vector, because it stays the current game data until the
    // destructor.
    image_ = static_cast<uint8_t*>(LX_ALLOC(bytes.size() + 1, false));
    memcpy(image_, bytes.data(), bytes.size());
    GameData_SetImage(image_, uint32_t(bytes.size()));
    const uint32_t chunk = ShaderChunkAt(bytes);
    // The loader gets the chunk's contents past the tag and size, their length, and the start of
    // the file.
    Shader_LoadChunk(image_ + chunk + 8, FileWord(bytes, chunk + 4), image_);
}

LoadedShaders::~LoadedShaders()
{
    // The shaders go while their file still exists, and the earlier image is put back before this
    // one is freed.
    Shader_FreeAll();
    GameData_SetImage(savedImage_, savedSize_);
    MemoryManager_Free(image_);
}

lxdata::ShaderMemberDesc Member(const std::string& name, uint32_t columns, uint32_t rows, uint32_t elements)
{
    lxdata::ShaderMemberDesc member;
    member.name = name;
    member.columns = columns;
    member.rows = rows;
    member.elements = elements;
    return member;
}

lxdata::ShaderStageDesc PassVertexStage(bool textured)
{
    lxdata::ShaderStageDesc stage;
    stage.buffers = {{"lx_VSBuffer", 0, {Member("lx_Matrices", 4, 4, 5)}, {}}};
    stage.inputs = {{"POSITION", 0, "vec3"}, {"COLOR", 0, "vec4"}};
    if (textured)
        stage.inputs.push_back({"TEXCOORD", 0, "vec2"});
    // Inputs appear in the body as name and index joined, such as POSITION0. Untextured, v_uv is
    // still written, since the pixel stages declare it.
    stage.body = std::string("out vec4 v_colour;\nout vec2 v_uv;\nvoid main()\n{\n") +
        "    gl_Position = lx_Matrices(4) * vec4(POSITION0, 1.0);\n    v_colour = COLOR0;\n" +
        (textured ? "    v_uv = TEXCOORD0;\n" : "    v_uv = vec2(0.0);\n") + "}\n";
    return stage;
}

lxdata::ShaderStageDesc ColourPixelStage()
{
    lxdata::ShaderStageDesc stage;
    stage.buffers = {{"lx_PSBuffer", 0, {Member("u_colour", 4)}, {}}};
    stage.body = "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 target;\nvoid main()\n{\n    target = u_colour;\n}\n";
    return stage;
}

lxdata::ShaderStageDesc BaseTexturePixelStage(uint32_t slot)
{
    lxdata::ShaderStageDesc stage;
    stage.samplers = {{"sampler__lx_BaseTexture", slot}};
    stage.body = "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 target;\nvoid main()\n{\n"
                 "    target = texture(sampler__lx_BaseTexture, v_uv) * v_colour;\n}\n";
    return stage;
}

lxdata::ShaderDesc Shader(const std::string& name, lxdata::ShaderStageDesc vertex, lxdata::ShaderStageDesc pixel,
                          uint32_t kind)
{
    lxdata::ShaderDesc shader;
    shader.name = name;
    shader.kind = kind;
    shader.vertex = std::move(vertex);
    shader.pixel = std::move(pixel);
    return shader;
}

lxdata::ShaderDesc ShaderWithPixelMembers(const std::string& name, std::vector<lxdata::ShaderMemberDesc> members,
                                          uint32_t kind)
{
    lxdata::ShaderStageDesc pixel;
    pixel.buffers = {{"lx_PSBuffer", 0, std::move(members), {}}};
    // The body reads none of the members, so they can have any names and shapes without a change
    // here.
    pixel.body = "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 target;\nvoid main()\n{\n    target = vec4(1.0);\n}\n";
    return Shader(name, PassVertexStage(false), pixel, kind);
}

D3DShader* D3DOf(int32_t index)
{
    return Shader_GetD3D(Shader_Get(index));
}

std::vector<uint8_t> ConstantBytes(int32_t index, const char* name)
{
    const D3DShader* shader = D3DOf(index);
    const int32_t handle = Shader_GetUniform(Shader_Get(index), name);
    if (!shader || handle < 0)
        return {};
    // The uniform's handle is also its index in the constants array.
    const ShaderConstant& constant = shader->constants[handle];
    return std::vector<uint8_t>(constant.data, constant.data + constant.size);
}

std::vector<float> ConstantFloats(int32_t index, const char* name)
{
    const std::vector<uint8_t> bytes = ConstantBytes(index, name);
    // Whole floats only: 16 bytes give four values, and a constant not found gives an empty list.
    std::vector<float> values(bytes.size() / 4);
    memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

}  // namespace shadertest
