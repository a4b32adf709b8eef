// Writing vertices element by element, and submitting and freezing
// buffers. The checked forms validate every write against the format; the
// unchecked forms, bound in their place by VertexBuffer_SetChecked(false),
// append values in declaration order.
#include <cstring>

#include "Files/Code/Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Result.h"
#include "Files/Function/Vertex/Vertex_Register.h"
#include "Files/Function/Vertex/Vertex_Rows.h"
#include "Files/Graphics_API/WinMetro/InputLayoutM.h"
#include "Files/VertexBuffer/VertexBuffer.h"
#include "Files/VertexBuffer/VertexFormat.h"
#include "Platform/ErrorPrint.h"

namespace {

// Reals, the usual kind, are read in place; the rest as the getters read them.
float WriteFloatArg(const RValue* args, int index)
{
    // The kind must be tested before the real member is used, because only a VALUE_REAL holds its
    // number there. This runs for each float of each vertex, so the common case skips the getter
    // call.
    return RValue_Kind(&args[index]) == VALUE_REAL ? float(args[index].real) : Arg_GetFloat(args, index);
}

// The buffer index: a real inside the 32-bit range truncates as the getter
// truncates it.
int32_t WriteBufferArg(const RValue* args)
{
    const double value = args[0].real;
    // The bounds are open and lie one past the int32 limits, because truncation goes toward zero:
    // 2147483647.9 becomes 2147483647 and -2147483648.5 becomes -2147483648. NaN fails both
    // comparisons and goes to the getter, since casting it to an integer would be undefined.
    if (RValue_Kind(&args[0]) == VALUE_REAL && value > -2147483649.0 && value < 2147483648.0)
        return int32_t(value);
    return Arg_GetInt32(args, 0);
}

// (colour & 0xFFFFFF) with the alpha byte on top, alpha x 255 truncated
// and kept within 0..255.
uint32_t WriteColour(const RValue* args)
{
    const double alpha = RValue_Kind(&args[2]) == VALUE_REAL ? args[2].real : Arg_GetReal(args, 2);
    const double scaled = alpha * 255.0;
    // The clamp comes before the cast because converting an out-of-range double to uint32_t is
    // undefined. Alpha 0.5 gives 127.5 and so 127; 2.0 gives 255; negative values and NaN fail
    // both tests and give 0.
    const uint32_t a = scaled >= 255.0 ? 255u : (scaled > 0.0 ? uint32_t(scaled) : 0u);
    // The mask drops anything the colour has above 24 bits, so it cannot mix with the alpha.
    // Colour 0x0000FF with alpha 0.5 packs to 0x7F0000FF.
    return (uint32_t(Arg_GetInt32(args, 1)) & 0xFFFFFFu) | (a << 24);
}

// Packs arguments 1 to 4 with the first in the lowest byte: 1, 2, 3, 4 become 0x04030201. Each is
// cut to its low 8 bits rather than clamped, so 300 is stored as 44 and -1 as 255.
uint32_t WriteUByte4(const RValue* args)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= (uint32_t(Arg_GetInt32(args, i + 1)) & 0xFFu) << (8 * i);
    return value;
}

// Reads arguments 1 to Count, skipping the buffer index in argument 0. The values array must have
// room for Count floats.
template <int Count>
void WriteReadFloats(const RValue* args, float* values)
{
    for (int i = 0; i < Count; ++i)
        values[i] = WriteFloatArg(args, i + 1);
}

// The checked write of size bytes of value: the argument count, then the
// element the builtin's usage (0: any) and type choose.
void WriteChecked(const RValue* args, const char* builtin, int32_t usage, int32_t type, const void* value, size_t size)
{
    // A null answer means there is no place for this element, and the write is skipped. The
    // callers convert their values before this point, so the element is requested only once its
    // data is ready. The memcpy avoids any demand on the alignment of the address.
    if (uint8_t* at = VertexBuffer_CheckedElement(WriteBufferArg(args), builtin, usage, type))
        memcpy(at, value, size);
}

// The expected count includes the buffer index, so a builtin that writes two floats passes 3.
bool WriteArgc(int argc, int expected)
{
    if (argc == expected)
        return true;
    Error_Print("VERTEX BUILDER: Illegal argument count");
    return false;
}

// The unchecked counterpart of WriteChecked: it tells the core only how many bytes come next, not
// their usage or type. Elements must therefore be written in the order and sizes the format
// declares, or later values land in the wrong element.
void WriteFast(const RValue* args, const void* value, uint32_t size)
{
    if (uint8_t* at = VertexBuffer_NextElement(WriteBufferArg(args), size))
        memcpy(at, value, size);
}

// Count serves as the number of floats, the argument count less one, and the type code given to
// WriteChecked. The codes for float elements must therefore equal their float counts, so that
// vertex_position's 2 matches the VERTEX_TYPE_FLOAT2 which vertex_format_add_position declares.
template <int Count>
void WriteFloatsChecked(int argc, const RValue* args, const char* builtin, int32_t usage)
{
    if (!WriteArgc(argc, Count + 1))
        return;
    float values[Count];
    WriteReadFloats<Count>(args, values);
    WriteChecked(args, builtin, usage, Count, values, sizeof(values));
}

// Writes Count floats as 4 x Count bytes, 12 for three floats. It never sees argc, so the script
// must have passed Count values after the buffer index.
template <int Count>
void WriteFloatsFast(const RValue* args)
{
    float values[Count];
    WriteReadFloats<Count>(args, values);
    WriteFast(args, values, sizeof(values));
}

void F_VertexPosition(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    WriteFloatsChecked<2>(argc, args, "vertex_position", VERTEX_USAGE_POSITION);
}

void F_VertexPosition3D(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    WriteFloatsChecked<3>(argc, args, "vertex_position_3d", VERTEX_USAGE_POSITION);
}

// Needs three arguments: buffer, colour and alpha. The count is checked first because WriteColour
// reads args[2].
void F_VertexColour(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!WriteArgc(argc, 3))
        return;
    const uint32_t value = WriteColour(args);
    WriteChecked(args, "vertex_colour", VERTEX_USAGE_COLOUR, VERTEX_TYPE_COLOUR, &value, 4);
}

// Takes the colour with its alpha already in the top byte, so the value is stored as read, without
// the mask and clamp that vertex_colour applies.
void F_VertexArgb(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!WriteArgc(argc, 2))
        return;
    const uint32_t value = Arg_GetUInt32(args, 1);
    WriteChecked(args, "vertex_argb", VERTEX_USAGE_COLOUR, VERTEX_TYPE_COLOUR, &value, 4);
}

void F_VertexTexcoord(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    WriteFloatsChecked<2>(argc, args, "vertex_texcoord", VERTEX_USAGE_TEXCOORD);
}

void F_VertexNormal(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    WriteFloatsChecked<3>(argc, args, "vertex_normal", VERTEX_USAGE_NORMAL);
}

// The vertex_float builtins and vertex_ubyte4 pass usage 0, which accepts an element of any usage
// as long as its type fits.
void F_VertexFloat1(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    WriteFloatsChecked<1>(argc, args, "vertex_float1", 0);
}

void F_VertexFloat2(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    WriteFloatsChecked<2>(argc, args, "vertex_float2", 0);
}

void F_VertexFloat3(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    WriteFloatsChecked<3>(argc, args, "vertex_float3", 0);
}

void F_VertexFloat4(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    WriteFloatsChecked<4>(argc, args, "vertex_float4", 0);
}

// Five arguments are the buffer and four byte values, which WriteUByte4 packs into one 32-bit
// element.
void F_VertexUByte4(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!WriteArgc(argc, 5))
        return;
    const uint32_t value = WriteUByte4(args);
    WriteChecked(args, "vertex_ubyte4", 0, VERTEX_TYPE_UBYTE4, &value, 4);
}

// The texture as every texture builtin reads one: a page number, or the
// pointer value surface_get_texture and sprite_get_texture give.
int64_t SubmitTextureArg(const RValue* args)
{
    return int64_t(Arg_GetPointer(args, 2));
}

// The result stays -1 even after a submit; the value only stops being the caller's default. The
// final true asks the core for its checked behaviour.
void F_VertexSubmit(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1);
    if (argc != 3) {
        Error_Print("vertex_submit: Illegal argument count");
        return;
    }
    VertexBuffer_Submit(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), SubmitTextureArg(args), true);
}

// The -1 stands only for a wrong count; otherwise the core's answer replaces it.
void F_VertexFreeze(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1);
    if (argc != 1) {
        Error_Print("vertex_freeze: Illegal argument count");
        return;
    }
    Result_SetReal(result, VertexBuffer_Freeze(Arg_GetInt32(args, 0), true));
}

// Also bound to vertex_texcoord and vertex_float2: without a usage to check, all three are the
// same 8-byte write.
void F_VertexPositionFast(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    WriteFloatsFast<2>(args);
}

// Stands in for vertex_position_3d, vertex_normal and vertex_float3, which are the same 12-byte
// write once the usage is ignored.
void F_VertexFloat3Fast(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    WriteFloatsFast<3>(args);
}

void F_VertexColourFast(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const uint32_t value = WriteColour(args);
    WriteFast(args, &value, 4);
}

void F_VertexArgbFast(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const uint32_t value = Arg_GetUInt32(args, 1);
    WriteFast(args, &value, 4);
}

void F_VertexFloat1Fast(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    WriteFloatsFast<1>(args);
}

void F_VertexFloat4Fast(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    WriteFloatsFast<4>(args);
}

void F_VertexUByte4Fast(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const uint32_t value = WriteUByte4(args);
    WriteFast(args, &value, 4);
}

// Gives the same -1 result as the checked form, so scripts see no difference between the modes,
// but reads three arguments without testing argc.
void F_VertexSubmitFast(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1);
    VertexBuffer_Submit(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), SubmitTextureArg(args), false);
}

// Needs no default result, because there is no early return before the core's answer is stored.
void F_VertexFreezeFast(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, VertexBuffer_Freeze(Arg_GetInt32(args, 0), false));
}

// Pairs a script name with its two implementations, so that VertexBuffer_SetChecked can switch in
// either direction from one table.
struct WriteForms {
    const char* name;
    BuiltinFunction checked;
    BuiltinFunction unchecked;
};

// The fourteen names release mode rebinds; positions and texture
// coordinates are two floats, normals three.
const WriteForms kWriteForms[] = {
    {"vertex_position", F_VertexPosition, F_VertexPositionFast},
    {"vertex_position_3d", F_VertexPosition3D, F_VertexFloat3Fast},
    {"vertex_colour", F_VertexColour, F_VertexColourFast},
    {"vertex_color", F_VertexColour, F_VertexColourFast},
    {"vertex_argb", F_VertexArgb, F_VertexArgbFast},
    {"vertex_texcoord", F_VertexTexcoord, F_VertexPositionFast},
    {"vertex_normal", F_VertexNormal, F_VertexFloat3Fast},
    {"vertex_float1", F_VertexFloat1, F_VertexFloat1Fast},
    {"vertex_float2", F_VertexFloat2, F_VertexPositionFast},
    {"vertex_float3", F_VertexFloat3, F_VertexFloat3Fast},
    {"vertex_float4", F_VertexFloat4, F_VertexFloat4Fast},
    {"vertex_ubyte4", F_VertexUByte4, F_VertexUByte4Fast},
    {"vertex_submit", F_VertexSubmit, F_VertexSubmitFast},
    {"vertex_freeze", F_VertexFreeze, F_VertexFreezeFast},
};

}  // namespace

// Rebinds each name in kWriteForms to one of its two functions. Registration installs the checked
// forms, so those run until this is called with false; calling it with true puts them back.
void VertexBuffer_SetChecked(bool strict)
{
    for (const WriteForms& forms : kWriteForms)
        Function_Replace(forms.name, strict ? forms.checked : forms.unchecked);
}

namespace {

// These names must match kWriteForms: a writer listed only here would keep its checked form after
// VertexBuffer_SetChecked(false). The count is left open because the checked functions test argc
// and report it themselves.
const BuiltinRow kVertexWriteRows[] = {
    {"vertex_position", F_VertexPosition, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_position_3d", F_VertexPosition3D, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_colour", F_VertexColour, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_color", F_VertexColour, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_argb", F_VertexArgb, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_texcoord", F_VertexTexcoord, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_normal", F_VertexNormal, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_float1", F_VertexFloat1, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_float2", F_VertexFloat2, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_float3", F_VertexFloat3, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_float4", F_VertexFloat4, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_ubyte4", F_VertexUByte4, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_submit", F_VertexSubmit, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_freeze", F_VertexFreeze, BUILTIN_ANY_ARGUMENTS, 0},
};

}  // namespace

// Vertex_Rows.h declares this extern, which lets the registrar in another file refer to it.
const std::span<const BuiltinRow> g_VertexWriteRows = kVertexWriteRows;
