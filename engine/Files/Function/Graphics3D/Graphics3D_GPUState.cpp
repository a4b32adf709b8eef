// GPU state builtins: the render and sampler states of the render-state
// manager, their stack, and the whole state as a ds_map.
#include <optional>
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Graphics3D/Graphics3D_Rows.h"
#include "Files/Graphics/Graphics_GPUState.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// Scripts read and write the render states of g_RenderStateManager and the sampler states of each
// texture stage through these builtins. The gpu_set_ calls put -1 in the result before checking
// their arguments and leave it there on success too, while the checked getters put in a fallback
// and replace it only for a valid call. Real-valued render states travel as float bits in 32-bit
// words: ArgWord packs them and StateWordAsFloat unpacks them. The sampler builtins are generated
// from constant descriptors by one macro. gpu_set_state copies a ds_map under its lock and applies
// the copies after releasing it.
float StateWordAsFloat(uint32_t word)
{
    return __builtin_bit_cast(float, word);
}

// Packs one argument into a state word. As a float, 1 becomes 0x3F800000; as an integer it becomes
// 1, and -1 becomes 0xFFFFFFFF. The flag has to match how the state is read later, since the word
// itself does not tell which form it holds.
uint32_t ArgWord(const RValue* args, int index, bool isFloat)
{
    return isFloat ? RS_FLOAT_BITS(Arg_GetFloat(args, index)) : uint32_t(Arg_GetInt32(args, index));
}

// The values of a call's plain arguments, or copies in items of the first
// `count` elements of its one array argument of `count` elements or more
// (exactly `count` when `exact`). Null after the matching message.
const RValue* ValuesOf(int argc, RValue* args, int32_t count, bool exact, const char* countMessage,
                       const char* arrayMessage, std::optional<ArgItems>& items)
{
    // The callers ask for 2 or 4 values, so a single argument can only mean the array form and the
    // two forms cannot be confused. In the plain form items stays empty and the caller's own
    // arguments are returned.
    if (argc == count)
        return args;
    // Neither the full list nor a lone argument: the count message applies, and the array message
    // is kept for a lone argument of the wrong kind or length.
    if (argc != 1) {
        Error_Print("%s", countMessage);
        return nullptr;
    }
    const RValue* arrayValue = &args[0];
    // The kind is tested before the arr field is read, because that field has meaning only for an
    // array value. A null array counts as no array.
    const bool isArray = RValue_Kind(arrayValue) == VALUE_ARRAY && arrayValue->arr;
    // The length is asked for only once the array is known to exist; otherwise 0 stands in.
    const int32_t length = isArray ? Array_GetLength(arrayValue->arr) : 0;
    // With a count of 2 and exact false, an array of 5 passes and its first 2 elements are used.
    // With a count of 4 and exact true, an array of 5 is refused.
    if (!isArray || length < count || (exact && length != count)) {
        Error_Print("%s", arrayMessage);
        return nullptr;
    }
    // The copies are built inside the caller's optional, so the returned pointer stays valid for
    // as long as the caller keeps items. A local object here would be gone on return.
    items.emplace(arrayValue->arr, count);
    return items->Values();
}

// A plain setter of one render state: exactly one argument.
bool OneArgument(int argc, RValue* result, const char* message)
{
    // The -1 is written before the check and is not replaced afterwards, so a script gets the same
    // result from a good call and a bad one.
    Result_SetReal(*result, -1.0);
    if (argc == 1)
        return true;
    Error_Print("%s", message);
    return false;
}

// Both ends are allowed: 1 and 16 pass, 0 and 17 do not. On false the callers return without
// touching the sampler state. The message goes to the debug console, not through Error_Print.
bool ValidAniso(int32_t value)
{
    if (value >= 1 && value <= 16)
        return true;
    g_pDebugConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    return false;
}

// A sampler setter: the plain form writes every stage, the _ext form one.
struct SamplerSetter {
    // One of the SS_ states. It selects the sampler state to write, and also how SamplerArgument
    // reads the script value.
    int32_t state;
    // Printed by SetSampler when the call does not have exactly one argument.
    const char* plainMessage;
    // Printed by SetSamplerExt when the call does not have exactly two arguments.
    const char* extMessage;
};

// The argument as the setter's state reads it: a switch, a real or an integer.
double SamplerArgument(const SamplerSetter& setter, const RValue* args, int index)
{
    // All branches return a double, the one type GPUState_SetSampler is given, whatever the kind
    // of state.
    switch (setter.state) {
    // Filter and repeat are switches: whatever Arg_GetBool takes as true becomes exactly 1.0.
    case SS_MAGFILTER:
    case SS_ADDRESSU:
        return Arg_GetBool(args, index) ? 1.0 : 0.0;
    case SS_MINMIP:
    case SS_MAXMIP:
    case SS_MIPBIAS:
        // The value passes through float first, so it keeps only float precision: 0.1 arrives as
        // about 0.100000001.
        return double(Arg_GetFloat(args, index));
    default:
        // Reached by the mip filter, the anisotropy and the mip enable. Fractions do not survive
        // the integer read, and a double holds every 32-bit integer exactly.
        return double(Arg_GetInt32(args, index));
    }
}

// Serves the plain setters: the argument count is checked first, then the anisotropy range, and
// only then is the state written, so a refused call changes nothing.
void SetSampler(const SamplerSetter& setter, RValue& result, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Print("%s", setter.plainMessage);
        return;
    }
    // The check reads the argument as an integer, just as SamplerArgument does for this state, so
    // the value checked is the value written. Other states skip the check.
    if (setter.state == SS_MAXANISOTROPY && !ValidAniso(Arg_GetInt32(args, 0)))
        return;
    // The stage number -1 asks for every stage at once; SetSamplerExt can never pass it, because
    // it refuses negative stages.
    GPUState_SetSampler(-1, setter.state, SamplerArgument(setter, args, 0));
}

// Here argument 0 is the stage and argument 1 the value, so the value index differs from the plain
// form.
void SetSamplerExt(const SamplerSetter& setter, RValue& result, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    if (argc != 2) {
        Error_Print("%s", setter.extMessage);
        return;
    }
    // Checked before the stage, so a bad anisotropy is reported even when the stage is out of
    // range as well.
    if (setter.state == SS_MAXANISOTROPY && !ValidAniso(Arg_GetInt32(args, 1)))
        return;
    const int32_t stage = Arg_GetInt32(args, 0);
    // Stages run from 0 to RS_STAGE_COUNT - 1. Any other stage ends the call without a message,
    // and this also keeps -1 from reaching every stage.
    if (stage < 0 || stage >= RS_STAGE_COUNT)
        return;
    GPUState_SetSampler(stage, setter.state, SamplerArgument(setter, args, 1));
}

// Each descriptor joins a state with the messages for both forms of its setter. The texfilter and
// tex_filter names in the table end up at this same one, so both print the same text.
constexpr SamplerSetter kTexFilter = {SS_MAGFILTER, "gpu_set_texfilter() - should be passed a single parameter",
                                      "gpu_set_texfilter_ext() - incorrect number of parameters, should be "
                                      "(stage,linear)"};
constexpr SamplerSetter kTexRepeat = {SS_ADDRESSU, "gpu_set_texrepeat() - should be passed a single parameter",
                                      "gpu_set_texrepeat_ext() - incorrect number of parameters, should be "
                                      "(stage,repeat)"};
constexpr SamplerSetter kMipFilter = {SS_MIPFILTER, "gpu_set_texmipfilter() - should be passed a single parameter",
                                      "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be "
                                      "(stage,filter)"};
// Read as a real, like the maximum level and the bias, so a fractional level is passed on.
constexpr SamplerSetter kMinMip = {SS_MINMIP, "gpu_set_texminmip() - should be passed a single parameter",
                                   "gpu_set_texminmip_ext() - incorrect number of parameters, should be "
                                   "(stage,minmip)"};
constexpr SamplerSetter kMaxMip = {SS_MAXMIP, "gpu_set_texmaxmip() - should be passed a single parameter",
                                   "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be "
                                   "(stage,maxmip)"};
constexpr SamplerSetter kMipBias = {SS_MIPBIAS, "gpu_set_texmipbias() - should be passed a single parameter",
                                    "gpu_set_texmipbias_ext() - incorrect number of parameters, should be "
                                    "(stage,bias)"};
// The only descriptor whose state triggers ValidAniso in the two setters.
constexpr SamplerSetter kMaxAniso = {SS_MAXANISOTROPY, "gpu_set_texmaxaniso() - should be passed a single parameter",
                                     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be "
                                     "(stage,maxaniso)"};
// Read as an integer and not as a switch, so an argument of 2 is passed on as 2.0, unlike for
// filter and repeat.
constexpr SamplerSetter kMipEnable = {SS_MIPENABLE, "gpu_set_texmipenable() - should be passed a single parameter",
                                      "gpu_set_texmipenable_ext() - incorrect number of parameters, should be "
                                      "(stage,mipenable)"};

// A getter without arguments: false after the message.
bool NoArguments(int argc, const char* name)
{
    // The caller has already stored its fallback, so false simply means leaving the result alone.
    if (argc == 0)
        return true;
    Error_Print("%s() - shouldn't take any arguments", name);
    return false;
}

// Takes the whole message instead of a name, because the wording differs between getters: some say
// arguments, others parameters.
bool NoArgumentsMessage(int argc, const char* message)
{
    if (argc == 0)
        return true;
    Error_Print("%s", message);
    return false;
}

// For on/off states. Any nonzero word is reported as 1, so a stored 5 reads as 1.0. A call with
// arguments gets 0, the same as a state that is off.
void GetFlag(RValue& result, int argc, const char* name, int32_t state)
{
    Result_SetReal(result, 0.0);
    if (NoArguments(argc, name))
        Result_SetReal(result, g_RenderStateManager.GetRenderState(state) != 0 ? 1.0 : 0.0);
}

// For states whose number matters, such as a compare function or a blend factor: the word is
// returned as a number without being reduced to 0 or 1.
void GetWord(RValue& result, int argc, const char* name, int32_t state)
{
    Result_SetReal(result, 0.0);
    if (NoArguments(argc, name))
        Result_SetReal(result, g_RenderStateManager.GetRenderState(state));
}

// A sampler getter: the plain form reads stage 0, the _ext form its stage.
struct SamplerGetter {
    // The SS_ state to read; it has to match the state of the setter descriptor used with it in
    // the macro.
    int32_t state;
    // Stays in the result when the argument count is wrong or the stage is out of range.
    double fallback;
    const char* plainMessage;
    const char* extMessage;
};

// The plain setter writes every stage, so stage 0 can speak for all of them until an _ext setter
// changes a single stage. A value set on stage 2 alone does not show here.
void GetSampler(const SamplerGetter& getter, RValue& result, int argc)
{
    Result_SetReal(result, getter.fallback);
    if (NoArgumentsMessage(argc, getter.plainMessage))
        Result_SetReal(result, GPUState_GetSampler(0, getter.state));
}

void GetSamplerExt(const SamplerGetter& getter, RValue& result, int argc, RValue* args)
{
    Result_SetReal(result, getter.fallback);
    if (argc != 1) {
        Error_Print("%s", getter.extMessage);
        return;
    }
    const int32_t stage = Arg_GetInt32(args, 0);
    // A stage outside the range prints nothing, and the fallback written above remains the answer.
    if (stage >= 0 && stage < RS_STAGE_COUNT)
        Result_SetReal(result, GPUState_GetSampler(stage, getter.state));
}

// The fallback 0.0 equals the value for a filter that is off, so the result alone does not tell a
// refused call from an off state; repeat works the same way.
constexpr SamplerGetter kGetTexFilter = {SS_MAGFILTER, 0.0, "gpu_get_texfilter() - shouldn't take any arguments",
                                         "gpu_get_texfilter_ext() - wrong number of arguments - should take stage "
                                         "index"};
constexpr SamplerGetter kGetTexRepeat = {SS_ADDRESSU, 0.0, "gpu_get_texrepeat() - shouldn't take any arguments",
                                         "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage "
                                         "index"};
// From here on the fallback is -1.
constexpr SamplerGetter kGetMipFilter = {SS_MIPFILTER, -1.0, "gpu_get_texmipfilter() - shouldn't take any arguments",
                                         "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take "
                                         "stage index"};
constexpr SamplerGetter kGetMinMip = {SS_MINMIP, -1.0, "gpu_get_texminmip() - shouldn't take any parameters",
                                      "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage "
                                      "index"};
constexpr SamplerGetter kGetMaxMip = {SS_MAXMIP, -1.0, "gpu_get_texmaxmip() - shouldn't take any parameters",
                                      "gpu_get_texmaxmip_ext() - should take stage index"};
constexpr SamplerGetter kGetMipBias = {SS_MIPBIAS, -1.0, "gpu_get_texmipbias() - shouldn't take any parameters",
                                       "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage "
                                       "index"};
constexpr SamplerGetter kGetMaxAniso = {SS_MAXANISOTROPY, -1.0, "gpu_get_texmaxaniso() - shouldn't take any parameters",
                                        "gpu_get_texmaxaniso_ext() - should take stage index"};
constexpr SamplerGetter kGetMipEnable = {SS_MIPENABLE, -1.0, "gpu_get_texmipenable() - shouldn't take any parameters",
                                         "gpu_get_texmipenable_ext() - should take stage index"};

// Defines four builtins for one sampler state, the plain and _ext setter and the plain and _ext
// getter, each of which only forwards to a shared function with its descriptor. Setter and Getter
// have to name descriptors of the same state, because nothing in the macro checks it.
#define LX_SAMPLER_BUILTINS(Name, Setter, Getter)                                                                      \
    void F_GpuSet##Name(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)                          \
    {                                                                                                                  \
        SetSampler(Setter, result, argc, args);                                                                        \
    }                                                                                                                  \
    void F_GpuSet##Name##Ext(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)                     \
    {                                                                                                                  \
        SetSamplerExt(Setter, result, argc, args);                                                                     \
    }                                                                                                                  \
    void F_GpuGet##Name(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)                               \
    {                                                                                                                  \
        GetSampler(Getter, result, argc);                                                                              \
    }                                                                                                                  \
    void F_GpuGet##Name##Ext(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)                     \
    {                                                                                                                  \
        GetSamplerExt(Getter, result, argc, args);                                                                     \
    }

// Yields F_GpuSetTexFilter, F_GpuSetTexFilterExt, F_GpuGetTexFilter and F_GpuGetTexFilterExt.
// These names appear only in the table below, so a text search for their definitions has to look
// for this macro.
LX_SAMPLER_BUILTINS(TexFilter, kTexFilter, kGetTexFilter)
LX_SAMPLER_BUILTINS(TexRepeat, kTexRepeat, kGetTexRepeat)
LX_SAMPLER_BUILTINS(TexMipFilter, kMipFilter, kGetMipFilter)
LX_SAMPLER_BUILTINS(TexMinMip, kMinMip, kGetMinMip)
LX_SAMPLER_BUILTINS(TexMaxMip, kMaxMip, kGetMaxMip)
LX_SAMPLER_BUILTINS(TexMipBias, kMipBias, kGetMipBias)
LX_SAMPLER_BUILTINS(TexMaxAniso, kMaxAniso, kGetMaxAniso)
LX_SAMPLER_BUILTINS(TexMipEnable, kMipEnable, kGetMipEnable)

#undef LX_SAMPLER_BUILTINS

void F_GpuSetBlendEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The integer is stored as given and not reduced to 0 or 1; F_GpuGetBlendEnable does that on
    // reading, through GetFlag.
    if (OneArgument(argc, &result,
                    "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)"))
        g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, uint32_t(Arg_GetInt32(args, 0)));
}

void F_GpuSetZTestEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (OneArgument(argc, &result,
                    "gpu_set_ztestenable() - wrong number of parameters (takes a single true\false parameter)"))
        g_RenderStateManager.SetRenderState(RS_ZENABLE, uint32_t(Arg_GetInt32(args, 0)));
}

void F_GpuSetZWriteEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Read as a switch, so the stored word is exactly 0 or 1, unlike for the blend and depth test
    // enables.
    if (OneArgument(argc, &result,
                    "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\false parameter)"))
        g_RenderStateManager.SetRenderState(RS_ZWRITEENABLE, Arg_GetBool(args, 0) ? 1 : 0);
}

void F_GpuSetAlphaTestEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (OneArgument(argc, &result,
                    "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\false parameter)"))
        g_RenderStateManager.SetRenderState(RS_ALPHATESTENABLE, Arg_GetBool(args, 0) ? 1 : 0);
}

void F_GpuSetAlphaTestRef(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (OneArgument(argc, &result,
                    "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) "
                    "parameter)"))
        g_RenderStateManager.SetRenderState(RS_ALPHAREF, uint32_t(Arg_GetInt32(args, 0)));
}

void F_GpuSetZFunc(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (OneArgument(argc, &result, "gpu_set_zfunc() - should be passed a single parameter"))
        g_RenderStateManager.SetRenderState(RS_ZFUNC, uint32_t(Arg_GetInt32(args, 0)));
}

void F_GpuSetCullMode(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (OneArgument(argc, &result, "gpu_set_cullmode() - should be passed a single parameter"))
        g_RenderStateManager.SetRenderState(RS_CULLMODE, uint32_t(Arg_GetInt32(args, 0)));
}

void F_GpuSetBlendMode(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!OneArgument(argc, &result, "gpu_set_blendmode() - should be passed a single parameter"))
        return;
    // A mode number goes through the GPUState layer and not straight to the render-state manager,
    // as it does for reading in F_GpuGetBlendMode.
    GPUState_SetBlendMode(Arg_GetInt32(args, 0));
}

void F_GpuSetBlendModeExt(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    // Has to be declared here and outlive every use of values, since values may point into it.
    std::optional<ArgItems> items;
    // Not exact: a longer array is accepted and only its first two elements count.
    const RValue* values = ValuesOf(argc, args, 2, false, "gpu_set_blendmode_ext() - should be passed two parameters",
                                    "gpu_set_blendmode_ext() - invalid array (must be 2 values)", items);
    if (!values)
        return;
    // Both factors are read once into locals, because each is used twice below and reading an
    // argument may involve a conversion.
    const uint32_t source = ArgWord(values, 0, false);
    const uint32_t dest = ArgWord(values, 1, false);
    // The same pair serves for colour and for alpha, and the final false says that alpha has no
    // factors of its own.
    GPUState_SetBlend(source, dest, source, dest, false);
}

void F_GpuSetBlendModeExtSepAlpha(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    std::optional<ArgItems> items;
    // Exact: an array has to hold four elements, neither fewer nor more.
    const RValue* values = ValuesOf(argc, args, 4, true,
                                    "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                                    "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", items);
    if (!values)
        return;
    // The order is colour source, colour destination, alpha source, alpha destination, the order
    // in which F_GpuGetBlendModeExtSepAlpha returns them. The final true marks alpha as separate.
    GPUState_SetBlend(ArgWord(values, 0, false), ArgWord(values, 1, false), ArgWord(values, 2, false),
                      ArgWord(values, 3, false), true);
}

void F_GpuSetColourWriteEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    std::optional<ArgItems> items;
    const RValue* values = ValuesOf(argc, args, 4, true,
                                    "gpu_set_colourwriteenable() - should be passed four parameters",
                                    "gpu_set_colourwriteenable() - invalid array (must be 4 values)", items);
    if (!values)
        return;
    // Value i controls bit i. The values 1, 0, 1, 1 give 1 + 4 + 8 = 13, and any nonzero value
    // counts as on.
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        mask |= Arg_GetInt32(values, i) != 0 ? 1u << i : 0u;
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, mask);
}

void F_GpuSetFog(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    std::optional<ArgItems> items;
    const RValue* values = ValuesOf(argc, args, 4, true,
                                    "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, "
                                    "start, end))",
                                    "gpu_set_fog() - invalid array (must be 4 values)", items);
    if (!values)
        return;
    const int32_t enable = Arg_GetInt32(values, 0);
    // Written before the early return, so that turning fog off takes effect.
    g_RenderStateManager.SetRenderState(RS_FOGENABLE, uint32_t(enable));
    // With fog off the other three values are ignored, and the colour and range words keep what
    // they held before.
    if (enable == 0)
        return;
    // Forces the top byte to full: 0x0000FF is stored as 0xFF0000FF. F_GpuGetFog returns the word
    // with that byte included, so the script reads a larger number than it set.
    g_RenderStateManager.SetRenderState(RS_FOGCOLOR, uint32_t(Arg_GetInt32(values, 1)) | 0xFF000000u);
    // Start and end are stored as float bits; F_GpuGetFog has to turn them back with
    // StateWordAsFloat.
    g_RenderStateManager.SetRenderState(RS_FOGSTART, RS_FLOAT_BITS(Arg_GetFloat(values, 2)));
    g_RenderStateManager.SetRenderState(RS_FOGEND, RS_FLOAT_BITS(Arg_GetFloat(values, 3)));
}

void F_GpuGetBlendEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    GetFlag(result, argc, "gpu_get_blendenable", RS_ALPHABLENDENABLE);
}

void F_GpuGetZTestEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    GetFlag(result, argc, "gpu_get_ztestenable", RS_ZENABLE);
}

void F_GpuGetZWriteEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    GetFlag(result, argc, "gpu_get_zwriteenable", RS_ZWRITEENABLE);
}

void F_GpuGetAlphaTestEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    GetFlag(result, argc, "gpu_get_alphatestenable", RS_ALPHATESTENABLE);
}

void F_GpuGetZFunc(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    GetWord(result, argc, "gpu_get_zfunc", RS_ZFUNC);
}

void F_GpuGetCullMode(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    GetWord(result, argc, "gpu_get_cullmode", RS_CULLMODE);
}

void F_GpuGetAlphaTestRef(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    GetWord(result, argc, "gpu_get_alphatestref", RS_ALPHAREF);
}

void F_GpuGetBlendModeSrc(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    // The same word as the first element of the gpu_get_blendmode_ext array, but a call with
    // arguments gives 0 here and -1 there.
    GetWord(result, argc, "gpu_get_blendmode_src", RS_SRCBLEND);
}

void F_GpuGetBlendModeDest(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    GetWord(result, argc, "gpu_get_blendmode_dest", RS_DESTBLEND);
}

void F_GpuGetBlendModeSrcAlpha(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    GetWord(result, argc, "gpu_get_blendmode_srcalpha", RS_SRCBLENDALPHA);
}

void F_GpuGetBlendModeDestAlpha(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    GetWord(result, argc, "gpu_get_blendmode_destalpha", RS_DESTBLENDALPHA);
}

void F_GpuGetBlendModeExt(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    // Stays only if the call has arguments; otherwise the array takes its place.
    Result_SetReal(result, -1.0);
    if (NoArguments(argc, "gpu_get_blendmode_ext"))
        Array_CreateFromReals(result,
                              {double(g_RenderStateManager.GetRenderState(RS_SRCBLEND)),
                               double(g_RenderStateManager.GetRenderState(RS_DESTBLEND))});
}

void F_GpuGetBlendModeExtSepAlpha(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    Result_SetReal(result, -1.0);
    // The four elements are in the order the matching setter expects, so a script can save this
    // array and later pass it back as the single argument.
    if (NoArguments(argc, "gpu_get_blendmode_ext_sepalpha"))
        Array_CreateFromReals(result,
                              {double(g_RenderStateManager.GetRenderState(RS_SRCBLEND)),
                               double(g_RenderStateManager.GetRenderState(RS_DESTBLEND)),
                               double(g_RenderStateManager.GetRenderState(RS_SRCBLENDALPHA)),
                               double(g_RenderStateManager.GetRenderState(RS_DESTBLENDALPHA))});
}

void F_GpuGetBlendMode(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    Result_SetReal(result, -1.0);
    if (NoArguments(argc, "gpu_get_blendmode"))
        Result_SetReal(result, GPUState_GetBlendMode());
}

void F_GpuGetColourWriteEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    // A refused call returns the real 0 and no array, so the result is not always an array.
    Result_SetReal(result, 0.0);
    if (!NoArgumentsMessage(argc, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"))
        return;
    // Undoes the packing of F_GpuSetColourWriteEnable: a mask of 13 gives 1, 0, 1, 1. Bits above
    // the lowest four are left out.
    const uint32_t mask = g_RenderStateManager.GetRenderState(RS_COLORWRITEENABLE);
    Array_CreateFromReals(
        result, {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1), double((mask >> 3) & 1)});
}

void F_GpuGetFog(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Does not check the argument count, unlike the other array getters. The order enable, colour,
    // start, end is the one F_GpuSetFog reads, and the length of 4 meets its exact check.
    Array_CreateFromReals(result,
                          {g_RenderStateManager.GetRenderState(RS_FOGENABLE) != 0 ? 1.0 : 0.0,
                           double(g_RenderStateManager.GetRenderState(RS_FOGCOLOR)),
                           double(StateWordAsFloat(g_RenderStateManager.GetRenderState(RS_FOGSTART))),
                           double(StateWordAsFloat(g_RenderStateManager.GetRenderState(RS_FOGEND)))});
}

void F_GpuPushState(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Push and pop work on the stack inside the render-state manager and leave the script result
    // untouched, so a script cannot tell from it whether a call did anything.
    g_RenderStateManager.PushState();
}

void F_GpuPopState(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    g_RenderStateManager.PopState();
}

void F_GpuGetState(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Returns the index of the map as a real, the form in which F_GpuSetState takes it back.
    Result_SetReal(result, GPUState_NewMap());
}

void F_GpuSetState(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Print("gpu_set_state() - wrong number of arguments - should take ds_map");
        return;
    }
    // Converted before the lock is taken, so whatever the conversion runs does not run inside the
    // locked block.
    const int32_t index = Arg_GetInt32(args, 0);
    // slots and values run in parallel: entry i of one belongs to entry i of the other, so every
    // push to one needs a push to the other.
    std::vector<GPUStateSlot> slots;
    std::vector<RValue> values;
    {
        // Covers the lookup and the copying, and is released at the end of this block before any
        // value is converted. The early return releases it as well.
        DsMutexGuard lock;
        // The pointer is used only while the lock is held; once it is released the map may be
        // changed or destroyed.
        const CDS_Map* map = DsMap_Get(index);
        if (!map) {
            Error_Print("gpu_set_state() - ds_map index is invalid");
            return;
        }
        // Numeric keys carry no text to compare: skipped.
        map->ForEach([&](const DsMapNode* node) {
            // Filled in by GPUState_FindName, including whether the state is stored as a float.
            GPUStateSlot slot;
            // The kind is tested first because the key has text only when it is a string. The
            // return leaves just this callback, so an unknown name is skipped and the walk goes on
            // with the next entry.
            if (RValue_Kind(&node->key) != VALUE_STRING || !GPUState_FindName(RValue_Text(&node->key), &slot))
                return;
            slots.push_back(slot);
            RValue copy;
            // Gives the local a defined value before RValue_Copy writes to it, since it starts out
            // uninitialised.
            RValue_SetUndefined(&copy);
            RValue_Copy(&copy, &node->value);
            // The vector takes over the copy, which is why the local is not freed here; the loop
            // at the end frees each element once.
            values.push_back(copy);
        });
    }
    // Converting a value may run script code that changes or destroys the map: copies are converted, held.
    const GCHeldValues held(values.data(), int32_t(values.size()));
    // values must not grow from here on, because held was given the address of its storage. Each
    // copy is treated as a one-element argument list: for a float slot 0.5 becomes 0x3F000000, for
    // an integer slot the word is the integer itself.
    for (size_t i = 0; i < slots.size(); ++i)
        GPUState_SetSlot(slots[i], ArgWord(&values[i], 0, slots[i].isFloat));
    // Runs after the last conversion and releases what RValue_Copy took for each entry. Without it
    // the copied strings or arrays would stay referenced.
    for (RValue& value : values)
        RValue_Free(&value);
}

}  // namespace

// BUILTIN_ANY_ARGUMENTS marks the setters built on ValuesOf, which accept either separate values
// or one array and check the count themselves. A fixed count there would not fit both forms.
// Filter and repeat are listed under two spellings, as is the colour write mask, and each pair
// shares a handler.
const BuiltinRow kGraphics3DGPUStateRows[] = {
    {"gpu_set_blendenable", F_GpuSetBlendEnable, 1, 0},
    {"gpu_set_ztestenable", F_GpuSetZTestEnable, 1, 0},
    {"gpu_set_zfunc", F_GpuSetZFunc, 1, 0},
    {"gpu_set_zwriteenable", F_GpuSetZWriteEnable, 1, 0},
    {"gpu_set_fog", F_GpuSetFog, BUILTIN_ANY_ARGUMENTS, 0},
    {"gpu_set_cullmode", F_GpuSetCullMode, 1, 0},
    {"gpu_set_blendmode", F_GpuSetBlendMode, 1, 0},
    {"gpu_set_blendmode_ext", F_GpuSetBlendModeExt, BUILTIN_ANY_ARGUMENTS, 0},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, BUILTIN_ANY_ARGUMENTS, 0},
    {"gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, BUILTIN_ANY_ARGUMENTS, 0},
    {"gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, BUILTIN_ANY_ARGUMENTS, 0},
    {"gpu_set_alphatestenable", F_GpuSetAlphaTestEnable, 1, 0},
    {"gpu_set_alphatestref", F_GpuSetAlphaTestRef, 1, 0},
    {"gpu_set_texfilter", F_GpuSetTexFilter, 1, 0},
    {"gpu_set_texfilter_ext", F_GpuSetTexFilterExt, 2, 0},
    {"gpu_set_texrepeat", F_GpuSetTexRepeat, 1, 0},
    {"gpu_set_texrepeat_ext", F_GpuSetTexRepeatExt, 2, 0},
    {"gpu_set_tex_filter", F_GpuSetTexFilter, 1, 0},
    {"gpu_set_tex_filter_ext", F_GpuSetTexFilterExt, 2, 0},
    {"gpu_set_tex_repeat", F_GpuSetTexRepeat, 1, 0},
    {"gpu_set_tex_repeat_ext", F_GpuSetTexRepeatExt, 2, 0},
    {"gpu_set_tex_mip_filter", F_GpuSetTexMipFilter, 1, 0},
    {"gpu_set_tex_mip_filter_ext", F_GpuSetTexMipFilterExt, 2, 0},
    {"gpu_set_tex_mip_bias", F_GpuSetTexMipBias, 1, 0},
    {"gpu_set_tex_mip_bias_ext", F_GpuSetTexMipBiasExt, 2, 0},
    {"gpu_set_tex_min_mip", F_GpuSetTexMinMip, 1, 0},
    {"gpu_set_tex_min_mip_ext", F_GpuSetTexMinMipExt, 2, 0},
    {"gpu_set_tex_max_mip", F_GpuSetTexMaxMip, 1, 0},
    {"gpu_set_tex_max_mip_ext", F_GpuSetTexMaxMipExt, 2, 0},
    {"gpu_set_tex_max_aniso", F_GpuSetTexMaxAniso, 1, 0},
    {"gpu_set_tex_max_aniso_ext", F_GpuSetTexMaxAnisoExt, 2, 0},
    {"gpu_set_tex_mip_enable", F_GpuSetTexMipEnable, 1, 0},
    {"gpu_set_tex_mip_enable_ext", F_GpuSetTexMipEnableExt, 2, 0},
    {"gpu_get_blendenable", F_GpuGetBlendEnable, 0, 0},
    {"gpu_get_ztestenable", F_GpuGetZTestEnable, 0, 0},
    {"gpu_get_zfunc", F_GpuGetZFunc, 0, 0},
    {"gpu_get_zwriteenable", F_GpuGetZWriteEnable, 0, 0},
    {"gpu_get_fog", F_GpuGetFog, 0, 0},
    {"gpu_get_cullmode", F_GpuGetCullMode, 0, 0},
    {"gpu_get_blendmode", F_GpuGetBlendMode, 0, 0},
    {"gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0, 0},
    {"gpu_get_blendmode_src", F_GpuGetBlendModeSrc, 0, 0},
    {"gpu_get_blendmode_dest", F_GpuGetBlendModeDest, 0, 0},
    {"gpu_get_blendmode_srcalpha", F_GpuGetBlendModeSrcAlpha, 0, 0},
    {"gpu_get_blendmode_destalpha", F_GpuGetBlendModeDestAlpha, 0, 0},
    {"gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0, 0},
    {"gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0, 0},
    {"gpu_get_alphatestenable", F_GpuGetAlphaTestEnable, 0, 0},
    {"gpu_get_alphatestref", F_GpuGetAlphaTestRef, 0, 0},
    {"gpu_get_texfilter", F_GpuGetTexFilter, 0, 0},
    {"gpu_get_texfilter_ext", F_GpuGetTexFilterExt, 1, 0},
    {"gpu_get_texrepeat", F_GpuGetTexRepeat, 0, 0},
    {"gpu_get_texrepeat_ext", F_GpuGetTexRepeatExt, 1, 0},
    {"gpu_get_tex_filter", F_GpuGetTexFilter, 0, 0},
    {"gpu_get_tex_filter_ext", F_GpuGetTexFilterExt, 1, 0},
    {"gpu_get_tex_repeat", F_GpuGetTexRepeat, 0, 0},
    {"gpu_get_tex_repeat_ext", F_GpuGetTexRepeatExt, 1, 0},
    {"gpu_get_tex_mip_filter", F_GpuGetTexMipFilter, 0, 0},
    {"gpu_get_tex_mip_filter_ext", F_GpuGetTexMipFilterExt, 1, 0},
    {"gpu_get_tex_mip_bias", F_GpuGetTexMipBias, 0, 0},
    {"gpu_get_tex_mip_bias_ext", F_GpuGetTexMipBiasExt, 1, 0},
    {"gpu_get_tex_min_mip", F_GpuGetTexMinMip, 0, 0},
    {"gpu_get_tex_min_mip_ext", F_GpuGetTexMinMipExt, 1, 0},
    {"gpu_get_tex_max_mip", F_GpuGetTexMaxMip, 0, 0},
    {"gpu_get_tex_max_mip_ext", F_GpuGetTexMaxMipExt, 1, 0},
    {"gpu_get_tex_max_aniso", F_GpuGetTexMaxAniso, 0, 0},
    {"gpu_get_tex_max_aniso_ext", F_GpuGetTexMaxAnisoExt, 1, 0},
    {"gpu_get_tex_mip_enable", F_GpuGetTexMipEnable, 0, 0},
    {"gpu_get_tex_mip_enable_ext", F_GpuGetTexMipEnableExt, 1, 0},
    {"gpu_push_state", F_GpuPushState, 0, 0},
    {"gpu_pop_state", F_GpuPopState, 0, 0},
    {"gpu_get_state", F_GpuGetState, 0, 0},
    {"gpu_set_state", F_GpuSetState, 1, 0},
};
// Names the whole table for code outside, with its length taken from the array, so adding a row
// above is enough.
const std::span<const BuiltinRow> g_Graphics3DGPUStateRows = kGraphics3DGPUStateRows;
