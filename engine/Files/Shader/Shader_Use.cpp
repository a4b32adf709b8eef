/*
 * Keeps a pending and a current shader, with a flag that tells whether they differ. Choosing a
 * record changes the pending one, and Shader_Apply then draws the batch, makes the choice current
 * and feeds the engine's constants. Those uploads use the ordinary uniform setters, which write to
 * the current shader, so the switch has to come before them.
 */
#include "Files/Shader/Shader_Use.h"

#include "Files/Graphics/Graphics_LightTable.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Shader/Shader.h"
#include "Files/Shader/Shader_Services.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Platform/ErrorPrint.h"

ShaderServices g_ShaderServices = {nullptr};

namespace {

constexpr int32_t kUseLightCount = 8;
constexpr float kUseByteToUnit = 1.0f / 255.0f;

ShaderRecord* g_PendingShader = nullptr;
ShaderRecord* g_CurrentShader = nullptr;
bool g_ShaderChanged = false;

void UseUploadMatrices(const ShaderRecord& record)
{
    Matrix slots[MATRIX_SLOT_COUNT];
    for (int32_t i = 0; i < MATRIX_SLOT_COUNT; ++i)
        Matrix_Get(i, &slots[i]);
    // The matrices lie one after another, so the address of the first float passes them all. A
    // negative handle makes the setter return at once, so no test for a missing constant is needed
    // here.
    Shader_SetUniformMatrix(record.engineConstants[SHADER_LX_MATRICES], MATRIX_SLOT_COUNT, &slots[0].m[0][0]);
}

void UseUploadLights(const ShaderRecord& record)
{
    const uint32_t ambient = LightTable.ambient;
    // The lowest byte becomes the first component: 0xFF000080 gives about 0.5, 0, 0 and 1.
    const float ambientColour[4] = {
        float(ambient & 0xFF) * kUseByteToUnit, float((ambient >> 8) & 0xFF) * kUseByteToUnit,
        float((ambient >> 16) & 0xFF) * kUseByteToUnit, float(ambient >> 24) * kUseByteToUnit};
    Shader_SetUniformF(record.engineConstants[SHADER_LX_AMBIENT_COLOUR], 4, ambientColour);
    float directions[kUseLightCount * 4];
    float colours[kUseLightCount * 4];
    float positions[kUseLightCount * 4];
    for (int32_t i = 0; i < kUseLightCount; ++i) {
        const ScriptLight& light = LightTable.lights[i];
        for (int32_t c = 0; c < 4; ++c) {
            directions[i * 4 + c] = light.direction[c];
            // All eight lights are sent without a count, so a light whose enabled value is 0 is
            // switched off by making its colour zero.
            colours[i * 4 + c] = light.colour[c] * light.enabled;
            positions[i * 4 + c] = light.positionRange[c];
        }
    }
    Shader_SetUniformF(record.engineConstants[SHADER_LX_LIGHTS_DIRECTION], kUseLightCount * 4, directions);
    Shader_SetUniformF(record.engineConstants[SHADER_LX_LIGHTS_COLOUR], kUseLightCount * 4, colours);
    Shader_SetUniformF(record.engineConstants[SHADER_LX_LIGHTS_POSRANGE], kUseLightCount * 4, positions);
    // The setter's parameter is an array of four, but the count of 1 below passes on the first
    // value alone.
    const int32_t lighting[4] = {LightTable.lighting ? 1 : 0, 0, 0, 0};
    Shader_SetUniformI(record.engineConstants[SHADER_LX_LIGHTING_ENABLED], 1, lighting);
}

}  // namespace

void Shader_Set(ShaderRecord* record)
{
    if (record == g_PendingShader)
        return;
    g_PendingShader = record;
    // Returning to the current shader before an apply clears the flag: with A current, choosing B
    // sets it and choosing A again clears it.
    g_ShaderChanged = record != g_CurrentShader;
}

void Shader_Set(int32_t index)
{
    if (index != -1 && !Shader_Exists(index)) {
        Error_Print("Illegal shader handle");
        return;
    }
    Shader_Set(index == -1 ? nullptr : Shader_Get(index));
    if (g_ShaderChanged)
        Shader_Apply();
}

void Shader_Reset()
{
    VertexBuilder_Flush();
    if (g_PendingShader) {
        g_PendingShader = nullptr;
        g_ShaderChanged = g_CurrentShader != nullptr;
    }
    // The flag can also be left over from a Shader_Set with a null record, which does not apply by
    // itself.
    if (g_ShaderChanged)
        Shader_Apply();
}

void Shader_Apply()
{
    // Quads already in the batch were queued under the old shader, so they are drawn before the
    // current one changes.
    VertexBuilder_Flush();
    g_CurrentShader = g_PendingShader;
    g_ShaderChanged = false;
    Shader_ReportError(g_CurrentShader);
    if (!g_CurrentShader) {
        g_BaseTextureStage = 0;
        return;
    }
    g_BaseTextureStage = g_CurrentShader->baseTextureSlot;
    UseUploadMatrices(*g_CurrentShader);
    UseUploadLights(*g_CurrentShader);
}

void Shader_ReportError(const ShaderRecord* record)
{
    if (!record || !record->errorText)
        return;
    if (g_ShaderServices.setErrorContext)
        g_ShaderServices.setErrorContext(record->errorStage == SHADER_STAGE_PIXEL, record->name);
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    Error_Print("%s", record->errorText);
}

ShaderRecord* Shader_GetPending()
{
    return g_PendingShader;
}

ShaderRecord* Shader_GetCurrent()
{
    return g_CurrentShader;
}

bool Shader_IsChanged()
{
    return g_ShaderChanged;
}

void Shader_ForgetSelection()
{
    g_PendingShader = nullptr;
    g_CurrentShader = nullptr;
    g_ShaderChanged = false;
    g_BaseTextureStage = 0;
}
