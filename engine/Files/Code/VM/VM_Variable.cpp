// Reading and storing variables: push of type 5, push.l, push.g, push.b,
// pop and popv, and the fast local store.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/JS/JSConvert.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Result.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Code/VM/VM_ElementReference.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Lumbrix/FrameState.h"
#include "Platform/ErrorPrint.h"

namespace {

// One variable access as VMVariable_Decode reads it from the instruction word, the operand word
// and the stack. The ReadByScope and StoreByScope families then work from this alone and do not
// look at the instruction again.
struct Reference {
    int32_t id;
    // ARRAY_INDEX_NO_INDEX when the access names the whole variable and not an element of it.
    int32_t index;
    int32_t scope;
    // Set for reads only: the caller is about to write into the array the cell holds, so ReadLocal
    // puts an array there if there is none.
    bool forWrite;
    // Implies forWrite. It comes from REF_FOR_WRITE together with REF_NO_INDEX, a pair that still
    // carries an index on the stack.
    bool grow;
    // False when the instruction had no operand word. The id is then -1 and VM_Pop must not load
    // the operand.
    bool hasWord;
};

// Pops the index and the scope the reference word asks for; returns the
// stack pointer past them. False when the scope came from the stack and
// names a target value that the checker did not count.
bool VMVariable_Decode(uint32_t word, const uint8_t* operand, bool read, uint8_t*& p, Reference* ref, VMState* state)
{
    ref->hasWord = VM_HasOperand(word);
    if (!ref->hasWord) {
        *ref = {-1, ARRAY_INDEX_NO_INDEX, VM_Short(word), false, false, false};
        return true;
    }
    const uint32_t reference = VM_Load<uint32_t>(operand);
    ref->id = int32_t(reference & REF_ID_MASK);
    // Stores pass read as false, so forWrite and grow stay off for them. VM_Pop tests
    // REF_FOR_WRITE itself and gives it another use.
    ref->forWrite = read && (reference & REF_FOR_WRITE);
    ref->grow = read && (reference & REF_FOR_WRITE) && (reference & REF_NO_INDEX);
    ref->index = ARRAY_INDEX_NO_INDEX;
    // The index lies above the scope, so it has to be popped first. With both on the stack p moves
    // up 8 bytes; with REF_SCOPE_IN_WORD and REF_NO_INDEX, and no grow, it does not move at all.
    if (!(reference & REF_NO_INDEX) || ref->grow) {
        ref->index = VM_Load<int32_t>(p);
        p += 4;
    }
    if (reference & REF_SCOPE_IN_WORD) {
        ref->scope = VM_Short(word);
    } else {
        ref->scope = VM_Load<int32_t>(p);
        p += 4;
        if (ref->scope == SCOPE_STACKTOP || ref->scope == SCOPE_ARRAY_STYLE) {
            VM_Error(state, "Variable references invalid object (%d)", ref->scope);
            return false;
        }
    }
    // Applied last, so it holds for a scope from the word and for one from the stack alike: 5
    // becomes 100005. The test for the two target scopes above sees the number before this is
    // added.
    if (reference & REF_INSTANCE_SCOPE)
        ref->scope += 100000;
    return true;
}

const char* NameOf(const Reference& ref)
{
    return Variable_GetName(ref.scope, ref.id);
}

// The argument number an argument-scope id names into *n; false for an id
// below the argument variables. argument[i] takes i from the index, and any
// number may come of it.
bool ArgumentNumber(const Reference& ref, int32_t* index, int32_t* n)
{
    const int32_t c = g_BuiltinInstanceVariableCount;
    // The index is used up as the argument number, so it is reset; otherwise the argument's value
    // would be indexed a second time. With c at 50, id 51 and index 3 give argument 3 with no
    // index.
    if (ref.id == c + 1) {
        *n = *index;
        *index = ARRAY_INDEX_NO_INDEX;
        return true;
    }
    // The numbered arguments follow directly: with c at 50, id 52 is argument 0 and id 53 is
    // argument 1. The caller checks n against the argument count.
    if (ref.id >= c + 2) {
        *n = ref.id - c - 2;
        return true;
    }
    return false;
}

// The object a struct value holds. A pointer value names none
// (PointerValue.h).
VXObjectBase* VMVariable_StructOf(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT ? value->obj : nullptr;
}

// The kinds that may stand for a target by number; strings and refs count too. ReadArrayStyle uses
// this to decide whether to look up an instance, ReadStackTop only to choose its message.
bool IsNumberLike(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_STRING || kind == VALUE_INT32 || kind == VALUE_INT64 ||
        kind == VALUE_BOOL || kind == VALUE_REF;
}

// The member chain of scope -13: depth enclosing links up, then members 0 and 1.
VXObjectBase* ArgumentScopeObject(VMState* state, int32_t depth)
{
    VXObjectBase* scope = VM_Locals(state);
    // Running out of links before depth is reached ends the loop with a null scope, which the
    // callers get back as no object.
    for (int32_t i = 0; i < depth && scope; ++i)
        scope = scope->prev;
    if (!scope)
        return nullptr;
    // Slot 0 is read directly when the object has slots, and looked up as a member otherwise. A
    // missing member or one that is not a struct ends the search with null, here and for member 1
    // below.
    const RValue* first = scope->slots && scope->slotCount > 0 ? &scope->slots[0] : scope->FindMember(0);
    VXObjectBase* holder = first ? VMVariable_StructOf(first) : nullptr;
    if (!holder)
        return nullptr;
    const RValue* second = holder->slots && holder->slotCount > 1 ? &holder->slots[1] : holder->FindMember(1);
    return second ? VMVariable_StructOf(second) : nullptr;
}

// A read whose target names nothing: reported, or undefined where bad
// references are ignored.
bool ReadUnresolved(VMState* state, const Reference& ref, RValue* result)
{
    if (g_VMIgnoreBadReferences) {
        RValue_SetUndefined(result);
        return true;
    }
    // The result is left as it was. VM_PushVariable marked it unset beforehand, so returning true
    // here leads to its "not set before reading it" error; with bad references ignored, the
    // undefined stored above avoids that.
    Error_Print("Variable %s.%s(%d, %d) cannot be resolved.",
                g_RuntimeServices.describeTarget(state->frame->self, state->frame->other, ref.scope, ref.id),
                NameOf(ref), ref.id, ref.index);
    return true;
}

// A read of object, the frame's self or other, which code run with none
// (a method called with no self) lacks.
bool ReadOn(VMState* state, VXObjectBase* object, const Reference& ref, RValue* result)
{
    if (!object) [[unlikely]]
        return ReadUnresolved(state, ref, result);
    return Variable_GetOnObject(object, ref.id, ref.index, result, ref.forWrite, ref.grow);
}

// Resolves a target value taken from the stack in a fixed order: a struct is read directly, kinds
// that name nothing are reported, an unset target throws, and what is left is turned into a number
// and looked up as an instance.
bool ReadStackTop(VMState* state, const Reference& ref, RValue* target, RValue* result)
{
    const uint32_t kind = RValue_Kind(target);
    if (VXObjectBase* object = VMVariable_StructOf(target))
        return Variable_GetOnObject(object, ref.id, ref.index, result, ref.forWrite, ref.grow);
    // A pointer value names nothing, not even an instance by its number, and
    // neither does a struct value without its object.
    if (kind == VALUE_UNDEFINED || kind == VALUE_PTR || kind == VALUE_OBJECT)
        return ReadUnresolved(state, ref, result);
    if (kind == VALUE_UNSET) {
        char message[512];
        snprintf(message, sizeof(message), "Variable %s.%s(%d, %d) cannot be resolved.",
                 g_RuntimeServices.describeTarget(state->frame->self, state->frame->other, ref.scope, ref.id),
                 NameOf(ref), ref.id, ref.index);
        // The result gets a value the stack can release before the throw, which may not come back
        // here.
        RValue_SetUndefined(result);
        Exception_ThrowReferenceError(message);
        return true;
    }
    const int32_t number = RValue_GetInt32(target);
    // A read takes the first instance the number names, while StoreStackTop hands the number to
    // setOnTarget.
    VXObjectBase* instance = g_RuntimeServices.firstOfTarget(state->frame->self, state->frame->other, number);
    if (!instance) {
        if (IsNumberLike(kind))
            Error_Print("Unable to find instance for object index %d", number);
        else
            Error_Print("Unable to get object for index %d\n", number);
        // A number without an instance is reported but does not fail the read: it gives undefined
        // and returns true, so VM_PushVariable raises no error of its own.
        RValue_SetUndefined(result);
        return true;
    }
    return Variable_GetOnObject(instance, ref.id, ref.index, result, ref.forWrite, ref.grow);
}

bool ReadArrayStyle(VMState* state, const Reference& ref, RValue* target, RValue* key, RValue* result)
{
    const uint32_t kind = RValue_Kind(target);
    // An array target is indexed by position. Other targets are treated as objects and the key
    // becomes a property name, so a key of 1 is the element at 1 in an array but the property "1"
    // in a struct.
    if (kind == VALUE_ARRAY) {
        const int32_t position = RValue_Kind(key) == VALUE_INT32 ? key->v32 : Real_ToInt32(key->real);
        return RValue_GetIndexed(result, target, state->frame->self, position, false, false);
    }
    VXObjectBase* object = VMVariable_StructOf(target);
    // A number-like target is tried as an instance number before giving up. If that finds nothing,
    // ReadStackTop sorts out the target's kind and does the reporting.
    if (!object && IsNumberLike(kind))
        object = g_RuntimeServices.firstOfTarget(state->frame->self, state->frame->other, RValue_GetInt32(target));
    if (!object)
        return ReadStackTop(state, ref, target, result);
    // Released also when a getter throws to an outer run's handler.
    ScopedRValue name;
    // A key that does not convert fails the read, and VM_PushVariable then raises the error.
    if (JS_ToString(&name.value, key) != 0)
        return false;
    JS_GetPropertyValue(object, result, RValue_Text(&name.value) ? RValue_Text(&name.value) : "");
    return true;
}

// The cell of local id, and in holder the object that holds it: the
// collector's parent of what goes in and the self its accessors see. A slot
// on the value stack has none, being a root; a slot holding an accessor, and
// an id past the slots, take the locals object (made now when due). Null
// without locals.
RValue* LocalCell(VMState* state, int32_t id, VXObjectBase** holder)
{
    // The stack slots serve only as long as the frame has no locals object. Once that exists the
    // first test fails and the locals are reached through it, so code must not keep a slot pointer
    // across a call that may make it.
    if (!state->frame->locals && id >= 0 && id < state->frame->localSlots) {
        RValue* slot = VM_LocalSlots(state) + id;
        const bool accessor = RValue_Kind(slot) == VALUE_OBJECT && slot->obj &&
            slot->obj->objectKind == OBJECT_KIND_PROPERTY;
        // A plain value can be used where it lies. An accessor needs an object as its self, so it
        // falls through to VM_Locals below.
        if (!accessor) {
            *holder = nullptr;
            return slot;
        }
    }
    VXObjectBase* locals = VM_Locals(state);
    *holder = locals;
    // A locals object without slots gives null as well. ReadLocal turns null into a failed read,
    // while StoreLocal drops the store.
    return locals && locals->slotCount > 0 ? locals->GetSlot(id) : nullptr;
}

bool ReadLocal(VMState* state, const Reference& ref, RValue* result)
{
    VXObjectBase* locals = nullptr;
    RValue* member = LocalCell(state, ref.id, &locals);
    if (!member)
        return false;
    // A read for writing must yield an array, so any other value in the cell is dropped for a new
    // one: a local holding 5 loses the 5 when an element of it is about to be written.
    if (ref.forWrite && RValue_Kind(member) != VALUE_ARRAY) {
        RValue_Free(member);
        member->arr = Array_Create();
        member->flags = 0;
        member->kind = VALUE_ARRAY;
        // The cell holds a counted reference to the new array.
        Array_AddRef(member->arr);
        // The collector has to learn of the new link from locals to the array. locals is null when
        // the cell is a slot on the value stack.
        GC_WriteBarrier(locals, member->arr);
    }
    return RValue_GetIndexed(result, member, locals, ref.index, ref.forWrite, ref.grow);
}

bool ReadLocalsChain(VMState* state, const Reference& ref, RValue* result)
{
    for (VXObjectBase* scope = VM_Locals(state); scope; scope = scope->prev) {
        // Scopes with too few slots for the id are skipped without a lookup: an id of
        // VARIABLE_ID_BASE + 4 needs a slotCount of at least 5.
        if (scope->slotCount > ref.id - VARIABLE_ID_BASE && scope->slotCount > 0) {
            RValue* member = scope->FindMember(ref.id);
            // An unset member does not hide one of the same id further out; the search goes on to
            // the enclosing scope.
            if (member && RValue_Kind(member) != VALUE_UNSET)
                return RValue_GetIndexed(result, member, scope, ref.index, false, false);
        }
    }
    return false;
}

// The reference is taken by value because ArgumentNumber may reset its index, which the caller's
// messages still need.
bool ReadArgument(VMState* state, Reference ref, RValue* result)
{
    int32_t n;
    if (!ArgumentNumber(ref, &ref.index, &n))
        return false;
    // Reading an argument that was not passed gives undefined and no error: with two arguments,
    // argument 5 is undefined. StoreArgument fails in the same case.
    if (n < 0 || n >= state->frame->argumentCount) {
        RValue_SetUndefined(result);
        return true;
    }
    return RValue_GetIndexed(result, &VM_Arguments(state)[n], state->frame->self, ref.index, ref.forWrite, ref.grow);
}

bool ReadStatic(VMState* state, const Reference& ref, RValue* result)
{
    if (!state->frame->code)
        return false;
    VXObjectBase* statics = state->frame->code->GetStaticStruct();
    // The function's own statics come first. An id they lack is looked for on self's prototype,
    // and without self or a prototype the read fails.
    if (RValue* member = statics->FindMember(ref.id))
        return RValue_GetIndexed(result, member, statics, ref.index, true, true);
    VXObjectBase* prototype = state->frame->self ? state->frame->self->prototype : nullptr;
    return prototype && Variable_GetOnObject(prototype, ref.id, ref.index, result, ref.forWrite, ref.grow);
}

// Sends a read to the handler of its scope. True means the read was dealt with, which can still
// leave the result unset; false makes VM_PushVariable raise an error, with g_ArrayIndexError and
// g_VariableNotFound deciding which one.
bool ReadByScope(VMState* state, const Reference& ref, RValue* target, RValue* key, RValue* result)
{
    switch (ref.scope) {
    case SCOPE_SELF:
        return ReadOn(state, state->frame->self, ref, result);
    case SCOPE_OTHER:
        return ReadOn(state, state->frame->other, ref, result);
    case SCOPE_NOONE:
        // The flag makes VM_PushVariable report that no instance was found instead of the general
        // get error.
        g_VariableNotFound = true;
        return false;
    case SCOPE_GLOBAL:
        return Variable_GetGlobal(ref.id, ref.index, result, ref.forWrite, ref.grow);
    case SCOPE_UNQUALIFIED:
        // The order decides which variable an unqualified name means. A global mark wins, then ids
        // below the instance built-ins' count and ids from 10000 up are read on self, and what
        // lies between goes to the built-in table's getter.
        if (Variable_IsGlobalMarked(ref.id))
            return Variable_GetGlobal(ref.id, ref.index, result, ref.forWrite, ref.grow);
        if (ref.id < g_BuiltinInstanceVariableCount || ref.id >= 10000)
            return ReadOn(state, state->frame->self, ref, result);
        // An id past the table or an entry without a getter fails the read.
        return ref.id < g_BuiltinVariableCount && g_BuiltinVariables[ref.id].getter &&
            g_BuiltinVariables[ref.id].getter(state->frame->self, ref.index, result);
    case SCOPE_LOCAL:
        return ReadLocal(state, ref, result);
    case SCOPE_SELF_LOCALS_FIRST:
        // Locals are tried only for ids from VARIABLE_ID_BASE up, and a failed read there falls
        // through to self.
        if (VXObjectBase* locals = ref.id >= VARIABLE_ID_BASE ? VM_Locals(state) : nullptr;
            locals && RValue_GetIndexed(result, locals->GetSlot(ref.id), locals, ref.index, ref.forWrite, ref.grow))
            return true;
        return ReadOn(state, state->frame->self, ref, result);
    case SCOPE_STACKTOP:
        return ReadStackTop(state, ref, target, result);
    case SCOPE_ARRAY_STYLE:
        return ReadArrayStyle(state, ref, target, key, result);
    case SCOPE_CHAIN:
        return Variable_GetInScope(ref.id, ref.index, result);
    case SCOPE_LOCALS_CHAIN:
        return ReadLocalsChain(state, ref, result);
    case SCOPE_ARGUMENT_SCOPE: {
        // The id packs two bytes, the slot in the low one and the depth above it: 0x0203 is slot 3
        // at depth 2.
        const int32_t slot = ref.id & 0xFF;
        const int32_t depth = (ref.id >> 8) & 0xFF;
        // Depth 0 means the running frame's own arguments; deeper ones go through
        // ArgumentScopeObject. The result is made undefined before either lookup, so a missing
        // argument or holder reads as undefined.
        if (depth == 0) {
            RValue_SetUndefined(result);
            if (slot < state->frame->argumentCount)
                RValue_Copy(result, &VM_Arguments(state)[slot]);
            return true;
        }
        VXObjectBase* holder = ArgumentScopeObject(state, depth);
        RValue_SetUndefined(result);
        if (const RValue* member = holder ? holder->FindMember(slot) : nullptr)
            RValue_Copy(result, member);
        return true;
    }
    case SCOPE_NONE:
        // Nothing is read, so the result stays unset and VM_PushVariable reports the variable as
        // not set.
        return true;
    case SCOPE_ARGUMENT:
        return ReadArgument(state, ref, result);
    case SCOPE_STATIC:
        return ReadStatic(state, ref, result);
    default:
        break;
    }
    // A scope without a case of its own is taken as a target number and resolved by the runtime.
    const bool ok = g_RuntimeServices.getOnTarget(ref.scope, ref.id, ref.index, result, ref.forWrite, ref.grow);
    if (!ok && g_VariableNotFound && !g_ArrayIndexError.failed)
        VM_Error(state, "Unable to find any instance for object index '%d' name '%s'", ref.scope,
                 g_RuntimeServices.objectName(ref.scope));
    return ok;
}

// The scope a message names for self.
int32_t MessageScope(const VMState* state, int32_t scope);

}  // namespace

// Pops the reference parts and a target if the scope has one, reads through ReadByScope and leaves
// one 16-byte variable. The target and key are moved into locals first, because the result is
// written over one of their places.
uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    GCRootScope root(nullptr);
    uint8_t* p = sp;
    Reference ref;
    if (!VMVariable_Decode(word, operand, true, p, &ref, state))
        return p - 16;
    RValue target;
    RValue key;
    RValue_SetUndefined(&target);
    RValue_SetUndefined(&key);
    uint8_t* place;
    if (ref.scope == SCOPE_STACKTOP) {
        // The bits are moved without a new reference, so this function now owns what the target
        // held and frees it on both the normal and the throwing path.
        target = *VM_Value(p);
        place = p;
    } else if (ref.scope == SCOPE_ARRAY_STYLE) {
        target = *VM_Value(p);
        key = *VM_Value(p + 16);
        // With a target and a key the result goes where the key was, leaving one value where two
        // were. With a plain scope it goes 16 bytes below p: after popping index and scope the
        // stack ends 8 bytes lower than sp.
        place = p + 16;
    } else {
        place = p - 16;
    }
    RValue* result = VM_Value(place);
    // Unset is the mark of a read that stored nothing. It is tested after the read and must not
    // stay on the stack.
    RValue_SetUnset(result);
    // The error state is global and may be left from an earlier access, so it is cleared for the
    // tests after the read to speak of this one.
    g_VariableNotFound = false;
    g_ArrayIndexError.failed = false;
    // A read for writing names its cell's array anew (VMElement_FromPointer).
    if (ref.forWrite)
        g_pCurrentArrayContainer = nullptr;
    bool ok = false;
    try {
        // The target's place takes the result: the accessor a read runs may collect.
        const RValue held[2] = {target, key};
        VMHeldValues hold(state, held, 2);
        ok = ReadByScope(state, ref, &target, &key, result);
    } catch (...) {
        // The target and key have left the stack by now, so they are freed here before the error
        // goes on.
        RValue_Free(&target);
        RValue_Free(&key);
        throw;
    }
    RValue_Free(&target);
    RValue_Free(&key);
    // Only a successful read for writing has a cell to refer to, so the result is left alone in
    // the other cases.
    if (ok && ref.forWrite) {
        VMElement_FromPointer(result);
        VMElement_Hold(result);
    }
    if (ok && RValue_Kind(result) == VALUE_UNSET) {
        VM_Error(state, "Variable %s.%s(%d, %d) not set before reading it.",
                 g_RuntimeServices.describeTarget(state->frame->self, state->frame->other, ref.scope, ref.id),
                 NameOf(ref), ref.id, ref.index);
    } else if (!ok) {
        // The most exact cause is reported first: an index out of range, then a missing instance,
        // and the general get error when neither was recorded.
        if (g_ArrayIndexError.failed)
            VM_Error(state, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                     g_ArrayIndexError.index, g_ArrayIndexError.length, ref.scope, NameOf(ref), ref.id, ref.index);
        else if (g_VariableNotFound)
            VM_Error(state, "Unable to find any instance for object index '%d' name '%s'", ref.scope,
                     g_RuntimeServices.objectName(ref.scope));
        else
            VM_Error(state, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", MessageScope(state, ref.scope),
                     NameOf(ref), ref.id, ref.index);
    }
    // A read that stopped leaves a value the stack can release.
    if (RValue_Kind(result) == VALUE_UNSET)
        RValue_SetUndefined(result);
    return place;
}

// The short form for a whole local: the scope is fixed, no index is popped and only the id bits of
// the operand are used. It looks in the same two places as LocalCell, but has no need of the
// holder.
uint8_t* VM_DoPushLocal(uint32_t, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    const int32_t id = int32_t(VM_Load<uint32_t>(operand) & REF_ID_MASK);
    sp -= 16;
    RValue* out = VM_Value(sp);
    // The new top is given a valid value before anything can raise, so an error leaves something
    // that can be released. The global push does the same.
    RValue_SetUndefined(out);
    const RValue* member = nullptr;
    if (!state->frame->locals && id >= 0 && id < state->frame->localSlots) {
        member = VM_LocalSlots(state) + id;
    } else if (VXObjectBase* locals = VM_Locals(state)) {
        // Ids inside the slot array are read directly; the others, or an object without slots,
        // take the slower member lookup.
        member = locals->slots && id < locals->slotCount ? &locals->slots[id] : locals->FindMember(id);
    }
    // A missing local and one never set are the same error, and the value pushed is then
    // undefined.
    if (!member || RValue_Kind(member) == VALUE_UNSET) {
        VM_Error(state, "local variable %s(%d) not set before reading it.", Variable_GetName(SCOPE_LOCAL, id), id);
        return sp;
    }
    RValue_Copy(out, member);
    return sp;
}

uint8_t* VM_DoPushGlobal(uint32_t, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    const int32_t id = int32_t(VM_Load<uint32_t>(operand) & REF_ID_MASK);
    sp -= 16;
    RValue* out = VM_Value(sp);
    RValue_SetUndefined(out);
    // Without a global object the lookup counts as a missing variable and ends in the error below.
    const RValue* member = g_pGlobalObject ? g_pGlobalObject->FindMember(id) : nullptr;
    if (!member || RValue_Kind(member) == VALUE_UNSET) {
        VM_Error(state, "global variable name '%s' index (%d) not set before reading it.",
                 Variable_GetName(SCOPE_GLOBAL, id), id);
        return sp;
    }
    RValue_Copy(out, member);
    return sp;
}

uint8_t* VM_DoPushBuiltin(uint32_t, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    const int32_t id = int32_t(VM_Load<uint32_t>(operand) & REF_ID_MASK);
    sp -= 16;
    RValue* out = VM_Value(sp);
    // Zero is what the push yields when the entry has no getter or the id is out of range.
    RValue_SetReal(out, 0.0);
    if (id >= g_BuiltinVariableCount) {
        VM_Error(state, "DoPushBuiltin :: variable index is out of range %d max is %d", id, g_BuiltinVariableCount);
        return sp;
    }
    if (g_BuiltinVariables[id].getter)
        g_BuiltinVariables[id].getter(nullptr, ARRAY_INDEX_NO_INDEX, out);
    return sp;
}

namespace {

int32_t MessageScope(const VMState* state, int32_t scope)
{
    // Only self is translated; any other scope, or self without an object, is returned as it came.
    if (scope != SCOPE_SELF || !state->frame->self)
        return scope;
    RValue id;
    RValue_SetUndefined(&id);
    // An instance names itself by its id; other objects keep the scope.
    if (state->frame->self->objectKind == OBJECT_KIND_INSTANCE &&
        Variable_GetOnObject(state->frame->self, Variable_BuiltIn_Find("id"), ARRAY_INDEX_NO_INDEX, &id, false, false))
        return RValue_GetInt32(&id);
    return scope;
}

// The value a store takes, by the declared type; false for a type it does not take.
bool TakeValue(uint32_t form, uint32_t type, uint8_t* p, RValue* value)
{
    switch (type) {
    case VT_DOUBLE:
        RValue_SetReal(value, VM_Load<double>(p));
        return true;
    case VT_INT:
        // An int is stored as a real, so a variable set from this type does not stay an integer.
        RValue_SetReal(value, VM_Load<int32_t>(p));
        return true;
    case VT_LONG:
        // The variable form keeps all 64 bits. The other form goes through a double, which is
        // exact only up to 2 to the 53rd: 9007199254740993 becomes 9007199254740992.
        if (form == VT_VAR) {
            value->v64 = VM_Load<int64_t>(p);
            value->flags = 0;
            value->kind = VALUE_INT64;
        } else {
            RValue_SetReal(value, double(VM_Load<int64_t>(p)));
        }
        return true;
    case VT_BOOL:
        // Any nonzero int counts as true and is stored as exactly 1.0: 7 gives 1.0.
        value->real = VM_Load<int32_t>(p) != 0 ? 1.0 : 0.0;
        value->flags = 0;
        value->kind = VALUE_BOOL;
        return true;
    case VT_VAR:
        // The bits are moved and no reference is added, so the value now owns what the stack
        // owned. The string case below does the same, and VM_Pop's Release frees it.
        memcpy(value, p, sizeof(RValue));
        return true;
    case VT_STRING:
        value->str = VM_Load<RefString*>(p);
        value->flags = 0;
        value->kind = VALUE_STRING;
        return true;
    default:
        // VT_DELETE and VT_UNDEFINED end here too. VM_Pop deals with both and raises its error
        // only for what is left.
        return false;
    }
}

// What one VM_Pop hands to the store functions. They return true when the store was dealt with,
// also when it was dropped, and false to have VM_Pop raise an error; in delete mode the answer
// goes into deleted and the return value raises nothing.
struct VMVariableStore {
    VMState* state;
    Reference ref;
    RValue* value;  // null in delete mode
    RValue target;
    RValue key;
    // Functions must test this before using value, which is null in this mode.
    bool deleting;
    bool deleted;  // delete mode's answer
};

bool StoreLocal(VMVariableStore& s)
{
    if (s.deleting) {
        VXObjectBase* locals = VM_Locals(s.state);
        const RValue* member = locals && locals->slotCount > 0 ? locals->FindMember(s.ref.id) : nullptr;
        // Nothing is removed here. The answer is true when the local is absent or already
        // undefined, and false when it holds something.
        s.deleted = !member || RValue_Kind(member) == VALUE_UNDEFINED;
        return true;
    }
    VXObjectBase* locals = nullptr;
    RValue* cell = LocalCell(s.state, s.ref.id, &locals);
    // Without a cell the value is dropped and no error raised.
    if (!cell)
        return true;
    GCRootScope root(locals);
    RValue_SetIndexed(cell, s.value, locals, s.ref.index);
    return true;
}

// A store whose target names nothing: reported, or dropped where bad
// references are ignored.
bool StoreUnresolved(VMVariableStore& s)
{
    if (!g_VMIgnoreBadReferences)
        Error_Print(
            "Variable %s.%s(%d, %d) cannot be resolved.",
            g_RuntimeServices.describeTarget(s.state->frame->self, s.state->frame->other, s.ref.scope, s.ref.id),
            NameOf(s.ref), s.ref.id, s.ref.index);
    return true;
}

// A store into object, the frame's self or other, which code run with none
// lacks.
bool StoreOn(VMVariableStore& s, VXObjectBase* object)
{
    if (!object) [[unlikely]]
        return StoreUnresolved(s);
    return Variable_SetOnObject(object, s.ref.id, s.ref.index, s.value);
}

bool StoreStackTop(VMVariableStore& s)
{
    const uint32_t kind = RValue_Kind(&s.target);
    // Deleting through a target value does nothing and answers false, since deleted keeps its
    // starting value.
    if (s.deleting)
        return true;
    if (VXObjectBase* object = VMVariable_StructOf(&s.target))
        return Variable_SetOnObject(object, s.ref.id, s.ref.index, s.value);
    // Strings are not in this list though ReadStackTop accepts them as numbers, so a store through
    // a string target is reported as unresolved.
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL || kind == VALUE_REF)
        return g_RuntimeServices.setOnTarget(RValue_GetInt32(&s.target), s.ref.id, s.ref.index, s.value);
    return StoreUnresolved(s);
}

bool StoreArrayStyle(VMVariableStore& s)
{
    const uint32_t kind = RValue_Kind(&s.target);
    if (kind == VALUE_ARRAY) {
        // Deleting an array element changes nothing and answers false.
        if (!s.deleting) {
            const int32_t position = RValue_Kind(&s.key) == VALUE_INT32 ? s.key.v32 : Real_ToInt32(s.key.real);
            RValue_SetIndexed(&s.target, s.value, nullptr, position);
        }
        return true;
    }
    VXObjectBase* object = VMVariable_StructOf(&s.target);
    // Unlike ReadArrayStyle, a number is not looked up as an instance here: the store needs a
    // struct, and anything else is reported and dropped.
    if (!object) {
        if (!g_VMIgnoreBadReferences)
            Error_Print(
                "Variable %s[%s](%d, %d) cannot be resolved.",
                g_RuntimeServices.describeTarget(s.state->frame->self, s.state->frame->other, s.ref.scope, s.ref.id),
                NameOf(s.ref), s.ref.id, s.ref.index);
        return true;
    }
    // Released also when a setter throws to an outer run's handler.
    ScopedRValue name;
    if (JS_ToString(&name.value, &s.key) != 0) {
        Error_Print("could not convert array-style access key to a string");
        // The failure has been reported, so true keeps VM_Pop from raising a second error.
        return true;
    }
    const char* text = RValue_Text(&name.value) ? RValue_Text(&name.value) : "";
    if (s.deleting) {
        RValue answer;
        // An object without a deleteProperty function leaves the answer undefined, which converts
        // to false.
        RValue_SetUndefined(&answer);
        if (object->deleteProperty)
            object->deleteProperty(object, &answer, text, false);
        s.deleted = JS_ToBoolean(&answer);
        RValue_Free(&answer);
    } else {
        const RValue* member = VXObjectBase_FindMemberByName(object, text);
        // A member that is an accessor pair must have its setter called. Going by the pair first
        // keeps the store from treating it as a plain property; all else goes through
        // JS_PutProperty.
        if (member && RValue_Kind(member) == VALUE_OBJECT && member->obj &&
            member->obj->objectKind == OBJECT_KIND_ACCESSOR_PAIR)
            JS_CallSetter(object, s.value, member);
        else
            JS_PutProperty(object, s.value, text, false);
    }
    return true;
}

bool StoreLocalsChain(VMVariableStore& s)
{
    for (VXObjectBase* scope = VM_Locals(s.state); scope; scope = scope->prev) {
        // The same test as in ReadLocalsChain, so a store finds the scope that a read of the same
        // id would find.
        if (scope->slotCount <= 0 || scope->slotCount <= s.ref.id - VARIABLE_ID_BASE)
            continue;
        RValue* member = scope->FindMember(s.ref.id);
        if (!member || RValue_Kind(member) == VALUE_UNSET)
            continue;
        if (s.deleting) {
            // Only a member marked configurable is removed. Otherwise it keeps its value and the
            // answer is false; in both cases the search stops at this scope.
            s.deleted = (member->flags & FLAG_CONFIGURABLE) != 0;
            if (s.deleted) {
                RValue_Free(member);
                RValue_SetUndefined(member);
            }
            return true;
        }
        GCRootScope root(scope);
        RValue_SetIndexed(member, s.value, scope, s.ref.index);
        return true;
    }
    // No scope holds the variable. A store then raises the set error, while a delete answers
    // false.
    return false;
}

bool StoreArgumentScope(VMVariableStore& s)
{
    const int32_t slot = s.ref.id & 0xFF;
    const int32_t depth = (s.ref.id >> 8) & 0xFF;
    if (s.deleting)
        return true;
    if (depth == 0) {
        // Slots past the arguments passed are dropped: with two arguments a store to slot 2 has no
        // effect.
        if (slot < s.state->frame->argumentCount)
            RValue_Assign(&VM_Arguments(s.state)[slot], s.value);
        return true;
    }
    VXObjectBase* holder = ArgumentScopeObject(s.state, depth);
    if (!holder) {
        VM_Error(s.state, "Unable to find any instance for argument scope '%d / %d'", slot, depth);
        return true;
    }
    // The member is made when the holder lacks it, where the read in ReadByScope gives undefined.
    RValue_Assign(holder->FindOrAllocMember(slot), s.value);
    return true;
}

bool StoreArgument(VMVariableStore& s)
{
    int32_t index = s.ref.index;
    int32_t n;
    // The order matters: n has a value only after ArgumentNumber succeeds. All refusals share one
    // return, which is true for a delete and false for a store, so storing to an argument that was
    // not passed raises the set error.
    if (!ArgumentNumber(s.ref, &index, &n) || s.deleting || n < 0 || n >= s.state->frame->argumentCount)
        return s.deleting;
    RValue_SetIndexed(&VM_Arguments(s.state)[n], s.value, nullptr, index);
    return true;
}

bool StoreStatic(VMVariableStore& s)
{
    if (!s.state->frame->code || s.deleting)
        return true;
    VXObjectBase* statics = s.state->frame->code->GetStaticStruct();
    // A static that exists is set in place. A new one goes through the general store on the
    // statics object, and self's prototype is not used as it is in ReadStatic.
    if (RValue* member = statics->FindMember(s.ref.id)) {
        GCRootScope root(statics);
        RValue_SetIndexed(member, s.value, statics, s.ref.index);
        return true;
    }
    return Variable_SetOnObject(statics, s.ref.id, s.ref.index, s.value);
}

bool StoreByScope(VMVariableStore& s)
{
    const Reference& ref = s.ref;
    VMState* state = s.state;
    // Scopes from 0 up are target numbers and go straight to the runtime; the named scopes in the
    // switch are negative. Deletes on most of these do nothing and leave the answer false.
    if (ref.scope >= 0)
        return s.deleting || g_RuntimeServices.setOnTarget(ref.scope, ref.id, ref.index, s.value);
    switch (ref.scope) {
    case SCOPE_SELF:
    case SCOPE_OTHER:
        return s.deleting || StoreOn(s, ref.scope == SCOPE_SELF ? state->frame->self : state->frame->other);
    case SCOPE_GLOBAL:
        if (!s.deleting)
            Variable_SetGlobal(ref.id, ref.index, s.value);
        return true;
    case SCOPE_UNQUALIFIED:
        if (s.deleting)
            return true;
        if (Variable_IsGlobalMarked(ref.id)) {
            Variable_SetGlobal(ref.id, ref.index, s.value);
            return true;
        }
        if (ref.id < g_BuiltinInstanceVariableCount || ref.id >= 10000)
            return StoreOn(s, state->frame->self);
        // A built-in between the two id ranges takes a store only if it is writable and has a
        // setter. Otherwise the name is printed and false makes VM_Pop raise its error as well.
        if (ref.id < g_BuiltinVariableCount && g_BuiltinVariables[ref.id].writable && g_BuiltinVariables[ref.id].setter)
            return g_BuiltinVariables[ref.id].setter(state->frame->self, ref.index, s.value);
        Error_Print("unable to set built in variable %s\n", Variable_BuiltIn_GetName(ref.id));
        return false;
    case SCOPE_LOCAL:
        return StoreLocal(s);
    case SCOPE_SELF_LOCALS_FIRST:
        if (s.deleting)
            return true;
        // Locals are not tried for a store, though ReadByScope tries them for this scope: a global
        // mark is followed first, then self.
        if (Variable_IsGlobalMarked(ref.id)) {
            Variable_SetGlobal(ref.id, ref.index, s.value);
            return true;
        }
        return StoreOn(s, state->frame->self);
    case SCOPE_STACKTOP:
        return StoreStackTop(s);
    case SCOPE_ARRAY_STYLE:
        return StoreArrayStyle(s);
    case SCOPE_CHAIN:
        if (s.deleting)
            s.deleted = Variable_DeleteInScope(ref.id, ref.index);
        else
            Variable_SetInScope(ref.id, ref.index, s.value);
        return true;
    case SCOPE_LOCALS_CHAIN:
        return StoreLocalsChain(s);
    case SCOPE_ARGUMENT_SCOPE:
        return StoreArgumentScope(s);
    case SCOPE_ARGUMENT:
        return StoreArgument(s);
    case SCOPE_STATIC:
        return StoreStatic(s);
    default:
        VM_Error(state, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.scope, NameOf(ref));
        return true;
    }
}

// The move form: exchanges or shifts bytes near the top.
uint8_t* Move(uint32_t word, uint8_t* sp)
{
    const uint32_t type = VM_Type2(word);
    const int32_t w = type < 7 ? VM_TypeWidth(type) : 0;
    const int32_t k = int32_t(int8_t(word & 0xFF)) * 4;
    const int32_t j = int32_t(int8_t((word >> 8) & 0xFF)) * 4;
    uint8_t saved[16];
    // The top value is saved first because the shift below writes over it. With a 16-byte type and
    // a low byte of 4, k is 16: the second value moves to sp, the saved one goes to sp + 16, and
    // the two have changed places.
    memcpy(saved, sp, size_t(w));
    memmove(sp + k - w, sp + k, size_t(k));
    memcpy(sp + k, saved, size_t(w));
    // The second byte moves the stack pointer, and being signed it can move it either way, in
    // steps of 4 bytes.
    return sp + j;
}

}  // namespace

// The first type gives the layout. With VT_INT the value is on top and the reference parts lie
// below it; with VT_VAR the reference parts come first and the value last. VT_SHORT is no store at
// all but a move on the stack.
uint8_t* VM_Pop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    const uint32_t form = VM_Type1(word);
    const uint32_t type = VM_Type2(word);
    if (form == VT_SHORT)
        return Move(word, sp);
    if (form != VT_INT && form != VT_VAR) {
        VM_Error(state, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    VMVariableStore s{state, {}, nullptr, {}, {}, type == VT_DELETE, false};
    // These start as undefined so that freeing them does nothing when the scope or type never
    // fills them.
    RValue_SetUndefined(&s.target);
    RValue_SetUndefined(&s.key);
    RValue value;
    RValue_SetUndefined(&value);
    uint8_t* p = sp;
    uint8_t* valueAt = nullptr;
    if (form == VT_INT) {
        valueAt = p;
        p += VM_TypeWidth(type);
    }
    bool decoded = false;
    try {
        decoded = VMVariable_Decode(word, operand, false, p, &s.ref, state);
    } catch (...) {
        // A bad reference raises before the value is taken; in the variable
        // form the value lies past the reference parts popped so far.
        VM_Discard(form == VT_INT ? valueAt : p, type);
        throw;
    }
    if (!decoded)
        return p;
    if (s.ref.scope == SCOPE_STACKTOP) {
        // The target leaves the stack by its bits, so from here it is this function's to free.
        s.target = *VM_Value(p);
        p += 16;
    } else if (s.ref.scope == SCOPE_ARRAY_STYLE) {
        s.target = *VM_Value(p);
        s.key = *VM_Value(p + 16);
        p += 32;
    }
    if (form == VT_VAR) {
        valueAt = p;
        p += VM_TypeWidth(type);
    }
    const bool taken = TakeValue(form, type, valueAt, &value);
    // Frees the three values on every way out from here on, whether by return or by an error
    // thrown in a setter.
    struct Release {
        VMVariableStore& s;
        RValue& value;
        ~Release()
        {
            RValue_Free(&s.target);
            RValue_Free(&s.key);
            RValue_Free(&value);
        }
    } release{s, value};
    // This form only resets a local: TakeValue left value undefined, and that is written to the
    // innermost locals object without walking outward. Other scopes and the id VARIABLE_ID_BASE
    // just pop.
    if (type == VT_UNDEFINED && form == VT_VAR) {
        VXObjectBase* locals = s.ref.scope == SCOPE_LOCALS_CHAIN && s.ref.id != VARIABLE_ID_BASE ? VM_Locals(state)
                                                                                                 : nullptr;
        if (locals && locals->slotCount > 0)
            RValue_SetIndexed(locals->GetSlot(s.ref.id), &value, locals, s.ref.index);
        return p;
    }
    if (!taken && !s.deleting) {
        VM_Error(state, "Pop :: Execution Engine");
        return p;
    }
    if (s.deleting && (s.ref.scope == SCOPE_STACKTOP || s.ref.scope == SCOPE_ARRAY_STYLE) &&
        RValue_Kind(&s.target) == VALUE_UNSET)
        Exception_ThrowReferenceError("Cannot find variable to delete");
    if (s.ref.hasWord && (VM_Load<uint32_t>(operand) & REF_FOR_WRITE))
        value.flags &= ~FLAG_CONFIGURABLE;
    s.value = s.deleting ? nullptr : &value;
    // Cleared so that the message below can tell an index error of this store from an older one.
    g_ArrayIndexError.failed = false;
    bool ok;
    {
        // Off the stack, the target and the value are held by nothing else
        // the collector sees while the setter a store runs may collect.
        const RValue held[3] = {s.target, s.key, value};
        VMHeldValues hold(state, held, 3);
        ok = StoreByScope(s);
    }
    if (!ok && !s.deleting) {
        if (g_ArrayIndexError.failed)
            VM_Error(state, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                     g_ArrayIndexError.index, g_ArrayIndexError.length, s.ref.scope, NameOf(s.ref), s.ref.id,
                     s.ref.index);
        else if (Rollback_ReadOnlyDepth < 1)
            VM_Error(state, "Pop :: Execution Error - Variable set failed %s - read only variable?", NameOf(s.ref));
        else
            VM_Error(state, "Pop :: Execution Error - Variable set failed %s. %s", NameOf(s.ref),
                     Rollback_ReadOnlyReason);
    }
    if (!s.deleting)
        return p;
    // A delete leaves its answer as a 16-byte bool variable, so unlike a plain store it ends with
    // a new value on top.
    p -= 16;
    RValue* answer = VM_Value(p);
    answer->real = s.deleted ? 1.0 : 0.0;
    answer->flags = 0;
    answer->kind = VALUE_BOOL;
    return p;
}

// The short form for a local holding a 16-byte variable: no target, no delete mode and no error
// when the cell is missing.
uint8_t* VM_FastPopLocal(uint32_t, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    const uint32_t reference = VM_Load<uint32_t>(operand);
    int32_t index = ARRAY_INDEX_NO_INDEX;
    if (!(reference & REF_NO_INDEX)) {
        index = VM_Load<int32_t>(sp);
        sp += 4;
    }
    if (!(reference & REF_SCOPE_IN_WORD))
        sp += 4;
    RValue* value = VM_Value(sp);
    VXObjectBase* locals = nullptr;
    if (RValue* cell = LocalCell(state, int32_t(reference & REF_ID_MASK), &locals)) {
        GCRootScope root(locals);
        RValue_SetIndexed(cell, value, locals, index);
    }
    // The stack's own reference is dropped after the store has used the value, and also when there
    // was no cell to take it.
    RValue_Free(value);
    return sp + 16;
}
