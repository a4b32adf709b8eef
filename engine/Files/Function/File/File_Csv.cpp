// Comma-separated text files read into a new ds_grid.
#include "Files/Code/Result.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/Support/Support_CSV.h"
#include "Platform/ErrorPrint.h"

namespace {

void F_LoadCsv(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Set first, so that the early return below answers -1. A string argument replaces it with
    // whatever CSV_LoadToGrid returns.
    Result_SetReal(result, -1.0);
    const char* fileName = RValue_Text(&args[0]);
    // The kind is checked before fileName is used, so a number is refused here and not converted
    // to a name.
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        Error_Print("load_csv - parameter should be a filename");
        return;
    }
    Result_SetReal(result, double(CSV_LoadToGrid(fileName)));
}

const BuiltinRow kFileCsvRows[] = {
    {"load_csv", F_LoadCsv, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_FileCsvRows = kFileCsvRows;
