// Vertex and pixel shaders as separable GL programs, and input layouts.
#pragma once

#include <string>
#include <vector>

#include "host/d3d11/gl/Device.h"
#include "host/d3d11/gl/Formats.h"

namespace host::d3d11 {

// Pixel-stage constant-buffer slot N is GL uniform-buffer binding
// kPixelConstantBase + N; vertex-stage slots are bindings 0 to 13.
constexpr GLuint kPixelConstantBase = 16;

// A vertex or fragment stage as a separable program on the current context:
// a vertex stage turned upside down and reflected, a pixel stage's constant
// blocks moved to its slots.
StageProgram Shader_MakeStage(GLenum stage, const char* source);

class GLVertexShader final : public DeviceChild<ID3D11VertexShader> {
public:
    static HRESULT Create(GLDevice* device, const char* source, GLVertexShader** shader);

    GLuint Program() const { return program_; }
    // Unique for the process, so layouts can remember shaders by it.
    uint64_t Id() const { return id_; }
    const ShaderSignature& Inputs() const { return inputs_; }

private:
    GLVertexShader(GLDevice* device, GLuint program, ShaderSignature inputs);
    ~GLVertexShader() override { glDeleteProgram(program_); }

    GLuint program_;
    uint64_t id_;
    ShaderSignature inputs_;
};

class GLPixelShader final : public DeviceChild<ID3D11PixelShader> {
public:
    static HRESULT Create(GLDevice* device, const char* source, GLPixelShader** shader);
    GLuint Program() const { return program_; }

private:
    GLPixelShader(GLDevice* device, GLuint program) : DeviceChild(device), program_(program) { }
    ~GLPixelShader() override { glDeleteProgram(program_); }

    GLuint program_;
};

struct LayoutElement {
    std::string semantic;
    uint32_t index;
    const VertexFormat* format;
    uint32_t offset;
};

class GLInputLayout final : public DeviceChild<ID3D11InputLayout> {
public:
    static HRESULT Create(GLDevice* device, const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count,
                          const void* signature, size_t signatureSize, GLInputLayout** layout);

    // The vertex array that feeds this shader's inputs from binding 0.
    GLuint ArrayFor(const GLVertexShader& shader);

private:
    GLInputLayout(GLDevice* device, std::vector<LayoutElement> elements)
        : DeviceChild(device), elements_(std::move(elements))
    { }
    ~GLInputLayout() override;

    struct ShaderArray {
        uint64_t shader;
        GLuint array;
    };
    std::vector<LayoutElement> elements_;
    std::vector<ShaderArray> arrays_;
};

}  // namespace host::d3d11
