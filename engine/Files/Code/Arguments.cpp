/*
 * Reads script arguments as C++ values. The getters switch on the value's kind; most of them send
 * digit texts and structs through Reread, which converts to a number and calls a getter again, and
 * a kind that does not fit is reported and answered with a fallback. Texts made from other kinds
 * live in a chain of scratch blocks until Arg_FreeScratch, above a floor that nested users raise
 * and lower in pairs. ArgSettled, ArgItems and Arg_Padded prepare arguments that must be converted
 * once, held or filled up.
 */
#include "Files/Code/Arguments.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSConvert.h"
#include "Files/Code/LightCall.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

const char* BuiltinName()
{
    return g_pCurrentBuiltin ? g_pCurrentBuiltin->name : "<unknown>";
}

// A light call is completed first: errors held back, the builtin goes on
// with the fallback and may copy the argument, under a full call's root.
void ReportKind(const RValue* args, int index, const char* expecting)
{
    LightCall_Complete();
    Error_Print("%s argument %d incorrect type (%s) %s", BuiltinName(), index + 1, RValue_KindName(&args[index]),
                expecting);
}

// Looks at the first character alone: "12abc" passes and is left to the number conversion, while
// "-5", " 5" and an empty text do not. The cast matters because isdigit is undefined for negative
// char values.
bool IsDigitText(const RValue* v)
{
    const char* text = RValue_Text(v);
    return text && isdigit(static_cast<unsigned char>(text[0]));
}

// Asked by Arg_ConvertFloat alone, so "-5" is read as a number there and reported by the other
// getters.
bool IsNegativeDigitText(const RValue* v)
{
    const char* text = RValue_Text(v);
    return text && text[0] == '-' && isdigit(static_cast<unsigned char>(text[1]));
}

// Digit texts and structs go through the JS-style ToNumber and are read
// again. A struct's conversion may run script code, which finds a light
// call's record as it would a full call's.
template <typename T>
T Reread(const RValue* v, bool allowInt64, T (*getter)(const RValue*, int))
{
    // The converted number serves as an argument list of one, hence index 0. It is freed after the
    // getter has read it. With allowInt64 the number may stay a 64-bit integer, which keeps digits
    // that a double would round past 2^53.
    LightCall_Complete();
    RValue number;
    RValue_SetUndefined(&number);
    JS_ToNumber(&number, v, allowInt64);
    const T result = getter(&number, 0);
    RValue_Free(&number);
    return result;
}

// Texts stay where they were handed out until the next reset: a full block is
// kept and a bigger one started rather than moving it.
struct ScratchBlock {
    // The next older block; g_Scratch is the newest, and texts are added to that one alone.
    ScratchBlock* previous;
    int32_t capacity;
    int32_t used;
    char data[1];
};

ScratchBlock* g_Scratch = nullptr;
// Resets keep what lies below: the floor block's first used bytes and every block older than it.
ScratchBlock* g_FloorBlock = nullptr;
int32_t g_FloorUsed = 0;

char* ScratchReserve(int32_t n)
{
    // The new block is at least half as large again as the last one. With 250 of 256 bytes used, a
    // request for 20 gives max(384, 270 * 3 / 2) = 405. A first request of 300 gives 450 instead
    // of 256.
    if (!g_Scratch || g_Scratch->used + n > g_Scratch->capacity) {
        int32_t capacity = g_Scratch ? g_Scratch->capacity * 3 / 2 : 256;
        const int32_t needed = ((g_Scratch ? g_Scratch->used : 0) + n) * 3 / 2;
        if (needed > capacity)
            capacity = needed;
        auto* block = static_cast<ScratchBlock*>(LX_ALLOC(sizeof(ScratchBlock) + size_t(capacity), false));
        block->previous = g_Scratch;
        block->capacity = capacity;
        block->used = 0;
        g_Scratch = block;
    }
    char* start = g_Scratch->data + g_Scratch->used;
    g_Scratch->used += n;
    g_ArgScratchHeld = true;
    return start;
}

}  // namespace

// True when a reset may have something to reclaim above the floor. It also implies that a block
// exists.
bool g_ArgScratchHeld = false;

// Needs at least one block, so call it while g_ArgScratchHeld is true. Pointers that Arg_GetString
// took from scratch since the floor was raised are invalid afterwards.
void Arg_FreeScratch()
{
    g_ArgScratchHeld = false;
    if (g_Scratch == g_FloorBlock) {
        g_Scratch->used = g_FloorUsed;
        return;
    }
    // The newest block is kept for the next texts.
    while (ScratchBlock* older = g_Scratch->previous) {
        // The floor block and those behind it hold texts still in use by whoever raised the floor.
        if (older == g_FloorBlock)
            break;
        // Unlinked before it is freed, so the chain stays whole. With blocks A (floor at 40), B
        // and C, this frees B, keeps C empty and sets A back to 40.
        g_Scratch->previous = older->previous;
        MemoryManager_Free(older);
    }
    g_Scratch->used = 0;
    if (g_FloorBlock)
        g_FloorBlock->used = g_FloorUsed;
}

// Protects the texts handed out so far from resets by a nested user. The result must go back to
// Arg_LowerScratchFloor, in reverse order when floors are nested.
ArgScratchFloor Arg_RaiseScratchFloor()
{
    const ArgScratchFloor previous{g_FloorBlock, g_FloorUsed};
    g_FloorBlock = g_Scratch;
    g_FloorUsed = g_Scratch ? g_Scratch->used : 0;
    g_ArgScratchHeld = false;
    return previous;
}

void Arg_LowerScratchFloor(ArgScratchFloor previous)
{
    g_FloorBlock = static_cast<ScratchBlock*>(previous.block);
    g_FloorUsed = previous.used;
    // Texts between the old floor and the raised one count again. If the outer user stood at 30
    // over a floor of 10, then 30 != 10 makes the flag true and its next reset reclaims them.
    g_ArgScratchHeld = g_Scratch && (g_Scratch != g_FloorBlock || g_Scratch->used != g_FloorUsed);
}

double Arg_GetReal(const RValue* args, int index)
{
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->real;
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_INT64:
        // Past 2^53 a double cannot hold every integer, so the value may be rounded.
        return double(v->v64);
    case VALUE_STRING:
        if (IsDigitText(v))
            return Reread<double>(v, false, Arg_GetReal);
        break;
    case VALUE_OBJECT:
        return Reread<double>(v, false, Arg_GetReal);
    default:
        break;
    }
    ReportKind(args, index, "expecting a Number (VXGR)");
    return 0;
}

float Arg_ConvertFloat(const RValue* args, int index)
{
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return float(v->real);
    case VALUE_INT32:
    case VALUE_REF:
        return float(v->v32);
    case VALUE_INT64:
        return float(v->v64);
    case VALUE_STRING:
        if (IsDigitText(v) || IsNegativeDigitText(v))
            return Reread<float>(v, false, Arg_GetFloat);
        break;
    case VALUE_OBJECT:
        return Reread<float>(v, false, Arg_GetFloat);
    default:
        break;
    }
    ReportKind(args, index, "expecting a Number (VXGF)");
    return 0;
}

int32_t Arg_ConvertInt32(const RValue* args, int index)
{
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // Keeps the low 32 bits: 4294967301 reads as 5. Arg_ConvertIndex holds such a value at
        // 2147483647 instead.
        return int32_t(uint32_t(uint64_t(Real_ToInt64(v->real))));
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_INT64:
        return int32_t(uint32_t(uint64_t(v->v64)));
    case VALUE_STRING:
        if (IsDigitText(v))
            return Reread<int32_t>(v, false, Arg_GetInt32);
        break;
    case VALUE_OBJECT:
        return Reread<int32_t>(v, false, Arg_GetInt32);
    default:
        break;
    }
    ReportKind(args, index, "expecting a Number (VXGI32)");
    return 0;
}

int32_t Arg_ConvertIndex(const RValue* args, int index)
{
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_ToIndex(v->real);
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_INT64:
        // Clamped before the cast, since a plain cast would wrap 4294967296 to 0, a valid index.
        return int32_t(std::clamp<int64_t>(v->v64, INT32_MIN, INT32_MAX));
    case VALUE_STRING:
        if (IsDigitText(v))
            return Reread<int32_t>(v, true, Arg_GetIndex);
        break;
    case VALUE_OBJECT:
        return Reread<int32_t>(v, true, Arg_GetIndex);
    default:
        break;
    }
    ReportKind(args, index, "expecting a Number (VXGI32)");
    return 0;
}

uint32_t Arg_GetUInt32(const RValue* args, int index)
{
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // Negative reals go through a signed 32-bit integer, so -1 becomes 4294967295. The others
        // go through 64 bits because 3000000000 fits uint32_t but not int32_t.
        if (v->real < 0)
            return uint32_t(Real_ToInt32(v->real));
        return uint32_t(uint64_t(Real_ToInt64(v->real)));
    case VALUE_INT32:
    case VALUE_REF:
        return uint32_t(v->v32);
    case VALUE_INT64:
        return uint32_t(uint64_t(v->v64));
    case VALUE_STRING:
        if (IsDigitText(v))
            return Reread<uint32_t>(v, false, Arg_GetUInt32);
        break;
    case VALUE_OBJECT:
        return Reread<uint32_t>(v, false, Arg_GetUInt32);
    default:
        break;
    }
    ReportKind(args, index, "expecting a Number (VXGU32)");
    return 0;
}

int64_t Arg_GetInt64(const RValue* args, int index)
{
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_ToInt64(v->real);
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_INT64:
        return v->v64;
    case VALUE_STRING:
        if (IsDigitText(v))
            return Reread<int64_t>(v, true, Arg_GetInt64);
        break;
    case VALUE_OBJECT:
        return Reread<int64_t>(v, true, Arg_GetInt64);
    default:
        break;
    }
    ReportKind(args, index, "expecting a Number");
    return 0;
}

// Numbers count as true from above one half, integers from 1, so 0.5 and -1 are both false. A
// struct is tested for null without conversion, so no script code runs. Texts are reported, even
// digit texts.
bool Arg_GetBool(const RValue* args, int index)
{
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
        return v->real > 0.5;
    case VALUE_BOOL:
        return v->real != 0.0;
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32 > 0;
    case VALUE_INT64:
        return v->v64 > 0;
    case VALUE_PTR:
    case VALUE_OBJECT:
        return v->ptr != nullptr;
    case VALUE_UNDEFINED:
        return false;
    default:
        break;
    }
    ReportKind(args, index, "expecting a Boolean (VXGB)");
    return false;
}

// Converts no texts or structs. The fallback is -1 here, not the 0 of the number getters.
intptr_t Arg_GetPointer(const RValue* args, int index)
{
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
        return intptr_t(Real_ToInt64(v->real));
    case VALUE_INT32:
    case VALUE_REF:
        return v->v32;
    case VALUE_INT64:
        return intptr_t(v->v64);
    case VALUE_PTR:
        return reinterpret_cast<intptr_t>(v->ptr);
    default:
        break;
    }
    ReportKind(args, index, "expecting a Number or Pointer");
    return -1;
}

void* Arg_GetPointerStrict(const RValue* args, int index)
{
    const RValue* v = &args[index];
    if (RValue_Kind(v) == VALUE_PTR)
        return v->ptr;
    ReportKind(args, index, "expecting a Pointer");
    return nullptr;
}

// Never returns null. A string argument gives its own text, which lasts as long as that string;
// other kinds give a scratch copy, which lasts until the next reset.
const char* Arg_GetString(const RValue* args, int index)
{
    const RValue* v = &args[index];
    switch (RValue_Kind(v)) {
    case VALUE_STRING:
        return v->str && v->str->text ? v->str->text : g_EmptyText;
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_REF:
    case VALUE_INT64:
    case VALUE_OBJECT: {
        // Converted before scratch room is reserved, because a struct's conversion may run script
        // code that uses the scratch blocks itself.
        char* text = RValue_ToNewString(v);
        const size_t length = strlen(text);
        char* copy = ScratchReserve(int32_t(length + 1));
        memcpy(copy, text, length + 1);
        MemoryManager_Free(text);
        return copy;
    }
    default:
        break;
    }
    ReportKind(args, index, "expecting a String (VXGS)");
    return g_EmptyText;
}

ArgSettled::ArgSettled(const RValue* args, int index, ArgAs as) : m_argument(&args[index])
{
    RValue_SetUnset(&m_value);
    // The value stays unset when there is nothing to convert. The argument is kept by pointer, so
    // the caller's list must outlive this object.
    if (as == ArgAs::Itself || RValue_Kind(m_argument) != VALUE_OBJECT)
        return;
    // As in Reread, the conversion below may run script code, which needs the full call record.
    LightCall_Complete();
    RValue converted;
    RValue_SetUndefined(&converted);
    if (as == ArgAs::Text)
        RValue_SetStringAdopt(&converted, RValue_ToNewString(m_argument));
    else
        JS_ToNumber(&converted, m_argument, as == ArgAs::Int64);
    // A plain assignment hands over ownership, so converted must not be freed here.
    m_value = converted;
}

ArgItems::ArgItems(const RefDynamicArrayOfRValue* array, int32_t count) : ArgItems(array->items, count) { }

// Copies the items, so the source array may change while they are in use. The extra slot keeps the
// allocation from being empty at count 0, and the 64-bit product cannot wrap.
ArgItems::ArgItems(const RValue* items, int32_t count)
    : m_values(static_cast<RValue*>(LX_ALLOC(sizeof(RValue) * (uint64_t(count) + 1), true))), m_count(count)
{
    for (int32_t i = 0; i < m_count; ++i) {
        RValue_SetUndefined(&m_values[i]);
        RValue_Copy(&m_values[i], &items[i]);
    }
    // Registered once every slot is filled, so the collector sees no unfinished value.
    m_held = std::make_unique<GCHeldValues>(m_values, m_count);
}

ArgItems::~ArgItems()
{
    // The collector's hold ends first; otherwise it would still cover values that are being freed.
    m_held.reset();
    for (int32_t i = 0; i < m_count; ++i)
        RValue_Free(&m_values[i]);
    MemoryManager_Free(m_values);
}

const RValue* Arg_FirstOrUndefined(int argc, const RValue* args)
{
    static const RValue undefined = [] {
        RValue v;
        RValue_SetUndefined(&v);
        return v;
    }();
    return argc > 0 ? args : &undefined;
}

// Requires slots >= argc. The arguments are copied bitwise without taking references, so the
// originals must outlive the result and its values must not be freed. With argc 2 and slots 4,
// entries 2 and 3 are undefined.
std::unique_ptr<RValue[]> Arg_Padded(const RValue* args, int32_t argc, int32_t slots)
{
    std::unique_ptr<RValue[]> padded(new RValue[size_t(slots)]);
    if (argc > 0)
        memcpy(padded.get(), args, sizeof(RValue) * size_t(argc));
    for (int32_t i = argc; i < slots; ++i)
        RValue_SetUndefined(&padded[i]);
    return padded;
}
