// What script code asks of a game shader: its name, its uniforms and
// samplers by name, whether it compiled; and whether shaders are supported.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Shader/Shader_Rows.h"
#include "Files/Shader/Shader.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Platform/ErrorPrint.h"

namespace {

// The shader of the first argument; null, after reporting, for an illegal handle.
const ShaderRecord* InfoShaderOf(const RValue* args)
{
    const ShaderRecord* record = Shader_Get(Arg_GetInt32(args, 0));
    // The message is printed here once for the callers; they only need to keep the result they
    // have already set.
    if (!record)
        Error_Print("Illegal shader handle");
    return record;
}

void F_ShaderGetName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Kept in a local because the error message prints it, which InfoShaderOf does not do.
    const int32_t index = Arg_GetInt32(args, 0);
    const ShaderRecord* record = Shader_Get(index);
    if (!record) {
        Error_Print("Illegal shader index %d", index);
        return;
    }
    // A record may carry no name; script then gets an empty string, so a legal shader gives a
    // string either way.
    Result_SetString(result, record->name ? record->name : "");
}

void F_ShaderGetUniform(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Set first, so that an illegal handle still answers -1; a lookup on a legal one overwrites
    // it.
    Result_SetReal(result, -1);
    const ShaderRecord* record = InfoShaderOf(args);
    if (record)
        Result_SetReal(result, Shader_GetUniform(record, Arg_GetString(args, 1)));
}

void F_ShaderGetSamplerIndex(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1);
    const ShaderRecord* record = InfoShaderOf(args);
    if (record)
        Result_SetReal(result, Shader_GetSamplerIndex(record, Arg_GetString(args, 1)));
}

void F_ShaderIsCompiled(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, 0);
    const ShaderRecord* record = InfoShaderOf(args);
    // A record with no error text counts as compiled. An illegal handle keeps the 0 set above.
    if (record)
        Result_SetReal(result, record->errorText ? 0 : 1);
}

void F_ShadersAreSupported(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, 1);
}

}  // namespace

// The third value matches the arguments the body reads: 2 for the two lookups, which read args 0
// and 1.
const BuiltinRow kShaderInfoRows[] = {
    {"shader_get_name", F_ShaderGetName, 1, 0},
    {"shader_get_uniform", F_ShaderGetUniform, 2, 0},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2, 0},
    {"shader_is_compiled", F_ShaderIsCompiled, 1, 0},
    {"shaders_are_supported", F_ShadersAreSupported, 0, 0},
};
// A const at namespace scope is private to its file by default; the extern declaration in
// Shader_Rows.h, included above, makes this one visible to the registrar.
const std::span<const BuiltinRow> g_ShaderInfoRows = kShaderInfoRows;
