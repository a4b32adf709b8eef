// URL opening of the platform family: a URL goes to the browser; a bare file
// name is looked up in the save area and the game's files and opened as a
// file URL.
#include <cstring>
#include <string>

#include "Files/Base/Text_Compare.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Vexa/Vexa_Rows.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Platform/OS_OpenURL.h"
#include "Platform/ErrorPrint.h"
#include "host/fs/Paths.h"

namespace {

constexpr int kPathCapacity = 1024;

// The file's path in the save area, else in the game's files; empty when it
// is in neither or the sandbox refuses it. Missing (false) when in neither.
bool ResolveFileName(const char* name, std::string* path)
{
    char resolved[kPathCapacity];
    if (LoadSave_SaveFileExists(name))
        LoadSave_ResolveWritePath(resolved, kPathCapacity, name);
    else if (LoadSave_FileExistsInBundle(name))
        LoadSave_ResolveReadPath(resolved, kPathCapacity, name);
    else
        return false;
    *path = resolved[0] ? host::AbsolutePath(resolved) : std::string();
    return true;
}

void UrlOpen(RValue& result, int argc, RValue* args)
{
    Result_SetReal(result, 0.0);
    if (argc != 1) {
        Error_Print("Illegal argument count");
        return;
    }
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        Error_Print("Illegal argument type");
        return;
    }
    const char* text = Arg_GetString(args, 0);
    const char* colon = strchr(text, ':');
    if (!colon || colon == text + 1) {
        std::string path;
        if (!ResolveFileName(text, &path)) {
            Error_Print("Protocol missing from URL. Should start with http, https, mailto etc or reference a saved "
                        "or included file.");
            return;
        }
        // "file:" and the absolute path: "file://" would read its first folder as a host.
        if (!path.empty()) {
            Result_SetReal(result, OpenURL(("file:" + path).c_str()));
            return;
        }
    }
    if (Text_CompareNoCaseN(text, "file:/", 6) == 0) {
        Error_Print("file URI protocol not support.");
        return;
    }
    Result_SetReal(result, OpenURL(text));
}

void F_UrlOpen(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    UrlOpen(result, argc, args);
}

// The target and options are ignored.
void F_UrlOpenExt(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    UrlOpen(result, argc > 0 ? 1 : 0, args);
}

void F_UrlGetDomain(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetString(result, "localhost");
}

const BuiltinRow kVexaUrlRows[] = {
    {"Vexa_OpenURL", F_UrlOpen, 1, 0},         {"Vexa_OpenURL_ext", F_UrlOpenExt, 2, 0},
    {"Vexa_OpenURL_full", F_UrlOpenExt, 3, 0}, {"url_open", F_UrlOpen, 1, 0},
    {"url_open_ext", F_UrlOpenExt, 2, 0},      {"url_open_full", F_UrlOpenExt, 3, 0},
    {"url_get_domain", F_UrlGetDomain, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_VexaUrlRows = kVexaUrlRows;
