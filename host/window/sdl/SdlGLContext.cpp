/*
 * Wraps an SDL OpenGL context in the interface the renderer draws through. The factory asks for
 * the version and profile, creates the context and makes it current before handing it out; from
 * then on the object owns the context but only borrows the window, which must outlive it.
 * Swapping, size and desktop queries go to SDL directly, while fullscreen changes go through the
 * owning SdlWindow.
 */
#include "host/window/sdl/SdlGLContext.h"

#include <SDL.h>

namespace host {
namespace {

class SdlGLContext final : public d3d11::GLContext {
public:
    SdlGLContext(SdlWindow* owner, SDL_GLContext context) : owner_(owner), window_(owner->Handle()), context_(context)
    { }
    ~SdlGLContext() override
    {
        // Unbinds the context only if it is the current one, so another context in use on this
        // thread stays bound.
        if (SDL_GL_GetCurrentContext() == context_)
            SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }

    bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
    bool IsCurrent() override { return SDL_GL_GetCurrentContext() == context_; }
    bool HasWindow() override { return true; }
    void GetDrawableSize(int* width, int* height) override { SDL_GL_GetDrawableSize(window_, width, height); }

    void SwapBuffers(uint32_t syncInterval) override
    {
        // SDL is told only when the value differs from the last swap's. Intervals above 1 are
        // passed as 1.
        if (syncInterval != interval_) {
            interval_ = syncInterval;
            SDL_GL_SetSwapInterval(syncInterval ? 1 : 0);
        }
        SDL_GL_SwapWindow(window_);
    }

    bool SetFullscreen(bool fullscreen) override { return owner_->SetFullscreen(fullscreen); }

    bool GetDesktopRect(d3d11::RECT* rect) override
    {
        const int display = SDL_GetWindowDisplayIndex(window_);
        SDL_Rect bounds;
        // The display index is negative on failure, and rect is then left unwritten. SDL gives a
        // size, the rectangle wants edges: a 1920 x 1080 display at (1920, 0) becomes left 1920,
        // top 0, right 3840, bottom 1080.
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0)
            return false;
        *rect = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
        return true;
    }

private:
    SdlWindow* owner_;
    SDL_Window* window_;
    SDL_GLContext context_;
    // Unknown until the first swap.
    uint32_t interval_ = 2;
};

}  // namespace

std::unique_ptr<d3d11::GLContext> SdlGLContext_Create(SdlWindow* window)
{
    if (!(SDL_GetWindowFlags(window->Handle()) & SDL_WINDOW_OPENGL))
        return nullptr;
    // SDL reads these attributes when it creates a context, so they have to be set before that
    // call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window->Handle());
    if (!context)
        return nullptr;
    // From here the wrapper owns the context, so a failed MakeCurrent deletes it on return.
    auto created = std::make_unique<SdlGLContext>(window, context);
    if (!created->MakeCurrent())
        return nullptr;
    return created;
}

}  // namespace host
