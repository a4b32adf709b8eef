// What game shaders ask of the runner above them: the error report's shader
// context. Start-up installs it; until then a shader's error text is
// reported without naming the shader.
#pragma once

struct ShaderServices {
    // Names the shader (and whether its fragment stage failed) in the next error report.
    void (*setErrorContext)(bool fragment, const char* name);
};

extern ShaderServices g_ShaderServices;
