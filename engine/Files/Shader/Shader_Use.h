// Which game shader drawing uses. Script code chooses a pending shader;
// applying it makes it the current one on the device, sets the stage the
// batch binds its texture on, and feeds the engine's own constants
// (matrices, lights, the lighting switch). With no current shader the
// built-in shaders draw.
#pragma once

#include <cstdint>

struct ShaderRecord;

// Makes the record (null: none) pending; the changed flag says whether it
// differs from the current one.
void Shader_Set(ShaderRecord* record);
// shader_set: -1 chooses none; any other index outside the table reports
// "Illegal shader handle" and changes nothing. A choice that changes the
// current shader is applied at once.
void Shader_Set(int32_t index);
// shader_reset: flushes the batch; none becomes pending, applied at once
// when a shader is current.
void Shader_Reset();
// Makes the pending shader current (see above); reports its error text.
void Shader_Apply();
// When the record has an error text: names it as the source of the error
// report and reports the text through Error_Print.
void Shader_ReportError(const ShaderRecord* record);

ShaderRecord* Shader_GetPending();
ShaderRecord* Shader_GetCurrent();
// True while the pending shader has not been applied.
bool Shader_IsChanged();
// Selects no shader without applying anything (the table is being freed).
void Shader_ForgetSelection();
