// The text file builtins on the handle slots.
#include <cstdio>
#include <string>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/IO/Files/FileStream.h"
#include "Files/IO/Files/FileTextSlots.h"
#include "Platform/ErrorPrint.h"

namespace {

// Gives scripts text files through integer handles. An open call returns the number from the
// FileText_ slot layer, and later calls pass it back to be turned into a reading or writing
// stream. When the lookup yields no stream, the builtin does nothing and leaves its result as the
// caller set it. The slots are shared state, emptied by File_Init before these rows are
// registered.
FileStream* FileTextReadingArg(const RValue* args)
{
    return FileText_ReadingStream(Arg_GetInt32(args, 0));
}

// Writing counterpart of the lookup above. Reading and writing use separate lookups, so each
// builtin must ask for the kind of stream it needs.
FileStream* FileTextWritingArg(const RValue* args)
{
    return FileText_WritingStream(Arg_GetInt32(args, 0));
}

void F_FileTextOpenFromString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Stands as the answer when the argument is not a string; otherwise the handle from
    // FileText_OpenString replaces it.
    Result_SetReal(result, -1);
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        Console_Printf("ERROR!!! :: wrong type for filename\n");
        return;
    }
    Result_SetReal(result, FileText_OpenString(Arg_GetString(args, 0)));
}

void F_FileTextOpenRead(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, FileText_OpenRead(Arg_GetString(args, 0)));
}

void F_FileTextOpenWrite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, FileText_OpenWrite(Arg_GetString(args, 0)));
}

void F_FileTextOpenAppend(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, FileText_OpenAppend(Arg_GetString(args, 0)));
}

void F_FileTextClose(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    FileText_Close(Arg_GetInt32(args, 0));
}

void F_FileTextReadString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The c_str() pointer is used only within this one statement. Keeping it in a local could
    // leave it dangling, as a string returned by value dies at the end of the expression.
    if (FileStream* stream = FileTextReadingArg(args))
        Result_SetString(result, FileStream_ReadString(stream).c_str());
}

void F_FileTextReadReal(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (FileStream* stream = FileTextReadingArg(args))
        Result_SetReal(result, FileStream_ReadReal(stream));
}

void F_FileTextReadln(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (FileStream* stream = FileTextReadingArg(args))
        Result_SetString(result, FileStream_ReadLine(stream).c_str());
}

void F_FileTextEof(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // With no reading stream neither 1 nor 0 is written, so a bad handle does not report end of
    // file from here.
    if (FileStream* stream = FileTextReadingArg(args))
        Result_SetReal(result, FileStream_Eof(stream) ? 1 : 0);
}

void F_FileTextEoln(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (FileStream* stream = FileTextReadingArg(args))
        Result_SetReal(result, FileStream_AtLineEnd(stream) ? 1 : 0);
}

void F_FileTextWriteString(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Both arguments are read before the slot is looked up, so they are converted even when the
    // handle has no writing stream.
    const int32_t file = Arg_GetInt32(args, 0);
    const char* text = Arg_GetString(args, 1);
    if (FileStream* stream = FileText_WritingStream(file))
        FileStream_WriteText(stream, text);
}

void F_FileTextWriteReal(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t file = Arg_GetInt32(args, 0);
    const double number = Arg_GetReal(args, 1);
    FileStream* stream = FileText_WritingStream(file);
    if (!stream)
        return;
    char text[64];
    // %g keeps six significant digits, so 3.14159265 is written as "3.14159 " and 1234567 as
    // "1.23457e+06 ". The trailing space separates numbers written one after another.
    snprintf(text, sizeof(text), "%g ", number);
    FileStream_WriteText(stream, text);
}

void F_FileTextWriteln(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The line break is written only here; the string and real writers add none, so a script ends
    // each line itself.
    if (FileStream* stream = FileTextWritingArg(args))
        FileStream_WriteText(stream, "\n");
}

const BuiltinRow kFileTextRows[] = {
    {"file_text_open_from_string", F_FileTextOpenFromString, 1, 0},
    {"file_text_open_read", F_FileTextOpenRead, 1, 0},
    {"file_text_open_write", F_FileTextOpenWrite, 1, 0},
    {"file_text_open_append", F_FileTextOpenAppend, 1, 0},
    {"file_text_close", F_FileTextClose, 1, 0},
    {"file_text_read_string", F_FileTextReadString, 1, 0},
    {"file_text_read_real", F_FileTextReadReal, 1, 0},
    {"file_text_readln", F_FileTextReadln, 1, 0},
    {"file_text_eof", F_FileTextEof, 1, 0},
    {"file_text_eoln", F_FileTextEoln, 1, 0},
    {"file_text_write_string", F_FileTextWriteString, 2, 0},
    {"file_text_write_real", F_FileTextWriteReal, 2, 0},
    {"file_text_writeln", F_FileTextWriteln, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_FileTextRows = kFileTextRows;
