// The shader family of builtins: choosing a game shader, finding its
// uniforms and samplers, setting uniform values, texture stages and texel
// sizes.
#pragma once

void InitShaderFunctions();
