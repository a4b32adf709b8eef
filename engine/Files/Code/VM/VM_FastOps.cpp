// Which instructions the fast loop runs inline, decided once when a buffer
// is prepared from the checked bytes.
#include "Files/Code/VM/VM_FastOps.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/VM/VM_ElementReference.h"
#include "Files/Code/VM/VM_Frame.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Debug/Profiler.h"
#include "Files/Script/Script.h"

bool g_VMFastPaths = true;

namespace {

// Kinds a value can have and still be copied and dropped as bytes: neither an
// owning kind nor a pointer that may own its object, nor unset.
[[gnu::always_inline]] inline bool VMFast_Plain(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    return !RValue_KindOwns(kind) && kind != VALUE_PTR && kind != VALUE_UNSET;
}

[[gnu::always_inline]] inline bool VMFast_Real(const uint8_t* p, double* out)
{
    const RValue* v = reinterpret_cast<const RValue*>(p);
    if (RValue_Kind(v) != VALUE_REAL)
        return false;
    *out = v->real;
    return true;
}

// A value from the stack, taken field by field: the forms that made it wrote
// it so, and a load of the whole would wait for their stores to land.
[[gnu::always_inline]] inline void VMFast_TakeValue(RValue* out, const uint8_t* p)
{
    out->v64 = VM_Load<int64_t>(p);
    out->flags = VM_Load<uint32_t>(p + 8);
    out->kind = VM_Load<uint32_t>(p + 12);
}

// The running frame's local cell a reference names; null past its cells.
[[gnu::always_inline]] inline RValue* VMFast_LocalSlot(const VMState* state, const uint8_t* operand)
{
    const uint32_t id = VM_Load<uint32_t>(operand) & REF_ID_MASK;
    if (id >= state->localCellCount)
        return nullptr;
    RValue* cell = state->localCells + id;
    // Cells are counted only where there are some: the forms' own checks for
    // null then need no test.
    if (!cell)
        __builtin_unreachable();
    return cell;
}

// A local that a store does not simply overwrite: an array (a store without
// an index keeps its owner) or an accessor.
[[gnu::always_inline]] inline bool VMFast_StoresThrough(const RValue* slot)
{
    const uint32_t kind = RValue_Kind(slot);
    return kind == VALUE_ARRAY || (kind == VALUE_OBJECT && slot->obj && slot->obj->objectKind == OBJECT_KIND_PROPERTY);
}

// The barrier's work outside a collection cycle is only to remember a child
// younger than its parent: the store of an object no younger skips the call.
// Local slots on the value stack are roots and have no parent.
[[gnu::always_inline]] inline void VMFast_Barrier(VXObjectBase* parent, VXObjectBase* child)
{
    if (!parent || !child || (!g_GC.cycleInProgress && child->generation >= parent->generation))
        return;
    GC_WriteBarrier(parent, child);
}

void VMFast_StoreOwning(VXObjectBase* locals, RValue* slot, RValue* value)
{
    if (RValue_Owns(slot) || RValue_Owns(value)) {
        GCRootScope root(locals);
        RValue_Assign(slot, value);
    } else {
        *slot = *value;
    }
    RValue_Free(value);
}

// Moves the value into the local slot as the store handler does: an owning
// value is copied with the locals object as the collector's parent, and the
// stack's value is released.
// The stores that copy the value and leave it as it is; false where the
// value's or the slot's ownership takes the general path.
[[gnu::always_inline]] inline bool VMFast_StoreLocalCopy(VXObjectBase* locals, RValue* slot, const RValue* value)
{
    // An object over a cell without a string or array: releasing either
    // object value does nothing, so only the barrier is left to do.
    const uint32_t slotKind = RValue_Kind(slot);
    if (RValue_Kind(value) == VALUE_OBJECT && (slotKind == VALUE_OBJECT || !RValue_KindOwns(slotKind))) {
        *slot = *value;
        VMFast_Barrier(locals, slot->obj);
        return true;
    }
    // An unset cell owns nothing either.
    if (VMFast_Plain(value) && (VMFast_Plain(slot) || slotKind == VALUE_UNSET)) {
        *slot = *value;
        return true;
    }
    return false;
}

[[gnu::always_inline]] inline void VMFast_StoreLocal(VXObjectBase* locals, RValue* slot, RValue* value)
{
    if (!VMFast_StoreLocalCopy(locals, slot, value))
        VMFast_StoreOwning(locals, slot, value);
}

// The member cell of a struct or an instance that a read or a store without
// an index may use as it stands, as the variable handlers find it; null
// where they would look further (an instance's builtin variable, the
// prototype, a member not there yet). The hint is the instruction's guess at
// the member's slot in the map: objects built alike hold a member in the
// same slot.
[[gnu::always_inline]] inline RValue* VMFast_MemberCell(VXObjectBase* object, const uint8_t* operand, int32_t* hint)
{
    if (!object)
        return nullptr;
    const int32_t id = int32_t(VM_Load<uint32_t>(operand) & REF_ID_MASK);
    if (object->objectKind != OBJECT_KIND_STRUCT &&
        (object->objectKind != OBJECT_KIND_INSTANCE || (id <= 9999 && id < g_BuiltinInstanceVariableCount)))
        return nullptr;
    if (object->slots)
        return id < object->slotCount ? &object->slots[id] : nullptr;
    const MemberMap::Entry* entry = object->members ? object->members->FindHinted(id, hint) : nullptr;
    return entry ? entry->value : nullptr;
}

// The member cell a store without an index writes on a struct, as the
// store handler finds or makes it; null where it would look further (an
// instance, a slot array, a prototype with a cell of that id, which may be
// an accessor that takes the store).
RValue* VMFast_MemberCellForStore(VXObjectBase* object, const uint8_t* operand, int32_t* hint)
{
    if (RValue* cell = VMFast_MemberCell(object, operand, hint))
        return cell;
    if (!object || object->objectKind != OBJECT_KIND_STRUCT || object->slots)
        return nullptr;
    const int32_t id = int32_t(VM_Load<uint32_t>(operand) & REF_ID_MASK);
    const VXObjectBase* prototype = object->prototype;
    if (prototype && (prototype->slots || (prototype->members && prototype->members->Find(id))))
        return nullptr;
    return object->FindOrAllocMember(id);
}

// A cell a read copies as it stands: set, and neither a pointer nor an
// accessor.
[[gnu::always_inline]] inline bool VMFast_Readable(const RValue* cell)
{
    const uint32_t kind = RValue_Kind(cell);
    if (kind == VALUE_UNSET || kind == VALUE_PTR)
        return false;
    return kind != VALUE_OBJECT || !cell->obj || cell->obj->objectKind != OBJECT_KIND_PROPERTY;
}

// A real that an int32 index or count takes as it stands.
[[gnu::always_inline]] inline bool VMFast_InInt32(double a)
{
    return a > -2147483649.0 && a < 2147483648.0;
}

// A local a store may overwrite as it stands: unset, or owning and pointing
// at nothing.
[[gnu::always_inline]] inline bool VMFast_Overwritable(const RValue* target)
{
    // The kinds are below 32 but for unset, whose low bits name no kind here.
    constexpr uint32_t kHolding = KIND_OWNING_MASK | 1u << VALUE_PTR;
    static_assert((VALUE_UNSET & 31) > VALUE_REF);
    return target && !((kHolding >> (target->kind & 31)) & 1);
}

// A value read as conv.v.b reads it, numbers and bools by their value and
// undefined as false; false for the kinds the handler must convert.
[[gnu::always_inline]] inline bool VMFast_Truth(const RValue* value, bool* outcome)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        *outcome = value->real > 0.5;
        return true;
    case VALUE_INT32:
        *outcome = value->v32 > 0;
        return true;
    case VALUE_INT64:
        *outcome = value->v64 > 0;
        return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        *outcome = false;
        return true;
    default:
        return false;
    }
}

// The cell that pushl X; push.v -9 N reads from the local's struct, where a
// read copies it as it stands; null otherwise.
[[gnu::always_inline]] inline const RValue* VMFast_LocalMember(const VMState* state, const uint8_t* operand,
                                                               int32_t* hint)
{
    const RValue* slot = VMFast_LocalSlot(state, operand);
    const RValue* cell = slot && RValue_Kind(slot) == VALUE_OBJECT ? VMFast_MemberCell(slot->obj, operand + 8, hint)
                                                                   : nullptr;
    return cell && VMFast_Readable(cell) ? cell : nullptr;
}

// The read's copy onto the stack: the collector's parent of a stack value is
// none, so only a string's or an array's count changes, and an array read
// without an owner takes the running self as its owner.
void VMFast_CopyOut(uint8_t* place, const RValue* cell)
{
    RValue* out = VM_Value(place);
    *out = *cell;
    const uint32_t kind = RValue_Kind(out);
    if (kind == VALUE_STRING && out->str) {
        RefString_AddRef(out->str);
    } else if (kind == VALUE_ARRAY && out->arr) {
        Array_AddRef(out->arr);
        Array_SetOwnerIfNone(out->arr);
    }
}

// pushaf's read of the element at at of array into place, as the handler
// does it; false where the handler has more to do.
bool VMFast_ReadElement(uint8_t* place, RefDynamicArrayOfRValue* array, int32_t at)
{
    if (at < 0 || at >= array->length || !VMFast_Readable(&array->items[at]))
        return false;
    Array_SetOwnerIfNone(array);
    VMFast_CopyOut(place, &array->items[at]);
    // The handler's copy has the root stack's top as its parent.
    const RValue* element = VM_Value(place);
    if ((RValue_Kind(element) == VALUE_OBJECT || RValue_Kind(element) == VALUE_ARRAY) && g_GCSettings.active)
        GC_WriteBarrier(GCRoot_Top(), static_cast<VXObjectBase*>(element->ptr));
    g_ArrayIndexError.failed = false;
    g_pCurrentArrayContainer = nullptr;
    return true;
}

// The array a value holds, or null.
[[gnu::always_inline]] inline RefDynamicArrayOfRValue* VMFast_ArrayIn(const RValue* value)
{
    return RValue_Kind(value) == VALUE_ARRAY ? value->arr : nullptr;
}

// The row an element reference names, as its array now stands, when it is
// an array; null otherwise, for any other value too.
[[gnu::always_inline]] inline RefDynamicArrayOfRValue* VMFast_RowOf(const RValue* reference)
{
    const RValue* row = VMElement_Is(reference) ? VMElement_Cell(reference) : nullptr;
    return row ? VMFast_ArrayIn(row) : nullptr;
}

// pushaf's work on the array value at container, or on the row an element
// reference there names: the element at at takes its place; false where
// the handler has more to do.
bool VMFast_TakeElement(RValue* container, int32_t at)
{
    // The reference owns nothing.
    if (VMElement_Is(container)) {
        RefDynamicArrayOfRValue* row = VMFast_RowOf(container);
        return row && VMFast_ReadElement(reinterpret_cast<uint8_t*>(container), row, at);
    }
    RefDynamicArrayOfRValue* array = RValue_Kind(container) == VALUE_ARRAY ? container->arr : nullptr;
    RValue element;
    if (!array || !VMFast_ReadElement(reinterpret_cast<uint8_t*>(&element), array, at))
        return false;
    // The container's release: its owner is set already.
    Array_Release(array);
    *container = element;
    return true;
}

// The array element a store may write as it stands, as the store handlers
// find it: an array this self may write without a copy, not immutable, the
// element within it and no accessor, or the element one past its end, which
// the array grows by (an append); null otherwise, a null array too.
RValue* VMFast_StoreElement(RefDynamicArrayOfRValue* array, int32_t at)
{
    if (!array)
        return nullptr;
    if ((array->owner != g_pCurrentSelf && array->refCount != 1) || (array->arrayFlags & ARRAY_FLAG_IMMUTABLE) ||
        at < 0 || at > array->length)
        return nullptr;
    if (at == array->length) {
        Array_SetOwnerIfNone(array);
        return Array_Append(array);
    }
    RValue* cell = &array->items[at];
    const bool accessor = RValue_Kind(cell) == VALUE_OBJECT && cell->obj &&
        cell->obj->objectKind == OBJECT_KIND_PROPERTY;
    if (accessor)
        return nullptr;
    Array_SetOwnerIfNone(array);
    return cell;
}

// The local's array, whose row at at push.v -7 A write names to the 2-D
// store after it, where the read handler finds that row as it stands: the
// array this self's or nobody's yet, the row within its length and holding
// an array. Null where the handler has more to do: a copy for this owner,
// growth, a cell to make an array of.
RefDynamicArrayOfRValue* VMFast_RowsForWrite(RValue* slot, int32_t at)
{
    RefDynamicArrayOfRValue* array = slot ? VMFast_ArrayIn(slot) : nullptr;
    if (!array || at < 0 || at >= array->length || (array->owner && array->owner != g_pCurrentSelf) ||
        RValue_Kind(&array->items[at]) != VALUE_ARRAY)
        return nullptr;
    Array_SetOwnerIfNone(array);
    g_pCurrentArrayContainer = array;
    return array;
}

// A set local's copy onto the stack.
[[gnu::always_inline]] inline void VMFast_PushLocal(uint8_t* place, const RValue* slot)
{
    if (!RValue_Owns(slot)) {
        *VM_Value(place) = *slot;
        return;
    }
    if (RValue_Kind(slot) == VALUE_OBJECT) {
        // The copy of an object: its barrier from the root stack's top, which
        // has nothing to do without a collector or a top.
        *VM_Value(place) = *slot;
        if (slot->obj && g_GCSettings.active) {
            if (VXObjectBase* parent = GCRoot_Top())
                VMFast_Barrier(parent, slot->obj);
        }
        return;
    }
    RValue_SetUndefined(VM_Value(place));
    RValue_Copy(VM_Value(place), slot);
}

// What a variable read leaves behind it.
[[gnu::always_inline]] inline void VMFast_ReadDone()
{
    g_VariableNotFound = false;
    g_ArrayIndexError.failed = false;
}

// The argument of the running frame that a push.v -13 names, or null past
// the frame's count.
[[gnu::always_inline]] inline const RValue* VMFast_Argument(const VMState* state, const uint8_t* operand)
{
    const int32_t slot = int32_t(VM_Load<uint32_t>(operand) & 0xFF);
    const VMFrame* frame = state->frame;
    return slot < frame->argumentCount ? &VM_FrameArguments(frame)[slot] : nullptr;
}

// The caller's pop.v.v into a local with that operand, done with a value
// that owns nothing; false where the store takes the general path.
[[gnu::always_inline]] inline bool VMFast_ReturnIntoLocal(const VMState* state, const uint8_t* operand,
                                                          const RValue* value)
{
    RValue* slot = VMFast_LocalSlot(state, operand);
    return slot && !VMFast_StoresThrough(slot) && VMFast_StoreLocalCopy(state->frame->locals, slot, value);
}

// The script a call names when its code is bytecode already prepared, so
// that the call can neither fail nor take the compiled path; null otherwise.
CScript* VMFast_BytecodeScript(const uint8_t* operand)
{
    CScript* script = Script_Get(VM_Load<int32_t>(operand) - FUNCTION_ID_SCRIPT_BASE);
    const CCode* code = script ? script->GetCode() : nullptr;
    const VMBuffer* buffer = code ? code->bytecode : nullptr;
    return buffer && buffer->handlers && !buffer->invalid && buffer->size > 0 ? script : nullptr;
}

// The prepared code a callv runs in the way of a script call, with the self
// value as self: a method over a script of prepared bytecode, bound to no
// self, with no enclosing scope to link locals to and no members of its own
// (a "length" among them pads the arguments), called on an object. Null
// where the handler has more to do.
CCode* VMFast_MethodCode(const RValue* function, const RValue* selfValue)
{
    if (RValue_Kind(function) != VALUE_OBJECT || !function->obj || function->obj->objectKind != OBJECT_KIND_METHOD)
        return nullptr;
    const auto* method = static_cast<const CScriptRef*>(function->obj);
    if (method->members || !method->script || RValue_Kind(&method->boundSelf) == VALUE_OBJECT)
        return nullptr;
    if (RValue_Kind(selfValue) != VALUE_OBJECT || !selfValue->obj)
        return nullptr;
    CCode* code = method->script->GetCode();
    const VMBuffer* buffer = code ? code->bytecode : nullptr;
    if (!buffer || !buffer->handlers || buffer->invalid || buffer->size <= 0)
        return nullptr;
    return (code->codeFlags & 4) || RValue_Kind(&method->scope) != VALUE_OBJECT ? code : nullptr;
}

// Makes room below the running frame for the deepest stack its code
// reaches, once per frame, so that no form has to look; returns the stack
// pointer, moved when the stack grew.
[[gnu::always_inline]] inline uint8_t* VMFast_Room(VMState* state, uint8_t* sp)
{
    const int32_t depth = state->frame->buffer->maxDepth;
    if (VM_OperandTop(state) - depth - state->stackBase >= VM_STACK_MARGIN)
        return sp;
    return VMStack_Grow(sp, state, depth);
}

// Whether a frame record fits below sp and nothing is traced: the rest of
// what a call needs to enter its frame inline.
[[gnu::always_inline]] inline bool VMFast_Roomy(const uint8_t* sp, const VMState* state)
{
    return !VM_Tracing() && sp - state->stackBase >= VM_STACK_MARGIN + int32_t(sizeof(VMFrame));
}

// Whether a call of prepared code with argc arguments at sp may enter its
// frame at once: nothing to trace, no missing arguments to add and room for
// the frame record.
[[gnu::always_inline]] inline bool VMFast_EntersInline(const CCode* code, int32_t argc, const uint8_t* sp,
                                                       const VMState* state)
{
    return argc >= (code->bytecode->argumentWord & 0x1FFF) && VMFast_Roomy(sp, state);
}

// A call cache entry that still holds: filled in this epoch, its script
// still over the same code. Its call has at least the declared arguments.
[[gnu::always_inline]] inline bool VMFast_CallCached(const VMCallCache& entry)
{
    return entry.epoch == g_VMCodeEpoch && entry.script->code == entry.code;
}

// Records the script a call entered inline, with its code, buffer, the
// instruction number of its entry and the room its frame takes: the record,
// the local slots and the deepest stack of its code. A callee the loop does
// not run takes more room than any stack has, and so the uncached way.
void VMFast_FillCallCache(VMCallCache* entry, CScript* script)
{
    CCode* code = script->code;
    VMBuffer* buffer = code->bytecode;
    entry->script = script;
    entry->code = code;
    entry->buffer = buffer;
    entry->entryIndex = VM_IndexAt(buffer->indexMap, buffer->entry, buffer->size);
    entry->room = buffer->fastOps && buffer->maxDepth >= 0
        ? int32_t(sizeof(VMFrame)) + VM_FrameLocalSlots(code, nullptr) * 16 + buffer->maxDepth
        : INT32_MAX;
    entry->epoch = g_VMCodeEpoch;
}

[[gnu::always_inline]] inline double VMFast_Arith(uint32_t opcode, double a, double b)
{
    return opcode == OP_ADD ? a + b : opcode == OP_SUB ? a - b : a * b;
}

// fmod(a, b), for whole numbers below 2^53 by integer division, which is
// exact there; a zero keeps a's sign, as fmod's does.
[[gnu::always_inline]] inline double VMFast_Remainder(double a, double b)
{
    constexpr double kExact = 9007199254740992.0;
    if (!(std::fabs(a) < kExact && std::fabs(b) < kExact))
        return std::fmod(a, b);
    const auto whole = int64_t(a);
    const auto divisor = int64_t(b);
    if (double(whole) != a || double(divisor) != b)
        return std::fmod(a, b);
    const double r = double(whole % divisor);
    return r == 0 ? std::copysign(0.0, a) : r;
}

// The integer quotient rem gives, both truncated towards zero, where the
// handler's 64-bit division takes them as they stand: a divisor from 1 up
// and within the int32 range (one below 1 is its error, one past the range
// truncates differently), a dividend within the int64 range.
[[gnu::always_inline]] inline bool VMFast_Quotient(double a, double b, double* out)
{
    const double divisor = std::fabs(b);
    if (!(divisor >= 1.0 && divisor < 2147483648.0 && std::fabs(a) < 9223372036854775808.0))
        return false;
    *out = double(int64_t(a) / int64_t(b));
    return true;
}

// div, rem or mod of two reals as the handler computes them; false where it
// reports a divisor of zero.
[[gnu::always_inline]] inline bool VMFast_Divide(uint32_t opcode, double a, double b, double* out)
{
    if (opcode == OP_DIV) {
        *out = a / b;
        return true;
    }
    if (opcode == OP_REM)
        return VMFast_Quotient(a, b, out);
    if (std::fabs(b) < 1e-10)
        return false;
    *out = VMFast_Remainder(a, b);
    return true;
}

// add, sub, mul, div, rem or mod of two reals; false where the handler
// reports a divisor of zero.
[[gnu::always_inline]] inline bool VMFast_Binary(uint32_t opcode, double a, double b, double* out)
{
    if (opcode == OP_ADD || opcode == OP_SUB || opcode == OP_MUL) {
        *out = VMFast_Arith(opcode, a, b);
        return true;
    }
    return VMFast_Divide(opcode, a, b, out);
}

// VMFast_Binary with a whole divisor, a pushi's: of the divisor's checks
// only that for zero is left, and mod of a whole real divides as integers
// without the divisor's test.
[[gnu::always_inline]] inline bool VMFast_ShortBinary(uint32_t opcode, double a, int32_t c, double* out)
{
    if (opcode != OP_REM && opcode != OP_MOD) {
        *out = opcode == OP_DIV ? a / double(c) : VMFast_Arith(opcode, a, double(c));
        return true;
    }
    if (c == 0)
        return false;
    if (opcode == OP_REM) {
        if (!(std::fabs(a) < 9223372036854775808.0))
            return false;
        *out = double(int64_t(a) / c);
        return true;
    }
    constexpr double kExact = 9007199254740992.0;
    const auto whole = std::fabs(a) < kExact ? int64_t(a) : 0;
    if (double(whole) != a) {
        *out = std::fmod(a, double(c));
        return true;
    }
    const int64_t r = whole % c;
    *out = r == 0 ? std::copysign(0.0, a) : double(r);
    return true;
}

// One side of a mixed pair as the handlers resolve it: a variable holding a
// real, a double or an int32, each a real; false for a variable holding
// anything else.
[[gnu::always_inline]] inline bool VMFast_Operand(uint32_t type, const uint8_t* p, double* out)
{
    if (type == VT_VAR)
        return VMFast_Real(p, out);
    *out = type == VT_DOUBLE ? VM_Load<double>(p) : double(VM_Load<int32_t>(p));
    return true;
}

[[gnu::always_inline]] inline int32_t VMFast_OperandWidth(uint32_t type)
{
    return type == VT_VAR ? 16 : type == VT_DOUBLE ? 8 : 4;
}

// Counts a branch a form takes or passes by; false for the one that
// drains the messages, every 4096th, which the handler counts.
[[gnu::always_inline]] inline bool VMFast_CountBranch()
{
    const uint32_t count = uint32_t(g_VMBranchCount) + 1;
    if ((count & 0xFFF) == 0)
        return false;
    g_VMBranchCount = int32_t(count);
    return true;
}

// The epsilon is positive, so the difference of two reals lies below the
// band, within it or above it: its place, 0, 1 or 2. Each comparison kind's
// nibble holds its outcome for the three places (kinds 1 to 6, the only
// ones bound to a form: <, <=, ==, !=, >=, >).
constexpr uint32_t kVMFastOutcomes = 0x44652314u;

// The place of a - b; false when the difference is not a number, which the
// handler settles.
[[gnu::always_inline]] inline bool VMFast_Place(double a, double b, uint32_t* place)
{
    const double d = a - b;
    if (std::isnan(d))
        return false;
    const double e = g_MathEpsilon;
    *place = 1 + uint32_t(d > e) - uint32_t(d < -e);
    return true;
}

// The typed comparison of two reals: a shift in place of a jump.
[[gnu::always_inline]] inline bool VMFast_Compare(uint32_t kind, double a, double b, bool* outcome)
{
    uint32_t place;
    if (!VMFast_Place(a, b, &place))
        return false;
    *outcome = (kVMFastOutcomes >> ((kind & 7) * 4 + place)) & 1;
    return true;
}

// Whether the bt or bf after a comparison of two reals goes, by the places
// at which it goes, bound with the form.
[[gnu::always_inline]] inline bool VMFast_Branches(int32_t places, double a, double b, bool* taken)
{
    uint32_t place;
    if (!VMFast_Place(a, b, &place))
        return false;
    *taken = (uint32_t(places) >> place) & 1;
    return true;
}

// Bytes each inline form takes in the code: the forms with an operand are
// bound only where it is there, the others only where it is not.
constexpr uint8_t kVMFastOpLength[] = {0,  12, 8,  4,  4,  4,  8,  8,  8,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  28,
                                       32, 28, 4,  8,  8,  8,  8,  8,  4,  28, 24, 4,  16, 8,  20, 20, 12, 4,  20, 40,
                                       32, 36, 44, 28, 28, 28, 4,  4,  8,  8,  4,  24, 20, 24, 16, 36, 8,  8,  8,  4,
                                       4,  4,  8,  4,  4,  4,  4,  16, 8,  16, 16, 12, 8,  20, 20, 12, 12, 12, 24, 16,
                                       24, 28, 16, 28, 8,  12, 24, 16, 16, 16, 20, 24, 8,  20, 12, 4,  8,  12, 8,  12};
static_assert(sizeof(kVMFastOpLength) == FASTOP_COUNT);
// Instructions each form stands for.
constexpr uint8_t kVMFastOpCount[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 4, 4, 1, 1, 1,
                                      1, 1, 1, 1, 4, 3, 1, 2, 1, 3, 3, 2, 2, 3, 6, 4, 5, 6, 4, 4, 4, 1, 1, 1, 1,
                                      1, 4, 3, 3, 3, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 2, 2, 2, 3, 3,
                                      2, 2, 2, 4, 2, 3, 4, 3, 4, 2, 2, 3, 3, 2, 2, 3, 4, 1, 3, 2, 1, 2, 3, 2, 3};
static_assert(sizeof(kVMFastOpCount) == FASTOP_COUNT);
constexpr int32_t VM_FastOpCount(uint8_t op)
{
    return kVMFastOpCount[op];
}

bool IsVar(uint32_t type)
{
    return type == VT_VAR;
}

// The form of a two-operand instruction by its operand types, or FASTOP_NONE.
VMFastOp PairForm(uint32_t word, VMFastOp vv, VMFastOp dv, VMFastOp vd)
{
    const uint32_t right = VM_Type1(word);
    const uint32_t left = VM_Type2(word);
    if (IsVar(right) && IsVar(left))
        return vv;
    if (right == VT_DOUBLE && IsVar(left))
        return dv;
    if (IsVar(right) && left == VT_DOUBLE)
        return vd;
    return FASTOP_NONE;
}

// A pair of a variable and a variable, a double or an int32, either on top,
// that the pair forms above do not take: the handlers compute it on two
// reals as they do those.
bool IsMixedPair(uint32_t word)
{
    const uint32_t right = VM_Type1(word);
    const uint32_t left = VM_Type2(word);
    const auto number = [](uint32_t type) { return type == VT_VAR || type == VT_DOUBLE || type == VT_INT; };
    return number(right) && number(left) && (IsVar(right) || IsVar(left));
}

// push.v of an argument of the running frame: scope -13 in the word, depth
// 0, no index and no write.
bool IsArgumentPush(uint32_t word, const uint8_t* operand)
{
    if (!VM_HasOperand(word) || VM_Short(word) != SCOPE_ARGUMENT_SCOPE)
        return false;
    const uint32_t reference = VM_Load<uint32_t>(operand);
    const uint32_t flags = REF_SCOPE_IN_WORD | REF_NO_INDEX | REF_INSTANCE_SCOPE | REF_FOR_WRITE;
    return (reference & flags) == (REF_SCOPE_IN_WORD | REF_NO_INDEX) && ((reference & REF_ID_MASK) >> 8) == 0;
}

// A reference word with its scope in the word, neither for writing nor of
// an instance scope; with or without an index as asked.
bool IsPlainReference(const uint8_t* operand, bool indexed)
{
    const uint32_t reference = VM_Load<uint32_t>(operand);
    const uint32_t flags = REF_SCOPE_IN_WORD | REF_NO_INDEX | REF_INSTANCE_SCOPE | REF_FOR_WRITE;
    return (reference & flags) == (indexed ? REF_SCOPE_IN_WORD : REF_SCOPE_IN_WORD | REF_NO_INDEX);
}

// A reference word with its scope in the word, for writing through an
// index, and not of an instance scope: with no index bit it grows the array.
bool IsRowReference(const uint8_t* operand)
{
    const uint32_t reference = VM_Load<uint32_t>(operand);
    return (reference & (REF_SCOPE_IN_WORD | REF_INSTANCE_SCOPE | REF_FOR_WRITE)) ==
        (REF_SCOPE_IN_WORD | REF_FOR_WRITE);
}

// push.v of a struct member or of a local array's element.
VMFastOp VariablePushForm(uint32_t word, const uint8_t* operand)
{
    const int32_t scope = VM_Short(word);
    if ((scope == SCOPE_STACKTOP || scope == SCOPE_SELF) && IsPlainReference(operand, false))
        return scope == SCOPE_SELF ? FASTOP_PUSH_SELF_MEMBER : FASTOP_PUSH_MEMBER;
    if (scope == SCOPE_LOCAL && IsPlainReference(operand, true))
        return FASTOP_PUSH_LOCAL_ELEMENT;
    if (scope == SCOPE_LOCAL && IsRowReference(operand))
        return FASTOP_PUSH_LOCAL_ROW;
    if (scope == SCOPE_GLOBAL && IsPlainReference(operand, false))
        return FASTOP_PUSH_GLOBAL;
    return FASTOP_NONE;
}

VMFastOp PushForm(uint32_t word, const uint8_t* operand)
{
    const uint32_t type = VM_Type1(word);
    if (type == VT_SHORT)
        return FASTOP_PUSH_SHORT;
    if (!VM_HasOperand(word))
        return FASTOP_NONE;
    if (type == VT_DOUBLE || type == VT_LONG)
        return FASTOP_PUSH8;
    if (type == VT_INT || type == VT_FLOAT || type == VT_BOOL)
        return FASTOP_PUSH4;
    if (type == VT_VAR && IsArgumentPush(word, operand))
        return FASTOP_PUSH_ARGUMENT;
    return type == VT_VAR ? VariablePushForm(word, operand) : FASTOP_NONE;
}

VMFastOp ConvForm(uint32_t word)
{
    if (VM_Mode(word) != 0)
        return FASTOP_NONE;
    if (IsVar(VM_Type1(word)) && VM_Type2(word) == VT_INT)
        return FASTOP_CONV_V_I;
    if (IsVar(VM_Type1(word)) && VM_Type2(word) == VT_BOOL)
        return FASTOP_CONV_V_B;
    if (!IsVar(VM_Type2(word)))
        return FASTOP_NONE;
    if (VM_Type1(word) == VT_DOUBLE)
        return FASTOP_CONV_D_V;
    if (VM_Type1(word) == VT_BOOL)
        return FASTOP_CONV_B_V;
    return VM_Type1(word) == VT_INT ? FASTOP_CONV_I_V : FASTOP_NONE;
}

// The form of add, sub, mul and set: by the operand types, or the mixed
// one; mode 0 for the arithmetic, kinds 1 to 6 for set.
VMFastOp ArithForm(uint32_t word, VMFastOp vv, VMFastOp dv, VMFastOp vd, VMFastOp mixed)
{
    const VMFastOp typed = PairForm(word, vv, dv, vd);
    if (typed != FASTOP_NONE)
        return typed;
    return IsMixedPair(word) ? mixed : FASTOP_NONE;
}

// The local store the handler table binds to its fast form, without an index.
VMFastOp PopForm(uint32_t word, const uint8_t* operand)
{
    if (!VM_HasOperand(word))
        return FASTOP_NONE;
    const int32_t scope = VM_Short(word);
    if (IsVar(VM_Type1(word)) && IsVar(VM_Type2(word)) && (scope == SCOPE_SELF || scope == SCOPE_STACKTOP) &&
        IsPlainReference(operand, false))
        return scope == SCOPE_SELF ? FASTOP_POP_SELF_MEMBER : FASTOP_POP_MEMBER;
    if (IsVar(VM_Type1(word)) && IsVar(VM_Type2(word)) && scope == SCOPE_GLOBAL && IsPlainReference(operand, false))
        return FASTOP_POP_GLOBAL;
    if (VM_FastForm(word, operand) != VM_FastPopLocal)
        return FASTOP_NONE;
    const uint32_t reference = VM_Load<uint32_t>(operand);
    if (reference & REF_NO_INDEX)
        return FASTOP_POP_LOCAL;
    return (reference & REF_SCOPE_IN_WORD) ? FASTOP_POP_LOCAL_ELEMENT : FASTOP_NONE;
}

VMFastOp ExtendedForm(int32_t shortField)
{
    switch (shortField) {
    case EXT_PUSHAF:
        return FASTOP_PUSH_ARRAY_ELEMENT;
    case EXT_POPAF:
        return FASTOP_POP_ARRAY_ELEMENT;
    case EXT_CHKINDEX:
        return FASTOP_CHECK_INDEX;
    case EXT_SETOWNER:
        return FASTOP_SET_OWNER;
    case EXT_SAVEAREF:
    case EXT_RESTOREAREF:
        return FASTOP_ARRAY_CONTAINER;
    default:
        return FASTOP_NONE;
    }
}

VMFastOp FormOf(uint32_t word, const uint8_t* operand)
{
    switch (VM_Opcode(word)) {
    case OP_PUSH:
        return PushForm(word, operand);
    case OP_PUSHI:
        return FASTOP_PUSH_SHORT;
    case OP_PUSHGLB:
        return VM_HasOperand(word) ? FASTOP_PUSHG : FASTOP_NONE;
    case OP_PUSHLOC:
        return VM_HasOperand(word) ? FASTOP_PUSH_LOCAL : FASTOP_NONE;
    case OP_POP:
        return PopForm(word, operand);
    case OP_POPZ:
        return IsVar(VM_Type1(word)) ? FASTOP_POPZ_V : FASTOP_NONE;
    case OP_CONV:
        return ConvForm(word);
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
        return VM_Mode(word) == 0
            ? ArithForm(word, FASTOP_ARITH_VV, FASTOP_ARITH_DV, FASTOP_ARITH_VD, FASTOP_ARITH_MIXED)
            : FASTOP_NONE;
    case OP_DIV:
    case OP_REM:
    case OP_MOD:
        return VM_Mode(word) == 0 &&
                (PairForm(word, FASTOP_DIVIDE, FASTOP_DIVIDE, FASTOP_DIVIDE) != FASTOP_NONE || IsMixedPair(word))
            ? FASTOP_DIVIDE
            : FASTOP_NONE;
    case OP_SET:
        return VM_Mode(word) >= 1 && VM_Mode(word) <= 6
            ? ArithForm(word, FASTOP_SET_VV, FASTOP_SET_DV, FASTOP_SET_VD, FASTOP_SET_MIXED)
            : FASTOP_NONE;
    case OP_CALL:
        return VM_FastForm(word, operand) == VM_FastCallScript ? FASTOP_CALL_SCRIPT
            : VM_FastForm(word, operand) == VM_FastCallBuiltin ? FASTOP_CALL_BUILTIN
                                                               : FASTOP_NONE;
    case OP_RET:
        return IsVar(VM_Type1(word)) ? FASTOP_RET_V : FASTOP_NONE;
    case OP_CALLV:
        return IsVar(VM_Type1(word)) ? FASTOP_CALLV : FASTOP_NONE;
    case OP_DUP:
        return FASTOP_DUP;
    case OP_B:
        return FASTOP_B;
    case OP_BT:
        return FASTOP_BT;
    case OP_BF:
        return FASTOP_BF;
    case OP_PUSHBLTN:
        return VM_HasOperand(word) ? FASTOP_PUSH_BUILTIN : FASTOP_NONE;
    case OP_EXTENDED:
        return ExtendedForm(VM_Short(word));
    default:
        return FASTOP_NONE;
    }
}

}  // namespace

VMFastOp VM_FastOpOf(uint32_t word, const uint8_t* operand)
{
    // The loop steps by the form's own length.
    const VMFastOp form = FormOf(word, operand);
    return kVMFastOpLength[form] == VM_InstructionLength(word) ? form : FASTOP_NONE;
}

namespace {

// The instructions from the n-th of a buffer's starts that a form may join.
struct JoinSlice {
    const uint8_t* at[6];
    uint8_t op[6];
    int32_t count;
};

bool IsDoublePush(const JoinSlice& s, int i)
{
    return s.op[i] == FASTOP_PUSH8 && VM_Type1(VM_Load<uint32_t>(s.at[i])) == VT_DOUBLE;
}

bool IsBranchOnOutcome(uint8_t op)
{
    return op == FASTOP_BT || op == FASTOP_BF;
}

// A two-operand form whose top operand has the type and whose other is a
// variable: add, sub or mul (by their own form for the type), or div, rem
// and mod.
bool IsOpOnVariable(const JoinSlice& s, int i, uint32_t top)
{
    const uint32_t word = VM_Load<uint32_t>(s.at[i]);
    if (VM_Type1(word) != top || VM_Type2(word) != VT_VAR)
        return false;
    return s.op[i] == FASTOP_DIVIDE || s.op[i] == (top == VT_DOUBLE ? FASTOP_ARITH_DV : FASTOP_ARITH_MIXED);
}

bool IsDoubleOp(const JoinSlice& s, int i)
{
    return IsOpOnVariable(s, i, VT_DOUBLE);
}

bool IsSet(uint8_t op)
{
    return op == FASTOP_SET_VV || op == FASTOP_SET_DV || op == FASTOP_SET_VD || op == FASTOP_SET_MIXED;
}

bool IsTwoOperandOp(uint8_t op)
{
    return op == FASTOP_ARITH_VV || op == FASTOP_ARITH_DV || op == FASTOP_ARITH_VD || op == FASTOP_ARITH_MIXED ||
        op == FASTOP_DIVIDE;
}

VMFastOp LocalJoin(const JoinSlice& s)
{
    if (s.count >= 4 && s.op[1] == FASTOP_PUSH_LOCAL && s.op[2] == FASTOP_PUSH_MEMBER && s.op[3] == FASTOP_ARITH_VV)
        return FASTOP_LOCALS_MEMBER_ARITH;
    if (s.count >= 4 && s.op[1] == FASTOP_CONV_V_I && s.op[2] == FASTOP_PUSH_LOCAL_ELEMENT &&
        s.op[3] == FASTOP_POP_LOCAL)
        return FASTOP_LOCAL_ELEMENT_AT_LOCAL_STORE;
    if (s.count >= 6 && s.op[1] == FASTOP_CONV_V_I && s.op[2] == FASTOP_PUSH_LOCAL_ELEMENT &&
        s.op[3] == FASTOP_PUSH_LOCAL && s.op[4] == FASTOP_CONV_V_I && s.op[5] == FASTOP_PUSH_ARRAY_ELEMENT)
        return FASTOP_ROW_OF_LOCAL_ELEMENT;
    if (s.count >= 4 && s.op[1] == FASTOP_CONV_V_I && s.op[2] == FASTOP_PUSH_LOCAL_ELEMENT &&
        s.op[3] == FASTOP_PUSH_MEMBER)
        return FASTOP_ELEMENT_MEMBER;
    if (s.count >= 4 && s.op[1] == FASTOP_CONV_V_I && s.op[2] == FASTOP_PUSH_LOCAL_ELEMENT &&
        s.op[3] == FASTOP_CALL_BUILTIN && (VM_Load<uint32_t>(s.at[3]) & 0xFFFF) == 1)
        return FASTOP_ELEMENT_LIGHT_CALL;
    if (s.count >= 3 && s.op[1] == FASTOP_CONV_V_I && s.op[2] == FASTOP_PUSH_LOCAL_ELEMENT)
        return FASTOP_LOCAL_ELEMENT_AT_LOCAL;
    if (s.count >= 3 && s.op[1] == FASTOP_CONV_V_I && s.op[2] == FASTOP_PUSH_LOCAL_ROW)
        return FASTOP_ROW_AT_LOCAL;
    if (s.count >= 3 && s.op[1] == FASTOP_CONV_V_I && s.op[2] == FASTOP_PUSH_ARRAY_ELEMENT)
        return FASTOP_ROW_ELEMENT_AT_LOCAL;
    if (s.count >= 3 && s.op[1] == FASTOP_CONV_V_I && s.op[2] == FASTOP_POP_LOCAL_ELEMENT)
        return FASTOP_STORE_AT_LOCAL;
    if (s.count >= 4 && s.op[1] == FASTOP_PUSH_MEMBER && s.op[2] == FASTOP_ARITH_VV && s.op[3] == FASTOP_POP_LOCAL)
        return FASTOP_LOCAL_MEMBER_ARITH_STORE;
    if (s.count >= 3 && s.op[1] == FASTOP_PUSH_MEMBER && s.op[2] == FASTOP_ARITH_VV)
        return FASTOP_LOCAL_MEMBER_ARITH;
    if (s.count >= 3 && s.op[1] == FASTOP_PUSH_MEMBER && s.op[2] == FASTOP_CALLV)
        return FASTOP_LOCAL_MEMBER_CALL;
    if (s.count >= 2 && s.op[1] == FASTOP_PUSH_MEMBER)
        return FASTOP_LOCAL_MEMBER;
    const bool stored = s.count >= 4 && s.op[3] == FASTOP_POP_LOCAL;
    if (s.count >= 4 && s.op[1] == FASTOP_PUSH_LOCAL && s.op[2] == FASTOP_SET_VV && IsBranchOnOutcome(s.op[3]))
        return FASTOP_LOCALS_COMPARE_BRANCH;
    if (s.count >= 3 && s.op[1] == FASTOP_PUSH_LOCAL && s.op[2] == FASTOP_ARITH_VV && !stored)
        return FASTOP_LOCALS_ARITH_PUSH;
    if (s.count >= 4 && s.op[1] == FASTOP_PUSH_LOCAL && s.op[2] == FASTOP_PUSH_SHORT && IsOpOnVariable(s, 3, VT_INT))
        return FASTOP_LOCALS_SHORT_OP;
    if (s.count >= 3 && IsDoublePush(s, 1) && IsDoubleOp(s, 2) && !stored)
        return FASTOP_LOCAL_CONSTANT_ARITH;
    if (s.count >= 4 && s.op[1] == FASTOP_PUSH_SHORT && IsOpOnVariable(s, 2, VT_INT) && s.op[3] == FASTOP_POP_LOCAL)
        return FASTOP_LOCAL_SHORT_OP_STORE;
    if (s.count >= 3 && s.op[1] == FASTOP_PUSH_SHORT && IsOpOnVariable(s, 2, VT_INT))
        return FASTOP_LOCAL_SHORT_OP;
    if (s.count >= 4 && IsDoublePush(s, 1) && s.op[2] == FASTOP_SET_DV && IsBranchOnOutcome(s.op[3]))
        return FASTOP_LOCAL_COMPARE_BRANCH;
    if (s.count >= 4 && IsDoublePush(s, 1) && IsDoubleOp(s, 2) && s.op[3] == FASTOP_POP_LOCAL)
        return s.count >= 5 && s.op[4] == FASTOP_B ? FASTOP_LOCAL_ARITH_CONSTANT_BRANCH : FASTOP_LOCAL_ARITH_CONSTANT;
    if (s.count >= 4 && s.op[1] == FASTOP_PUSH_LOCAL && s.op[2] == FASTOP_ARITH_VV && s.op[3] == FASTOP_POP_LOCAL)
        return FASTOP_LOCALS_ARITH;
    if (s.count >= 3 && s.op[1] == FASTOP_SET_VV && IsBranchOnOutcome(s.op[2]))
        return FASTOP_LOCAL_SET_BRANCH;
    if (s.count >= 2 && s.op[1] == FASTOP_POP_LOCAL)
        return FASTOP_LOCAL_COPY;
    if (s.count >= 2 && s.op[1] == FASTOP_CALL_BUILTIN && (VM_Load<uint32_t>(s.at[1]) & 0xFFFF) == 1)
        return FASTOP_LOCAL_LIGHT_CALL;
    return s.count >= 2 && s.op[1] == FASTOP_ARITH_VV ? FASTOP_LOCAL_OP : FASTOP_NONE;
}

VMFastOp ArgumentJoin(const JoinSlice& s)
{
    if (s.count >= 2 && s.op[1] == FASTOP_RET_V)
        return FASTOP_ARGUMENT_RETURN;
    if (s.count >= 2 && s.op[1] == FASTOP_ARITH_VV)
        return s.count >= 3 && s.op[2] == FASTOP_POP_LOCAL ? FASTOP_ARGUMENT_OP_STORE : FASTOP_ARGUMENT_OP;
    if (s.count >= 3 && s.op[1] == FASTOP_SET_VV && IsBranchOnOutcome(s.op[2]))
        return FASTOP_ARGUMENT_SET_BRANCH;
    if (s.count >= 2 && s.op[1] == FASTOP_POP_LOCAL)
        return FASTOP_ARGUMENT_STORE;
    if (s.count < 3 || !IsDoublePush(s, 1))
        return FASTOP_NONE;
    if (s.count == 6 && s.op[2] == FASTOP_SET_DV && IsBranchOnOutcome(s.op[3]) && s.op[4] == FASTOP_PUSH_ARGUMENT &&
        s.op[5] == FASTOP_RET_V)
        return FASTOP_ARGUMENT_COMPARE_RETURN;
    if (s.count >= 4 && s.op[2] == FASTOP_SET_DV && IsBranchOnOutcome(s.op[3]))
        return FASTOP_ARGUMENT_COMPARE_BRANCH;
    if (s.count >= 4 && s.op[2] == FASTOP_ARITH_DV && s.op[3] == FASTOP_CALL_SCRIPT)
        return FASTOP_ARGUMENT_ARITH_CALL;
    return s.op[2] == FASTOP_ARITH_DV ? FASTOP_ARGUMENT_ARITH_CONSTANT : FASTOP_NONE;
}

// A double constant's joins: with an operation on the variable on top, a
// comparison of it and a branch, or a conversion to a variable.
VMFastOp ConstantJoin(const JoinSlice& s)
{
    if (s.count < 2 || !IsDoublePush(s, 0))
        return FASTOP_NONE;
    if (IsDoubleOp(s, 1))
        return s.count >= 3 && s.op[2] == FASTOP_POP_LOCAL ? FASTOP_CONSTANT_OP_STORE : FASTOP_CONSTANT_OP;
    if (s.count >= 3 && s.op[1] == FASTOP_SET_DV && IsBranchOnOutcome(s.op[2]))
        return FASTOP_CONSTANT_COMPARE_BRANCH;
    if (s.count >= 3 && s.op[1] == FASTOP_CONV_D_V && s.op[2] == FASTOP_POP_LOCAL)
        return FASTOP_STORE_REAL;
    return s.op[1] == FASTOP_CONV_D_V ? FASTOP_PUSH_REAL : FASTOP_NONE;
}

// An int32 or bool constant converted to a variable.
VMFastOp WordJoin(const JoinSlice& s)
{
    if (s.count < 2)
        return FASTOP_NONE;
    const uint32_t type = VM_Type1(VM_Load<uint32_t>(s.at[0]));
    const bool converted = (type == VT_INT && s.op[1] == FASTOP_CONV_I_V) ||
        (type == VT_BOOL && s.op[1] == FASTOP_CONV_B_V);
    return converted ? FASTOP_PUSH_WORD : FASTOP_NONE;
}

bool SameReference(const JoinSlice& s, int i, int j)
{
    return ((VM_Load<uint32_t>(s.at[i] + 4) ^ VM_Load<uint32_t>(s.at[j] + 4)) & REF_ID_MASK) == 0;
}

VMFastOp SelfMemberJoin(const JoinSlice& s)
{
    if (s.count < 6 || s.op[1] != FASTOP_PUSH_ARGUMENT || s.op[2] != FASTOP_ARITH_VV ||
        s.op[3] != FASTOP_POP_SELF_MEMBER || s.op[4] != FASTOP_PUSH_SELF_MEMBER || s.op[5] != FASTOP_RET_V ||
        !SameReference(s, 0, 3) || !SameReference(s, 0, 4))
        return FASTOP_NONE;
    return FASTOP_SELF_MEMBER_UPDATE_RETURN;
}

// Whether instruction i of the slice is a dup.i with the short field.
bool IsIntegerDup(const JoinSlice& s, int i, uint32_t field)
{
    const uint32_t word = i < s.count ? VM_Load<uint32_t>(s.at[i]) : 0;
    return VM_Opcode(word) == OP_DUP && VM_Type1(word) == VT_INT && (word & 0xFFFF) == field;
}

bool IsExtended(const JoinSlice& s, int i, int32_t shortField)
{
    const uint32_t word = i < s.count ? VM_Load<uint32_t>(s.at[i]) : 0;
    return VM_Opcode(word) == OP_EXTENDED && VM_Short(word) == shortField && VM_InstructionLength(word) == 4;
}

// A compound assignment's read of an element through a copy of its row's
// reference and index (dup.i 4, savearef, pushaf) and its store (restorearef,
// dupswap.i 4 5, popaf), each aref instruction there or not.
VMFastOp CompoundElementJoin(const JoinSlice& s)
{
    constexpr uint32_t kCopy = 4;  // five int32s: the reference and the index
    constexpr uint32_t kSwap = 0x8000 | 4 | (5 << 11);  // the value below those five
    if (IsIntegerDup(s, 0, kCopy) && IsExtended(s, 1, EXT_PUSHAF))
        return FASTOP_ELEMENT_READ;
    if (IsIntegerDup(s, 0, kCopy) && IsExtended(s, 1, EXT_SAVEAREF) && IsExtended(s, 2, EXT_PUSHAF))
        return FASTOP_SAVED_ELEMENT_READ;
    if (IsIntegerDup(s, 0, kSwap) && IsExtended(s, 1, EXT_POPAF))
        return FASTOP_ELEMENT_WRITE;
    if (IsExtended(s, 0, EXT_RESTOREAREF) && IsIntegerDup(s, 1, kSwap) && IsExtended(s, 2, EXT_POPAF))
        return FASTOP_RESTORED_ELEMENT_WRITE;
    return FASTOP_NONE;
}

VMFastOp JoinedForm(const JoinSlice& s)
{
    switch (s.op[0]) {
    case FASTOP_PUSH_LOCAL:
        return LocalJoin(s);
    case FASTOP_PUSH_ARGUMENT:
        return ArgumentJoin(s);
    case FASTOP_PUSH_SELF_MEMBER:
        return SelfMemberJoin(s);
    case FASTOP_PUSH8:
        return ConstantJoin(s);
    case FASTOP_PUSH_SHORT:
        return s.count >= 2 && IsOpOnVariable(s, 1, VT_INT) ? FASTOP_SHORT_OP : FASTOP_NONE;
    case FASTOP_PUSH4:
        return WordJoin(s);
    default:
        break;
    }
    if (s.count >= 2 && s.op[0] == FASTOP_ARITH_VV && s.op[1] == FASTOP_RET_V)
        return FASTOP_ARITH_RETURN;
    if (s.count >= 2 && s.op[0] == FASTOP_ARITH_VV && s.op[1] == FASTOP_POP_LOCAL)
        return FASTOP_ARITH_STORE;
    if (s.count >= 2 && IsSet(s.op[0]) && IsBranchOnOutcome(s.op[1]))
        return FASTOP_SET_BRANCH;
    if (s.count >= 2 && s.op[0] == FASTOP_CONV_V_B && IsBranchOnOutcome(s.op[1]))
        return FASTOP_BOOL_BRANCH;
    if (s.count >= 2 && s.op[0] == FASTOP_CONV_V_I && s.op[1] == FASTOP_POP_LOCAL_ELEMENT)
        return FASTOP_STORE_AT_TOP;
    if (const VMFastOp compound = CompoundElementJoin(s); compound != FASTOP_NONE)
        return compound;
    return s.count >= 2 && IsTwoOperandOp(s.op[0]) && s.op[1] == FASTOP_POP_LOCAL ? FASTOP_OP_STORE : FASTOP_NONE;
}

// The places at which a set of kinds 1 to 6 and the bt or bf after it
// branch, as bits 0 to 2.
int32_t BranchPlaces(uint32_t setWord, uint32_t branchWord)
{
    const uint32_t onTrue = VM_Opcode(branchWord) == OP_BT ? 1 : 0;
    int32_t places = 0;
    for (uint32_t place = 0; place < 3; ++place) {
        if (((kVMFastOutcomes >> (VM_Mode(setWord) * 4 + place)) & 1) == onTrue)
            places |= 1 << place;
    }
    return places;
}

bool IsBranchedSet(uint32_t word, uint32_t next)
{
    return VM_Opcode(word) == OP_SET && VM_Mode(word) >= 1 && VM_Mode(word) <= 6 &&
        (VM_Opcode(next) == OP_BT || VM_Opcode(next) == OP_BF);
}

}  // namespace

void VM_FastJoin(const VMBuffer* buffer, uint8_t* ops)
{
    std::vector<const uint8_t*> starts;
    for (int32_t at = 0; at < buffer->size; at += VM_InstructionLength(VM_Load<uint32_t>(buffer->code + at)))
        starts.push_back(buffer->code + at);
    const auto total = int32_t(starts.size());
    for (int32_t n = 0; n < total; ++n) {
        JoinSlice slice{};
        slice.count = total - n < 6 ? total - n : 6;
        for (int32_t i = 0; i < slice.count; ++i) {
            slice.at[i] = starts[size_t(n + i)];
            slice.op[i] = ops[n + i];
        }
        const VMFastOp joined = JoinedForm(slice);
        if (joined != FASTOP_NONE)
            ops[n] = joined;
        const uint32_t word = VM_Load<uint32_t>(slice.at[0]);
        if (slice.count >= 2 && IsBranchedSet(word, VM_Load<uint32_t>(slice.at[1])))
            buffer->formHints[n] = BranchPlaces(word, VM_Load<uint32_t>(slice.at[1]));
    }
}

// A call saves the state's fields one by one into its frame record and a
// return puts them back; the vector loads the compiler would join them into
// read fields just stored one by one and wait until those stores land.
#if defined(__clang__)
#define VMFAST_FIELD_BY_FIELD
#else
#define VMFAST_FIELD_BY_FIELD [[gnu::optimize("no-tree-slp-vectorize")]]
#endif

// Each form jumps straight to the next.
VMFAST_FIELD_BY_FIELD uint8_t* VMFast_Run(VMState* state, uint8_t* sp)
{
    static void* const kForms[] = {
        &&stop,
        &&push8,
        &&push4,
        &&pushShort,
        &&convDV,
        &&convIV,
        &&pushLocal,
        &&popLocal,
        &&pushArgument,
        &&popz,
        &&arithVV,
        &&arithDV,
        &&arithVD,
        &&setVV,
        &&setDV,
        &&setVD,
        &&branch,
        &&branchTrue,
        &&branchFalse,
        &&localCompareBranch,
        &&localArithConstant,
        &&localsArith,
        &&convVI,
        &&pushMember,
        &&pushSelfMember,
        &&popSelfMember,
        &&pushLocalElement,
        &&callScript,
        &&returnValue,
        &&argumentCompareBranch,
        &&argumentArithConstant,
        &&callValue,
        &&localMember,
        &&popMember,
        &&localMemberArith,
        &&localElementAtLocal,
        &&argumentReturn,
        &&arithReturn,
        &&localMemberCall,
        &&selfMemberUpdateReturn,
        &&argumentArithCall,
        &&localArithConstantBranch,
        &&argumentCompareReturn,
        &&localMemberArithStore,
        &&localElementAtLocalStore,
        &&localsMemberArith,
        &&pushArrayElement,
        &&popArrayElement,
        &&popLocalElement,
        &&callBuiltin,
        &&divide,
        &&localsCompareBranch,
        &&localsArithPush,
        &&localConstantArith,
        &&rowElementAtLocal,
        &&rowOfLocalElement,
        &&pushGlobal,
        &&pushGlobalValue,
        &&popGlobal,
        &&duplicate,
        &&checkIndex,
        &&setOwner,
        &&pushBuiltin,
        &&arithMixed,
        &&setMixed,
        &&convBV,
        &&convVB,
        &&constantOp,
        &&shortOp,
        &&localShortOp,
        &&pushReal,
        &&pushWord,
        &&setBranch,
        &&constantCompareBranch,
        &&storeAtLocal,
        &&opStore,
        &&localOp,
        &&argumentOp,
        &&localShortOpStore,
        &&localLightCall,
        &&storeReal,
        &&elementMember,
        &&localSetBranch,
        &&elementLightCall,
        &&boolBranch,
        &&storeAtTop,
        &&constantOpStore,
        &&argumentSetBranch,
        &&argumentStore,
        &&localCopy,
        &&argumentOpStore,
        &&localsShortOp,
        &&pushLocalRow,
        &&rowAtLocal,
        &&arithStore,
        &&arrayContainer,
        &&elementRead,
        &&elementRead,
        &&elementWrite,
        &&elementWrite,
    };
    static_assert(sizeof(kForms) / sizeof(kForms[0]) == FASTOP_COUNT);
    const VMBuffer* running = state->frame->buffer;
    const uint8_t* ops = running->fastOps;
    const int32_t* targets = running->branchTargets;
    int32_t* hints = running->formHints;
    const uint8_t* code = running->code;
    if (!ops || !g_VMFastPaths || running->maxDepth < 0)
        return sp;
    sp = VMFast_Room(state, sp);
    // The place as machine words: dispatch indexes with them as they are.
    intptr_t pc = state->frame->pc;
    intptr_t index = state->frame->instructionIndex;
    uint32_t word;
    const uint8_t* operand;
    bool taken;
    double a;
    double b;
    bool outcome;
    // The value a return takes to its caller.
    RValue returned;
    VMHandler handler;

// Takes the instruction at pc to its form; at the code's end that is the
// end's own, stop, which reads no word there.
#define VMFAST_DISPATCH() goto* kForms[ops[index]]
// Begins a form: the word at pc and its operand.
#define VMFAST_FETCH()                                                                                                 \
    do {                                                                                                               \
        word = VM_Load<uint32_t>(code + pc);                                                                           \
        operand = code + pc + 4;                                                                                       \
    } while (0)
// Takes the tables of the buffer the state now runs, after a call or a return.
#define VMFAST_TAKE_BUFFER()                                                                                           \
    do {                                                                                                               \
        running = state->frame->buffer;                                                                                \
        ops = running->fastOps;                                                                                        \
        targets = running->branchTargets;                                                                              \
        hints = running->formHints;                                                                                    \
        code = running->code;                                                                                          \
    } while (0)
// Goes on in the code the state now runs, after a call.
#define VMFAST_RELOAD()                                                                                                \
    do {                                                                                                               \
        VMFAST_TAKE_BUFFER();                                                                                          \
        pc = state->frame->pc;                                                                                         \
        index = state->frame->instructionIndex;                                                                        \
        VMFAST_ENTERED();                                                                                              \
    } while (0)
// Goes on at pc in a frame just entered, with room for its deepest stack.
#define VMFAST_ENTERED()                                                                                               \
    do {                                                                                                               \
        if (!ops || running->maxDepth < 0)                                                                             \
            return sp;                                                                                                 \
        sp = VMFast_Room(state, sp);                                                                                   \
        VMFAST_DISPATCH();                                                                                             \
    } while (0)
// Ends a form that goes on with the instruction after those it stands for.
#define VMFAST_STEP(op)                                                                                                \
    do {                                                                                                               \
        pc += kVMFastOpLength[op];                                                                                     \
        index += VM_FastOpCount(op);                                                                                   \
        VMFAST_DISPATCH();                                                                                             \
    } while (0)

    VMFAST_DISPATCH();
push8:
    VMFAST_FETCH();
    sp -= 8;
    memcpy(sp, operand, 8);
    VMFAST_STEP(FASTOP_PUSH8);
push4:
    VMFAST_FETCH();
    sp -= 4;
    memcpy(sp, operand, 4);
    VMFAST_STEP(FASTOP_PUSH4);
pushShort:
    VMFAST_FETCH();
    sp -= 4;
    VM_Store<int32_t>(sp, VM_Short(word));
    VMFAST_STEP(FASTOP_PUSH_SHORT);
convDV:
    VMFAST_FETCH();
    a = VM_Load<double>(sp);
    sp -= 8;
    RValue_SetReal(VM_Value(sp), a);
    VMFAST_STEP(FASTOP_CONV_D_V);
convIV:
    VMFAST_FETCH();
    a = double(VM_Load<int32_t>(sp));
    sp -= 12;
    RValue_SetReal(VM_Value(sp), a);
    VMFAST_STEP(FASTOP_CONV_I_V);
pushLocal : {
    VMFAST_FETCH();
    const RValue* slot = VMFast_LocalSlot(state, operand);
    if (!slot || RValue_Kind(slot) == VALUE_UNSET)
        goto stop;
    sp -= 16;
    VMFast_PushLocal(sp, slot);
    // One instruction, also where it begins a longer form.
    pc += 8;
    ++index;
    VMFAST_DISPATCH();
}
popLocal : {
    VMFAST_FETCH();
    RValue* slot = VMFast_LocalSlot(state, operand);
    if (!slot || VMFast_StoresThrough(slot))
        goto stop;
    VMFast_StoreLocal(state->frame->locals, slot, VM_Value(sp));
    sp += 16;
    VMFAST_STEP(FASTOP_POP_LOCAL);
}
pushArgument : {
    VMFAST_FETCH();
    const RValue* argument = VMFast_Argument(state, operand);
    if (!argument || !VMFast_Plain(argument))
        goto stop;
    VMFast_ReadDone();
    sp -= 16;
    memcpy(sp, argument, 16);
    // One instruction, also where it begins a longer form.
    pc += 8;
    ++index;
    VMFAST_DISPATCH();
}
popz:
    VMFAST_FETCH();
    if (!VMFast_Plain(VM_Value(sp)))
        goto stop;
    sp += 16;
    VMFAST_STEP(FASTOP_POPZ_V);
arithVV:
    VMFAST_FETCH();
    if (!VMFast_Real(sp + 16, &a) || !VMFast_Real(sp, &b))
        goto arithStrings;
    sp += 16;
    RValue_SetReal(VM_Value(sp), VMFast_Arith(VM_Opcode(word), a, b));
    VMFAST_STEP(FASTOP_ARITH_VV);
arithStrings:
    if (VM_Opcode(word) != OP_ADD || !VM_AppendString(VM_Value(sp + 16), VM_Value(sp)))
        goto stop;
    RValue_Free(VM_Value(sp));
    sp += 16;
    VMFAST_STEP(FASTOP_ARITH_VV);
arithDV:
    VMFAST_FETCH();
    if (!VMFast_Real(sp + 8, &a))
        goto stop;
    b = VM_Load<double>(sp);
    sp += 8;
    RValue_SetReal(VM_Value(sp), VMFast_Arith(VM_Opcode(word), a, b));
    VMFAST_STEP(FASTOP_ARITH_DV);
arithVD:
    VMFAST_FETCH();
    if (!VMFast_Real(sp, &b))
        goto stop;
    a = VM_Load<double>(sp + 16);
    sp += 8;
    RValue_SetReal(VM_Value(sp), VMFast_Arith(VM_Opcode(word), a, b));
    VMFAST_STEP(FASTOP_ARITH_VD);
setVV:
    VMFAST_FETCH();
    if (!VMFast_Real(sp + 16, &a) || !VMFast_Real(sp, &b) || !VMFast_Compare(VM_Mode(word), a, b, &outcome))
        goto stop;
    sp += 28;
    VM_Store<int32_t>(sp, outcome ? 1 : 0);
    VMFAST_STEP(FASTOP_SET_VV);
setDV:
    VMFAST_FETCH();
    if (!VMFast_Real(sp + 8, &a) || !VMFast_Compare(VM_Mode(word), a, VM_Load<double>(sp), &outcome))
        goto stop;
    sp += 20;
    VM_Store<int32_t>(sp, outcome ? 1 : 0);
    VMFAST_STEP(FASTOP_SET_DV);
setVD:
    VMFAST_FETCH();
    if (!VMFast_Real(sp, &b) || !VMFast_Compare(VM_Mode(word), VM_Load<double>(sp + 16), b, &outcome))
        goto stop;
    sp += 20;
    VM_Store<int32_t>(sp, outcome ? 1 : 0);
    VMFAST_STEP(FASTOP_SET_VD);
branch:
    VMFAST_FETCH();
    // The handler takes the branch that drains the messages.
    if (!VMFast_CountBranch())
        goto stop;
    pc += VM_BranchBytes(word);
    index = targets[index];
    VMFAST_DISPATCH();
branchTrue:
    VMFAST_FETCH();
    taken = VM_Load<int32_t>(sp) != 0;
    goto countBranch;
branchFalse:
    VMFAST_FETCH();
    taken = VM_Load<int32_t>(sp) == 0;
countBranch:
    // The handler takes the branch that drains the messages.
    if (!VMFast_CountBranch())
        goto stop;
    sp += 4;
    if (!taken)
        VMFAST_STEP(FASTOP_BT);
    pc += VM_BranchBytes(word);
    index = targets[index];
    VMFAST_DISPATCH();
localCompareBranch : {
    VMFAST_FETCH();
    // pushl X; push.d C; set.d.v K; bt or bf.
    const RValue* slot = VMFast_LocalSlot(state, operand);
    if (!slot || !VMFast_Real(reinterpret_cast<const uint8_t*>(slot), &a) ||
        !VMFast_Branches(hints[index + 2], a, VM_Load<double>(code + pc + 12), &taken) || !VMFast_CountBranch())
        goto pushLocal;
    if (!taken)
        VMFAST_STEP(FASTOP_LOCAL_COMPARE_BRANCH);
    pc += 24 + VM_BranchBytes(VM_Load<uint32_t>(code + pc + 24));
    index = targets[index + 3];
    VMFAST_DISPATCH();
}
localArithConstant : {
    VMFAST_FETCH();
    // pushl X; push.d C; add, sub or mul.d.v; pop.v.v -7 Y.
    const RValue* slot = VMFast_LocalSlot(state, operand);
    RValue* target = VMFast_LocalSlot(state, code + pc + 28);
    if (!slot || !target || RValue_KindOwns(target->kind) || !VMFast_Real(reinterpret_cast<const uint8_t*>(slot), &a) ||
        !VMFast_Binary(VM_Opcode(VM_Load<uint32_t>(code + pc + 20)), a, VM_Load<double>(code + pc + 12), &a))
        goto pushLocal;
    RValue_SetReal(target, a);
    VMFAST_STEP(FASTOP_LOCAL_ARITH_CONSTANT);
}
localArithConstantBranch : {
    VMFAST_FETCH();
    // The same followed by b: the branch's own form at once.
    const RValue* slot = VMFast_LocalSlot(state, operand);
    RValue* target = VMFast_LocalSlot(state, code + pc + 28);
    if (!slot || !target || RValue_KindOwns(target->kind) || !VMFast_Real(reinterpret_cast<const uint8_t*>(slot), &a) ||
        !VMFast_Binary(VM_Opcode(VM_Load<uint32_t>(code + pc + 20)), a, VM_Load<double>(code + pc + 12), &a))
        goto pushLocal;
    RValue_SetReal(target, a);
    pc += 32;
    index += 4;
    goto branch;
}
localsArith : {
    VMFAST_FETCH();
    // pushl X; pushl Y; add, sub or mul.v.v; pop.v.v -7 Z.
    const RValue* left = VMFast_LocalSlot(state, operand);
    const RValue* right = VMFast_LocalSlot(state, code + pc + 12);
    RValue* target = VMFast_LocalSlot(state, code + pc + 24);
    if (!left || !right || !target || RValue_KindOwns(target->kind) ||
        !VMFast_Real(reinterpret_cast<const uint8_t*>(left), &a) ||
        !VMFast_Real(reinterpret_cast<const uint8_t*>(right), &b))
        goto localsJoin;
    RValue_SetReal(target, VMFast_Arith(VM_Opcode(VM_Load<uint32_t>(code + pc + 16)), a, b));
    VMFAST_STEP(FASTOP_LOCALS_ARITH);
localsJoin:
    // s = s + t of string locals: the local's own record takes t in place
    // where nothing else holds it, as no copy of it went to the stack.
    if (!left || !right || target != left || VM_Opcode(VM_Load<uint32_t>(code + pc + 16)) != OP_ADD ||
        !VM_AppendString(target, right))
        goto pushLocal;
    VMFAST_STEP(FASTOP_LOCALS_ARITH);
}
convVI:
    VMFAST_FETCH();
    // Reals within the int32 range truncate alike in the handler.
    if (!VMFast_Real(sp, &a) || !VMFast_InInt32(a))
        goto stop;
    sp += 12;
    VM_Store<int32_t>(sp, int32_t(a));
    VMFAST_STEP(FASTOP_CONV_V_I);
pushMember : {
    VMFAST_FETCH();
    // The struct's own value on the stack owns nothing to release.
    const RValue* target = VM_Value(sp);
    const RValue* cell = RValue_Kind(target) == VALUE_OBJECT ? VMFast_MemberCell(target->obj, operand, &hints[index])
                                                             : nullptr;
    if (!cell || !VMFast_Readable(cell))
        goto stop;
    VMFast_CopyOut(sp, cell);
    g_pCurrentVariableContainer = nullptr;
    VMFast_ReadDone();
    VMFAST_STEP(FASTOP_PUSH_MEMBER);
}
pushSelfMember : {
    VMFAST_FETCH();
    const RValue* cell = VMFast_MemberCell(state->frame->self, operand, &hints[index]);
    if (!cell || !VMFast_Readable(cell))
        goto stop;
    sp -= 16;
    VMFast_CopyOut(sp, cell);
    g_pCurrentVariableContainer = nullptr;
    VMFast_ReadDone();
    VMFAST_STEP(FASTOP_PUSH_SELF_MEMBER);
}
popSelfMember : {
    VMFAST_FETCH();
    RValue* cell = VMFast_MemberCell(state->frame->self, operand, &hints[index]);
    if (!cell || VMFast_StoresThrough(cell))
        goto stop;
    g_ArrayIndexError.failed = false;
    VMFast_StoreLocal(state->frame->self, cell, VM_Value(sp));
    sp += 16;
    VMFAST_STEP(FASTOP_POP_SELF_MEMBER);
}
pushLocalElement : {
    VMFAST_FETCH();
    const RValue* slot = VMFast_LocalSlot(state, operand);
    const int32_t at = VM_Load<int32_t>(sp);
    RefDynamicArrayOfRValue* array = slot && RValue_Kind(slot) == VALUE_ARRAY ? slot->arr : nullptr;
    if (!array || at < 0 || at >= array->length || !VMFast_Readable(&array->items[at]))
        goto stop;
    Array_SetOwnerIfNone(array);
    sp -= 12;
    VMFast_CopyOut(sp, &array->items[at]);
    g_pCurrentArrayContainer = nullptr;
    VMFast_ReadDone();
    VMFAST_STEP(FASTOP_PUSH_LOCAL_ELEMENT);
}
callScript : {
    VMFAST_FETCH();
    // The call handler's work, with the state where the handler finds it;
    // the frame is entered here unless the handler has more to do.
    const int32_t argc = int32_t(word & 0xFFFF);
    VMCallCache* cache = running->callCache;
    if (cache && VMFast_CallCached(cache[index]) && !VM_Tracing() &&
        sp - state->stackBase >= VM_STACK_MARGIN + int64_t(cache[index].room)) {
        const VMCallCache& hit = cache[index];
        VMBuffer* callee = hit.buffer;
        const int32_t entryIndex = hit.entryIndex;
        state->currentPc = pc;
        state->frame->pc = pc + 8;
        state->frame->instructionIndex = index + 1;
        sp = VM_EnterFrameAt(hit.code, callee, entryIndex, argc, sp, state, nullptr, state->frame->self);
        // The callee's place and tables are at hand: none read back from the state.
        running = callee;
        ops = callee->fastOps;
        targets = callee->branchTargets;
        hints = callee->formHints;
        code = callee->code;
        pc = callee->entry;
        index = entryIndex;
        // The room the frame takes was there: the callee's deepest stack fits.
        VMFAST_DISPATCH();
    }
    CScript* script = VMFast_BytecodeScript(operand);
    if (!script)
        goto stop;
    CCode* callee = script->GetCode();
    state->currentPc = pc;
    state->frame->pc = pc + 8;
    state->frame->instructionIndex = index + 1;
    if (VMFast_EntersInline(callee, argc, sp, state)) {
        if (cache)
            VMFast_FillCallCache(&cache[index], script);
        sp = VM_EnterFrame(callee, argc, sp, state, nullptr, state->frame->self);
    } else {
        sp = VM_CallScript(script, argc, sp, state, nullptr);
    }
    VMFAST_RELOAD();
}
returnValue : {
    VMFAST_FETCH();
    // A return from the run itself ends it in the handler.
    if (state->depth <= 0)
        goto stop;
    VMFast_TakeValue(&returned, sp);
}
returnTaken : {
    // The value's forms hand it over here in registers rather than through
    // the stack slot they would fill, sp at that slot.
    state->currentPc = pc;
    VM_ReleaseLeftOver(state, sp + 16);
    sp = VM_LeaveFrame(state);
    VMFAST_TAKE_BUFFER();
    pc = state->frame->pc;
    index = state->frame->instructionIndex;
    // A value the caller's next form would drop at once is dropped here, and
    // one it would store into a local goes there. The caller's place moves
    // in registers: the state's was just written field by field.
    const uint8_t next = ops ? ops[index] : uint8_t(FASTOP_NONE);
    if (next == FASTOP_POPZ_V && VMFast_Plain(&returned)) {
        pc += 4;
        ++index;
    } else if (next == FASTOP_POP_LOCAL && VMFast_Plain(&returned) &&
               VMFast_ReturnIntoLocal(state, code + pc + 4, &returned)) {
        pc += 8;
        ++index;
    } else {
        sp -= 16;
        memcpy(sp, &returned, sizeof(RValue));
    }
    // The caller got the room for its deepest stack when it was entered or
    // resumed; neither a call nor the stack's growth takes any of it away.
    if (!ops || running->maxDepth < 0)
        goto stop;
    VMFAST_DISPATCH();
}
argumentCompareBranch : {
    VMFAST_FETCH();
    // push.v -13 N; push.d C; set.d.v K; bt or bf.
    const RValue* argument = VMFast_Argument(state, operand);
    if (!argument || !VMFast_Real(reinterpret_cast<const uint8_t*>(argument), &a) ||
        !VMFast_Branches(hints[index + 2], a, VM_Load<double>(code + pc + 12), &taken) || !VMFast_CountBranch())
        goto pushArgument;
    VMFast_ReadDone();
    if (!taken)
        VMFAST_STEP(FASTOP_ARGUMENT_COMPARE_BRANCH);
    pc += 24 + VM_BranchBytes(VM_Load<uint32_t>(code + pc + 24));
    index = targets[index + 3];
    VMFAST_DISPATCH();
}
argumentCompareReturn : {
    VMFAST_FETCH();
    // The same followed by push.v -13 M and ret.v: where the branch is not
    // taken, the argument return's own form at once.
    const RValue* argument = VMFast_Argument(state, operand);
    if (!argument || !VMFast_Real(reinterpret_cast<const uint8_t*>(argument), &a) ||
        !VMFast_Branches(hints[index + 2], a, VM_Load<double>(code + pc + 12), &taken) || !VMFast_CountBranch())
        goto pushArgument;
    VMFast_ReadDone();
    if (!taken) {
        pc += 28;
        index += 4;
        goto argumentReturn;
    }
    pc += 24 + VM_BranchBytes(VM_Load<uint32_t>(code + pc + 24));
    index = targets[index + 3];
    VMFAST_DISPATCH();
}
argumentArithConstant : {
    VMFAST_FETCH();
    // push.v -13 N; push.d C; add, sub or mul.d.v.
    const RValue* argument = VMFast_Argument(state, operand);
    if (!argument || !VMFast_Real(reinterpret_cast<const uint8_t*>(argument), &a))
        goto pushArgument;
    VMFast_ReadDone();
    sp -= 16;
    RValue_SetReal(VM_Value(sp),
                   VMFast_Arith(VM_Opcode(VM_Load<uint32_t>(code + pc + 20)), a, VM_Load<double>(code + pc + 12)));
    VMFAST_STEP(FASTOP_ARGUMENT_ARITH_CONSTANT);
}
argumentArithCall : {
    VMFAST_FETCH();
    // push.v -13 N; push.d C; add, sub or mul.d.v; call S: the sum onto the
    // stack, then the call's own form at once.
    const RValue* argument = VMFast_Argument(state, operand);
    if (!argument || !VMFast_Real(reinterpret_cast<const uint8_t*>(argument), &a))
        goto pushArgument;
    VMFast_ReadDone();
    sp -= 16;
    RValue_SetReal(VM_Value(sp),
                   VMFast_Arith(VM_Opcode(VM_Load<uint32_t>(code + pc + 20)), a, VM_Load<double>(code + pc + 12)));
    pc += 24;
    index += 3;
    goto callScript;
}
callValue : {
    VMFAST_FETCH();
    // function on top, then the self value, then the arguments.
    const int32_t argc = int32_t(word & 0xFFFF);
    CCode* callee = VMFast_MethodCode(VM_Value(sp), VM_Value(sp + 16));
    if (!callee || !VMFast_EntersInline(callee, argc, sp + 32, state))
        goto stop;
    state->currentPc = pc;
    state->frame->pc = pc + 4;
    state->frame->instructionIndex = index + 1;
    // The function and self values own nothing to release: both are objects.
    sp = VM_EnterFrame(callee, argc, sp + 32, state, nullptr, VM_Value(sp + 16)->obj);
    if (!(callee->codeFlags & 4)) {
        state->frame->localsDue = g_VarMaxLocals;
        state->frame->localsGiven = callee->codeFlags & 2 ? 1 : 0;
    }
    VMFAST_RELOAD();
}
localMember : {
    VMFAST_FETCH();
    // pushl X; push.v -9 N: the struct's copy on the stack would own nothing
    // and go at once.
    const RValue* cell = VMFast_LocalMember(state, operand, &hints[index + 1]);
    if (!cell)
        goto pushLocal;
    sp -= 16;
    VMFast_CopyOut(sp, cell);
    g_pCurrentVariableContainer = nullptr;
    VMFast_ReadDone();
    VMFAST_STEP(FASTOP_LOCAL_MEMBER);
}
popMember : {
    VMFAST_FETCH();
    // The struct on top, the value below it; the struct's own value owns
    // nothing to release.
    const RValue* target = VM_Value(sp);
    RValue* cell = RValue_Kind(target) == VALUE_OBJECT ? VMFast_MemberCellForStore(target->obj, operand, &hints[index])
                                                       : nullptr;
    if (!cell || VMFast_StoresThrough(cell))
        goto stop;
    g_ArrayIndexError.failed = false;
    VMFast_StoreLocal(target->obj, cell, VM_Value(sp + 16));
    sp += 32;
    VMFAST_STEP(FASTOP_POP_MEMBER);
}
localMemberArith : {
    VMFAST_FETCH();
    // pushl X; push.v -9 N; add, sub or mul.v.v: the member's copy on the
    // stack would own nothing and go at once.
    const RValue* slot = VMFast_LocalSlot(state, operand);
    const RValue* cell = slot && RValue_Kind(slot) == VALUE_OBJECT
        ? VMFast_MemberCell(slot->obj, code + pc + 12, &hints[index + 1])
        : nullptr;
    if (!cell || !VMFast_Real(reinterpret_cast<const uint8_t*>(cell), &b) || !VMFast_Real(sp, &a))
        goto localMember;
    g_pCurrentVariableContainer = nullptr;
    VMFast_ReadDone();
    RValue_SetReal(VM_Value(sp), VMFast_Arith(VM_Opcode(VM_Load<uint32_t>(code + pc + 16)), a, b));
    VMFAST_STEP(FASTOP_LOCAL_MEMBER_ARITH);
}
localMemberArithStore : {
    VMFAST_FETCH();
    // The result goes straight to the local: reloaded whole from the stack
    // it would wait for the separate stores that wrote it there.
    const RValue* slot = VMFast_LocalSlot(state, operand);
    RValue* target = VMFast_LocalSlot(state, code + pc + 24);
    const RValue* cell = slot && RValue_Kind(slot) == VALUE_OBJECT
        ? VMFast_MemberCell(slot->obj, code + pc + 12, &hints[index + 1])
        : nullptr;
    if (!cell || !target || RValue_KindOwns(target->kind) || VMFast_StoresThrough(target) ||
        !VMFast_Real(reinterpret_cast<const uint8_t*>(cell), &b) || !VMFast_Real(sp, &a))
        goto localMemberArith;
    g_pCurrentVariableContainer = nullptr;
    VMFast_ReadDone();
    sp += 16;
    RValue_SetReal(target, VMFast_Arith(VM_Opcode(VM_Load<uint32_t>(code + pc + 16)), a, b));
    VMFAST_STEP(FASTOP_LOCAL_MEMBER_ARITH_STORE);
}
localsMemberArith : {
    VMFAST_FETCH();
    // The local's and the member's copies on the stack would go at once.
    const RValue* left = VMFast_LocalSlot(state, operand);
    const RValue* slot = VMFast_LocalSlot(state, code + pc + 12);
    const RValue* cell = slot && RValue_Kind(slot) == VALUE_OBJECT
        ? VMFast_MemberCell(slot->obj, code + pc + 20, &hints[index + 2])
        : nullptr;
    if (!left || !cell || !VMFast_Real(reinterpret_cast<const uint8_t*>(left), &a) ||
        !VMFast_Real(reinterpret_cast<const uint8_t*>(cell), &b))
        goto pushLocal;
    g_pCurrentVariableContainer = nullptr;
    VMFast_ReadDone();
    sp -= 16;
    RValue_SetReal(VM_Value(sp), VMFast_Arith(VM_Opcode(VM_Load<uint32_t>(code + pc + 24)), a, b));
    VMFAST_STEP(FASTOP_LOCALS_MEMBER_ARITH);
}
localElementAtLocal : {
    VMFAST_FETCH();
    // pushl X; conv.v.i; push.v -7 A idx: the index, a real within the int32
    // range, would be copied and truncated on the stack and go at once.
    const RValue* position = VMFast_LocalSlot(state, operand);
    const RValue* slot = VMFast_LocalSlot(state, code + pc + 16);
    if (!position || !VMFast_Real(reinterpret_cast<const uint8_t*>(position), &a) || !VMFast_InInt32(a))
        goto pushLocal;
    const int32_t at = int32_t(a);
    RefDynamicArrayOfRValue* array = slot && RValue_Kind(slot) == VALUE_ARRAY ? slot->arr : nullptr;
    if (!array || at < 0 || at >= array->length || !VMFast_Readable(&array->items[at]))
        goto pushLocal;
    Array_SetOwnerIfNone(array);
    sp -= 16;
    VMFast_CopyOut(sp, &array->items[at]);
    g_pCurrentArrayContainer = nullptr;
    VMFast_ReadDone();
    VMFAST_STEP(FASTOP_LOCAL_ELEMENT_AT_LOCAL);
}
localElementAtLocalStore : {
    VMFAST_FETCH();
    // The element's copy goes to the local as the pop would take it from
    // the stack.
    const RValue* position = VMFast_LocalSlot(state, operand);
    const RValue* slot = VMFast_LocalSlot(state, code + pc + 16);
    RValue* target = VMFast_LocalSlot(state, code + pc + 24);
    if (!position || !target || VMFast_StoresThrough(target) ||
        !VMFast_Real(reinterpret_cast<const uint8_t*>(position), &a) || !VMFast_InInt32(a))
        goto localElementAtLocal;
    const int32_t at = int32_t(a);
    RefDynamicArrayOfRValue* array = slot && RValue_Kind(slot) == VALUE_ARRAY ? slot->arr : nullptr;
    if (!array || at < 0 || at >= array->length || !VMFast_Readable(&array->items[at]))
        goto localElementAtLocal;
    Array_SetOwnerIfNone(array);
    g_pCurrentArrayContainer = nullptr;
    VMFast_ReadDone();
    // Straight from the element where the copy owns nothing: a copy on the
    // stack read back whole would wait on the stores that made it.
    if (!VMFast_StoreLocalCopy(state->frame->locals, target, &array->items[at])) {
        RValue value;
        VMFast_CopyOut(reinterpret_cast<uint8_t*>(&value), &array->items[at]);
        VMFast_StoreOwning(state->frame->locals, target, &value);
    }
    VMFAST_STEP(FASTOP_LOCAL_ELEMENT_AT_LOCAL_STORE);
}
argumentReturn : {
    VMFAST_FETCH();
    // At the run's own depth the ret is left to the handler.
    const RValue* argument = VMFast_Argument(state, operand);
    if (state->depth <= 0 || !argument || !VMFast_Plain(argument))
        goto pushArgument;
    VMFast_ReadDone();
    memcpy(&returned, argument, sizeof(RValue));
    sp -= 16;
    pc += 8;
    ++index;
    goto returnTaken;
}
arithReturn:
    VMFAST_FETCH();
    if (state->depth <= 0 || !VMFast_Real(sp + 16, &a) || !VMFast_Real(sp, &b))
        goto arithVV;
    RValue_SetReal(&returned, VMFast_Arith(VM_Opcode(word), a, b));
    sp += 16;
    pc += 4;
    ++index;
    goto returnTaken;
selfMemberUpdateReturn : {
    VMFAST_FETCH();
    // push.v -1 X; push.v -13 N; add, sub or mul.v.v; pop.v.v -1 X; push.v
    // -1 X; ret.v: the update, then the member's new value returned. The
    // member's cell is the one the store and the read find.
    RValue* cell = VMFast_MemberCell(state->frame->self, operand, &hints[index]);
    const RValue* argument = VMFast_Argument(state, code + pc + 12);
    if (state->depth <= 0 || !cell || !argument || !VMFast_Real(reinterpret_cast<const uint8_t*>(cell), &a) ||
        !VMFast_Real(reinterpret_cast<const uint8_t*>(argument), &b))
        goto pushSelfMember;
    // The value goes to both from registers: reading the cell back would
    // wait on the stores just made.
    a = VMFast_Arith(VM_Opcode(VM_Load<uint32_t>(code + pc + 16)), a, b);
    RValue_SetReal(cell, a);
    RValue_SetReal(&returned, a);
    g_pCurrentVariableContainer = nullptr;
    VMFast_ReadDone();
    // The value's place, as the sequence would have pushed it.
    sp -= 16;
    pc += 36;
    index += 5;
    goto returnTaken;
}
localMemberCall : {
    VMFAST_FETCH();
    // pushl X; push.v -9 N; callv: the member read from the local's struct,
    // then the call's own form at once.
    const RValue* cell = VMFast_LocalMember(state, operand, &hints[index + 1]);
    if (!cell)
        goto pushLocal;
    sp -= 16;
    VMFast_CopyOut(sp, cell);
    g_pCurrentVariableContainer = nullptr;
    VMFast_ReadDone();
    pc += 16;
    index += 2;
    goto callValue;
}
pushArrayElement:
    VMFAST_FETCH();
    // pushaf: the index on top of an array value, which the element replaces.
    if (!VMFast_TakeElement(VM_Value(sp + 4), VM_Load<int32_t>(sp)))
        goto stop;
    sp += 4;
    VMFAST_STEP(FASTOP_PUSH_ARRAY_ELEMENT);
pushGlobal : {
    VMFAST_FETCH();
    // The global object's member cell as the read handler finds it.
    VXObjectBase* global = g_pGlobalObject;
    const RValue* cell = global && global->slotCount != 0 && !global->slots
        ? VMFast_MemberCell(global, operand, &hints[index])
        : nullptr;
    if (!cell || !VMFast_Readable(cell))
        goto stop;
    sp -= 16;
    VMFast_CopyOut(sp, cell);
    VMFast_ReadDone();
    VMFAST_STEP(FASTOP_PUSH_GLOBAL);
}
pushGlobalValue : {
    VMFAST_FETCH();
    VXObjectBase* global = g_pGlobalObject;
    const RValue* cell = global && !global->slots ? VMFast_MemberCell(global, operand, &hints[index]) : nullptr;
    if (!cell || !VMFast_Readable(cell))
        goto stop;
    sp -= 16;
    VMFast_CopyOut(sp, cell);
    // The handler's copy has the root stack's top as its parent.
    if ((RValue_Kind(cell) == VALUE_OBJECT || RValue_Kind(cell) == VALUE_ARRAY) && g_GCSettings.active)
        GC_WriteBarrier(GCRoot_Top(), static_cast<VXObjectBase*>(cell->ptr));
    VMFAST_STEP(FASTOP_PUSHG);
}
popGlobal : {
    VMFAST_FETCH();
    // A set global keeps its member flags through the store.
    VXObjectBase* global = g_pGlobalObject;
    RValue* cell = global && global->slotCount != 0 && !global->slots
        ? VMFast_MemberCell(global, operand, &hints[index])
        : nullptr;
    if (!cell || RValue_Kind(cell) == VALUE_UNSET || VMFast_StoresThrough(cell))
        goto stop;
    const uint32_t flags = cell->flags;
    g_ArrayIndexError.failed = false;
    VMFast_StoreLocal(global, cell, VM_Value(sp));
    RValue_SetMemberFlags(cell, flags);
    sp += 16;
    VMFAST_STEP(FASTOP_POP_GLOBAL);
}
rowElementAtLocal : {
    VMFAST_FETCH();
    // pushl X; conv.v.i; pushaf: the index, a real within the int32 range,
    // would be copied and truncated on the stack and go at once.
    const RValue* position = VMFast_LocalSlot(state, operand);
    if (!position || !VMFast_Real(reinterpret_cast<const uint8_t*>(position), &a) || !VMFast_InInt32(a) ||
        !VMFast_TakeElement(VM_Value(sp), int32_t(a)))
        goto pushLocal;
    VMFAST_STEP(FASTOP_ROW_ELEMENT_AT_LOCAL);
}
rowOfLocalElement : {
    VMFAST_FETCH();
    // The row's copy on the stack would go at once, its count and owner as
    // they were but for an owner set on the way.
    const RValue* position = VMFast_LocalSlot(state, operand);
    const RValue* slot = VMFast_LocalSlot(state, code + pc + 16);
    const RValue* column = VMFast_LocalSlot(state, code + pc + 24);
    if (!position || !column || !VMFast_Real(reinterpret_cast<const uint8_t*>(position), &a) || !VMFast_InInt32(a) ||
        !VMFast_Real(reinterpret_cast<const uint8_t*>(column), &b) || !VMFast_InInt32(b))
        goto localElementAtLocal;
    const int32_t at = int32_t(a);
    RefDynamicArrayOfRValue* array = slot && RValue_Kind(slot) == VALUE_ARRAY ? slot->arr : nullptr;
    const RValue* row = array && at >= 0 && at < array->length ? &array->items[at] : nullptr;
    if (!row || RValue_Kind(row) != VALUE_ARRAY || !row->arr || !VMFast_ReadElement(sp - 16, row->arr, int32_t(b)))
        goto localElementAtLocal;
    Array_SetOwnerIfNone(array);
    sp -= 16;
    VMFast_ReadDone();
    VMFAST_STEP(FASTOP_ROW_OF_LOCAL_ELEMENT);
}
popArrayElement : {
    VMFAST_FETCH();
    // popaf: the index on top of a reference to the row, the value below
    // them. The row is taken now, after the index was computed, and the
    // store goes through it alone: an append may move the block that held it.
    RefDynamicArrayOfRValue* array = VMFast_RowOf(VM_Value(sp + 4));
    RValue* cell = VMFast_StoreElement(array, VM_Load<int32_t>(sp));
    if (!cell)
        goto stop;
    g_ArrayIndexError.failed = false;
    VMFast_StoreLocal(array, cell, VM_Value(sp + 20));
    g_pCurrentArrayContainer = nullptr;
    sp += 36;
    VMFAST_STEP(FASTOP_POP_ARRAY_ELEMENT);
}
popLocalElement : {
    VMFAST_FETCH();
    // pop.v.v -7 A idx: the index on top, the value below it.
    RValue* slot = VMFast_LocalSlot(state, operand);
    RValue* cell = slot ? VMFast_StoreElement(VMFast_ArrayIn(slot), VM_Load<int32_t>(sp)) : nullptr;
    if (!cell)
        goto stop;
    VMFast_StoreLocal(slot->arr, cell, VM_Value(sp + 4));
    sp += 20;
    VMFAST_STEP(FASTOP_POP_LOCAL_ELEMENT);
}
divide : {
    VMFAST_FETCH();
    // The operands' widths by their types; the result is a variable.
    const int32_t top = VMFast_OperandWidth(VM_Type1(word));
    const int32_t below = VMFast_OperandWidth(VM_Type2(word));
    if (!VMFast_Operand(VM_Type1(word), sp, &b) || !VMFast_Operand(VM_Type2(word), sp + top, &a) ||
        !VMFast_Divide(VM_Opcode(word), a, b, &a))
        goto stop;
    sp += top + below - 16;
    RValue_SetReal(VM_Value(sp), a);
    VMFAST_STEP(FASTOP_DIVIDE);
}
arithMixed : {
    VMFAST_FETCH();
    const int32_t top = VMFast_OperandWidth(VM_Type1(word));
    const int32_t below = VMFast_OperandWidth(VM_Type2(word));
    if (!VMFast_Operand(VM_Type1(word), sp, &b) || !VMFast_Operand(VM_Type2(word), sp + top, &a))
        goto stop;
    sp += top + below - 16;
    RValue_SetReal(VM_Value(sp), VMFast_Arith(VM_Opcode(word), a, b));
    VMFAST_STEP(FASTOP_ARITH_MIXED);
}
setMixed : {
    VMFAST_FETCH();
    const int32_t top = VMFast_OperandWidth(VM_Type1(word));
    const int32_t below = VMFast_OperandWidth(VM_Type2(word));
    if (!VMFast_Operand(VM_Type1(word), sp, &b) || !VMFast_Operand(VM_Type2(word), sp + top, &a) ||
        !VMFast_Compare(VM_Mode(word), a, b, &outcome))
        goto stop;
    sp += top + below - 4;
    VM_Store<int32_t>(sp, outcome ? 1 : 0);
    VMFAST_STEP(FASTOP_SET_MIXED);
}
convBV : {
    VMFAST_FETCH();
    // The boolean as a variable of kind bool holding 1 or 0.
    a = VM_Load<int32_t>(sp) != 0 ? 1.0 : 0.0;
    sp -= 12;
    RValue* value = VM_Value(sp);
    value->real = a;
    value->flags = 0;
    value->kind = VALUE_BOOL;
    VMFAST_STEP(FASTOP_CONV_B_V);
}
convVB : {
    VMFAST_FETCH();
    if (!VMFast_Truth(VM_Value(sp), &outcome))
        goto stop;
    sp += 12;
    VM_Store<int32_t>(sp, outcome ? 1 : 0);
    VMFAST_STEP(FASTOP_CONV_V_B);
}
localsCompareBranch : {
    VMFAST_FETCH();
    // pushl X; pushl Y; set.v.v K; bt or bf.
    const RValue* left = VMFast_LocalSlot(state, operand);
    const RValue* right = VMFast_LocalSlot(state, code + pc + 12);
    if (!left || !right || !VMFast_Real(reinterpret_cast<const uint8_t*>(left), &a) ||
        !VMFast_Real(reinterpret_cast<const uint8_t*>(right), &b) || !VMFast_Branches(hints[index + 2], a, b, &taken) ||
        !VMFast_CountBranch())
        goto pushLocal;
    if (!taken)
        VMFAST_STEP(FASTOP_LOCALS_COMPARE_BRANCH);
    pc += 20 + VM_BranchBytes(VM_Load<uint32_t>(code + pc + 20));
    index = targets[index + 3];
    VMFAST_DISPATCH();
}
localsArithPush : {
    VMFAST_FETCH();
    // pushl X; pushl Y; add, sub or mul.v.v.
    const RValue* left = VMFast_LocalSlot(state, operand);
    const RValue* right = VMFast_LocalSlot(state, code + pc + 12);
    if (!left || !right || !VMFast_Real(reinterpret_cast<const uint8_t*>(left), &a) ||
        !VMFast_Real(reinterpret_cast<const uint8_t*>(right), &b))
        goto pushLocal;
    sp -= 16;
    RValue_SetReal(VM_Value(sp), VMFast_Arith(VM_Opcode(VM_Load<uint32_t>(code + pc + 16)), a, b));
    VMFAST_STEP(FASTOP_LOCALS_ARITH_PUSH);
}
localConstantArith : {
    VMFAST_FETCH();
    // pushl X; push.d C; add, sub, mul, div, rem or mod.d.v.
    const RValue* slot = VMFast_LocalSlot(state, operand);
    if (!slot || !VMFast_Real(reinterpret_cast<const uint8_t*>(slot), &a) ||
        !VMFast_Binary(VM_Opcode(VM_Load<uint32_t>(code + pc + 20)), a, VM_Load<double>(code + pc + 12), &a))
        goto pushLocal;
    sp -= 16;
    RValue_SetReal(VM_Value(sp), a);
    VMFAST_STEP(FASTOP_LOCAL_CONSTANT_ARITH);
}
localShortOp : {
    VMFAST_FETCH();
    // pushl X; pushi C; add, sub, mul, div, rem or mod.i.v.
    const RValue* slot = VMFast_LocalSlot(state, operand);
    if (!slot || !VMFast_Real(reinterpret_cast<const uint8_t*>(slot), &a) ||
        !VMFast_ShortBinary(VM_Opcode(VM_Load<uint32_t>(code + pc + 12)), a, VM_Short(VM_Load<uint32_t>(code + pc + 8)),
                            &a))
        goto pushLocal;
    sp -= 16;
    RValue_SetReal(VM_Value(sp), a);
    VMFAST_STEP(FASTOP_LOCAL_SHORT_OP);
}
localShortOpStore : {
    VMFAST_FETCH();
    // The same stored into a local that owns and points at nothing.
    const RValue* slot = VMFast_LocalSlot(state, operand);
    RValue* target = VMFast_LocalSlot(state, code + pc + 20);
    if (!slot || !VMFast_Overwritable(target) || !VMFast_Real(reinterpret_cast<const uint8_t*>(slot), &a) ||
        !VMFast_ShortBinary(VM_Opcode(VM_Load<uint32_t>(code + pc + 12)), a, VM_Short(VM_Load<uint32_t>(code + pc + 8)),
                            &a))
        goto pushLocal;
    RValue_SetReal(target, a);
    VMFAST_STEP(FASTOP_LOCAL_SHORT_OP_STORE);
}
localLightCall : {
    VMFAST_FETCH();
    // pushl X; call N 1. The local's copy on the stack would be the
    // builtin's only argument and go after it: the builtin reads the cell,
    // and what making the copy does besides is done here. A struct, whose
    // conversion may run script code that could store into the local, and
    // a pointer are copied.
    RValue* slot = VMFast_LocalSlot(state, operand);
    RFunction* row = &g_Functions[VM_Load<int32_t>(code + pc + 12)];
    const bool borrowed = slot &&
        (VMFast_Plain(slot) || RValue_Kind(slot) == VALUE_STRING || RValue_Kind(slot) == VALUE_ARRAY);
    if (!borrowed || !g_FunctionLight[row - g_Functions] || g_Profiling)
        goto pushLocal;
    if (RValue_Kind(slot) == VALUE_ARRAY && slot->arr) {
        Array_SetOwnerIfNone(slot->arr);
        GC_WriteBarrier(GCRoot_Top(), slot->arr);
    }
    state->currentPc = pc + 8;
    state->frame->pc = pc + 16;
    state->frame->instructionIndex = index + 2;
    sp = VM_FastCallLightOnCaught(row, slot, sp, state);
    if (g_ExceptionUnwinding)
        return sp;
    VMFAST_STEP(FASTOP_LOCAL_LIGHT_CALL);
}
storeReal : {
    VMFAST_FETCH();
    RValue* target = VMFast_LocalSlot(state, code + pc + 20);
    if (!VMFast_Overwritable(target))
        goto pushReal;
    RValue_SetReal(target, VM_Load<double>(operand));
    VMFAST_STEP(FASTOP_STORE_REAL);
}
elementMember : {
    VMFAST_FETCH();
    // The element's struct on the stack owns nothing and would go at once:
    // the member is read from the element as the two reads find it.
    const RValue* position = VMFast_LocalSlot(state, operand);
    const RValue* slot = VMFast_LocalSlot(state, code + pc + 16);
    if (!position || !VMFast_Real(reinterpret_cast<const uint8_t*>(position), &a) || !VMFast_InInt32(a))
        goto localElementAtLocal;
    const int32_t at = int32_t(a);
    RefDynamicArrayOfRValue* array = slot && RValue_Kind(slot) == VALUE_ARRAY ? slot->arr : nullptr;
    const RValue* element = array && at >= 0 && at < array->length ? &array->items[at] : nullptr;
    const RValue* cell = element && RValue_Kind(element) == VALUE_OBJECT
        ? VMFast_MemberCell(element->obj, code + pc + 24, &hints[index + 3])
        : nullptr;
    if (!cell || !VMFast_Readable(element) || !VMFast_Readable(cell))
        goto localElementAtLocal;
    Array_SetOwnerIfNone(array);
    g_pCurrentArrayContainer = nullptr;
    sp -= 16;
    VMFast_CopyOut(sp, cell);
    g_pCurrentVariableContainer = nullptr;
    VMFast_ReadDone();
    VMFAST_STEP(FASTOP_ELEMENT_MEMBER);
}
localSetBranch : {
    VMFAST_FETCH();
    // pushl X; set.v.v K; bt or bf.
    const RValue* slot = VMFast_LocalSlot(state, operand);
    if (!slot || !VMFast_Real(reinterpret_cast<const uint8_t*>(slot), &b) || !VMFast_Real(sp, &a) ||
        !VMFast_Branches(hints[index + 1], a, b, &taken) || !VMFast_CountBranch())
        goto pushLocal;
    sp += 16;
    if (!taken)
        VMFAST_STEP(FASTOP_LOCAL_SET_BRANCH);
    pc += 12 + VM_BranchBytes(VM_Load<uint32_t>(code + pc + 12));
    index = targets[index + 2];
    VMFAST_DISPATCH();
}
elementLightCall : {
    VMFAST_FETCH();
    // pushl X; conv.v.i; push.v -7 A idx; call N 1: the element's copy on
    // the stack would be the light builtin's only argument and go after
    // it, as for a local; the element read's own effects are done here.
    const RValue* position = VMFast_LocalSlot(state, operand);
    const RValue* slot = VMFast_LocalSlot(state, code + pc + 16);
    RFunction* row = &g_Functions[VM_Load<int32_t>(code + pc + 24)];
    if (!position || !VMFast_Real(reinterpret_cast<const uint8_t*>(position), &a) || !VMFast_InInt32(a) ||
        !g_FunctionLight[row - g_Functions] || g_Profiling)
        goto localElementAtLocal;
    const int32_t at = int32_t(a);
    RefDynamicArrayOfRValue* array = slot && RValue_Kind(slot) == VALUE_ARRAY ? slot->arr : nullptr;
    const RValue* element = array && at >= 0 && at < array->length ? &array->items[at] : nullptr;
    if (!element ||
        !(VMFast_Plain(element) || RValue_Kind(element) == VALUE_STRING || RValue_Kind(element) == VALUE_ARRAY))
        goto localElementAtLocal;
    Array_SetOwnerIfNone(array);
    if (RValue_Kind(element) == VALUE_ARRAY && element->arr)
        Array_SetOwnerIfNone(element->arr);
    g_pCurrentArrayContainer = nullptr;
    VMFast_ReadDone();
    state->currentPc = pc + 20;
    state->frame->pc = pc + 28;
    state->frame->instructionIndex = index + 4;
    sp = VM_FastCallLightOnCaught(row, element, sp, state);
    if (g_ExceptionUnwinding)
        return sp;
    VMFAST_STEP(FASTOP_ELEMENT_LIGHT_CALL);
}
boolBranch : {
    VMFAST_FETCH();
    // conv.v.b; bt or bf: the variable on top read as the conversion reads it.
    const uint32_t branchWord = VM_Load<uint32_t>(code + pc + 4);
    if (!VMFast_Truth(VM_Value(sp), &outcome) || !VMFast_CountBranch())
        goto convVB;
    sp += 16;
    if (outcome != (VM_Opcode(branchWord) == OP_BT))
        VMFAST_STEP(FASTOP_BOOL_BRANCH);
    pc += 4 + VM_BranchBytes(branchWord);
    index = targets[index + 1];
    VMFAST_DISPATCH();
}
storeAtTop : {
    VMFAST_FETCH();
    // conv.v.i; pop.v.v -7 A idx: the index a real within the int32 range,
    // the value below it.
    RValue* slot = VMFast_LocalSlot(state, code + pc + 8);
    if (!slot || !VMFast_Real(sp, &a) || !VMFast_InInt32(a))
        goto convVI;
    RValue* cell = VMFast_StoreElement(VMFast_ArrayIn(slot), int32_t(a));
    if (!cell)
        goto convVI;
    VMFast_StoreLocal(slot->arr, cell, VM_Value(sp + 16));
    sp += 32;
    VMFAST_STEP(FASTOP_STORE_AT_TOP);
}
constantOpStore : {
    VMFAST_FETCH();
    RValue* target = VMFast_LocalSlot(state, code + pc + 20);
    if (!VMFast_Overwritable(target) || !VMFast_Real(sp, &a) ||
        !VMFast_Binary(VM_Opcode(VM_Load<uint32_t>(code + pc + 12)), a, VM_Load<double>(operand), &a))
        goto push8;
    RValue_SetReal(target, a);
    sp += 16;
    VMFAST_STEP(FASTOP_CONSTANT_OP_STORE);
}
argumentSetBranch : {
    VMFAST_FETCH();
    // push.v -13 N; set.v.v K; bt or bf.
    const RValue* argument = VMFast_Argument(state, operand);
    if (!argument || !VMFast_Real(reinterpret_cast<const uint8_t*>(argument), &b) || !VMFast_Real(sp, &a) ||
        !VMFast_Branches(hints[index + 1], a, b, &taken) || !VMFast_CountBranch())
        goto pushArgument;
    VMFast_ReadDone();
    sp += 16;
    if (!taken)
        VMFAST_STEP(FASTOP_ARGUMENT_SET_BRANCH);
    pc += 12 + VM_BranchBytes(VM_Load<uint32_t>(code + pc + 12));
    index = targets[index + 2];
    VMFAST_DISPATCH();
}
argumentStore : {
    VMFAST_FETCH();
    // An argument that owns nothing into a local that owns nothing.
    const RValue* argument = VMFast_Argument(state, operand);
    RValue* target = VMFast_LocalSlot(state, code + pc + 12);
    if (!argument || !VMFast_Plain(argument) || !VMFast_Overwritable(target))
        goto pushArgument;
    VMFast_ReadDone();
    *target = *argument;
    VMFAST_STEP(FASTOP_ARGUMENT_STORE);
}
localCopy : {
    VMFAST_FETCH();
    // A local that owns nothing into a local that owns nothing.
    const RValue* source = VMFast_LocalSlot(state, operand);
    RValue* target = VMFast_LocalSlot(state, code + pc + 12);
    if (!source || !VMFast_Plain(source) || !VMFast_Overwritable(target))
        goto pushLocal;
    *target = *source;
    VMFAST_STEP(FASTOP_LOCAL_COPY);
}
argumentOpStore : {
    VMFAST_FETCH();
    // push.v -13 N; add, sub or mul.v.v; pop.v.v -7 Y.
    const RValue* argument = VMFast_Argument(state, operand);
    RValue* target = VMFast_LocalSlot(state, code + pc + 16);
    if (!argument || !VMFast_Overwritable(target) || !VMFast_Real(reinterpret_cast<const uint8_t*>(argument), &b) ||
        !VMFast_Real(sp, &a))
        goto pushArgument;
    VMFast_ReadDone();
    RValue_SetReal(target, VMFast_Arith(VM_Opcode(VM_Load<uint32_t>(code + pc + 8)), a, b));
    sp += 16;
    VMFAST_STEP(FASTOP_ARGUMENT_OP_STORE);
}
localsShortOp : {
    VMFAST_FETCH();
    // pushl X; pushl Y; pushi C; op.i.v: X's copy, then Y op C.
    const RValue* slot = VMFast_LocalSlot(state, operand);
    const RValue* second = VMFast_LocalSlot(state, code + pc + 12);
    if (!slot || RValue_Kind(slot) == VALUE_UNSET || !second ||
        !VMFast_Real(reinterpret_cast<const uint8_t*>(second), &a) ||
        !VMFast_ShortBinary(VM_Opcode(VM_Load<uint32_t>(code + pc + 20)), a,
                            VM_Short(VM_Load<uint32_t>(code + pc + 16)), &a))
        goto pushLocal;
    VMFast_PushLocal(sp - 16, slot);
    sp -= 32;
    RValue_SetReal(VM_Value(sp), a);
    VMFAST_STEP(FASTOP_LOCALS_SHORT_OP);
}
constantOp:
    VMFAST_FETCH();
    // push.d C; then the operation on the variable on top and C.
    if (!VMFast_Real(sp, &a) ||
        !VMFast_Binary(VM_Opcode(VM_Load<uint32_t>(code + pc + 12)), a, VM_Load<double>(operand), &a))
        goto push8;
    RValue_SetReal(VM_Value(sp), a);
    VMFAST_STEP(FASTOP_CONSTANT_OP);
shortOp:
    VMFAST_FETCH();
    if (!VMFast_Real(sp, &a) || !VMFast_ShortBinary(VM_Opcode(VM_Load<uint32_t>(code + pc + 4)), a, VM_Short(word), &a))
        goto pushShort;
    RValue_SetReal(VM_Value(sp), a);
    VMFAST_STEP(FASTOP_SHORT_OP);
pushReal:
    VMFAST_FETCH();
    sp -= 16;
    RValue_SetReal(VM_Value(sp), VM_Load<double>(operand));
    VMFAST_STEP(FASTOP_PUSH_REAL);
pushWord : {
    VMFAST_FETCH();
    // An int32 as a real; a bool as a bool holding 1 or 0.
    const int32_t value = VM_Load<int32_t>(operand);
    sp -= 16;
    RValue* pushed = VM_Value(sp);
    if (VM_Type1(word) == VT_INT) {
        RValue_SetReal(pushed, double(value));
    } else {
        pushed->real = value != 0 ? 1.0 : 0.0;
        pushed->flags = 0;
        pushed->kind = VALUE_BOOL;
    }
    VMFAST_STEP(FASTOP_PUSH_WORD);
}
setBranch : {
    VMFAST_FETCH();
    // The set's operands by its types; the branch word after it.
    const int32_t top = VMFast_OperandWidth(VM_Type1(word));
    const int32_t below = VMFast_OperandWidth(VM_Type2(word));
    if (!VMFast_Operand(VM_Type1(word), sp, &b) || !VMFast_Operand(VM_Type2(word), sp + top, &a) ||
        !VMFast_Branches(hints[index], a, b, &taken) || !VMFast_CountBranch())
        goto* kForms[VM_FastOpOf(word, operand)];
    sp += top + below;
    if (!taken)
        VMFAST_STEP(FASTOP_SET_BRANCH);
    pc += 4 + VM_BranchBytes(VM_Load<uint32_t>(code + pc + 4));
    index = targets[index + 1];
    VMFAST_DISPATCH();
}
constantCompareBranch : {
    VMFAST_FETCH();
    // push.d C; set.d.v K; bt or bf: the variable on top against C.
    if (!VMFast_Real(sp, &a) || !VMFast_Branches(hints[index + 1], a, VM_Load<double>(operand), &taken) ||
        !VMFast_CountBranch())
        goto push8;
    sp += 16;
    if (!taken)
        VMFAST_STEP(FASTOP_CONSTANT_COMPARE_BRANCH);
    pc += 16 + VM_BranchBytes(VM_Load<uint32_t>(code + pc + 16));
    index = targets[index + 2];
    VMFAST_DISPATCH();
}
storeAtLocal : {
    VMFAST_FETCH();
    // pushl X; conv.v.i; pop.v.v -7 A idx: the value on top into the
    // element at X's value, a real within the int32 range.
    const RValue* position = VMFast_LocalSlot(state, operand);
    RValue* slot = VMFast_LocalSlot(state, code + pc + 16);
    if (!position || !slot || !VMFast_Real(reinterpret_cast<const uint8_t*>(position), &a) || !VMFast_InInt32(a))
        goto pushLocal;
    RValue* cell = VMFast_StoreElement(VMFast_ArrayIn(slot), int32_t(a));
    if (!cell)
        goto pushLocal;
    VMFast_StoreLocal(slot->arr, cell, VM_Value(sp));
    sp += 16;
    VMFAST_STEP(FASTOP_STORE_AT_LOCAL);
}
opStore : {
    VMFAST_FETCH();
    // The operation's result goes to the local as the pop would take it:
    // into a cell that owns and points at nothing.
    const int32_t top = VMFast_OperandWidth(VM_Type1(word));
    const int32_t below = VMFast_OperandWidth(VM_Type2(word));
    RValue* target = VMFast_LocalSlot(state, code + pc + 8);
    if (!VMFast_Overwritable(target) || !VMFast_Operand(VM_Type1(word), sp, &b) ||
        !VMFast_Operand(VM_Type2(word), sp + top, &a) || !VMFast_Binary(VM_Opcode(word), a, b, &a))
        goto* kForms[VM_FastOpOf(word, operand)];
    RValue_SetReal(target, a);
    sp += top + below;
    VMFAST_STEP(FASTOP_OP_STORE);
}
localOp : {
    VMFAST_FETCH();
    // pushl X; add, sub or mul.v.v: the variable on top with X.
    const RValue* slot = VMFast_LocalSlot(state, operand);
    if (!slot || !VMFast_Real(reinterpret_cast<const uint8_t*>(slot), &b) || !VMFast_Real(sp, &a))
        goto pushLocal;
    RValue_SetReal(VM_Value(sp), VMFast_Arith(VM_Opcode(VM_Load<uint32_t>(code + pc + 8)), a, b));
    VMFAST_STEP(FASTOP_LOCAL_OP);
}
argumentOp : {
    VMFAST_FETCH();
    // push.v -13 N; add, sub or mul.v.v: the variable on top with N.
    const RValue* argument = VMFast_Argument(state, operand);
    if (!argument || !VMFast_Real(reinterpret_cast<const uint8_t*>(argument), &b) || !VMFast_Real(sp, &a))
        goto pushArgument;
    VMFast_ReadDone();
    RValue_SetReal(VM_Value(sp), VMFast_Arith(VM_Opcode(VM_Load<uint32_t>(code + pc + 8)), a, b));
    VMFAST_STEP(FASTOP_ARGUMENT_OP);
}
duplicate : {
    VMFAST_FETCH();
    // The values on top copied below them as bytes; a string and a value
    // that owns or points are the handler's. The swap mode exchanges the
    // bytes of int32s or variables as the handler does, the longer ones
    // the handler's too.
    const uint32_t type = VM_Type1(word);
    if (word & 0x8000) {
        uint8_t saved[64];
        const int32_t width = type == VT_INT || type == VT_VAR ? VM_TypeWidth(type) : 0;
        const int32_t top = int32_t(word & 0x7FF) * width;
        const int32_t below = int32_t((word >> 11) & 0xF) * width;
        if (width == 0 || top > int32_t(sizeof(saved)))
            goto stop;
        memcpy(saved, sp, size_t(top));
        memmove(sp, sp + top, size_t(below));
        memcpy(sp + below, saved, size_t(top));
        VMFAST_STEP(FASTOP_DUP);
    }
    if (type >= 7 || type == VT_STRING)
        goto stop;
    const int32_t count = int32_t(word & 0x7FFF) + 1;
    if (type == VT_VAR) {
        for (int32_t i = 0; i < count; ++i) {
            if (!VMFast_Plain(VM_Value(sp + 16 * i)))
                goto stop;
        }
    }
    const int32_t bytes = count * VM_TypeWidth(type);
    memcpy(sp - bytes, sp, size_t(bytes));
    sp -= bytes;
    VMFAST_STEP(FASTOP_DUP);
}
checkIndex : {
    VMFAST_FETCH();
    // The handler raises the error of an index out of range.
    const int32_t at = VM_Load<int32_t>(sp);
    if (at < 0 || at >= 32000)
        goto stop;
    VMFAST_STEP(FASTOP_CHECK_INDEX);
}
elementRead : {
    VMFAST_FETCH();
    // dup.i 4, savearef where it is, pushaf: the element a compound
    // assignment reads through a copy of its row's reference and index,
    // which stay below it for the store; or the dup alone.
    const uint8_t form = ops[index];
    RefDynamicArrayOfRValue* rowArray = VMFast_RowOf(VM_Value(sp + 4));
    RefDynamicArrayOfRValue* const current = g_pCurrentArrayContainer;
    if (!rowArray || !VMFast_ReadElement(sp - 16, rowArray, VM_Load<int32_t>(sp)))
        goto duplicate;
    if (form == FASTOP_SAVED_ELEMENT_READ)
        g_pSavedArrayContainer = current;
    sp -= 16;
    VMFAST_STEP(form);
}
elementWrite : {
    VMFAST_FETCH();
    // restorearef where it is, dupswap.i 4 5, popaf: the value on top
    // stored through the row reference and index below it; or the first
    // alone.
    const uint8_t form = ops[index];
    RefDynamicArrayOfRValue* rowArray = VMFast_RowOf(VM_Value(sp + 20));
    RValue* cell = VMFast_StoreElement(rowArray, VM_Load<int32_t>(sp + 16));
    if (!cell && form == FASTOP_RESTORED_ELEMENT_WRITE)
        goto arrayContainer;
    if (!cell)
        goto duplicate;
    // restorearef's container is popaf's to clear.
    if (form == FASTOP_RESTORED_ELEMENT_WRITE)
        g_pSavedArrayContainer = nullptr;
    g_ArrayIndexError.failed = false;
    VMFast_StoreLocal(rowArray, cell, VM_Value(sp));
    g_pCurrentArrayContainer = nullptr;
    sp += 36;
    VMFAST_STEP(form);
}
arrayContainer:
    VMFAST_FETCH();
    if (VM_Short(word) == EXT_SAVEAREF) {
        g_pSavedArrayContainer = g_pCurrentArrayContainer;
    } else {
        g_pCurrentArrayContainer = g_pSavedArrayContainer;
        g_pSavedArrayContainer = nullptr;
    }
    VMFAST_STEP(FASTOP_ARRAY_CONTAINER);
setOwner:
    VMFAST_FETCH();
    g_pCurrentSelf = reinterpret_cast<VXObjectBase*>(intptr_t(VM_Load<int32_t>(sp)));
    sp += 4;
    VMFAST_STEP(FASTOP_SET_OWNER);
pushBuiltin:
    VMFAST_FETCH();
    handler = VM_FastPushBuiltinCaught;
    goto handlerInLoop;
callBuiltin:
    VMFAST_FETCH();
    if (g_FunctionLight[VM_Load<int32_t>(operand)] && !g_Profiling) {
        // A light builtin leaves the frames and the loop's tables as they
        // are: the loop goes on after it without taking them again.
        state->currentPc = pc;
        state->frame->pc = pc + 8;
        state->frame->instructionIndex = index + 1;
        sp = VM_FastCallLightCaught(word, sp, operand, state);
        if (g_ExceptionUnwinding)
            return sp;
        VMFAST_STEP(FASTOP_CALL_BUILTIN);
    }
    handler = VM_FastCallBuiltinCaught;
handlerInLoop:
    // The handler's work without leaving the loop; an exception that a
    // script handler takes is the dispatch loop's to resume.
    state->currentPc = pc;
    state->frame->pc = pc + 8;
    state->frame->instructionIndex = index + 1;
    sp = handler(word, sp, operand, state);
    if (g_ExceptionUnwinding)
        return sp;
    VMFAST_RELOAD();
pushLocalRow : {
    VMFAST_FETCH();
    // push.v -7 A write: the index on top, which the reference replaces.
    const int32_t at = VM_Load<int32_t>(sp);
    RefDynamicArrayOfRValue* rows = VMFast_RowsForWrite(VMFast_LocalSlot(state, operand), at);
    if (!rows)
        goto stop;
    sp -= 12;
    VMElement_Set(VM_Value(sp), rows, at);
    VMFast_ReadDone();
    VMFAST_STEP(FASTOP_PUSH_LOCAL_ROW);
}
rowAtLocal : {
    VMFAST_FETCH();
    // pushl X; conv.v.i; push.v -7 A write: the index, a real within the
    // int32 range, would be copied and truncated on the stack and go at once.
    const RValue* position = VMFast_LocalSlot(state, operand);
    if (!position || !VMFast_Real(reinterpret_cast<const uint8_t*>(position), &a) || !VMFast_InInt32(a))
        goto pushLocal;
    RefDynamicArrayOfRValue* rows = VMFast_RowsForWrite(VMFast_LocalSlot(state, code + pc + 16), int32_t(a));
    if (!rows)
        goto pushLocal;
    sp -= 16;
    VMElement_Set(VM_Value(sp), rows, int32_t(a));
    VMFast_ReadDone();
    VMFAST_STEP(FASTOP_ROW_AT_LOCAL);
}
arithStore : {
    VMFAST_FETCH();
    // add, sub or mul.v.v; pop.v.v -7 X: the two reals' result into a local
    // that owns and points at nothing.
    RValue* target = VMFast_LocalSlot(state, code + pc + 8);
    if (!VMFast_Overwritable(target) || !VMFast_Real(sp + 16, &a) || !VMFast_Real(sp, &b))
        goto arithVV;
    RValue_SetReal(target, VMFast_Arith(VM_Opcode(word), a, b));
    sp += 32;
    VMFAST_STEP(FASTOP_ARITH_STORE);
}
stop:
    state->frame->pc = pc;
    state->frame->instructionIndex = index;
    return sp;
#undef VMFAST_STEP
#undef VMFAST_RELOAD
#undef VMFAST_TAKE_BUFFER
#undef VMFAST_ENTERED
#undef VMFAST_DISPATCH
#undef VMFAST_FETCH
#undef VMFAST_FIELD_BY_FIELD
}
