/*
 * Draws alpha-blended textured triangles with direct OpenGL calls into an offscreen texture.
 * Create makes the context and has Build set up the target, shaders and vertex layout; the caller
 * then supplies a texture and vertices. A frame is Clear, Draw and FinishFrame, with
 * StreamVertices before the draw when the vertices change. Bindings made during set-up stay in
 * place, so Draw is a single call, and the scene's context must remain current throughout.
 */
#include "RawGL.h"

// Positions are already clip coordinates, with x and y visible from -1 to 1. The locations fix the
// order of the layout passed to Create: texture coordinate, colour, position.
const char* const kRawGLTexturedVertexShader = R"(#version 450 core
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 1) in vec4 COLOR0;
layout(location = 2) in vec3 POSITION0;
out vec4 colour;
out vec2 uv;
void main()
{
    gl_Position = vec4(POSITION0, 1.0);
    colour = COLOR0;
    uv = TEXCOORD0;
}
)";

// The two stages are linked separately, so the inputs must keep the names and types of the vertex
// shader's outputs. Binding 0 is the unit SetTexture fills.
const char* const kRawGLTexturedPixelShader = R"(#version 450 core
layout(binding = 0) uniform sampler2D base;
in vec4 colour;
in vec2 uv;
out vec4 target;
void main()
{
    target = texture(base, uv) * colour;
}
)";

namespace {

// Compiles and links one separable stage. A compile error also shows up as a failed link, and both
// give 0.
GLuint RawGL_Program(GLenum stage, const char* source)
{
    const GLuint program = glCreateShaderProgramv(stage, 1, &source);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

}  // namespace

// Returns null after marking the benchmark as skipped; the unique_ptr then destroys whatever part
// of the scene was built.
std::unique_ptr<RawGLScene> RawGLScene::Create(benchmark::State& state, int width, int height, const char* vertexSource,
                                               const char* pixelSource, std::span<const RawGLAttribute> layout,
                                               GLsizei stride)
{
    std::unique_ptr<RawGLScene> scene(new RawGLScene);
    scene->m_context = host::d3d11::GL_CreateOffscreenContext(true);
    if (!scene->m_context) {
        state.SkipWithError("no software OpenGL 4.5 core context");
        return nullptr;
    }
    if (!scene->Build(width, height, vertexSource, pixelSource, layout, stride)) {
        state.SkipWithError("raw GL set-up failed");
        return nullptr;
    }
    return scene;
}

bool RawGLScene::Build(int width, int height, const char* vertexSource, const char* pixelSource,
                       std::span<const RawGLAttribute> layout, GLsizei stride)
{
    glCreateTextures(GL_TEXTURE_2D, 1, &m_target);
    glTextureStorage2D(m_target, 1, GL_RGBA8, width, height);
    glCreateFramebuffers(1, &m_framebuffer);
    glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0, m_target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);

    m_vertexProgram = RawGL_Program(GL_VERTEX_SHADER, vertexSource);
    m_pixelProgram = RawGL_Program(GL_FRAGMENT_SHADER, pixelSource);
    glCreateProgramPipelines(1, &m_pipeline);
    glUseProgramStages(m_pipeline, GL_VERTEX_SHADER_BIT, m_vertexProgram);
    glUseProgramStages(m_pipeline, GL_FRAGMENT_SHADER_BIT, m_pixelProgram);
    glBindProgramPipeline(m_pipeline);

    m_stride = stride;
    glCreateVertexArrays(1, &m_array);
    // Entry i of the layout feeds shader location i, and all entries read from binding 0. The
    // buffer is attached there later, which is why the stride is kept.
    for (GLuint i = 0; i < layout.size(); ++i) {
        glEnableVertexArrayAttrib(m_array, i);
        glVertexArrayAttribFormat(m_array, i, layout[i].size, layout[i].type, layout[i].normalized, layout[i].offset);
        glVertexArrayAttribBinding(m_array, i, 0);
    }
    glBindVertexArray(m_array);

    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    // The factors apply to alpha as well: a source alpha of 0.5 over an opaque pixel leaves 0.5 *
    // 0.5 + 1 * 0.5 = 0.75 in the target.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DITHER);
    return m_vertexProgram && m_pixelProgram;
}

RawGLScene::~RawGLScene()
{
    // Without a context no GL call may be made. Otherwise m_context outlives the deletes below, as
    // members are destroyed after this body, and a program that failed to link is 0, which
    // glDeleteProgram ignores.
    if (!m_context)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glBindProgramPipeline(0);
    glDeleteProgramPipelines(1, &m_pipeline);
    glDeleteProgram(m_vertexProgram);
    glDeleteProgram(m_pixelProgram);
    glDeleteVertexArrays(1, &m_array);
    glDeleteBuffers(1, &m_buffer);
    glDeleteSamplers(1, &m_sampler);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_texture);
    glDeleteTextures(1, &m_target);
}

// Call once per scene, as the destructor deletes one texture and one sampler. Texels are read as
// bytes in the order R, G, B, A, so on a little-endian machine 0xff0000ff is opaque red.
void RawGLScene::SetTexture(int width, int height, const uint32_t* texels)
{
    glCreateTextures(GL_TEXTURE_2D, 1, &m_texture);
    glTextureStorage2D(m_texture, 1, GL_RGBA8, width, height);
    glTextureSubImage2D(m_texture, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBindTextureUnit(0, m_texture);
    glCreateSamplers(1, &m_sampler);
    glSamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindSampler(0, m_sampler);
}

// The storage is immutable, so a scene uses either this or StreamVertices, not both.
void RawGLScene::SetStaticVertices(const void* data, size_t bytes)
{
    glCreateBuffers(1, &m_buffer);
    glNamedBufferStorage(m_buffer, GLsizeiptr(bytes), data, 0);
    glVertexArrayVertexBuffer(m_array, 0, m_buffer, 0, m_stride);
}

void RawGLScene::StreamVertices(const void* data, size_t bytes)
{
    if (!m_buffer) {
        glCreateBuffers(1, &m_buffer);
        glVertexArrayVertexBuffer(m_array, 0, m_buffer, 0, m_stride);
    }
    // Replacing the whole store lets the driver hand out fresh memory instead of waiting for draws
    // still reading the old one. The buffer's name stays the same, so its attachment holds.
    glNamedBufferData(m_buffer, GLsizeiptr(bytes), data, GL_STREAM_DRAW);
}

void RawGLScene::Clear()
{
    const float black[4] = {0, 0, 0, 1};
    glClearNamedFramebufferfv(m_framebuffer, GL_COLOR, 0, black);
}

void RawGLScene::Draw(size_t vertexCount)
{
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertexCount));
}

// Reading back one pixel makes the call wait until the frame's drawing is done, at the cost of
// copying only 4 bytes.
uint32_t RawGLScene::FinishFrame()
{
    uint32_t pixel = 0;
    glGetTextureSubImage(m_target, 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4, &pixel);
    return pixel;
}
