// The JSON builtins: json_encode and json_decode between ds_maps and text,
// json_stringify and json_parse between script values and text.
#include <cstdio>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/Support/Json/Support_Json.h"
#include "Files/Support/Json/Support_JsonConvert.h"
#include "Platform/ErrorPrint.h"

namespace {

// Moves script data to and from JSON. The encode and decode pair works through DsMap_ helpers,
// with the ds_map passed as a number; the stringify and parse pair goes through a temporary
// json_value tree, given up with json_value_put once it has been read. Each function settles what
// a failure gives before it does the risky work, and overwrites the result on success. The row
// table at the end is what File_Init registers.
void F_JsonEncode(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    Result_SetString(result, nullptr);
    char* text = nullptr;
    if (!DsMap_ToJsonText(index, &text)) {
        Json_ReportTooDeep("json_encode");
        return;
    }
    Result_SetText(result, text);
}

void F_JsonDecode(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Set first, so a string argument whose text pointer is null still returns -1.
    Result_SetReal(result, -1.0);
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        char number[64];
        // A non-string argument is decoded as number text with two decimals: 5 becomes "5.00".
        snprintf(number, sizeof(number), "%.2f", Arg_GetReal(args, 0));
        Result_SetReal(result, DsMap_DecodeJson(number));
        return;
    }
    if (const char* text = RValue_Text(&args[0]))
        Result_SetReal(result, DsMap_DecodeJson(text));
}

void F_JsonStringify(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc < 1) {
        Error_Print("json_stringify expects a parameter");
        return;
    }
    bool tooDeep = false;
    json_value* json = Json_FromRValue(&args[0], &tooDeep);
    if (tooDeep) {
        Json_ReportTooDeep("json_stringify");
        return;
    }
    // The text must be handed over before json_value_put gives up the tree.
    Result_SetString(result, json_value_to_text(json));
    json_value_put(json);
}

void F_JsonParse(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc < 1 || RValue_Kind(&args[0]) != VALUE_STRING) {
        Error_Print("json_parse : expects a string argument");
        return;
    }
    // From here a null text or a parse error returns undefined; the argument check above leaves
    // the result as the caller passed it.
    Result_SetUndefined(result);
    const char* text = RValue_Text(&args[0]);
    if (!text)
        return;
    int32_t error = 0;
    json_value* json = json_tokener_parse(text, &error);
    if (error != 0 || !json) {
        Error_Print("JSON parse error");
        return;
    }
    RValue_FromJson(&result, json);
    json_value_put(json);
}

const BuiltinRow kFileJsonRows[] = {
    {"json_encode", F_JsonEncode, 1, 0},
    {"json_decode", F_JsonDecode, 1, 0},
    {"json_stringify", F_JsonStringify, 1, 0},
    {"json_parse", F_JsonParse, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_FileJsonRows = kFileJsonRows;
