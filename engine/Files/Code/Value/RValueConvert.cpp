/*
 * Turns a script value into a C++ number, truth value, pointer, hash or kind name by switching on
 * its kind. Strings go through the String_To functions, which always write a result and tell by
 * their return whether the text was readable. Structs asked for a number are first converted to a
 * number value, which then passes through the same getter again. A getter that cannot convert
 * prints an error and gives zero or false. The String_Parse functions wrap the same parsers for
 * the comparison code, which decides itself whether a failure is printed.
 */
#include "Files/Code/Value/RValueConvert.h"

#include <climits>
#include <cstdlib>

#include "Files/Base/Checksum.h"
#include "Files/Base/Text_Compare.h"
#include "Files/Code/JS/JSConvert.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/ErrorPrint.h"

namespace {

// Indexed by kind, so the order must follow RValueKind from VALUE_REAL (0) to VALUE_REF (15).
const char* const kKindNames[] = {
    "number", "string", "array", "ptr",      "vec3", "undefined", "struct",   "int32",
    "vec4",   "vec44",  "int64", "accessor", "null", "bool",      "iterator", "ref",
};

// strtod, strtoll and %s need a real string, so null becomes empty text, which then fails to parse
// as a number.
const char* TextOrEmpty(const char* text)
{
    return text ? text : "";
}

// A string value with neither record nor text converts to zero silently.
bool HasText(const RValue* v)
{
    return v->str && v->str->text;
}

// Structs convert through the JS-style ToNumber; the number is then
// converted again by the caller's function.
RValue StructToNumber(const RValue* v)
{
    RValue number;
    // The result starts as a real that owns nothing, so JS_ToNumber is not handed an uninitialised
    // kind.
    RValue_SetReal(&number, 0.0);
    JS_ToNumber(&number, v, false);
    return number;
}

}  // namespace

double RValue_GetReal(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->real;
    case VALUE_STRING: {
        if (!HasText(v))
            return 0.0;
        double d;
        // On failure d is still set, to 0, so it can be returned after the message. Text that
        // merely starts with a number passes silently: "12abc" gives 12.
        if (!String_ToReal(v->str->text, &d))
            Error_Print("unable to convert string \"%s\" to number", v->str->text);
        return d;
    }
    case VALUE_OBJECT: {
        RValue number = StructToNumber(v);
        const double d = RValue_GetReal(&number);
        // The temporary may own a reference, so it is released once its number has been read.
        RValue_Free(&number);
        return d;
    }
    case VALUE_INT32:
    case VALUE_REF:
        return double(v->v32);
    case VALUE_INT64:
        return double(v->v64);
    case VALUE_UNSET:
        Error_Print("REAL argument is unset");
        return 0.0;
    default:
        Error_Print("REAL argument incorrect type %s", RValue_KindName(v));
        return 0.0;
    }
}

// Too-large input ends differently by kind. For 3000000000, text clamps to 2147483647, a real
// gives -2147483648, and an int64 keeps its low 32 bits, -1294967296.
int32_t RValue_GetInt32(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_ToInt32(v->real);
    case VALUE_STRING: {
        if (!HasText(v))
            return 0;
        int32_t n;
        if (!String_ToInt32(v->str->text, &n))
            Error_Print("unable to convert string \"%s\" to integer", v->str->text);
        return n;
    }
    case VALUE_ARRAY:
        Error_Print("I32 argument is array");
        return 0;
    // One read serves the four kinds: on a little-endian machine v32 is the low half of v64, and
    // the cast drops the rest.
    case VALUE_PTR:
    case VALUE_INT32:
    case VALUE_REF:
    case VALUE_INT64:
        return int32_t(uint32_t(v->v64));
    case VALUE_UNDEFINED:
        Error_Print("I32 argument is undefined");
        return 0;
    case VALUE_OBJECT: {
        RValue number = StructToNumber(v);
        const int32_t n = RValue_GetInt32(&number);
        RValue_Free(&number);
        return n;
    }
    case VALUE_UNSET:
        Error_Print("I32 argument is unset");
        return 0;
    default:
        Error_Print("I32 argument incorrect type %d", int(RValue_Kind(v)));
        return 0;
    }
}

int64_t RValue_GetInt64(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_ToInt64(v->real);
    case VALUE_STRING: {
        if (!HasText(v))
            return 0;
        int64_t n;
        if (!String_ToInt64(v->str->text, &n))
            Error_Print("unable to convert string \"%s\" to int64", v->str->text);
        return n;
    }
    case VALUE_ARRAY:
        Error_Print("INT64 argument is array");
        return 0;
    case VALUE_PTR:
    case VALUE_INT64:
        return v->v64;
    // Must read v32, not v64: this sign-extends the number, so -1 stays -1, and ignores the upper
    // half of the payload.
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_UNDEFINED:
        Error_Print("I64 argument is undefined");
        return 0;
    case VALUE_OBJECT: {
        RValue number = StructToNumber(v);
        const int64_t n = RValue_GetInt64(&number);
        RValue_Free(&number);
        return n;
    }
    case VALUE_UNSET:
        Error_Print("I64 argument is unset");
        return 0;
    default:
        Error_Print("I64 argument incorrect type %d", int(RValue_Kind(v)));
        return 0;
    }
}

bool RValue_GetBool(const RValue* v)
{
    switch (RValue_Kind(v)) {
    // Not a test against zero: 0.5 and negative numbers are false, and the integer kinds below
    // likewise need a value above 0.
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->real > 0.5;
    case VALUE_STRING: {
        if (!HasText(v))
            return false;
        bool b;
        if (String_ToBool(v->str->text, &b))
            return b;
        Error_Print("unable to convert string \"%s\" to bool", v->str->text);
        return false;
    }
    case VALUE_ARRAY:
        Error_Print("bool argument is array");
        return false;
    // A struct is tested for a null pointer and not converted to a number, unlike in the numeric
    // getters.
    case VALUE_PTR:
    case VALUE_OBJECT:
        return v->ptr != nullptr;
    case VALUE_UNDEFINED:
        return false;
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32 > 0;
    case VALUE_INT64:
        return v->v64 > 0;
    case VALUE_UNSET:
        Error_Print("bool argument is unset");
        return false;
    default:
        Error_Print("bool argument incorrect type %d", int(RValue_Kind(v)));
        return false;
    }
}

intptr_t RValue_GetPointer(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return intptr_t(Real_ToInt64(v->real));
    case VALUE_STRING:
        // Text is read as hexadecimal, with or without 0x: "1F" gives 31. Unreadable text gives 0
        // without a message.
        return HasText(v) ? intptr_t(strtoll(v->str->text, nullptr, 16)) : 0;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_INT64:
        return intptr_t(v->v64);
    case VALUE_UNDEFINED:
        Error_Print("PTR argument is undefined");
        return 0;
    case VALUE_INT32:
    case VALUE_REF:
        return intptr_t(v->v32);
    case VALUE_UNSET:
        Error_Print("PTR argument is unset");
        return 0;
    default:
        Error_Print("PTR argument incorrect type %d", int(RValue_Kind(v)));
        return 0;
    }
}

uint32_t RValue_Hash(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
        // The fraction is dropped, so 1.2 and 1.9 share a hash, and 5.0 hashes like int32 5.
        return uint32_t(Real_ToInt32(v->real));
    case VALUE_STRING:
        return v->str ? CRC32_String(v->str->text) : 0;
    case VALUE_ARRAY:
        // Hashes the address of the item storage, not the elements, so arrays with equal contents
        // can differ.
        return v->arr ? uint32_t(reinterpret_cast<uintptr_t>(v->arr->items)) : 0;
    case VALUE_UNDEFINED:
        return 1;
    case VALUE_UNSET:
        Error_Print("HASH argument is unset");
        return uint32_t(v->v64);
    default:
        return uint32_t(v->v64);
    }
}

const char* RValue_KindNameOf(uint32_t kind, const VXObjectBase* object)
{
    kind &= KIND_MASK;
    // Structs and methods share one kind, so the object itself must be asked before the table is
    // used.
    if (kind == VALUE_OBJECT && object && object->IsMethod())
        return "method";
    // Catches VALUE_UNSET, whose number lies far past the table's end.
    if (kind >= sizeof(kKindNames) / sizeof(kKindNames[0]))
        return "unknown";
    return kKindNames[kind];
}

const char* RValue_KindName(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    // The payload is an object pointer for VALUE_OBJECT alone; passing it for other kinds would
    // make a number look like an address.
    return RValue_KindNameOf(kind, kind == VALUE_OBJECT ? v->obj : nullptr);
}

int RValue_GetKind(const RValue* v)
{
    return int(RValue_Kind(v));
}

bool String_ToReal(const char* text, double* out)
{
    // Replaces the pointer itself, because the return compares end with the very start that strtod
    // was given.
    text = TextOrEmpty(text);
    char* end;
    *out = strtod(text, &end);
    return end != text;
}

// Clamps rather than wraps: "3000000000" gives 2147483647 and still counts as parsed.
bool String_ToInt32(const char* text, int32_t* out)
{
    int64_t wide;
    const bool parsed = String_ToInt64(text, &wide);
    *out = wide > INT32_MAX ? INT32_MAX : wide < INT32_MIN ? INT32_MIN : int32_t(wide);
    return parsed;
}

// Reads base 10 and stops at the first other character: "3.7" gives 3 and "0x10" gives 0, both as
// successes. Values past the range come back from strtoll as the nearest limit.
bool String_ToInt64(const char* text, int64_t* out)
{
    text = TextOrEmpty(text);
    char* end;
    *out = strtoll(text, &end, 10);
    return end != text;
}

bool String_ToBool(const char* text, bool* out)
{
    text = TextOrEmpty(text);
    char* end;
    const double d = strtod(text, &end);
    // A leading number decides before the words are tried: "0.7" is true and "0" is false, both as
    // successes.
    if (end != text) {
        *out = d > 0.5;
        return true;
    }
    if (Text_CompareNoCase(text, "true") == 0) {
        *out = true;
        return true;
    }
    *out = false;
    // The result is already false; this only tells the word "false", a success, from unreadable
    // text.
    return Text_CompareNoCase(text, "false") == 0;
}

// Sets failed on an error but never clears it, so the caller must start it at false. The value
// returned with a failure is 0.
double String_ParseReal(const char* text, bool report, bool* failed)
{
    double d;
    if (!String_ToReal(text, &d)) {
        *failed = true;
        if (report)
            Error_Print("unable to convert string \"%s\" to float", TextOrEmpty(text));
    }
    return d;
}

int64_t String_ParseInt64(const char* text, bool report, bool* failed)
{
    int64_t n;
    if (!String_ToInt64(text, &n)) {
        *failed = true;
        if (report)
            Error_Print("unable to convert string \"%s\" to int64", TextOrEmpty(text));
    }
    return n;
}

bool String_ParseBool(const char* text, bool report, bool* failed)
{
    bool b;
    if (!String_ToBool(text, &b)) {
        *failed = true;
        if (report)
            Error_Print("unable to convert string \"%s\" to bool", TextOrEmpty(text));
        return false;
    }
    return b;
}
