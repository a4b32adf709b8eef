// Declaring custom vertex formats: begin, add elements in order, end.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Vertex/Vertex_Rows.h"
#include "Files/Graphics_API/WinMetro/InputLayoutM.h"
#include "Files/VertexBuffer/VertexFormat.h"
#include "Platform/ErrorPrint.h"

namespace {

// The result is -1 even when the format is begun, since the id comes only from vertex_format_end.
// A wrong count returns before VertexFormat_Begin, leaving the format state as it was.
void F_VertexFormatBegin(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    Result_SetReal(result, -1);
    if (argc != 0) {
        Error_Print("vertex_format_begin(): Illegal argument count");
        return;
    }
    VertexFormat_Begin();
}

// The add builtins pass their own script name so that the core can name the caller. Position is
// two floats here and three in the 3D form, both under the same usage.
void F_VertexFormatAddPosition(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    VertexFormat_AddFixed("vertex_format_add_position", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION);
}

void F_VertexFormatAddPosition3D(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    VertexFormat_AddFixed("vertex_format_add_position_3d", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION);
}

void F_VertexFormatAddColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    VertexFormat_AddFixed("vertex_format_add_colour", VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR);
}

void F_VertexFormatAddNormal(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    VertexFormat_AddFixed("vertex_format_add_normal", VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL);
}

// Serves both spellings in the table, and passes the textcoord spelling to the core whichever one
// the script used.
void F_VertexFormatAddTexcoord(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    VertexFormat_AddFixed("vertex_format_add_textcoord", VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD);
}

// Type and usage come straight from the script, in that order, with no check here; what to accept
// is left to VertexFormat_AddCustom.
void F_VertexFormatAddCustom(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    VertexFormat_AddCustom(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_VertexFormatEnd(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    const int32_t id = VertexFormat_End();
    // Zero is a valid id. A negative answer leaves the result as the caller set it, instead of
    // returning -1 as vertex_format_begin does.
    if (id >= 0)
        Result_SetReal(result, id);
}

void F_VertexFormatDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    VertexFormat_Delete(Arg_GetInt32(args, 0));
}

// The colour and texcoord builtins are listed under two spellings that share one function, so a
// change to either function affects both names.
const BuiltinRow kVertexFormatRows[] = {
    {"vertex_format_begin", F_VertexFormatBegin, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_format_add_position", F_VertexFormatAddPosition, 0, 0},
    {"vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0, 0},
    {"vertex_format_add_colour", F_VertexFormatAddColour, 0, 0},
    {"vertex_format_add_color", F_VertexFormatAddColour, 0, 0},
    {"vertex_format_add_normal", F_VertexFormatAddNormal, 0, 0},
    {"vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0, 0},
    {"vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0, 0},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2, 0},
    {"vertex_format_end", F_VertexFormatEnd, 0, 0},
    {"vertex_format_delete", F_VertexFormatDelete, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_VertexFormatRows = kVertexFormatRows;
