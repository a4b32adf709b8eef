// The text form of every kind, used by string conversion, error messages and
// the debugger, with the guard that stops cycles through arrays and structs.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

// The number of RValue_ToString calls in progress. Zero marks an outermost call, which resets the
// visited set and the nesting count.
int g_RValueToStringDepth = 0;

namespace {

// How many arrays and structs enclose the value being printed: strings
// inside them are quoted.
int g_NestingCount = 0;

// Arrays and structs nested deeper than this print a warning in place of
// their contents: each level takes about a kilobyte of stack, more through a
// struct's "toString".
constexpr int kMaxNesting = 128;
// The text carries its own quotes, as strings inside an array do. It spells out the limit, so it
// must change together with kMaxNesting.
constexpr const char* kTooDeepText = "\"Warning: the value nests deeper than 128 levels\"";

// The arrays and structs being printed, sorted by address.
const void** g_Visited = nullptr;
// Entries in use; the block has room for g_VisitedCapacity and is kept from one conversion to the
// next.
int g_VisitedCount = 0;
int g_VisitedCapacity = 0;

constexpr int kVisitedInitialCapacity = 10;

// The first position whose address is not below the object's.
int Visited_LowerBound(const void* object)
{
    // Binary search over the half-open range from low to high. With entries at 10, 20 and 30,
    // looking for 20 gives 1, 25 gives 2 and 40 gives 3, which is the count, so callers must check
    // the bound before reading the entry.
    int low = 0;
    int high = g_VisitedCount;
    while (low < high) {
        const int mid = (low + high) / 2;
        // Compared as integers, because ordering pointers to unrelated objects with < is
        // unspecified.
        if (reinterpret_cast<uintptr_t>(g_Visited[mid]) < reinterpret_cast<uintptr_t>(object))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// The position must be that of an existing entry. Closing the gap keeps the rest sorted, which the
// binary search depends on.
void Visited_RemoveAt(int position)
{
    memmove(g_Visited + position, g_Visited + position + 1, sizeof(*g_Visited) * size_t(g_VisitedCount - position - 1));
    --g_VisitedCount;
}

// A value released when the scope ends, also when a script exception leaves it.
struct RValueToStringScopedValue {
    RValue value;

    // Starts as undefined so that the destructor has a valid value to release even if nothing is
    // ever stored.
    RValueToStringScopedValue() { RValue_SetUndefined(&value); }
    ~RValueToStringScopedValue() { RValue_Free(&value); }
    RValueToStringScopedValue(const RValueToStringScopedValue&) = delete;
    RValueToStringScopedValue& operator=(const RValueToStringScopedValue&) = delete;
};

// An array or struct being printed: in the visited set and counted as
// nesting until the scope ends, also when a script exception leaves it.
class VisitScope {
public:
    // StructVisit_Add does not look for duplicates, so the caller must have asked
    // StructVisit_Contains first. Nested scopes end in reverse order, so the position is right
    // again when this scope ends, even if a lower address shifted the entry meanwhile.
    explicit VisitScope(const void* object) : m_object(object), m_position(StructVisit_Add(object))
    {
        ++g_NestingCount;
    }
    ~VisitScope()
    {
        --g_NestingCount;
        StructVisit_Remove(m_position, m_object);
    }
    VisitScope(const VisitScope&) = delete;
    VisitScope& operator=(const VisitScope&) = delete;

private:
    const void* m_object;
    int m_position;
};

// Adds the bytes and a terminator at the cursor, moving the buffer when it lacks room. All three
// of cursor, buffer and capacity may change, so callers must not keep pointers into the buffer
// across a call.
void Append(char** cursor, char** buffer, int* capacity, const char* piece, size_t length)
{
    // Kept as an offset, because the old cursor points into a block that the reallocation may
    // release.
    const size_t used = *buffer ? size_t(*cursor - *buffer) : 0;
    const size_t needed = used + length + 1;
    if (!*buffer || needed > size_t(*capacity)) {
        const size_t doubled = size_t(*capacity) * 2;
        // Grows to double the size, or to what is needed if that is more: with capacity 64 and 60
        // bytes used, adding 10 gives 128, while adding 200 gives 262.
        const size_t grown = needed + 1 > doubled ? needed + 1 : doubled;
        *buffer = static_cast<char*>(LX_REALLOC(*buffer, grown));
        *capacity = int(grown);
        *cursor = *buffer + used;
    }
    memcpy(*cursor, piece, length);
    *cursor += length;
    **cursor = '\0';
}

void AppendText(char** cursor, char** buffer, int* capacity, const char* text)
{
    Append(cursor, buffer, capacity, text, strlen(text));
}

void AppendReal(char** cursor, char** buffer, int* capacity, double d)
{
    // NaN and the infinities are handled first, since they have no integer value to convert to
    // below.
    if (std::isnan(d)) {
        AppendText(cursor, buffer, capacity, "NaN");
        return;
    }
    if (std::isinf(d)) {
        AppendText(cursor, buffer, capacity, d < 0 ? "-inf" : "inf");
        return;
    }
    const int64_t whole = Real_ToInt64(d);
    // A value that survives the round trip through int64 prints without decimals: 3.0 gives "3",
    // while 3.14159 gives "3.14". Magnitudes too large for int64 fail the test and take the
    // two-decimal form.
    if (double(whole) == d) {
        char scratch[256];
        const int length = snprintf(scratch, sizeof(scratch), "%" PRId64, whole);
        Append(cursor, buffer, capacity, scratch, size_t(length));
        return;
    }
    // Large enough for the longest double in this form: 309 digits, a sign, the point and two
    // decimals.
    char scratch[512];
    const int length = snprintf(scratch, sizeof(scratch), "%.2f", d);
    Append(cursor, buffer, capacity, scratch, size_t(length));
}

void AppendString(char** cursor, char** buffer, int* capacity, const RValue* v)
{
    const char* text = RValue_Text(v);
    // A string value without text adds nothing, not even quotes inside an array.
    if (!text)
        return;
    if (g_NestingCount > 0)
        AppendText(cursor, buffer, capacity, "\"");
    AppendText(cursor, buffer, capacity, text);
    if (g_NestingCount > 0)
        AppendText(cursor, buffer, capacity, "\"");
}

void AppendArray(char** cursor, char** buffer, int* capacity, const RValue* v)
{
    RefDynamicArrayOfRValue* array = v->arr;
    // Has to be tested before the VisitScope below adds this array, or every array would look
    // recursive. A null array prints the same warning.
    if (!array || StructVisit_Contains(array)) {
        AppendText(cursor, buffer, capacity, "\"Warning: recursive array found\"");
        return;
    }
    if (g_NestingCount >= kMaxNesting) {
        AppendText(cursor, buffer, capacity, kTooDeepText);
        return;
    }
    VisitScope visit(array);
    AppendText(cursor, buffer, capacity, "[ ");
    // An element's "toString" may drop the array from what holds it (an
    // enclosing array's slot) and collect: the walk holds it meanwhile.
    RValue container = *v;
    const GCHeldValues held(&container, 1);
    // The length is read again on each pass, since an element's "toString" runs script code that
    // may resize the array.
    for (int32_t i = 0; i < array->length; ++i) {
        if (i > 0)
            AppendText(cursor, buffer, capacity, ",");
        RValueToStringScopedValue element;
        RValue_GetIndexed(&element.value, &container, g_pCurrentSelf, i, false, false);
        // Goes through RValue_ToString again; the depth is not zero by now, so the visited set and
        // nesting count carry on.
        RValue_ToString(cursor, buffer, capacity, &element.value);
    }
    AppendText(cursor, buffer, capacity, " ]");
}

// A struct prints what its "toString" returns.
void AppendStructText(char** cursor, char** buffer, int* capacity, VXObjectBase* object)
{
    // Without a slot id for "toString", or with a member that cannot be called, the struct prints
    // as nothing.
    const int32_t id = Variable_FindSlotId("toString");
    if (id < 0)
        return;
    RValueToStringScopedValue method;
    Variable_GetOnObject(object, id, ARRAY_INDEX_NO_INDEX, &method.value, false, false);
    if (!JS_IsCallable(&method.value))
        return;
    RValueToStringScopedValue result;
    Method_CallIfMethod(object, &result.value, &method.value, 0, nullptr);
    // The returned text is added as it is, without quotes, even when the struct is an array
    // element.
    if (const char* text = RValue_Text(&result.value))
        AppendText(cursor, buffer, capacity, text);
}

void AppendStruct(char** cursor, char** buffer, int* capacity, const RValue* v)
{
    VXObjectBase* object = v->obj;
    if (!object) {
        AppendText(cursor, buffer, capacity, "null");
        return;
    }
    if (StructVisit_Contains(object)) {
        AppendText(cursor, buffer, capacity, "\"Warning: recursive struct found\"");
        return;
    }
    if (g_NestingCount >= kMaxNesting) {
        AppendText(cursor, buffer, capacity, kTooDeepText);
        return;
    }
    VisitScope visit(object);
    AppendStructText(cursor, buffer, capacity, object);
}

// The format must hold exactly one conversion, and one that takes a long long, such as %lld or
// %016llX.
void AppendFormatted(char** cursor, char** buffer, int* capacity, const char* format, long long n)
{
    char scratch[256];
    const int length = snprintf(scratch, sizeof(scratch), format, n);
    Append(cursor, buffer, capacity, scratch, size_t(length));
}

void AppendValue(char** cursor, char** buffer, int* capacity, const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
        AppendReal(cursor, buffer, capacity, v->real);
        break;
    case VALUE_STRING:
        AppendString(cursor, buffer, capacity, v);
        break;
    case VALUE_ARRAY:
        AppendArray(cursor, buffer, capacity, v);
        break;
    case VALUE_PTR:
        // Prints the pointer's bits as 16 upper-case hex digits: 0x1A2B gives "0000000000001A2B".
        if (v->ptr)
            AppendFormatted(cursor, buffer, capacity, "%016llX", static_cast<long long>(v->v64));
        else
            AppendText(cursor, buffer, capacity, "null");
        break;
    case VALUE_UNDEFINED:
        AppendText(cursor, buffer, capacity, "undefined");
        break;
    case VALUE_OBJECT:
        AppendStruct(cursor, buffer, capacity, v);
        break;
    case VALUE_INT32:
        AppendFormatted(cursor, buffer, capacity, "%lld", v->v32);
        break;
    case VALUE_INT64:
        AppendFormatted(cursor, buffer, capacity, "%lld", static_cast<long long>(v->v64));
        break;
    case VALUE_BOOL:
        AppendText(cursor, buffer, capacity, v->real != 0.0 ? "1" : "0");
        break;
    case VALUE_REF:
        AppendFormatted(cursor, buffer, capacity, "ref %lld", v->v32);
        break;
    // An unset value is reported and adds no text; kinds without a case below add none either and
    // are not reported.
    case VALUE_UNSET:
        Error_Print("STRING argument is unset");
        break;
    default:
        break;
    }
}

}  // namespace

int StructVisit_Add(const void* object)
{
    if (g_VisitedCount == g_VisitedCapacity) {
        // Grows by half each time: 10, 15, 22, 33.
        const int capacity = g_VisitedCapacity == 0 ? kVisitedInitialCapacity
                                                    : g_VisitedCapacity + g_VisitedCapacity / 2;
        g_Visited = static_cast<const void**>(LX_REALLOC(g_Visited, sizeof(*g_Visited) * size_t(capacity)));
        g_VisitedCapacity = capacity;
    }
    const int position = Visited_LowerBound(object);
    // Opens a gap at the sorted place: adding 20 to entries 10 and 30 gives position 1 and moves
    // 30 up by one.
    memmove(g_Visited + position + 1, g_Visited + position, sizeof(*g_Visited) * size_t(g_VisitedCount - position));
    g_Visited[position] = object;
    ++g_VisitedCount;
    return position;
}

bool StructVisit_Contains(const void* object)
{
    const int position = Visited_LowerBound(object);
    // The bound is checked first, because the position equals the count when every entry lies
    // lower.
    return position < g_VisitedCount && g_Visited[position] == object;
}

void StructVisit_Remove(int position, const void* object)
{
    // The position from StructVisit_Add is tried first, which saves the search; it counts only if
    // the entry there is still this object.
    if (position >= 0 && position < g_VisitedCount && g_Visited[position] == object) {
        Visited_RemoveAt(position);
        return;
    }
    g_pErrorConsole->Output("This should not happen\n");
    // Keep the set exact: a stale entry would report a false recursion later.
    const int found = Visited_LowerBound(object);
    if (found < g_VisitedCount && g_Visited[found] == object)
        Visited_RemoveAt(found);
}

void StructVisit_Clear()
{
    g_VisitedCount = 0;
}

void RValue_ToString(char** cursor, char** buffer, int* capacity, const RValue* v)
{
    // Only an outermost call starts afresh. A conversion that a struct's "toString" makes while
    // running keeps the state, so a cycle through script code is still found.
    if (g_RValueToStringDepth == 0) {
        StructVisit_Clear();
        g_NestingCount = 0;
    }
    // Counted down in a destructor so that a script exception cannot leave the depth above zero,
    // which would stop later calls from resetting the state.
    struct DepthScope {
        DepthScope() { ++g_RValueToStringDepth; }
        ~DepthScope() { --g_RValueToStringDepth; }
    } depth;
    AppendValue(cursor, buffer, capacity, v);
}

// The caller owns the returned buffer and frees it with MemoryManager_Free.
char* RValue_ToNewString(const RValue* v)
{
    int capacity = 64;
    char* buffer = static_cast<char*>(LX_ALLOC(size_t(capacity), false));
    char* cursor = buffer;
    *buffer = '\0';
    try {
        RValue_ToString(&cursor, &buffer, &capacity, v);
    } catch (...) {
        // Append may have moved the text, but it updates this variable through its address, so the
        // current block is the one freed.
        MemoryManager_Free(buffer);
        throw;
    }
    return buffer;
}
