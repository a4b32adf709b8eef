#include "host/d3d11/gl/AheadCompiler.h"

#include <system_error>

#include "host/d3d11/gl/Shaders.h"

namespace host::d3d11 {

AheadCompiler::AheadCompiler(std::unique_ptr<GLContext> shared, const GLSLStage* stages, uint32_t count)
    : shared_(std::move(shared))
{
    for (uint32_t i = 0; i < count; ++i) {
        if (stages[i].source)
            entries_.push_back(
                {stages[i].pixel ? GLenum(GL_FRAGMENT_SHADER) : GLenum(GL_VERTEX_SHADER), stages[i].source, {}});
    }
    try {
        thread_ = std::thread(&AheadCompiler::Run, this);
    } catch (const std::system_error&) {
        // Every stage is then compiled when it is asked for.
        entries_.clear();
        shared_.reset();
    }
}

AheadCompiler::~AheadCompiler()
{
    Wait();
    for (const Entry& entry : entries_) {
        if (entry.ready && entry.made.program)
            glDeleteProgram(entry.made.program);
    }
}

// The programs are whole for every context sharing them once the compiling
// context has finished its work; the context goes with the thread.
void AheadCompiler::Run()
{
    if (!shared_->MakeCurrent()) {
        shared_.reset();
        GL_ReleaseThread();
        return;
    }
    for (Entry& entry : entries_) {
        entry.made = Shader_MakeStage(entry.stage, entry.source.c_str());
        entry.ready = true;
    }
    glFinish();
    shared_.reset();
    GL_ReleaseThread();
}

void AheadCompiler::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

bool AheadCompiler::Take(GLenum stage, const char* source, StageProgram* made)
{
    Wait();
    for (Entry& entry : entries_) {
        if (!entry.ready || entry.stage != stage || entry.source != source)
            continue;
        *made = std::move(entry.made);
        entry.ready = false;
        return true;
    }
    return false;
}

}  // namespace host::d3d11
