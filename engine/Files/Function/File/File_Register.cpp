/*
 * Starts the file family: both slot tables are reset first, then each row table goes to
 * Function_AddRows.
 */
#include "Files/Function/File/File_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/IO/Files/FileBinSlots.h"
#include "Files/IO/Files/FileTextSlots.h"

void File_Init()
{
    FileText_ResetSlots();
    FileBin_ResetSlots();
    // Lookup finds a name's first row, so this order decides which table wins if a name is
    // repeated.
    Function_AddRows(g_FileBinRows);
    Function_AddRows(g_FileTextRows);
    Function_AddRows(g_FileSystemRows);
    Function_AddRows(g_FileFindRows);
    Function_AddRows(g_FileNameRows);
    Function_AddRows(g_FileParametersRows);
    Function_AddRows(g_FileIniRows);
    Function_AddRows(g_FileHttpRows);
    Function_AddRows(g_FileJsonRows);
    Function_AddRows(g_FileZipRows);
    Function_AddRows(g_FileCsvRows);
}
