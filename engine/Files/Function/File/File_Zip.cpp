// Unpacking archives into the save area.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/IO/Unzip.h"

namespace {

// Passes the archive path and destination to Command_Unzip with zeros and a null for its remaining
// parameters, and returns the number it gives back to the script unchanged.
void F_ZipUnzip(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* path = Arg_GetString(args, 0);
    const char* destination = Arg_GetString(args, 1);
    Result_SetReal(result, Command_Unzip(path, destination, 0, 0, nullptr));
}

const BuiltinRow kFileZipRows[] = {
    {"zip_unzip", F_ZipUnzip, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_FileZipRows = kFileZipRows;
