// GLSL stages compiled on a thread of their own, on a context sharing the
// device's objects, while the device's thread does other work.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/d3d11/gl/Device.h"

namespace host::d3d11 {

class AheadCompiler {
public:
    // shared: a context sharing the device's, current on no thread.
    AheadCompiler(std::unique_ptr<GLContext> shared, const GLSLStage* stages, uint32_t count);
    // False when no thread could be made: nothing is compiled ahead.
    bool Started() const { return thread_.joinable(); }
    // Deletes the programs nobody took: a context sharing them must be current.
    ~AheadCompiler();

    // The stage's result once the thread has ended; false when that stage and
    // source were not asked for, were taken already, or the thread had no
    // context to compile on.
    bool Take(GLenum stage, const char* source, StageProgram* made);

private:
    struct Entry {
        GLenum stage;
        std::string source;
        StageProgram made;
        bool ready = false;
    };

    void Run();
    void Wait();

    std::unique_ptr<GLContext> shared_;
    std::vector<Entry> entries_;
    std::thread thread_;
};

}  // namespace host::d3d11
