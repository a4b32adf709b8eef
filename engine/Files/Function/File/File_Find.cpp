// The file search and the attributes of a file by script name.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/IO/Files/FileFind.h"
#include "Files/IO/Files/FileInfo.h"
#include "Files/IO/Files/LoadSave.h"

namespace {

// Starts a search and answers with its first name. No handle is returned: the state is kept behind
// the FileFind calls, which is why next and close take no arguments.
void F_FileFindFirst(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* mask = Arg_GetString(args, 0);
    const int32_t attributes = Arg_GetInt32(args, 1);
    Result_SetString(result, FileFind_First(mask, attributes));
}

void F_FileFindNext(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetString(result, FileFind_Next());
}

void F_FileFindClose(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    FileFind_Close();
}

void F_FileAttributes(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    const int32_t requested = Arg_GetInt32(args, 1);
    const int32_t attributes = LoadSave_Attributes(name);
    // A negative value means the attributes could not be had, and answers 0. It must be caught
    // before the masking, because a negative number has high bits set that could pass as
    // attributes. Otherwise only bits that were asked for remain: a file with bits 1 and 4, asked
    // for 4, answers 4 if FILE_ATTR_MASK includes it.
    Result_SetReal(result, attributes < 0 ? 0 : (attributes & FILE_ATTR_MASK & requested));
}

const BuiltinRow kFileFindRows[] = {
    {"file_find_first", F_FileFindFirst, 2, 0},
    {"file_find_next", F_FileFindNext, 0, 0},
    {"file_find_close", F_FileFindClose, 0, 0},
    {"file_attributes", F_FileAttributes, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_FileFindRows = kFileFindRows;
