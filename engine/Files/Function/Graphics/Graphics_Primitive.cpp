// User-primitive builtins: a primitive begun with or without a texture,
// its vertices with position, colour and texture coordinates, and its end.
#include "Files/Code/Arguments.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Graphics/Graphics_Draw.h"

namespace {

// Passes a script's primitive on to the GR_Draw functions step by step: begin, any number of
// vertices, then end. Nothing is kept here between the calls, so the primitive being built lives
// in the drawing layer. The vertex builtins differ only in which of colour, alpha and texture
// coordinates they add to the position.
void F_DrawPrimitiveBegin(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The second parameter is the texture, and -1 stands for none.
    GR_Draw_PrimitiveBegin(Arg_GetInt32(args, 0), -1);
}

void F_DrawPrimitiveBeginTexture(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The pointer is widened to int64_t so that it fits the same parameter as the -1 of the
    // untextured form.
    GR_Draw_PrimitiveBegin(Arg_GetInt32(args, 0), int64_t(Arg_GetPointer(args, 1)));
}

void F_DrawPrimitiveEnd(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    GR_Draw_PrimitiveEnd();
}

void F_DrawVertex(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_Vertex(F(args, 0), F(args, 1));
}

void F_DrawVertexColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_VertexColour(F(args, 0), F(args, 1), C(args, 2), F(args, 3));
}

void F_DrawVertexTexture(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_VertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawVertexTextureColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The texture coordinates come before the colour, so the colour is argument 4 here but
    // argument 2 in F_DrawVertexColour.
    GR_Draw_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), F(args, 5));
}

}  // namespace

// Both spellings of a coloured vertex lead to the same function.
const BuiltinRow kGraphicsPrimitiveRows[] = {
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1, 0},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2, 0},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0, 0},
    {"draw_vertex", F_DrawVertex, 2, 0},
    {"draw_vertex_color", F_DrawVertexColour, 4, 0},
    {"draw_vertex_colour", F_DrawVertexColour, 4, 0},
    {"draw_vertex_texture", F_DrawVertexTexture, 4, 0},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6, 0},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6, 0},
};
const std::span<const BuiltinRow> g_GraphicsPrimitiveRows = kGraphicsPrimitiveRows;
