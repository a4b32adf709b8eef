// Conversions of a value to a number, integer, truth value, pointer or text,
// the kind names, a value hash and the three-way comparison.
#pragma once

#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "Files/Code/Value/RValue.h"

// Truncation toward zero; NaN and out-of-range reals give the integer
// indefinite value (0x80000000, 0x8000000000000000). Where the processor's
// truncating conversions serve, they give that value themselves, so the
// range needs no test of its own.
inline int32_t Real_ToInt32(double d)
{
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_cvttsd_si32(_mm_set_sd(d));
#else
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return INT32_MIN;
    return int32_t(d);
#endif
}

inline int64_t Real_ToInt64(double d)
{
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_cvttsd_si64(_mm_set_sd(d));
#else
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return INT64_MIN;
    return int64_t(d);
#endif
}

double RValue_GetReal(const RValue* v);
int32_t RValue_GetInt32(const RValue* v);
int64_t RValue_GetInt64(const RValue* v);
bool RValue_GetBool(const RValue* v);
intptr_t RValue_GetPointer(const RValue* v);
uint32_t RValue_Hash(const RValue* v);
const char* RValue_KindName(const RValue* v);
// The kind word's low 24 bits, for callers that cannot use the inline form.
int RValue_GetKind(const RValue* v);
const char* RValue_KindNameOf(uint32_t kind, const VXObjectBase* object);

// Appends the text form of v to a growable buffer (cursor at the terminator,
// block start, capacity); the block may move.
void RValue_ToString(char** cursor, char** buffer, int* capacity, const RValue* v);
// Convenience: the text form in a new memory-manager block the caller frees.
char* RValue_ToNewString(const RValue* v);
// The nesting count of text conversions; while above 0 the visited set survives.
extern int g_RValueToStringDepth;

// The comparison epsilon of the runtime (math_set_epsilon).
extern double g_MathEpsilon;
// -1, 0, 1, or -2 when the two cannot be ordered.
int RValue_Compare(const RValue* lhs, const RValue* rhs, double epsilon, bool report);

bool String_ToReal(const char* text, double* out);
bool String_ToInt32(const char* text, int32_t* out);
bool String_ToInt64(const char* text, int64_t* out);
bool String_ToBool(const char* text, bool* out);
double String_ParseReal(const char* text, bool report, bool* failed);
int64_t String_ParseInt64(const char* text, bool report, bool* failed);
bool String_ParseBool(const char* text, bool report, bool* failed);

// The sorted set of arrays and structs being printed.
int StructVisit_Add(const void* object);
bool StructVisit_Contains(const void* object);
void StructVisit_Remove(int position, const void* object);
void StructVisit_Clear();
