// Choosing the game shader drawing uses, and asking which one is chosen.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Shader/Shader_Rows.h"
#include "Files/Shader/Shader.h"
#include "Files/Shader/Shader_Use.h"

namespace {

// Passes the script's choice of shader on to the shared shader state and reads it back from there.
// Nothing is stored here: the query returns the index held by the pending record.
void F_ShaderSet(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Shader_Set(Arg_GetInt32(args, 0));
}

void F_ShaderReset(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Shader_Reset();
}

void F_ShaderCurrent(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    const ShaderRecord* pending = Shader_GetPending();
    // Without a pending shader the answer is -1, which cannot be mistaken for index 0.
    Result_SetReal(result, pending ? pending->index : -1);
}

}  // namespace

const BuiltinRow kShaderChoiceRows[] = {
    {"shader_set", F_ShaderSet, 1, 0},
    {"shader_reset", F_ShaderReset, 1, 0},
    {"shader_current", F_ShaderCurrent, 0, 0},
};
const std::span<const BuiltinRow> g_ShaderChoiceRows = kShaderChoiceRows;
