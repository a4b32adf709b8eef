// Game shaders for the shader tests: SHDR chunks from the writer loaded from
// a file in memory, and the descriptions most tests draw with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Files/Shader/Shader.h"
#include "tools/gamedata/Chunks.h"

namespace shadertest {

using ShaderList = std::vector<std::optional<lxdata::ShaderDesc>>;

// A file holding the chunk, loaded while alive (the file the checked reads
// see until then); the shader table and the file go with it.
class LoadedShaders {
public:
    explicit LoadedShaders(const ShaderList& shaders);
    ~LoadedShaders();
    LoadedShaders(const LoadedShaders&) = delete;
    LoadedShaders& operator=(const LoadedShaders&) = delete;

private:
    uint8_t* image_ = nullptr;
    uint8_t* savedImage_;
    uint32_t savedSize_;
};

uint32_t FileWord(const std::vector<uint8_t>& bytes, uint32_t at);
// Where the SHDR chunk's header lies in a file.
uint32_t ShaderChunkAt(const std::vector<uint8_t>& bytes);
// The whole file a list of shaders makes (the chunk after a game header).
std::vector<uint8_t> ShaderFileBytes(const ShaderList& shaders);

// A vertex stage with lx_Matrices in buffer slot 0 and the inputs given,
// passing colour and texture coordinates on to the pixel stage.
lxdata::ShaderStageDesc PassVertexStage(bool textured);
// A pixel stage that paints u_colour (a float4 in buffer slot 0).
lxdata::ShaderStageDesc ColourPixelStage();
// A pixel stage that samples sampler__lx_BaseTexture, at this slot, times the vertex colour.
lxdata::ShaderStageDesc BaseTexturePixelStage(uint32_t slot);
lxdata::ShaderDesc Shader(const std::string& name, lxdata::ShaderStageDesc vertex, lxdata::ShaderStageDesc pixel,
                          uint32_t kind = 4);
// A shader whose one pixel buffer holds these members, painting white.
lxdata::ShaderDesc ShaderWithPixelMembers(const std::string& name, std::vector<lxdata::ShaderMemberDesc> members,
                                          uint32_t kind = 4);
lxdata::ShaderMemberDesc Member(const std::string& name, uint32_t columns, uint32_t rows = 1, uint32_t elements = 0);

// The Direct3D side of a loaded shader.
D3DShader* D3DOf(int32_t index);
// The bytes a constant of the shader holds in its CPU copy.
std::vector<uint8_t> ConstantBytes(int32_t index, const char* name);
std::vector<float> ConstantFloats(int32_t index, const char* name);

}  // namespace shadertest
