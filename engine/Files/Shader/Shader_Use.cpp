#include "Files/Shader/Shader_Use.h"

void Shader_Set(int32_t) { }

void Shader_Reset() { }
