// draw_path: a path where it lies, or moved so that it starts at (x, y).
#include "Files/Code/Arguments.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Path/Path.h"
#include "Files/Path/Path_Table.h"
#include "Platform/ErrorPrint.h"

namespace {

void F_DrawPath(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CPath* path = Path_Get(Arg_GetInt32(args, 0));
    if (!path) {
        Error_Print("Trying to drawn non-existing path.");
        return;
    }
    if (Arg_GetBool(args, 3))
        path->Draw(0.0f, 0.0f, true);
    else
        path->Draw(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), false);
}

const BuiltinRow kGraphicsPathRows[] = {
    {"draw_path", F_DrawPath, 4, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_GraphicsPathRows = kGraphicsPathRows;
