// Whether an extension package exists, and its options.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Extension/Extension.h"
#include "Files/Extension/Extension_Options.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// False after the report when the builtin was not given exactly count arguments.
bool MiscExtension_HasArguments(int argc, int count, const char* message)
{
    // The count has to be exact. Callers must return at once on false, before they read args.
    if (argc == count)
        return true;
    // The message is passed as an argument to "%s" and not as the format itself.
    Error_Print("%s", message);
    return false;
}

void F_ExtensionExists(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!MiscExtension_HasArguments(argc, 1, "extension_exists() - requires one argument to be passed in"))
        return;
    // Package indexes start at 0, so the test is >= 0; a plain truth test would miss the first
    // package.
    Result_SetReal(result, Extension_FindPackage(Arg_GetString(args, 0)) >= 0 ? 1.0 : 0.0);
}

void F_ExtensionGetOptions(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!MiscExtension_HasArguments(argc, 1, "extension_get_options() - requires one argument to be passed in"))
        return;
    // The name is turned into a package index first, and Extension_GetOptions then writes the
    // result itself.
    Extension_GetOptions(Extension_FindPackage(Arg_GetString(args, 0)), &result);
}

void F_ExtensionGetOptionCount(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Set before the argument check, so a call with the wrong number of arguments returns 0 after
    // the error.
    Result_SetInt64(result, 0);
    if (!MiscExtension_HasArguments(argc, 1, "extension_get_option_count() - requires one argument to be passed in"))
        return;
    const int32_t count = Extension_GetOptionCount(Extension_FindPackage(Arg_GetString(args, 0)));
    // A negative count becomes undefined, which lets a script tell it from a package that has no
    // options and gives 0.
    if (count < 0)
        Result_SetUndefined(result);
    else
        Result_SetInt64(result, count);
}

// Follows the same path as extension_get_options, from name to index to a result filled by the
// callee, but asks for the names alone.
void F_ExtensionGetOptionNames(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!MiscExtension_HasArguments(argc, 1, "extension_get_option_names() - requires one argument to be passed in"))
        return;
    Extension_GetOptionNames(Extension_FindPackage(Arg_GetString(args, 0)), &result);
}

void F_ExtensionGetOptionValue(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!MiscExtension_HasArguments(argc, 2, "extension_get_option_value() - requires two arguments to be passed in"))
        return;
    // The package is looked up from the first argument before the second is read as the option's
    // name.
    const int32_t package = Extension_FindPackage(Arg_GetString(args, 0));
    Extension_GetOptionValue(package, Arg_GetString(args, 1), &result);
}

// The counts here repeat what each body checks through MiscExtension_HasArguments, so a change to
// one needs the same change in the other.
const BuiltinRow kMiscExtensionRows[] = {
    {"extension_exists", F_ExtensionExists, 1, 0},
    {"extension_get_options", F_ExtensionGetOptions, 1, 0},
    {"extension_get_option_count", F_ExtensionGetOptionCount, 1, 0},
    {"extension_get_option_names", F_ExtensionGetOptionNames, 1, 0},
    {"extension_get_option_value", F_ExtensionGetOptionValue, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MiscExtensionRows = kMiscExtensionRows;
