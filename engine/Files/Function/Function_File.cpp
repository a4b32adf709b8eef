/*
 * Binds script names to the C++ bodies that carry them out, covering binary and text files, the
 * file system, file names, parameters, the environment, ini, JSON, zip and CSV. File_Init first
 * empties both tables of file handles and then adds the names one by one. A script that opens a
 * file gets a number back, and later calls pass that number as their first argument so that the
 * body can find the slot again. The handle state therefore lives in the slot tables, and nothing
 * is kept here.
 */
#include "Files/Function/Function_File.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_FileBuiltins.h"
#include "Files/Function/Function_Ini.h"
#include "Files/Function/Function_Json.h"
#include "Files/IO/Files/FileBinSlots.h"
#include "Files/Support/Support_CSV.h"

void File_Init()
{
    // Both resets come before any name is added, so a handle number kept from an earlier start
    // finds a closed slot. Running File_Init again drops whatever text files were still open.
    FileText_ResetSlots();
    FileBin_ResetSlots();
    // The number matches the arguments the body reads: F_FileBinOpen uses args[0] and args[1],
    // hence 2. Change it together with the body, because the bodies shown here index args without
    // looking at argc.
    Function_Add("file_bin_open", F_FileBinOpen, 2, false);
    Function_Add("file_bin_rewrite", F_FileBinRewrite, 1, false);
    Function_Add("file_bin_close", F_FileBinClose, 1, false);
    Function_Add("file_bin_position", F_FileBinPosition, 1, false);
    Function_Add("file_bin_size", F_FileBinSize, 1, false);
    Function_Add("file_bin_seek", F_FileBinSeek, 2, false);
    Function_Add("file_bin_read_byte", F_FileBinReadByte, 1, false);
    Function_Add("file_bin_write_byte", F_FileBinWriteByte, 2, false);
    Function_Add("file_text_open_from_string", F_FileTextOpenFromString, 1, false);
    Function_Add("file_text_open_read", F_FileTextOpenRead, 1, false);
    Function_Add("file_text_open_write", F_FileTextOpenWrite, 1, false);
    Function_Add("file_text_open_append", F_FileTextOpenAppend, 1, false);
    Function_Add("file_text_close", F_FileTextClose, 1, false);
    Function_Add("file_text_read_string", F_FileTextReadString, 1, false);
    Function_Add("file_text_read_real", F_FileTextReadReal, 1, false);
    Function_Add("file_text_readln", F_FileTextReadln, 1, false);
    Function_Add("file_text_eof", F_FileTextEof, 1, false);
    Function_Add("file_text_eoln", F_FileTextEoln, 1, false);
    Function_Add("file_text_write_string", F_FileTextWriteString, 2, false);
    Function_Add("file_text_write_real", F_FileTextWriteReal, 2, false);
    Function_Add("file_text_writeln", F_FileTextWriteln, 1, false);
    Function_Add("file_exists", F_FileExists, 1, false);
    Function_Add("file_delete", F_FileDelete, 1, false);
    Function_Add("file_rename", F_FileRename, 2, false);
    Function_Add("file_copy", F_FileCopy, 2, false);
    Function_Add("directory_exists", F_DirectoryExists, 1, false);
    Function_Add("directory_create", F_DirectoryCreate, 1, false);
    Function_Add("directory_destroy", F_DirectoryDestroy, 1, false);
    Function_Add("file_find_first", F_FileFindFirst, 2, false);
    // Takes no argument, so the search it continues comes from state kept between calls and not
    // from a handle.
    Function_Add("file_find_next", F_FileFindNext, 0, false);
    Function_Add("file_find_close", F_FileFindClose, 0, false);
    Function_Add("file_attributes", F_FileAttributes, 2, false);
    Function_Add("filename_name", F_FilenameName, 1, false);
    Function_Add("filename_path", F_FilenamePath, 1, false);
    Function_Add("filename_dir", F_FilenameDir, 1, false);
    Function_Add("filename_drive", F_FilenameDrive, 1, false);
    Function_Add("filename_ext", F_FilenameExt, 1, false);
    Function_Add("filename_change_ext", F_FilenameChangeExt, 2, false);
    Function_Add("parameter_count", F_ParameterCount, 0, false);
    Function_Add("parameter_string", F_ParameterString, 1, false);
    Function_Add("environment_get_variable", F_EnvironmentGetVariable, 1, false);
    Function_Add("ini_open_from_string", F_IniOpenFromString, 1, false);
    Function_Add("ini_open", F_IniOpen, 1, false);
    // Like the search, closing takes no handle, so it acts on an ini file remembered from an
    // earlier call.
    Function_Add("ini_close", F_IniClose, 0, false);
    Function_Add("ini_read_string", F_IniReadString, 3, false);
    Function_Add("ini_read_real", F_IniReadReal, 3, false);
    Function_Add("ini_write_string", F_IniWriteString, 3, false);
    Function_Add("ini_write_real", F_IniWriteReal, 3, false);
    Function_Add("ini_key_exists", F_IniKeyExists, 2, false);
    Function_Add("ini_section_exists", F_IniSectionExists, 1, false);
    Function_Add("ini_key_delete", F_IniKeyDelete, 2, false);
    Function_Add("ini_section_delete", F_IniSectionDelete, 1, false);
    Function_Add("json_encode", F_JsonEncode, 1, false);
    Function_Add("json_decode", F_JsonDecode, 1, false);
    Function_Add("json_stringify", F_JsonStringify, 1, false);
    Function_Add("json_parse", F_JsonParse, 1, false);
    Function_Add("zip_unzip", F_ZipUnzip, 2, false);
    Function_Add("load_csv", F_LoadCsv, 1, false);
}
