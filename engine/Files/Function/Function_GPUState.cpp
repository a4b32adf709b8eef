// GPU state builtins: the render and sampler states of the render-state
// manager, their stack, the whole state as a ds_map, and the batch flushes.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DSMap.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// Script builtins that read and write the render and sampler states of one global render-state
// manager. Setters check their arguments, turn script values into 32-bit words and store them, and
// every gpu_set_ builtin leaves -1 as its result, even on success. Getters turn the words back
// into reals or arrays. Two key tables drive the whole-state map: gpu_get_state writes its entries
// from them and gpu_set_state looks its keys up in them. The sampler builtins come from one macro
// over descriptor constants, so the plain and _ext forms of a state share their conversions.
struct GpuStateKey {
    const char* key;
    // An RS_ index in GpuStateKeyTable but an SS_ index in GpuSamplerKeyTable, so it only has a
    // meaning together with the table the row came from.
    int32_t index;
    // True when the state word holds the bit pattern of a float. With the wrong flag, a stored 1.0
    // would show up in the map as 1065353216, the integer reading of 0x3F800000.
    bool isFloat;
};

// Keys of states that exist once, matched as whole strings. The same text is written by
// gpu_get_state and searched by gpu_set_state, so changing a key makes maps that were filled with
// the old one lose that entry without a message.
constexpr GpuStateKey GpuStateKeyTable[] = {
    {"blendenable", RS_ALPHABLENDENABLE, false},
    {"ztestenable", RS_ZENABLE, false},
    {"zfunc", RS_ZFUNC, false},
    {"zwriteenable", RS_ZWRITEENABLE, false},
    {"fogenable", RS_FOGENABLE, false},
    {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true},
    {"fogend", RS_FOGEND, true},
    {"cullmode", RS_CULLMODE, false},
    {"srcblend", RS_SRCBLEND, false},
    {"destblend", RS_DESTBLEND, false},
    {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false},
    {"sepalphaenable", RS_SEPARATEALPHABLENDENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false},
    {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHAREF, false},
    {"alphatestfunc", RS_ALPHAFUNC, false},
};

// Key stems of the per-stage states; the full key is the stem followed by the stage number, such
// as "addressu2". ApplyStateEntry takes the first stem that the key starts with, so no stem may be
// the beginning of another one.
constexpr GpuStateKey GpuSamplerKeyTable[] = {
    {"magfilter", SS_MAGFILTER, false}, {"minfilter", SS_MINFILTER, false}, {"addressu", SS_ADDRESSU, false},
    {"addressv", SS_ADDRESSV, false},   {"mipfilter", SS_MIPFILTER, false}, {"mipmip", SS_MINMIP, true},
    {"maxmip", SS_MAXMIP, true},        {"mipbias", SS_MIPBIAS, true},      {"maxaniso", SS_MAXANISOTROPY, false},
    {"mipenable", SS_MIPENABLE, false},
};

// One pair of blend factors, in the numbering that goes unchanged into RS_SRCBLEND and
// RS_DESTBLEND.
struct BlendFactors {
    uint32_t source;
    uint32_t dest;
};

// The row number is the script's blend mode. F_GpuSetBlendMode indexes the table and BlendModeOf
// searches it, and both have the count of four rows written out, so a new row needs a change in
// each. The pairs must stay distinct or the search would report the lower mode.
constexpr BlendFactors kBlendModes[] = {{5, 6}, {5, 2}, {5, 4}, {1, 4}};

// The single access point to the shared manager; a state written by one builtin is what the next
// getter reads.
RenderStateManager& States()
{
    return g_RenderStateManager;
}

// Reinterprets the bits without converting the number: 0x3F800000 gives 1.0, whereas a cast would
// give 1065353216.0.
float WordAsFloat(uint32_t word)
{
    return __builtin_bit_cast(float, word);
}

// Integer words are read as unsigned here, so 0xFFFFFFFF becomes 4294967295. SamplerResult reads
// the same word as -1.
double WordValue(uint32_t word, bool isFloat)
{
    return isFloat ? double(WordAsFloat(word)) : double(word);
}

// The opposite direction of WordValue. A negative integer wraps to its two's complement word, so
// -1 is stored as 0xFFFFFFFF.
uint32_t ArgWord(const RValue* args, int index, bool isFloat)
{
    return isFloat ? RS_FLOAT_BITS(Arg_GetFloat(args, index)) : uint32_t(Arg_GetInt32(args, index));
}

// The values of a call's plain arguments, or of its one array argument of
// `count` elements or more (exactly `count` when `exact`). Null after the
// matching message.
const RValue* ValuesOf(int argc, RValue* args, int32_t count, bool exact, const char* countMessage,
                       const char* arrayMessage)
{
    // Tested first, so plain arguments are never examined as an array. Callers ask for two or four
    // values, which leaves a single argument free to mean the array form.
    if (argc == count)
        return args;
    // With count 4, three arguments end here with the count message, while one argument that is
    // not an array gets the array message below.
    if (argc != 1) {
        Error_Print("%s", countMessage);
        return nullptr;
    }
    const RValue* arrayValue = &args[0];
    // The kind is tested before the pointer is looked at, and a null array pointer counts as no
    // array, so the length is read only from an existing array.
    const bool isArray = RValue_Kind(arrayValue) == VALUE_ARRAY && arrayValue->arr;
    const int32_t length = isArray ? Array_GetLength(arrayValue->arr) : 0;
    // With count 2 and exact false, an array of three passes and its last element is ignored; with
    // exact true it is refused.
    if (!isArray || length < count || (exact && length != count)) {
        Error_Print("%s", arrayMessage);
        return nullptr;
    }
    // The pointer leads into the array's own storage and nothing is copied, so the callers read
    // their values at once and do not keep it.
    return arrayValue->arr->items;
}

// Writes both factor pairs and the separate flag on each call. Callers without separate alpha pass
// the colour pair twice, so no alpha factors stay behind from an earlier call, and
// F_GpuGetBlendMode can compare the pairs.
void SetBlend(uint32_t source, uint32_t dest, uint32_t sourceAlpha, uint32_t destAlpha, bool separate)
{
    States().SetRenderState(RS_SRCBLEND, source);
    States().SetRenderState(RS_DESTBLEND, dest);
    States().SetRenderState(RS_SRCBLENDALPHA, sourceAlpha);
    States().SetRenderState(RS_DESTBLENDALPHA, destAlpha);
    States().SetRenderState(RS_SEPARATEALPHABLENDENABLE, separate ? 1 : 0);
}

// A plain setter of one render state: exactly one argument.
bool OneArgument(int argc, RValue* result, const char* message)
{
    // Set before the check, so -1 is the result whether or not the caller goes on to write the
    // state.
    Result_SetReal(*result, -1.0);
    if (argc == 1)
        return true;
    Error_Print("%s", message);
    return false;
}

// Both ends are allowed: 1 and 16 pass, 0 and 17 are refused. The message goes to the debug
// console, not through Error_Print, and the caller then leaves the state as it was.
bool ValidAniso(int32_t value)
{
    if (value >= 1 && value <= 16)
        return true;
    g_pDebugConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    return false;
}

// A sampler setter: the plain form writes every stage, the _ext form one.
struct SamplerSetter {
    // The SS_ index, which also selects the conversion in SamplerValue and whether WriteSampler
    // writes a second state.
    int32_t state;
    const char* plainMessage;
    const char* extMessage;
};

// Turns the script value into the stored word. The index is 0 for the plain form and 1 for the
// _ext form, where the stage comes first.
uint32_t SamplerValue(const SamplerSetter& setter, const RValue* args, int index)
{
    switch (setter.state) {
    case SS_MAGFILTER:
        return Arg_GetBool(args, index) ? 1 : 0;
    case SS_ADDRESSU:
        // Inverted: repeat on is stored as 0 and repeat off as 1. SamplerResult undoes this, so
        // the two must change together.
        return Arg_GetBool(args, index) ? 0 : 1;
    case SS_MINMIP:
    case SS_MAXMIP:
    case SS_MIPBIAS:
        // The three mip level and bias states hold floats, in agreement with their isFloat flags
        // in GpuSamplerKeyTable.
        return RS_FLOAT_BITS(Arg_GetFloat(args, index));
    default:
        return uint32_t(Arg_GetInt32(args, index));
    }
}

// Filter and repeat setters write two states of each stage.
void WriteSampler(const SamplerSetter& setter, int32_t stage, uint32_t value, bool allStages)
{
    // Only the first state of a pair appears in a descriptor. The second is reached as state + 1,
    // which relies on the minfilter state following SS_MAGFILTER and the addressv state following
    // SS_ADDRESSU in the numbering.
    const bool paired = setter.state == SS_MAGFILTER || setter.state == SS_ADDRESSU;
    // Covers either all stages or the half-open range of one: stage 3 gives the bounds 3 and 4,
    // hence a single pass. With allStages set, the stage argument is ignored.
    for (int32_t s = allStages ? 0 : stage; s < (allStages ? RS_STAGE_COUNT : stage + 1); ++s) {
        States().SetSamplerState(s, setter.state, value);
        if (paired)
            States().SetSamplerState(s, setter.state + 1, value);
    }
}

void SetSampler(const SamplerSetter& setter, RValue& result, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Print("%s", setter.plainMessage);
        return;
    }
    // The argument count has been checked by now, so args[0] exists. A value out of range returns
    // before any stage is written.
    if (setter.state == SS_MAXANISOTROPY && !ValidAniso(Arg_GetInt32(args, 0)))
        return;
    WriteSampler(setter, 0, SamplerValue(setter, args, 0), true);
}

void SetSamplerExt(const SamplerSetter& setter, RValue& result, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    if (argc != 2) {
        Error_Print("%s", setter.extMessage);
        return;
    }
    // The value is checked before the stage, so an anisotropy of 17 prints its message even when
    // the stage is out of range too.
    if (setter.state == SS_MAXANISOTROPY && !ValidAniso(Arg_GetInt32(args, 1)))
        return;
    const int32_t stage = Arg_GetInt32(args, 0);
    // A stage outside 0 to RS_STAGE_COUNT - 1 is ignored without a message, unlike a wrong
    // argument count.
    if (stage < 0 || stage >= RS_STAGE_COUNT)
        return;
    WriteSampler(setter, stage, SamplerValue(setter, args, 1), false);
}

// Names only the magnification state; WriteSampler adds the minification state, so one linear flag
// controls both.
constexpr SamplerSetter kTexFilter = {SS_MAGFILTER, "gpu_set_texfilter() - should be passed a single parameter",
                                      "gpu_set_texfilter_ext() - incorrect number of parameters, should be "
                                      "(stage,linear)"};
// Names only the U address state; WriteSampler gives the next one the same value, so both
// directions repeat or neither does.
constexpr SamplerSetter kTexRepeat = {SS_ADDRESSU, "gpu_set_texrepeat() - should be passed a single parameter",
                                      "gpu_set_texrepeat_ext() - incorrect number of parameters, should be "
                                      "(stage,repeat)"};
constexpr SamplerSetter kMipFilter = {SS_MIPFILTER, "gpu_set_texmipfilter() - should be passed a single parameter",
                                      "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be "
                                      "(stage,filter)"};
constexpr SamplerSetter kMinMip = {SS_MINMIP, "gpu_set_texminmip() - should be passed a single parameter",
                                   "gpu_set_texminmip_ext() - incorrect number of parameters, should be "
                                   "(stage,minmip)"};
constexpr SamplerSetter kMaxMip = {SS_MAXMIP, "gpu_set_texmaxmip() - should be passed a single parameter",
                                   "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be "
                                   "(stage,maxmip)"};
constexpr SamplerSetter kMipBias = {SS_MIPBIAS, "gpu_set_texmipbias() - should be passed a single parameter",
                                    "gpu_set_texmipbias_ext() - incorrect number of parameters, should be "
                                    "(stage,bias)"};
// The one descriptor whose value is range checked, in both SetSampler and SetSamplerExt, before
// anything is written.
constexpr SamplerSetter kMaxAniso = {SS_MAXANISOTROPY, "gpu_set_texmaxaniso() - should be passed a single parameter",
                                     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be "
                                     "(stage,maxaniso)"};
constexpr SamplerSetter kMipEnable = {SS_MIPENABLE, "gpu_set_texmipenable() - should be passed a single parameter",
                                      "gpu_set_texmipenable_ext() - incorrect number of parameters, should be "
                                      "(stage,mipenable)"};

// A getter without arguments: false after the message.
bool NoArguments(int argc, const char* name)
{
    if (argc == 0)
        return true;
    Error_Print("%s() - shouldn't take any arguments", name);
    return false;
}

// For getters whose wording differs from the fixed sentence of NoArguments: the caller supplies
// the complete text.
bool NoArgumentsMessage(int argc, const char* message)
{
    if (argc == 0)
        return true;
    Error_Print("%s", message);
    return false;
}

// Reports any nonzero word as 1. This matters for states such as RS_ZENABLE, whose setter stores
// the script's integer unchanged: after setting 5 the getter gives 1.
void GetFlag(RValue& result, int argc, const char* name, int32_t state)
{
    Result_SetReal(result, 0.0);
    if (NoArguments(argc, name))
        Result_SetReal(result, States().GetRenderState(state) != 0 ? 1.0 : 0.0);
}

// Gives the stored word as a number without mapping it. Called with arguments, it prints the
// message and the result stays 0, which can also be a real state value.
void GetWord(RValue& result, int argc, const char* name, int32_t state)
{
    Result_SetReal(result, 0.0);
    if (NoArguments(argc, name))
        Result_SetReal(result, States().GetRenderState(state));
}

// A sampler getter: the plain form reads stage 0, the _ext form its stage.
struct SamplerGetter {
    int32_t state;
    // The result when the argument count is wrong or the stage is out of range: 0 for the filter
    // and repeat flags, -1 for the other states.
    double fallback;
    const char* plainMessage;
    const char* extMessage;
};

// Reverses SamplerValue for one stage. For filter and repeat it reads only the first state of the
// pair, which is enough after the setters, but gpu_set_state can give the two different values
// through their separate keys.
double SamplerResult(const SamplerGetter& getter, int32_t stage)
{
    const uint32_t word = States().GetSamplerState(stage, getter.state);
    switch (getter.state) {
    case SS_MAGFILTER:
        return word == 1 ? 1.0 : 0.0;
    case SS_ADDRESSU:
        // Repeat is stored inverted, so the word 0 reads as true.
        return word == 0 ? 1.0 : 0.0;
    case SS_MINMIP:
    case SS_MAXMIP:
    case SS_MIPBIAS:
        return WordAsFloat(word);
    default:
        // The cast back to signed mirrors the setter's: a stored 0xFFFFFFFF reads as -1, not
        // 4294967295.
        return int32_t(word);
    }
}

// The plain setter gives all stages the same value, so stage 0 can stand for them. After an _ext
// call on another stage this still reports stage 0 only.
void GetSampler(const SamplerGetter& getter, RValue& result, int argc)
{
    Result_SetReal(result, getter.fallback);
    if (NoArgumentsMessage(argc, getter.plainMessage))
        Result_SetReal(result, SamplerResult(getter, 0));
}

void GetSamplerExt(const SamplerGetter& getter, RValue& result, int argc, RValue* args)
{
    Result_SetReal(result, getter.fallback);
    if (argc != 1) {
        Error_Print("%s", getter.extMessage);
        return;
    }
    const int32_t stage = Arg_GetInt32(args, 0);
    // For a stage out of range the fallback set above stays as the result, with no message.
    if (stage >= 0 && stage < RS_STAGE_COUNT)
        Result_SetReal(result, SamplerResult(getter, stage));
}

constexpr SamplerGetter kGetTexFilter = {SS_MAGFILTER, 0.0, "gpu_get_texfilter() - shouldn't take any arguments",
                                         "gpu_get_texfilter_ext() - wrong number of arguments - should take stage "
                                         "index"};
constexpr SamplerGetter kGetTexRepeat = {SS_ADDRESSU, 0.0, "gpu_get_texrepeat() - shouldn't take any arguments",
                                         "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage "
                                         "index"};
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
constexpr SamplerGetter kGetMaxAniso = {SS_MAXANISOTROPY, -1.0, "gpu_get_texmaxaniso() - shouldn't take any "
                                                                "parameters",
                                        "gpu_get_texmaxaniso_ext() - should take stage index"};
constexpr SamplerGetter kGetMipEnable = {SS_MIPENABLE, -1.0, "gpu_get_texmipenable() - shouldn't take any parameters",
                                         "gpu_get_texmipenable_ext() - should take stage index"};

// Looks for an exact pair and returns its row number: (5, 2) gives 1 and (1, 4) gives 3. A pair
// outside the table gives -1.
int32_t BlendModeOf(uint32_t source, uint32_t dest)
{
    for (int32_t mode = 0; mode < 4; ++mode) {
        if (kBlendModes[mode].source == source && kBlendModes[mode].dest == dest)
            return mode;
    }
    return -1;
}

// Applies one map entry. The value is stored as a raw state word, without the conversions of the
// plain setters: for "addressu0" the number 0 is what gpu_set_texrepeat stores for true. A key
// that matches neither table is ignored.
void ApplyStateEntry(const char* key, const RValue* value)
{
    RValue* args = const_cast<RValue*>(value);
    for (const GpuStateKey& row : GpuStateKeyTable) {
        if (strcmp(key, row.key) == 0) {
            // The map value is treated as an argument list of length one, which lets it share
            // ArgWord with the setters.
            States().SetRenderState(row.index, ArgWord(args, 0, row.isFloat));
            return;
        }
    }
    for (const GpuStateKey& row : GpuSamplerKeyTable) {
        // The stem is compared without its terminator, since the stage number follows it:
        // "addressu2" matches the 8 characters of "addressu" and leaves "2".
        const size_t stemLength = strlen(row.key);
        if (strncmp(key, row.key, stemLength) == 0) {
            States().SetSamplerState(atoi(key + stemLength), row.index, ArgWord(args, 0, row.isFloat));
            return;
        }
    }
}

}  // namespace

// Defines four builtins for a sampler state: setter, setter for one stage, getter, and getter for
// one stage. The generated bodies only forward to the shared helpers, so behaviour is changed
// there or in the descriptors.
#define LX_SAMPLER_BUILTINS(Name, Setter, Getter)                                              \
    void F_GpuSet##Name(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)    \
    {                                                                                          \
        SetSampler(Setter, result, argc, args);                                                \
    }                                                                                          \
    void F_GpuSet##Name##Ext(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args) \
    {                                                                                          \
        SetSamplerExt(Setter, result, argc, args);                                             \
    }                                                                                          \
    void F_GpuGet##Name(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)       \
    {                                                                                          \
        GetSampler(Getter, result, argc);                                                      \
    }                                                                                          \
    void F_GpuGet##Name##Ext(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args) \
    {                                                                                          \
        GetSamplerExt(Getter, result, argc, args);                                             \
    }

// Each row pairs a setter descriptor with a getter descriptor. Both must name the same SS_ state,
// or the getter would report something other than what was set.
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
    if (OneArgument(argc, &result,
                    "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)"))
        States().SetRenderState(RS_ALPHABLENDENABLE, uint32_t(Arg_GetInt32(args, 0)));
}

void F_GpuSetZTestEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (OneArgument(argc, &result,
                    "gpu_set_ztestenable() - wrong number of parameters (takes a single true\false parameter)"))
        States().SetRenderState(RS_ZENABLE, uint32_t(Arg_GetInt32(args, 0)));
}

// Reduces the argument to 0 or 1 before storing, unlike the blend and depth test switches, which
// keep the script's integer.
void F_GpuSetZWriteEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (OneArgument(argc, &result,
                    "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\false parameter)"))
        States().SetRenderState(RS_ZWRITEENABLE, Arg_GetBool(args, 0) ? 1 : 0);
}

void F_GpuSetAlphaTestEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (OneArgument(argc, &result,
                    "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\false parameter)"))
        States().SetRenderState(RS_ALPHATESTENABLE, Arg_GetBool(args, 0) ? 1 : 0);
}

void F_GpuSetAlphaTestRef(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (OneArgument(argc, &result,
                    "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) "
                    "parameter)"))
        States().SetRenderState(RS_ALPHAREF, uint32_t(Arg_GetInt32(args, 0)));
}

void F_GpuSetZFunc(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (OneArgument(argc, &result, "gpu_set_zfunc() - should be passed a single parameter"))
        States().SetRenderState(RS_ZFUNC, uint32_t(Arg_GetInt32(args, 0)));
}

void F_GpuSetCullMode(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (OneArgument(argc, &result, "gpu_set_cullmode() - should be passed a single parameter"))
        States().SetRenderState(RS_CULLMODE, uint32_t(Arg_GetInt32(args, 0)));
}

void F_GpuSetBlendMode(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!OneArgument(argc, &result, "gpu_set_blendmode() - should be passed a single parameter"))
        return;
    const int32_t mode = Arg_GetInt32(args, 0);
    // Modes 1 to 3 select their own row and everything else falls back to row 0: both mode 0 and
    // mode 7 give the factors 5 and 6.
    const BlendFactors& factors = kBlendModes[mode >= 1 && mode <= 3 ? mode : 0];
    SetBlend(factors.source, factors.dest, factors.source, factors.dest, false);
}

void F_GpuSetBlendModeExt(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    // Not exact, so either two arguments or one array of at least two elements will do.
    const RValue* values = ValuesOf(argc, args, 2, false, "gpu_set_blendmode_ext() - should be passed two parameters",
                                    "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (!values)
        return;
    const uint32_t source = ArgWord(values, 0, false);
    const uint32_t dest = ArgWord(values, 1, false);
    SetBlend(source, dest, source, dest, false);
}

void F_GpuSetBlendModeExtSepAlpha(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    const RValue* values =
        ValuesOf(argc, args, 4, true, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                 "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (!values)
        return;
    // The values come in the order source, destination, source alpha, destination alpha, the same
    // order in which gpu_get_blendmode_ext_sepalpha returns them. This is the one caller that
    // switches separate alpha on.
    SetBlend(ArgWord(values, 0, false), ArgWord(values, 1, false), ArgWord(values, 2, false),
             ArgWord(values, 3, false), true);
}

void F_GpuSetColourWriteEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    const RValue* values =
        ValuesOf(argc, args, 4, true, "gpu_set_colourwriteenable() - should be passed four parameters",
                 "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (!values)
        return;
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        mask |= Arg_GetInt32(values, i) != 0 ? 1u << i : 0u;
    States().SetRenderState(RS_COLORWRITEENABLE, mask);
}

void F_GpuSetFog(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    const RValue* values =
        ValuesOf(argc, args, 4, true, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, "
                                      "start, end))",
                 "gpu_set_fog() - invalid array (must be 4 values)");
    if (!values)
        return;
    const int32_t enable = Arg_GetInt32(values, 0);
    States().SetRenderState(RS_FOGENABLE, uint32_t(enable));
    // Switching fog off keeps the colour and the range stored before, although the call must still
    // supply four values.
    if (enable == 0)
        return;
    // The top byte is forced to 255 whatever the script passes: 0x0000FF is stored as 0xFF0000FF.
    States().SetRenderState(RS_FOGCOLOR, uint32_t(Arg_GetInt32(values, 1)) | 0xFF000000u);
    States().SetRenderState(RS_FOGSTART, RS_FLOAT_BITS(Arg_GetFloat(values, 2)));
    States().SetRenderState(RS_FOGEND, RS_FLOAT_BITS(Arg_GetFloat(values, 3)));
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

// Returns the colour factors only, as an array of two. The -1 set first remains when arguments
// were passed.
void F_GpuGetBlendModeExt(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    Result_SetReal(result, -1.0);
    if (NoArguments(argc, "gpu_get_blendmode_ext"))
        Array_CreateFromReals(result,
                              {double(States().GetRenderState(RS_SRCBLEND)), double(States().GetRenderState(RS_DESTBLEND))});
}

void F_GpuGetBlendModeExtSepAlpha(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    Result_SetReal(result, -1.0);
    if (NoArguments(argc, "gpu_get_blendmode_ext_sepalpha"))
        Array_CreateFromReals(result, {double(States().GetRenderState(RS_SRCBLEND)),
                                       double(States().GetRenderState(RS_DESTBLEND)),
                                       double(States().GetRenderState(RS_SRCBLENDALPHA)),
                                       double(States().GetRenderState(RS_DESTBLENDALPHA))});
}

// Finds the simple mode behind the current factors. After mode 1 all factors are 5 and 2, and the
// result is 1; after separate factors 5, 6, 1, 1 the pairs differ and the result is -1.
void F_GpuGetBlendMode(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    Result_SetReal(result, -1.0);
    if (!NoArguments(argc, "gpu_get_blendmode"))
        return;
    const uint32_t source = States().GetRenderState(RS_SRCBLEND);
    const uint32_t dest = States().GetRenderState(RS_DESTBLEND);
    // A simple mode uses the same pair for colour and alpha, so a difference means that none
    // applies and the -1 set above stands.
    if (source != States().GetRenderState(RS_SRCBLENDALPHA) || dest != States().GetRenderState(RS_DESTBLENDALPHA))
        return;
    Result_SetReal(result, BlendModeOf(source, dest));
}

void F_GpuGetColourWriteEnable(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    Result_SetReal(result, 0.0);
    if (!NoArgumentsMessage(argc, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"))
        return;
    const uint32_t mask = States().GetRenderState(RS_COLORWRITEENABLE);
    // Splits the mask into four flags, lowest bit first: mask 7 gives 1, 1, 1, 0.
    Array_CreateFromReals(result, {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1),
                                   double((mask >> 3) & 1)});
}

// The elements come in the order that gpu_set_fog takes them. Arguments are not counted here, so
// extra ones have no effect, and start and end are read as float bits.
void F_GpuGetFog(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Array_CreateFromReals(result, {States().GetRenderState(RS_FOGENABLE) != 0 ? 1.0 : 0.0,
                                   double(States().GetRenderState(RS_FOGCOLOR)),
                                   double(WordAsFloat(States().GetRenderState(RS_FOGSTART))),
                                   double(WordAsFloat(States().GetRenderState(RS_FOGEND)))});
}

// Leaves the result untouched and ignores its arguments, as does the pop. A script pairs the two
// calls around temporary state changes.
void F_GpuPushState(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    States().PushState();
}

void F_GpuPopState(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    States().PopState();
}

// Builds a new map on each call, with 18 render entries and 10 entries for each sampler stage. The
// script receives the index, and gpu_set_state does not destroy the map after using it.
void F_GpuGetState(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Held until the function returns, so that creating the map, looking up its pointer and
    // filling it happen under one lock.
    DsMutexGuard lock;
    const int32_t index = DsMap_CreateFromPairs(0);
    CDS_Map* map = DsMap_Get(index);
    for (const GpuStateKey& row : GpuStateKeyTable)
        map->AddPair(row.key, WordValue(States().GetRenderState(row.index), row.isFloat), nullptr);
    // Room for the longest stem of 9 characters, a stage number and the terminator.
    char key[32];
    for (const GpuStateKey& row : GpuSamplerKeyTable) {
        for (int32_t stage = 0; stage < RS_STAGE_COUNT; ++stage) {
            snprintf(key, sizeof key, "%s%d", row.key, stage);
            map->AddPair(key, WordValue(States().GetSamplerState(stage, row.index), row.isFloat), nullptr);
        }
    }
    Result_SetReal(result, index);
}

// Only states whose keys are in the map change, so a script can pass a partial map and leave the
// rest as it is.
void F_GpuSetState(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Print("gpu_set_state() - wrong number of arguments - should take ds_map");
        return;
    }
    // Taken before the lookup and held through ForEach, since the map pointer is used during the
    // whole walk.
    DsMutexGuard lock;
    const CDS_Map* map = DsMap_Get(Arg_GetInt32(args, 0));
    if (!map) {
        Error_Print("gpu_set_state() - ds_map index is invalid");
        return;
    }
    // Numeric keys carry no text to compare: skipped.
    map->ForEach([](const DsMapNode* node) {
        if (RValue_Kind(&node->key) == VALUE_STRING)
            ApplyStateEntry(RValue_Text(&node->key), &node->value);
    });
}

void F_DrawFlush(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    VertexBuilder_Flush();
    Result_SetReal(result, 0.0);
}

void F_DrawTextureFlush(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Pending vertices go out first, so that draws already batched are submitted before the
    // textures they may use are flushed.
    VertexBuilder_Flush();
    GR_Texture_FlushAll(false);
    Result_SetReal(result, 0.0);
}
