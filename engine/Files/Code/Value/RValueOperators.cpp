// The compound operators of compiled code: +=, -=, *=, /= and their
// integer-constant forms, each working in place on its left side.
#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// A VALUE_REAL is read straight from its field; RValue_GetReal converts every other kind.
double RealOf(const RValue* v)
{
    return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_GetReal(v);
}

// A bool keeps its value in the real field, so both kinds can share the same arithmetic on
// lhs->real.
bool IsRealLike(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_BOOL;
}

// Writes over the payload without releasing it, so a string must be passed to RValue_Free first,
// as -= and /= do.
void MakeReal(RValue* v, double d)
{
    v->real = d;
    v->kind = VALUE_REAL;
}

// Integer arithmetic that wraps instead of overflowing.
int32_t Wrap32(int64_t value)
{
    // Keeps the low 32 bits: 2147483647 + 1 arrives as 2147483648 and leaves as -2147483648.
    return int32_t(uint32_t(uint64_t(value)));
}
int64_t AddWrap(int64_t a, int64_t b)
{
    // Unsigned sums wrap modulo 2^64, while signed overflow would be undefined behaviour.
    return int64_t(uint64_t(a) + uint64_t(b));
}
int64_t SubWrap(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) - uint64_t(b));
}
int64_t MulWrap(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) * uint64_t(b));
}
int64_t DivWrap(int64_t a, int64_t b)
{
    // INT64_MIN / -1 has no 64-bit result and can trap, so it wraps to INT64_MIN. The divisor must
    // not be zero; RValue_DivAssign checks that before calling.
    return (a == INT64_MIN && b == -1) ? INT64_MIN : a / b;
}

}  // namespace

void RValue_OperatorTypeError(const char* op, const RValue* lhs, const RValue* rhs)
{
    // Both texts are new buffers owned by this function, so they are freed once the message is
    // printed.
    char* lhsText = RValue_ToNewString(lhs);
    char* rhsText = RValue_ToNewString(rhs);
    Error_Print("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, lhsText, int(RValue_Kind(lhs)), rhsText,
                int(RValue_Kind(rhs)));
    MemoryManager_Free(lhsText);
    MemoryManager_Free(rhsText);
}

RValue* RValue_AddAssign(RValue* lhs, const RValue* rhs)
{
    const uint32_t kind = RValue_Kind(lhs);
    if (IsRealLike(kind)) {
        lhs->real += RealOf(rhs);
    } else if (kind == VALUE_STRING) {
        // Only a string can be added to a string; with any other right side lhs stays as it was.
        if (RValue_Kind(rhs) != VALUE_STRING) {
            Error_Print("unable to add a number to string");
            return lhs;
        }
        // The joined text becomes the new record as it is: one copy per +=.
        const char* left = lhs->str ? lhs->str->text : nullptr;
        const char* right = rhs->str ? rhs->str->text : nullptr;
        char* joined = String_Concat(left, right);
        // Past the limit the string stays as it was, after the report.
        if (!joined && left && right)
            return lhs;
        // A null joined text gets here only when at least one side had no text. lhs takes over the
        // buffer, so it is not freed here.
        RValue_SetStringAdopt(lhs, joined);
    } else if (kind == VALUE_INT32) {
        // A real on the right turns lhs into a real: 3 += 0.5 gives 3.5. Any other kind is read as
        // an int32, so lhs stays an int32 even when an int64 is added, unlike in *=, where it
        // widens.
        if (RValue_Kind(rhs) == VALUE_REAL)
            MakeReal(lhs, double(lhs->v32) + rhs->real);
        else
            lhs->v32 = Wrap32(int64_t(lhs->v32) + RValue_GetInt32(rhs));
    } else if (kind == VALUE_INT64) {
        if (RValue_Kind(rhs) == VALUE_REAL)
            MakeReal(lhs, double(lhs->v64) + rhs->real);
        else
            lhs->v64 = AddWrap(lhs->v64, RValue_GetInt64(rhs));
    } else {
        RValue_OperatorTypeError("+=", lhs, rhs);
    }
    return lhs;
}

RValue* RValue_SubAssign(RValue* lhs, const RValue* rhs)
{
    const uint32_t kind = RValue_Kind(lhs);
    if (IsRealLike(kind)) {
        lhs->real -= RealOf(rhs);
    } else if (kind == VALUE_STRING) {
        // The number is read before the string is released, and only then is lhs overwritten: a
        // string that reads as 10, less 4, becomes the real 6.
        const double number = RValue_GetReal(lhs);
        RValue_Free(lhs);
        MakeReal(lhs, number - RealOf(rhs));
    } else if (kind == VALUE_INT32) {
        if (RValue_Kind(rhs) == VALUE_REAL)
            MakeReal(lhs, double(lhs->v32) - rhs->real);
        else
            lhs->v32 = Wrap32(int64_t(lhs->v32) - RValue_GetInt32(rhs));
    } else if (kind == VALUE_INT64) {
        if (RValue_Kind(rhs) == VALUE_REAL)
            MakeReal(lhs, double(lhs->v64) - rhs->real);
        else
            lhs->v64 = SubWrap(lhs->v64, RValue_GetInt64(rhs));
    } else {
        RValue_OperatorTypeError("-=", lhs, rhs);
    }
    return lhs;
}

RValue* RValue_MulAssign(RValue* lhs, const RValue* rhs)
{
    const uint32_t kind = RValue_Kind(lhs);
    const uint32_t rhsKind = RValue_Kind(rhs);
    const bool numeric = IsRealLike(kind) || kind == VALUE_INT32 || kind == VALUE_INT64;
    // A number times a string repeats the string: 3 *= "ab" gives "ababab". This has to come
    // before the arithmetic branches, which would convert the string to a number. A string on the
    // left is a type error instead.
    if (numeric && rhsKind == VALUE_STRING)
        return RValue_RepeatString(lhs, rhs);
    if (IsRealLike(kind)) {
        lhs->real *= RealOf(rhs);
    } else if (kind == VALUE_INT32) {
        if (rhsKind == VALUE_INT64) {
            // An int64 on the right widens lhs, so both the payload and the kind change.
            lhs->v64 = MulWrap(lhs->v32, rhs->v64);
            lhs->kind = VALUE_INT64;
        } else if (rhsKind == VALUE_INT32) {
            // The product of two int32 values fits in 64 bits, so only Wrap32 cuts it: 65536 *
            // 65536 is 4294967296, which wraps to 0.
            lhs->v32 = Wrap32(MulWrap(lhs->v32, rhs->v32));
        } else {
            MakeReal(lhs, double(lhs->v32) * RealOf(rhs));
        }
    } else if (kind == VALUE_INT64) {
        if (rhsKind == VALUE_INT64)
            lhs->v64 = MulWrap(lhs->v64, rhs->v64);
        else if (rhsKind == VALUE_INT32)
            lhs->v64 = MulWrap(lhs->v64, rhs->v32);
        else
            MakeReal(lhs, double(lhs->v64) * RealOf(rhs));
    } else {
        RValue_OperatorTypeError("*=", lhs, rhs);
    }
    return lhs;
}

RValue* RValue_DivAssign(RValue* lhs, const RValue* rhs)
{
    uint32_t kind = RValue_Kind(lhs);
    const uint32_t rhsKind = RValue_Kind(rhs);
    // A string on the left becomes a real first, and the local kind is changed with it so that the
    // branches below divide it as a real: a string that reads as 9, divided by 2, gives 4.5.
    if (kind == VALUE_STRING) {
        const double number = RValue_GetReal(lhs);
        RValue_Free(lhs);
        MakeReal(lhs, number);
        kind = VALUE_REAL;
    }
    const bool integerLhs = kind == VALUE_INT32 || kind == VALUE_INT64;
    const bool integerRhs = rhsKind == VALUE_INT32 || rhsKind == VALUE_INT64;
    if (integerLhs && integerRhs) {
        const int64_t divisor = rhsKind == VALUE_INT32 ? rhs->v32 : rhs->v64;
        // Only a pair of integers is stopped here, with lhs unchanged after the report. When
        // either side is not an integer the division is done in doubles, where a zero divisor
        // gives an infinity or NaN.
        if (divisor == 0) {
            Error_Print("divide by zero");
            return lhs;
        }
        if (kind == VALUE_INT32 && rhsKind == VALUE_INT32) {
            // Integer division drops the fraction towards zero: 7 / 2 is 3 and -7 / 2 is -3. The
            // most negative int32 divided by -1 is 2147483648 in 64 bits, and Wrap32 brings it
            // back to -2147483648.
            lhs->v32 = Wrap32(DivWrap(lhs->v32, divisor));
        } else {
            // With an int64 on either side the quotient is an int64, so an int32 lhs changes kind.
            lhs->v64 = DivWrap(kind == VALUE_INT32 ? lhs->v32 : lhs->v64, divisor);
            lhs->kind = VALUE_INT64;
        }
    } else if (IsRealLike(kind)) {
        lhs->real /= RealOf(rhs);
    } else if (integerLhs) {
        MakeReal(lhs, (kind == VALUE_INT32 ? double(lhs->v32) : double(lhs->v64)) / RealOf(rhs));
    } else {
        RValue_OperatorTypeError("/=", lhs, rhs);
    }
    return lhs;
}

RValue* RValue_AddIntAssign(RValue* lhs, int64_t n)
{
    switch (RValue_Kind(lhs)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        lhs->real += double(n);
        break;
    case VALUE_INT32:
        lhs->v32 = Wrap32(int64_t(lhs->v32) + n);
        break;
    case VALUE_INT64:
        lhs->v64 = AddWrap(lhs->v64, n);
        break;
    case VALUE_STRING:
        Error_Print("unable to add a number to string");
        break;
    // The constant is wrapped in a value only because the error report prints both sides as
    // values.
    default: {
        RValue number;
        RValue_SetReal(&number, double(n));
        RValue_OperatorTypeError("+=", lhs, &number);
        break;
    }
    }
    return lhs;
}

// Works on a copy in dst, so src keeps its value. The constant is passed as a real, so an integer
// src gives a real result: int32 7 less 2 is the real 5.
RValue* RValue_SubInt(RValue* dst, const RValue* src, int64_t n)
{
    RValue_Assign(dst, src);
    RValue number;
    RValue_SetReal(&number, double(n));
    return RValue_SubAssign(dst, &number);
}

RValue* RValue_MulInt(RValue* dst, const RValue* src, int64_t n)
{
    RValue_Assign(dst, src);
    RValue number;
    RValue_SetReal(&number, double(n));
    return RValue_MulAssign(dst, &number);
}

// The divisor is a real, so int32 7 divided by 2 gives 3.5, and the integer check for zero in
// RValue_DivAssign does not apply.
RValue* RValue_DivReal(RValue* dst, const RValue* src, double d)
{
    RValue_Assign(dst, src);
    RValue number;
    RValue_SetReal(&number, d);
    return RValue_DivAssign(dst, &number);
}

RValue* RValue_RepeatString(RValue* lhs, const RValue* rhs)
{
    // The count comes from lhs, which also receives the result, so it is read before lhs is
    // released below.
    const int32_t n = RValue_GetInt32(lhs);
    const char* piece = RValue_Text(rhs);
    const size_t pieceLength = piece ? strlen(piece) : 0;
    char* text = nullptr;
    // A zero or negative count, or an empty piece, leaves text null, and the result is then the
    // empty string.
    if (n > 0 && pieceLength > 0) {
        const size_t total = size_t(n) * pieceLength;
        text = static_cast<char*>(LX_ALLOC(total + 1, false));
        for (int32_t i = 0; text && i < n; ++i)
            memcpy(text + size_t(i) * pieceLength, piece, pieceLength);
        if (text)
            text[total] = '\0';
    }
    RValue_Free(lhs);
    RValue_SetUndefined(lhs);
    RValue_SetString(lhs, text ? text : "");
    // The buffer still belongs to this function after RValue_SetString, unlike the one += hands
    // over with RValue_SetStringAdopt.
    MemoryManager_Free(text);
    return lhs;
}
