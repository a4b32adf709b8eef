// File-name strings. Scripts may write "\" or "/"; both separate folders here.
#include <cstring>
#include <string>

#include "Files/Code/Arguments.h"
#include "Files/Function/Function_FileBuiltins.h"
#include "Files/IO/Files/Filename.h"
#include "Files/IO/Files/LoadSave.h"

namespace {

constexpr int kFileNamePathBytes = 2048;

// Index of the last separator, or npos.
size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("\\/");
}

// The path itself when it names a folder; otherwise where the file is (the
// save area first, then the game's own files), or "" when it is in neither.
std::string WithFolder(const char* path)
{
    if (LastSeparator(path) != std::string::npos)
        return path;
    char resolved[kFileNamePathBytes];
    if (LoadSave_SaveFileExists(path))
        LoadSave_ResolveWritePath(resolved, sizeof(resolved), path);
    else if (LoadSave_FileExistsInBundle(path))
        LoadSave_ResolveReadPath(resolved, sizeof(resolved), path);
    else
        resolved[0] = '\0';
    return resolved;
}

}  // namespace

void F_FilenameName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetStringAdopt(&result, Filename_Name(Arg_GetString(args, 0)));
}

void F_FilenameExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetStringAdopt(&result, Filename_Ext(Arg_GetString(args, 0)));
}

void F_FilenameDrive(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetStringAdopt(&result, Filename_Drive(Arg_GetString(args, 0)));
}

void F_FilenamePath(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* path = Arg_GetString(args, 0);
    std::string folder = *path ? WithFolder(path) : std::string();
    const size_t separator = LastSeparator(folder);
    folder.resize(separator == std::string::npos ? 0 : separator + 1);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '/';
    RValue_SetString(&result, folder.c_str());
}

void F_FilenameDir(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    std::string folder = WithFolder(Arg_GetString(args, 0));
    const size_t separator = LastSeparator(folder);
    // The root keeps its separator: the folder of "/x" is "/".
    folder.resize(separator == std::string::npos ? 0 : separator == 0 ? 1 : separator);
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    RValue_SetString(&result, folder.c_str());
}

void F_FilenameChangeExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    std::string path = Arg_GetString(args, 0);
    const char* extension = Arg_GetString(args, 1);
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos)
        path.resize(dot);
    else if (*extension && *extension != '.')
        path += '.';
    path += extension;
    RValue_SetString(&result, path.c_str());
}
