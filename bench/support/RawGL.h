// The hand-written OpenGL reference the renderer benchmarks measure the engine
// against: an offscreen target, one program pipeline and one vertex array over
// one buffer, blending with source alpha, and no engine code on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include <benchmark/benchmark.h>

#include "host/d3d11/gl/GL.h"
#include "host/d3d11/gl/GLContext.h"

struct RawGLAttribute {
    GLint size;
    GLenum type;
    GLboolean normalized;
    GLuint offset;
};

// The engine's textured vertex: u, v, colour, x, y, z, read by the textured
// shaders below (positions already in clip space).
inline constexpr RawGLAttribute kRawGLTexturedLayout[] = {
    {2, GL_FLOAT, GL_FALSE, 0}, {4, GL_UNSIGNED_BYTE, GL_TRUE, 8}, {3, GL_FLOAT, GL_FALSE, 12}};
// A coloured vertex: x, y, colour.
inline constexpr RawGLAttribute kRawGLColouredLayout[] = {{2, GL_FLOAT, GL_FALSE, 0},
                                                          {4, GL_UNSIGNED_BYTE, GL_TRUE, 8}};
extern const char* const kRawGLTexturedVertexShader;
extern const char* const kRawGLTexturedPixelShader;

class RawGLScene {
public:
    // Null, with the benchmark skipped and told why, when there is no software
    // OpenGL 4.5 core context or a program does not link.
    static std::unique_ptr<RawGLScene> Create(benchmark::State& state, int width, int height, const char* vertexSource,
                                              const char* pixelSource, std::span<const RawGLAttribute> layout,
                                              GLsizei stride);
    ~RawGLScene();
    RawGLScene(const RawGLScene&) = delete;
    RawGLScene& operator=(const RawGLScene&) = delete;

    // An RGBA texture on unit 0, sampled nearest.
    void SetTexture(int width, int height, const uint32_t* texels);
    // Vertices uploaded once into an immutable buffer, as a frozen buffer is.
    void SetStaticVertices(const void* data, size_t bytes);
    // Vertices uploaded again for this frame, as a batch is.
    void StreamVertices(const void* data, size_t bytes);

    void Clear();
    void Draw(size_t vertexCount);
    // Reads one pixel back, so the frame's drawing ends inside the timing.
    uint32_t FinishFrame();

private:
    RawGLScene() = default;
    bool Build(int width, int height, const char* vertexSource, const char* pixelSource,
               std::span<const RawGLAttribute> layout, GLsizei stride);

    std::unique_ptr<host::d3d11::GLContext> m_context;
    GLuint m_target = 0, m_framebuffer = 0, m_texture = 0, m_sampler = 0;
    GLuint m_vertexProgram = 0, m_pixelProgram = 0, m_pipeline = 0, m_buffer = 0, m_array = 0;
    GLsizei m_stride = 0;
};
