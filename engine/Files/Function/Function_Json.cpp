/*
 * Converts between JSON text and script data in two pairs: encode and decode work on ds_maps,
 * stringify and parse on script values. All four go through an intermediate json_value tree that
 * is released with json_value_put once its content has been taken. Decoding needs an object at the
 * top, so the wrapping helpers put other texts under the key "default" first.
 */
#include "Files/Function/Function_Json.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Arguments.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DSMap.h"
#include "Files/Support/Support_Json.h"
#include "Files/Support/Support_JsonConvert.h"
#include "Platform/ErrorPrint.h"

namespace {

// Inserts the text unquoted, so the parser sees it as JSON of its own: [1,2] becomes { "default" :
// [1,2] }.
std::string ValueWrapped(const std::string& text)
{
    return "{ \"default\" : " + text + " }";
}

std::string StringWrapped(const std::string& text)
{
    return "{ \"default\" : \"" + text + "\" }";
}

// Texts that are not an object become the value of the key "default": an
// array as it is, anything else as a string.
std::string Wrapped(const std::string& text)
{
    // Only the first and last characters that are not white space decide the form. For empty or
    // blank text the search gives npos, and the checks on first keep it from being used as an
    // index; such text ends up as a string.
    const size_t first = text.find_first_not_of(" \t\n\v\f\r");
    const size_t last = text.find_last_not_of(" \t\n\v\f\r");
    if (first != std::string::npos && text[first] == '{' && text[last] == '}')
        return text;
    if (first != std::string::npos && text[first] == '[' && text[last] == ']')
        return ValueWrapped(text);
    return StringWrapped(text);
}

void Json_SetReal(RValue& result, double value)
{
    // Frees what the result holds before overwriting it, which matters when F_JsonDecode sets it a
    // second time.
    RValue_Free(&result);
    RValue_SetReal(&result, value);
}

}  // namespace

void F_JsonEncode(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    // This null string is what the script gets when the map does not exist or is nested too
    // deeply.
    RValue_SetString(&result, nullptr);
    bool tooDeep = false;
    {
        // The lock covers the lookup and the whole conversion, so the map cannot change or vanish
        // between them. The block ends before the depth error is reported, which therefore happens
        // without the lock.
        DsMutexGuard guard;
        const CDS_Map* map = DS_Map(index);
        if (!map)
            return;
        json_value* json = Json_FromDsMap(map, &tooDeep);
        // The text is taken from the tree before the tree is released. The release happens on the
        // too-deep path as well.
        if (!tooDeep)
            RValue_SetString(&result, json_value_to_text(json));
        json_value_put(json);
    }
    if (tooDeep)
        Json_ReportTooDeep("json_encode");
}

void F_JsonDecode(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The real -1 stays as the answer on each failing path below.
    Json_SetReal(result, -1.0);
    std::string text;
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        const char* given = RValue_Text(&args[0]);
        if (!given)
            return;
        text = given;
    } else {
        char number[64];
        // A number is written with two decimals and decoded as a string: 3 becomes { "default" :
        // "3.00" }. Wrapped then sees the braces and leaves it alone.
        snprintf(number, sizeof(number), "%.2f", Arg_GetReal(args, 0));
        text = StringWrapped(number);
    }
    // Drops a UTF-8 byte order mark. Left in place, it would hide the opening brace from Wrapped,
    // and an object would be taken for a plain string.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    text = Wrapped(text);
    int32_t error = 0;
    json_value* json = json_tokener_parse(text.c_str(), &error);
    // Text that only looks like an object gets a second chance as a string: {abc} fails to parse,
    // then succeeds as { "default" : "{abc}" }. The second call overwrites error, so the check
    // below judges the last attempt.
    if (error != 0)
        json = json_tokener_parse(StringWrapped(text).c_str(), &error);
    if (error != 0)
        return;
    Json_SetReal(result, double(DsMap_FromJson(json)));
    json_value_put(json);
}

void F_JsonStringify(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc < 1) {
        Error_Print("json_stringify expects a parameter");
        return;
    }
    bool tooDeep = false;
    json_value* json = Json_FromRValue(&args[0], &tooDeep);
    // Too deep a value reports the error and leaves the result untouched, unlike F_JsonEncode,
    // which has already set a null string.
    if (tooDeep) {
        Json_ReportTooDeep("json_stringify");
        return;
    }
    RValue_SetString(&result, json_value_to_text(json));
    json_value_put(json);
}

void F_JsonParse(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc < 1 || RValue_Kind(&args[0]) != VALUE_STRING) {
        Error_Print("json_parse : expects a string argument");
        return;
    }
    // From here on undefined is the answer unless parsing succeeds. The argument check above
    // returns earlier and leaves the result as it was.
    RValue_Free(&result);
    RValue_SetUndefined(&result);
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
