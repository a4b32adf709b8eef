/*
 * Hands the options of a package to scripts as typed values. The entry points first resolve the
 * package index, then convert each option's stored text according to its kind. Where a name occurs
 * more than once, lookups by name settle on the first option that has it.
 */
#include "Files/Extension/Extension_Options.h"

#include <cstdlib>
#include <cstring>

#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Extension/Extension.h"

namespace {

const CExtensionOption* FirstOption(const CExtensionPackage* package, const char* name)
{
    for (int32_t i = 0; i < package->options.count; ++i) {
        const CExtensionOption* option = package->options.items[i];
        if (option->name && name && strcmp(option->name, name) == 0)
            return option;
    }
    return nullptr;
}

}  // namespace

void Extension_OptionValue(const CExtensionOption* option, RValue* out)
{
    const char* text = option->value ? option->value : "";
    switch (option->kind) {
    case EXTENSION_OPTION_BOOL:
        // The comparison is exact, so "true" and "1" both give false.
        Result_SetBool(*out, strcmp(text, "True") == 0);
        break;
    case EXTENSION_OPTION_NUMBER:
        // Text that does not start with a number gives 0. Single precision shows in the result:
        // "0.1" becomes about 0.100000001 as a double.
        Result_SetReal(*out, double(strtof(text, nullptr)));
        break;
    case EXTENSION_OPTION_STRING:
        Result_SetString(*out, text);
        break;
    default:
        Result_SetUndefined(*out);
        break;
    }
}

int32_t Extension_GetOptionCount(int32_t package)
{
    const CExtensionPackage* found = Extension_GetPackage(package);
    // An empty slot also gives -1, which sets it apart from a package without options, which gives
    // 0.
    return found ? found->options.count : -1;
}

void Extension_GetOptionNames(int32_t package, RValue* out)
{
    const CExtensionPackage* found = Extension_GetPackage(package);
    if (!found)
        return;
    Result_SetArray(*out, Array_Create());
    for (int32_t i = 0; i < found->options.count; ++i) {
        const char* name = found->options.items[i]->name;
        ScopedRValue text;
        // A nameless option still takes its place as an empty string, so array index i stays
        // option index i.
        RValue_SetString(&text.value, name ? name : "");
        Array_SetElement(out, &text.value, nullptr, i);
    }
}

void Extension_GetOptionValue(int32_t package, const char* name, RValue* out)
{
    const CExtensionPackage* found = Extension_GetPackage(package);
    const CExtensionOption* option = found ? FirstOption(found, name) : nullptr;
    if (option)
        Extension_OptionValue(option, out);
}

void Extension_GetOptions(int32_t package, RValue* out)
{
    const CExtensionPackage* found = Extension_GetPackage(package);
    if (!found)
        return;
    VXObjectBase* options = Result_SetNewStruct(*out);
    for (int32_t i = 0; i < found->options.count; ++i) {
        const char* name = found->options.items[i]->name;
        if (!name)
            continue;
        ScopedRValue value;
        // Looked up by name instead of using item i: if two options named "a" hold 1 and 2, both
        // passes add the value 1.
        Extension_OptionValue(FirstOption(found, name), &value.value);
        options->AddRValue(name, &value.value, 0);
    }
}
