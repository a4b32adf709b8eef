/*
 * Converts script values between kinds by JavaScript-style rules and builds the comparison
 * operators on those conversions. Objects are first reduced to a primitive by calling their own
 * valueOf and toString, and the result then takes the same path as a plain number, string or bool.
 * The int-returning functions share one result code: 0 for success, 1 for a failed conversion, and
 * 2 passed up unchanged from a method call. Because a conversion can run script, temporary values
 * sit in scoped holders that release them on each way out. Loose equality converts one operand at
 * a time and looks at the pair again, while strict equality converts nothing.
 */
#include "Files/Code/JS/JSConvert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Files/Code/JS/JSObject.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Code/Value/NumberText.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo31 = 2147483648.0;

// VALUE_REF counts as a number and is read as its 32-bit payload. Bool is left out, so that loose
// equality can convert it in a round of its own.
bool IsNumberKind(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_REF;
}

bool IsIntegerKind(uint32_t kind)
{
    return kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_REF;
}

bool IsNullish(uint32_t kind)
{
    return kind == VALUE_UNDEFINED || kind == VALUE_NULL;
}

bool IsPrimitiveKind(uint32_t kind)
{
    return IsNumberKind(kind) || kind == VALUE_BOOL || kind == VALUE_STRING || IsNullish(kind);
}

// The number a numeric or bool value stands for.
double NumberOf(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_INT32:
    case VALUE_REF:
        return double(v->v32);
    case VALUE_INT64:
        return double(v->v64);
    // Reals and bools both keep their value in the real field, so they share this case.
    default:
        return v->real;
    }
}

int64_t IntegerOf(const RValue* v)
{
    return RValue_Kind(v) == VALUE_INT64 ? v->v64 : int64_t(v->v32);
}

// Two integer kinds are compared as 64-bit integers, because large ones lose digits as doubles:
// 9007199254740993 and 9007199254740992 differ here but would be equal after conversion. With a
// real on either side both go through double, and a NaN equals nothing.
bool NumbersEqual(const RValue* a, const RValue* b)
{
    if (IsIntegerKind(RValue_Kind(a)) && IsIntegerKind(RValue_Kind(b)))
        return IntegerOf(a) == IntegerOf(b);
    return NumberOf(a) == NumberOf(b);
}

// Gives an empty text for a string value without a buffer, so callers can use strlen and strcmp
// without a null check.
const char* TextOf(const RValue* v)
{
    const char* text = v->str ? v->str->text : nullptr;
    return text ? text : "";
}

// Writes the payload as raw 64 bits, so the same helper can store an integer or the bit pattern of
// a real. It releases nothing that out held before.
void SetKind(RValue* out, uint32_t kind, int64_t payload)
{
    out->v64 = payload;
    out->flags = 0;
    out->kind = kind;
}

void SetText(RValue* out, const char* text)
{
    RValue_CreateString(out, text);
    out->flags = 0;
}

// A value released when the scope ends, also when a script exception leaves it.
struct JSConvertScopedValue {
    RValue value;

    // Starts as undefined so that the destructor has a valid value to free even when nothing was
    // ever stored.
    JSConvertScopedValue() { RValue_SetUndefined(&value); }
    ~JSConvertScopedValue() { RValue_Free(&value); }
    JSConvertScopedValue(const JSConvertScopedValue&) = delete;
    JSConvertScopedValue& operator=(const JSConvertScopedValue&) = delete;

    // Hands the value and its reference over to out.
    void MoveTo(RValue* out)
    {
        *out = value;
        // The reference now belongs to out, so the holder forgets it; otherwise the destructor
        // would release it a second time.
        RValue_SetUndefined(&value);
    }
};

// A copy that holds its own reference.
void CopyValue(RValue* out, const RValue* v)
{
    // The 64-bit copy covers whichever payload field is in use. For kinds that own something,
    // RValue_CopyPayload then replaces the bare pointer copy with a counted one.
    out->v64 = v->v64;
    out->flags = 0;
    out->kind = v->kind;
    if (RValue_Owns(v))
        RValue_CopyPayload(out, v);
}

// Bytes of one UTF-8 sequence from its lead byte; 0 for a stray continuation byte.
int JSConvert_SequenceLength(unsigned char lead)
{
    // The ranges are tested in rising order, so each test needs only its upper bound. Lead 0xE2
    // passes the first three and gives 3; 0x82 is a continuation byte and gives 0, as do leads
    // from 0xF8 up.
    if (lead < 0x80)
        return 1;
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return lead < 0xF8 ? 4 : 0;
}

// The code point at p, or -1 for a malformed or cut-off sequence; never reads at or past end.
int DecodeForward(const char* p, const char* end, int* length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    const int n = JSConvert_SequenceLength(bytes[0]);
    // A bad lead or a sequence cut off by end advances by one byte, so a caller that steps by
    // length still makes progress.
    if (n == 0 || n > end - p) {
        *length = 1;
        return -1;
    }
    *length = n;
    if (n == 1)
        return bytes[0];
    // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For E2 82 AC the value goes from 0x2 to 0x82 and then to 0x20AC.
    int cp = bytes[0] & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (bytes[i] & 0x3F);
    }
    return cp;
}

// The start of the last code point before end, and the code point (-1 when malformed).
int DecodeBackward(const char* start, const char* end, const char** at)
{
    const char* p = end - 1;
    // Steps back over continuation bytes to a possible lead, looking at no more than four bytes,
    // the longest sequence accepted, and never before start.
    while (p > start && end - p < 4 && (static_cast<unsigned char>(*p) & 0xC0) == 0x80)
        --p;
    int length;
    const int cp = DecodeForward(p, end, &length);
    // The sequence found must finish exactly at end. If it does not, the last byte is stray, and
    // it alone is reported as malformed.
    if (length != end - p) {
        *at = end - 1;
        return -1;
    }
    *at = p;
    return cp;
}

void SetNaN(RValue* out, bool asInt64)
{
    SetKind(out, asInt64 ? VALUE_INT64 : VALUE_REAL, JS_NAN_BITS);
}

// Reads the digits after a "0x" prefix. "0x1F" gives the real 31, while "0x80000000" is above
// INT32_MAX and becomes a VALUE_INT64 of 2147483648; the int64 flag forces that kind for small
// values too. No digit at all gives NaN.
void HexToNumber(RValue* out, const char* p, const char* end, bool int64)
{
    if (p == end || !Number_IsHexDigit(*p, 16)) {
        SetNaN(out, false);
        return;
    }
    uint64_t value = 0;
    for (; p < end && Number_IsHexDigit(*p, 16); ++p) {
        // Setting bit 0x20 turns an upper-case letter into lower case, so 'F' and 'f' both give
        // 15.
        const int digit = *p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10;
        value = value * 16 + uint64_t(digit);
    }
    const bool asInt64 = int64 || value > uint64_t(INT32_MAX);
    if (p != end)
        SetNaN(out, asInt64);
    else if (asInt64)
        SetKind(out, VALUE_INT64, int64_t(value));
    else
        RValue_SetReal(out, double(value));
}

bool SliceEquals(const char* start, const char* end, const char* text)
{
    const size_t length = strlen(text);
    return size_t(end - start) == length && memcmp(start, text, length) == 0;
}

// Trims white space from both ends by whole code points, then tries the special forms before
// strtod. The whole trimmed text has to be a number: "12px" becomes NaN, not 12. This function has
// no failure result, so bad text shows up only as NaN.
void TextToNumber(RValue* out, const char* text, bool int64)
{
    const char* start = text;
    const char* end = text + strlen(text);
    while (start < end) {
        int length;
        if (!Number_IsWhitespace(DecodeForward(start, end, &length)))
            break;
        start += length;
    }
    while (end > start) {
        const char* at;
        if (!Number_IsWhitespace(DecodeBackward(start, end, &at)))
            break;
        end = at;
    }
    // An empty text, or one of white space only, counts as 0 and not as NaN.
    if (start == end) {
        RValue_SetReal(out, 0.0);
        return;
    }
    if (end - start >= 2 && start[0] == '0' && (start[1] == 'x' || start[1] == 'X')) {
        HexToNumber(out, start + 2, end, int64);
        return;
    }
    if (SliceEquals(start, end, "Infinity") || SliceEquals(start, end, "+Infinity")) {
        RValue_SetReal(out, std::numeric_limits<double>::infinity());
        return;
    }
    if (SliceEquals(start, end, "-Infinity")) {
        RValue_SetReal(out, -std::numeric_limits<double>::infinity());
        return;
    }
    const char c = *start;
    // strtod also accepts words such as "inf" and "nan", so a text that starts with a letter is
    // turned into NaN before it gets there.
    if (c != '+' && c != '-' && c != '.' && (c < '0' || c > '9')) {
        SetNaN(out, false);
        return;
    }
    // Only white space follows end, which strtod never consumes.
    char* parsed;
    const double d = strtod(start, &parsed);
    if (parsed != end)
        SetNaN(out, false);
    else
        RValue_SetReal(out, d);
}

// A code point of the comparison's own decoding: the lead byte alone decides
// the length, continuation bytes give their low 6 bits, and the text's end bounds it.
int DecodeForComparison(const unsigned char* p, size_t remaining, size_t* length)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        *length = 1;
        return lead;
    }
    size_t n;
    int cp;
    if (lead & 0x10) {
        n = 4;
        cp = lead & 0x07;
    } else if (lead & 0x20) {
        n = 3;
        cp = lead & 0x0F;
    } else {
        n = 2;
        cp = lead & 0x1F;
    }
    // Cutting the length to what remains keeps the loop inside the text and the caller's position
    // at or before its end.
    if (n > remaining)
        n = remaining;
    for (size_t i = 1; i < n; ++i)
        cp = (cp << 6) | (p[i] & 0x3F);
    *length = n;
    return cp;
}

// Settles the prefix cases first, then lets the first differing code point decide. Equal texts
// count as a prefix of each other and give false; "ab" is less than "abc", and "abc" is not less
// than "ab".
bool StringLessThan(const char* a, const char* b)
{
    const size_t la = strlen(a);
    const size_t lb = strlen(b);
    if (lb <= la && memcmp(a, b, lb) == 0)
        return false;
    if (la < lb && memcmp(a, b, la) == 0)
        return true;
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    size_t i = 0;
    size_t j = 0;
    while (i < la && j < lb) {
        size_t na;
        size_t nb;
        const int ca = DecodeForComparison(pa + i, la - i, &na);
        const int cb = DecodeForComparison(pb + j, lb - j, &nb);
        if (ca != cb)
            return ca < cb;
        i += na;
        j += nb;
    }
    Error_Print("I don't think we should get here...");
    return true;
}

// Expects both values to have the same kind. Strings compare by text and objects by identity.
// Number kinds fall to the default and give false, so callers must compare numbers before they
// come here.
bool SameKindEqual(const RValue* a, const RValue* b)
{
    switch (RValue_Kind(a)) {
    case VALUE_STRING:
        return strcmp(TextOf(a), TextOf(b)) == 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
        return a->obj == b->obj;
    case VALUE_BOOL:
        return a->real == b->real;
    default:
        return false;
    }
}

// A loose-equality operand after one conversion step; owns what it holds.
struct Operand {
    const RValue* value;
    RValue held;

    // Until the first conversion, value points at the caller's operand and held owns nothing, so a
    // comparison without conversions takes no reference.
    explicit Operand(const RValue* v) : value(v) { RValue_SetUndefined(&held); }
    ~Operand() { RValue_Free(&held); }
    Operand(const Operand&) = delete;
    Operand& operator=(const Operand&) = delete;

    void Replace(JSConvertScopedValue* converted)
    {
        // The caller must have finished reading value by now, because it may point at held, which
        // is freed here.
        RValue_Free(&held);
        converted->MoveTo(&held);
        value = &held;
    }
};

int ConvertOperand(Operand* operand, bool toPrimitive, const char* message)
{
    JSConvertScopedValue converted;
    const int result = toPrimitive ? F_JS_ToPrimitive(&converted.value, operand->value, VALUE_REAL)
                                   : JS_ToNumber(&converted.value, operand->value, false);
    if (result != 0) {
        // A result of 2 comes from the method call itself and is passed on without a message.
        if (result == 1)
            Error_Print("%s", message);
        return result;
    }
    operand->Replace(&converted);
    return 0;
}

// A successful conversion means another round; a failure ends the loop.
int Converted(int result)
{
    return result == 0 ? -1 : result;
}

// One round of ==: 0 when decided (equal set), -1 when an operand was
// converted and the pair must be looked at again, else the failure result.
int LooseEqualsStep(Operand* x, Operand* y, bool* equal)
{
    const uint32_t kx = RValue_Kind(x->value);
    const uint32_t ky = RValue_Kind(y->value);
    *equal = false;
    if (IsNumberKind(kx) && IsNumberKind(ky)) {
        *equal = NumbersEqual(x->value, y->value);
        return 0;
    }
    if (kx == ky) {
        *equal = SameKindEqual(x->value, y->value);
        return 0;
    }
    if (IsNullish(kx) && IsNullish(ky)) {
        *equal = true;
        return 0;
    }
    // Two bools were already settled by the equal-kind test, so exactly one side is a bool here.
    if (kx == VALUE_BOOL || ky == VALUE_BOOL) {
        JSConvertScopedValue number;
        Operand* side = kx == VALUE_BOOL ? x : y;
        RValue_SetReal(&number.value, side->value->real);
        side->Replace(&number);
        return -1;
    }
    if (IsNumberKind(kx) && ky == VALUE_STRING)
        return Converted(ConvertOperand(y, false, "Failed to convert right-hand-side of == to a number."));
    if (kx == VALUE_STRING && IsNumberKind(ky))
        return Converted(ConvertOperand(x, false, "Failed to convert left-hand-side of == to a number."));
    if ((IsNumberKind(kx) || kx == VALUE_STRING) && ky == VALUE_OBJECT)
        return Converted(ConvertOperand(y, true, "Failed to convert right-hand-side of == to a primitive."));
    if (kx == VALUE_OBJECT && (IsNumberKind(ky) || ky == VALUE_STRING))
        return Converted(ConvertOperand(x, true, "Failed to convert left-hand-side of == to a primitive."));
    // Pairs with no conversion rule are unequal: null == 0 ends here with equal still false, even
    // though null converts to 0 elsewhere.
    return 0;
}

int ToPrimitiveForComparison(RValue* out, const RValue* value)
{
    const int result = F_JS_ToPrimitive(out, value, VALUE_REAL);
    if (result == 1)
        Error_Print("Comparison failed to convert left argument to primitive value.");
    return result;
}

// Numbers answer <; a NaN leaves out undefined.
void NumberLessThan(RValue* out, double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) {
        RValue_SetUndefined(out);
        return;
    }
    bool less;
    // Equality goes first, so the infinity tests below know that the other side is a different
    // value; infinity against itself is therefore not less.
    if (a == b)
        less = false;
    else if (a == std::numeric_limits<double>::infinity())
        less = false;
    else if (b == std::numeric_limits<double>::infinity())
        less = true;
    else if (b == -std::numeric_limits<double>::infinity())
        less = false;
    else if (a == -std::numeric_limits<double>::infinity())
        less = true;
    else
        less = a < b;
    RValue_SetReal(out, less ? 1.0 : 0.0);
}

// Two strings compare as text, any other pair as numbers: "10" is less than "9", but "10" is not
// less than 9. If the left conversion fails, the right one is not tried and out is left alone.
int PrimitivesLessThan(RValue* out, const RValue* a, const RValue* b)
{
    if (RValue_Kind(a) == VALUE_STRING && RValue_Kind(b) == VALUE_STRING) {
        RValue_SetReal(out, StringLessThan(TextOf(a), TextOf(b)) ? 1.0 : 0.0);
        return 0;
    }
    RValue na;
    RValue nb;
    // Both start as a real 0 so that the frees at the end are valid even when a conversion stopped
    // early.
    RValue_SetReal(&na, 0.0);
    RValue_SetReal(&nb, 0.0);
    int result = JS_ToNumber(&na, a, false);
    if (result == 0)
        result = JS_ToNumber(&nb, b, false);
    if (result == 0)
        NumberLessThan(out, NumberOf(&na), NumberOf(&nb));
    RValue_Free(&na);
    RValue_Free(&nb);
    return result;
}

int ToInt32Common(RValue* out, const RValue* value, bool isSigned)
{
    RValue number;
    RValue_SetReal(&number, 0.0);
    const int result = JS_ToNumber(&number, value, false);
    if (result != 0)
        return result;
    double wrapped;
    if (RValue_Kind(&number) == VALUE_INT64) {
        // Takes the low 32 bits straight from the integer, since a detour through double could
        // round a large value. The text "0xFFFFFFFF" arrives here as 4294967295.
        wrapped = double(uint32_t(uint64_t(number.v64)));
    } else {
        const double d = NumberOf(&number);
        if (std::isnan(d) || std::isinf(d) || d == 0.0) {
            RValue_SetReal(out, 0.0);
            return 0;
        }
        // Drops the fraction and wraps into 0 to 4294967295. fmod keeps the sign of its input, so
        // -1 stays -1 and becomes 4294967295 by the addition below.
        wrapped = std::fmod(std::trunc(d), kTwo32);
        if (wrapped < 0)
            wrapped += kTwo32;
    }
    // Moves the upper half of the range below zero for the signed form: 4294967295 becomes -1 and
    // 2147483648 becomes -2147483648.
    if (isSigned && wrapped >= kTwo31)
        wrapped -= kTwo32;
    // Adding 0.0 turns a negative zero into a plain one; -0.5 truncates to such a zero.
    RValue_SetReal(out, wrapped + 0.0);
    return 0;
}

}  // namespace

// A primitive is copied with its own reference and the hint plays no part. Objects go through
// their methods, so this call can run script.
int F_JS_ToPrimitive(RValue* out, const RValue* value, int hint)
{
    const uint32_t kind = RValue_Kind(value);
    if (IsPrimitiveKind(kind)) {
        CopyValue(out, value);
        return 0;
    }
    if (kind == VALUE_OBJECT)
        return JS_OrdinaryToPrimitive(value->obj, out, hint);
    Error_Print("unhandled type for F_JS_ToPrimitive (%d)", int(kind));
    return 1;
}

int JS_OrdinaryToPrimitive(VXObjectBase* obj, RValue* out, int hint)
{
    if (!obj)
        return 1;
    const bool numberHint = hint == VALUE_REAL || hint == VALUE_INT32 || hint == VALUE_INT64;
    const bool isDate = obj->className && strcmp(obj->className, "Date") == 0;
    // A string hint asks toString first and a number hint valueOf. With any other hint an object
    // of class "Date" prefers toString and the rest prefer valueOf.
    const bool stringFirst = hint == VALUE_STRING || (!numberHint && isDate);
    const char* const order[2] = {stringFirst ? "toString" : "valueOf", stringFirst ? "valueOf" : "toString"};
    for (const char* name : order) {
        JSConvertScopedValue method;
        JS_GetPropertyValue(obj, &method.value, name);
        if (!JS_IsCallable(&method.value))
            continue;
        JSConvertScopedValue result;
        // A result of 2 stops the search at once, without trying the other method.
        if (Method_CallIfMethod(obj, &result.value, &method.value, 0, nullptr) == 2)
            return 2;
        // An answer that is itself an object is dropped and the second method gets its turn. When
        // neither gives a primitive, the conversion fails with 1.
        if (IsPrimitiveKind(RValue_Kind(&result.value))) {
            result.MoveTo(out);
            return 0;
        }
    }
    return 1;
}

int JS_ToNumber(RValue* out, const RValue* value, bool int64)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        RValue_SetReal(out, value->real);
        return 0;
    case VALUE_INT32:
    case VALUE_REF:
        RValue_SetReal(out, double(value->v32));
        return 0;
    case VALUE_INT64:
        RValue_SetReal(out, double(value->v64));
        return 0;
    case VALUE_UNDEFINED:
        RValue_SetReal(out, std::numeric_limits<double>::quiet_NaN());
        return 0;
    case VALUE_NULL:
        RValue_SetReal(out, 0.0);
        return 0;
    case VALUE_STRING:
        TextToNumber(out, TextOf(value), int64);
        return 0;
    case VALUE_OBJECT: {
        // An object with an instance id of 0 or more stands for that id, and none of its methods
        // is called.
        const int32_t instanceId = g_RuntimeServices.instanceId(value->obj);
        if (instanceId >= 0) {
            RValue_SetReal(out, instanceId);
            return 0;
        }
        JSConvertScopedValue primitive;
        const int result = F_JS_ToPrimitive(&primitive.value, value, VALUE_REAL);
        // The value is now a primitive, so this recursion goes one level deep at most.
        return result != 0 ? result : JS_ToNumber(out, &primitive.value, int64);
    }
    default:
        // Other kinds leave out untouched yet report success, so callers should preset it, as the
        // comparison and 32-bit helpers do with 0.
        return 0;
    }
}

int JS_ToString(RValue* out, const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: {
        const double d = NumberOf(value);
        // Also catches negative zero, which therefore prints as "0" without a sign.
        if (d == 0.0) {
            SetText(out, "0");
            return 0;
        }
        char text[256];
        Number_Format(text, &d, 0, sizeof(text));
        SetText(out, text);
        return 0;
    }
    case VALUE_STRING:
        CopyValue(out, value);
        return 0;
    case VALUE_UNDEFINED:
        SetText(out, "undefined");
        return 0;
    case VALUE_NULL:
        SetText(out, "null");
        return 0;
    case VALUE_BOOL:
        SetText(out, value->real != 0.0 ? "true" : "false");
        return 0;
    case VALUE_OBJECT: {
        JSConvertScopedValue primitive;
        // The string hint makes toString run before valueOf, the reverse of the order JS_ToNumber
        // uses.
        const int result = F_JS_ToPrimitive(&primitive.value, value, VALUE_STRING);
        return result != 0 ? result : JS_ToString(out, &primitive.value);
    }
    default:
        SetText(out, "[[unknown]]");
        return 0;
    }
}

// Converts nothing and runs no script: an object is true whatever its valueOf would return. The
// text "0" is true, since only an empty string is false.
bool JS_ToBoolean(const RValue* value)
{
    const uint32_t kind = RValue_Kind(value);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: {
        const double d = NumberOf(value);
        return !(d == 0.0 || std::isnan(d));
    }
    case VALUE_OBJECT:
        return true;
    case VALUE_STRING:
        return TextOf(value)[0] != '\0';
    case VALUE_BOOL:
        return value->real != 0.0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return false;
    default:
        Error_Print("unhandled type (%d) for JS_ToBoolean", int(kind));
        return false;
    }
}

int JS_ToInt32(RValue* out, const RValue* value)
{
    return ToInt32Common(out, value, true);
}

int JS_ToUint32(RValue* out, const RValue* value)
{
    return ToInt32Common(out, value, false);
}

// Kinds must match exactly, so an int32 1 and a real 1 are not the same here, although
// JS_StrictEquals treats them as equal.
bool JS_SameValue(const RValue* a, const RValue* b)
{
    const uint32_t kind = RValue_Kind(a);
    if (kind != RValue_Kind(b))
        return false;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return a->real == b->real;
    case VALUE_INT32:
        return a->v32 == b->v32;
    case VALUE_INT64:
    case VALUE_REF:
        return a->v64 == b->v64;
    default:
        return SameKindEqual(a, b);
    }
}

int JS_LooseEquals(RValue* out, const RValue* a, const RValue* b)
{
    Operand x(a);
    Operand y(b);
    bool equal = false;
    int result;
    // The step function does all the work. Only a negative result asks for another round; 0 or a
    // failure code ends the loop.
    while ((result = LooseEqualsStep(&x, &y, &equal)) < 0) {
    }
    // Written after a failure too, where it is 0, so the return code has to be checked before out
    // is trusted.
    RValue_SetReal(out, equal ? 1.0 : 0.0);
    return result;
}

bool JS_StrictEquals(const RValue* a, const RValue* b)
{
    const uint32_t ka = RValue_Kind(a);
    const uint32_t kb = RValue_Kind(b);
    // Bool joins the number kinds here, so true, an int32 1 and a real 1 are all strictly equal to
    // one another.
    const bool numericA = IsNumberKind(ka) || ka == VALUE_BOOL;
    const bool numericB = IsNumberKind(kb) || kb == VALUE_BOOL;
    if (numericA && numericB)
        return NumbersEqual(a, b);
    if (ka != kb)
        return false;
    return SameKindEqual(a, b);
}

// Tells whether a is less than b; leftFirst changes only which operand is converted first. That
// order matters because converting an object can run script with side effects. Both must be
// primitives before the comparison, since the choice between text and number order depends on both
// kinds.
int JS_LessThan(RValue* out, const RValue* a, const RValue* b, bool leftFirst)
{
    JSConvertScopedValue pa;
    JSConvertScopedValue pb;
    int result;
    if (leftFirst) {
        result = ToPrimitiveForComparison(&pa.value, a);
        if (result == 0)
            result = ToPrimitiveForComparison(&pb.value, b);
    } else {
        result = ToPrimitiveForComparison(&pb.value, b);
        if (result == 0)
            result = ToPrimitiveForComparison(&pa.value, a);
    }
    return result != 0 ? result : PrimitivesLessThan(out, &pa.value, &pb.value);
}
