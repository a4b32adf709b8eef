/*
 * Reads and writes properties along a prototype chain and runs function objects. A read takes the
 * get hook nearest to each object, and the raw bytes it gives hold no reference until
 * JS_GetProperty takes one. A write passes JS_CanPut first, then ends in a setter call or in the
 * define hook, whose default checks attributes before StoreMember copies the value in. Calls
 * settle self through BoundSelf, then run a script, a builtin or compiled code. Their status comes
 * from the global unwinding flag, so it must be read right after the run.
 */
#include "Files/Code/JS/JSObject.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Files/Code/Arguments.h"
#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/JS/JSArguments.h"
#include "Files/Code/JS/JSConvert.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Script/Script.h"
#include "Platform/ErrorPrint.h"

namespace {

// JS_PutProperty gives these attributes to a property it creates; one that exists keeps its own.
constexpr uint32_t kDataFlags = FLAG_ENUMERABLE | FLAG_CONFIGURABLE | FLAG_WRITABLE;
// In this slot an "Array" or "Arguments" object holds a second object, whose slot array is the
// elements.
constexpr int32_t kJSObjectElementsSlot = 1;
constexpr int32_t kPrototypeSlot = 0;
// Calls with up to 16 arguments build their pointer table on the stack; the 17th moves the table
// to the heap.
constexpr int kInlineArguments = 16;

// A hook comes from the first object along the chain that has one.
template <typename Hook>
Hook FindHook(VXObjectBase* object, Hook VXObjectBase::*field)
{
    // The search starts at the object itself, so its own hook wins over one of its prototypes. A
    // null object gives null.
    for (VXObjectBase* at = object; at; at = at->prototype) {
        if (at->*field)
            return at->*field;
    }
    return nullptr;
}

// The own property through the chain's get hook, copied raw; unset when none.
void GetOwnRaw(VXObjectBase* object, RValue* out, const char* name)
{
    // Without a hook nothing else writes out, so it has to read as unset beforehand.
    RValue_SetUnset(out);
    if (GetOwnPropertyHook hook = FindHook(object, &VXObjectBase::getOwnProperty))
        hook(object, out, name);
}

// The first set property along the chain, copied raw.
void GetPropertyRaw(VXObjectBase* object, RValue* out, const char* name)
{
    RValue_SetUnset(out);
    // object may be null, as when JS_CanPut passes the prototype of an object at the end of its
    // chain; out then stays unset.
    for (VXObjectBase* at = object; at; at = at->prototype) {
        GetOwnRaw(at, out, name);
        // Only unset counts as absent. A property holding undefined ends the walk and hides one of
        // the same name further up.
        if (RValue_Kind(out) != VALUE_UNSET)
            return;
    }
}

// Unset means there is no such property, while undefined is a value a property can hold. Deleting
// leaves the member in place as unset.
bool IsUnset(const RValue* value)
{
    return RValue_Kind(value) == VALUE_UNSET;
}

bool IsAccessorPair(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->objectKind == OBJECT_KIND_ACCESSOR_PAIR;
}

// A slot without creating it: the slot array when it covers the id, else the member map.
RValue* PeekSlot(VXObjectBase* object, int32_t slotId)
{
    // An id the array does not cover, such as 5 with a slotCount of 2, is looked up in the member
    // map. That can answer null, so callers test the pointer.
    if (object->slots && slotId >= 0 && slotId < object->slotCount)
        return &object->slots[slotId];
    return object->FindMember(slotId);
}

// The function object an accessor pair holds in a slot, or null.
CScriptRef* AccessorFunction(const RValue* accessor, int32_t slot)
{
    const RValue* cell = PeekSlot(accessor->obj, slot);
    // The kind is not required to be VALUE_OBJECT, because the pairs F_NewProperty builds hold
    // their functions as VALUE_ACCESSOR. What decides is that the pointer is there and is a
    // method.
    if (!cell || IsUnset(cell) || !cell->obj || !cell->obj->IsMethod())
        return nullptr;
    return static_cast<CScriptRef*>(cell->obj);
}

// A pair whose slot 1 is unset is read-only: JS_CanPut answers false for it and JS_PutProperty
// stops before looking for a setter.
bool HasSetter(const RValue* accessor)
{
    const RValue* cell = PeekSlot(accessor->obj, 1);
    return cell && !IsUnset(cell);
}

void SetBool(RValue* out, bool value)
{
    out->real = value ? 1.0 : 0.0;
    out->flags = 0;
    out->kind = VALUE_BOOL;
}

// A bound object wins over the self the caller passes; F_NewLXLObject relies on this to run a
// constructor on the new object. With nothing bound, or a null object, the caller's self is used.
VXObjectBase* BoundSelf(const CScriptRef* function, VXObjectBase* self)
{
    const RValue& bound = function->boundSelf;
    return RValue_Kind(&bound) == VALUE_OBJECT && bound.obj ? bound.obj : self;
}

// 2 while a script exception raised by the call unwinds, else 0.
int CallResult()
{
    return g_ExceptionUnwinding ? 2 : 0;
}

// The number a function's "length" member holds, or 0.
int32_t DeclaredLength(CScriptRef* function)
{
    // The name is looked up without allocating a slot id for it. Only a real counts: a member
    // holding 3.0 gives 3, one holding the same number as VALUE_INT32 gives 0.
    const int32_t slotId = Variable_FindSlot(function, "length");
    const RValue* lengthValue = slotId >= 0 ? function->FindMember(slotId) : nullptr;
    return lengthValue && RValue_Kind(lengthValue) == VALUE_REAL ? Real_ToInt32(lengthValue->real) : 0;
}

// The builtin reads the arguments it declared when the method was made:
// those not passed are undefined. It is told how many were passed.
// A builtin made into a method names its own row in its argument errors.
struct NamedBuiltin {
    explicit NamedBuiltin(RFunction* row) : saved(g_pCurrentBuiltin)
    {
        if (row)
            g_pCurrentBuiltin = row;
    }
    // Restoring in the destructor covers leaving by a C++ throw too, and nested calls put their
    // rows back in reverse order.
    ~NamedBuiltin() { g_pCurrentBuiltin = saved; }
    NamedBuiltin(const NamedBuiltin&) = delete;
    NamedBuiltin& operator=(const NamedBuiltin&) = delete;
    RFunction* saved;
};

int CallBuiltin(CScriptRef* function, VXObjectBase* self, VXObjectBase* other, RValue* result, int count, RValue* args)
{
    // Keeps self from being collected while the builtin allocates.
    GCRootScope root(self);
    NamedBuiltin named(function->builtinRow);
    const int32_t length = function->builtinArgc;
    // With builtinArgc 2, three arguments go through as they are. A single one is copied into a
    // padded array of two whose second entry is undefined, and count still says 1.
    if (length <= count) {
        function->builtin(*result, self, other, count, args);
        return CallResult();
    }
    const std::unique_ptr<RValue[]> padded = Arg_Padded(args, count, length);
    function->builtin(*result, self, other, count, padded.get());
    return CallResult();
}

// Compiled functions take an array of pointers rather than of values. The pointers lead to the
// caller's own slots, so an argument the function changes is changed for the caller.
int CallCompiled(CompiledScriptFunction compiled, VXObjectBase* self, VXObjectBase* other, RValue* result, int count,
                 RValue* args)
{
    RValue* inlinePointers[kInlineArguments];
    std::unique_ptr<RValue*[]> heapPointers;
    RValue** pointers = inlinePointers;
    if (count > kInlineArguments) {
        heapPointers.reset(new RValue*[size_t(count)]);
        pointers = heapPointers.get();
    }
    for (int i = 0; i < count; ++i)
        pointers[i] = &args[i];
    compiled(self, other, *result, count, pointers);
    return CallResult();
}

// A function whose script runs as bytecode: a locals object of its own
// (enclosed by the function's scope), the arguments padded to its "length".
// The locals stay alive when the code's flags say it captures them.
int CallScriptBody(CScriptRef* function, VXObjectBase* self, VXObjectBase* other, RValue* result, int count,
                   RValue* args, uint32_t keepFlags)
{
    CCode* code = function->script->GetCode();
    // Without bytecode the script's compiled function runs instead. With neither, the answer is 0
    // and result is not touched.
    if (!code) {
        if (!function->script->compiled)
            return 0;
        return CallCompiled(LinkCode_Script(function->script->compiled), self, other, result, count, args);
    }
    VXObjectBase* locals = VM_NewLocals(g_VarMaxLocals);
    // Linking the function's scope behind the fresh locals ties the run to the scope the function
    // was made in.
    if (RValue_Kind(&function->scope) == VALUE_OBJECT && function->scope.obj)
        locals->prev = function->scope.obj;
    const int32_t length = DeclaredLength(function);
    // The caller's slots go in by bytes and come back so on every way out,
    // a throw to an outer run's handler included: the run may have
    // replaced what they held.
    struct Padded {
        RValue* caller = nullptr;
        RValue* values = nullptr;
        // Entries below from are the caller's own arguments. Those from there up to to are the
        // undefined values added here, which this call must release.
        int32_t from = 0;
        int32_t to = 0;
        ~Padded()
        {
            // No array was made, since the caller's own was passed and nothing has to go back.
            if (!values)
                return;
            if (from > 0)
                memcpy(caller, values, sizeof(RValue) * size_t(from));
            // Starts at from because the earlier entries have just gone back to the caller, who
            // still owns them.
            for (int32_t i = from; i < to; ++i)
                RValue_Free(&values[i]);
            delete[] values;
        }
    } padded;
    RValue* passed = args;
    int32_t passedCount = count;
    // With a length of 5 and a count of 2, entries 0 and 1 are the caller's bytes, 2 to 4 are
    // undefined, and the body sees five arguments. A length above 8191 gets no padding.
    if (length > count && length <= 0x1FFF) {
        padded.values = new RValue[size_t(length)];
        memcpy(padded.values, args, sizeof(RValue) * size_t(count));
        for (int32_t i = count; i < length; ++i)
            RValue_SetUndefined(&padded.values[i]);
        padded.caller = args;
        padded.from = count;
        padded.to = length;
        passed = padded.values;
        passedCount = length;
    }
    // Declared after padded and so destroyed before it: the locals are released before the
    // arguments go back to the caller.
    struct LocalsRelease {
        VXObjectBase* locals;
        // Depends on the caller's mask: codeFlags 1 keeps the locals for JS_CallFunction, which
        // passes 3 (1 & 3 = 1), and frees them for an accessor call, which passes 2 (1 & 2 = 0).
        bool keep;
        ~LocalsRelease()
        {
            if (!keep)
                VM_FreeLocals(locals);
        }
    } release{locals, (code->codeFlags & keepFlags) != 0};
    VM_Exec(code, self, other, result, locals, passedCount, passed);
    return CallResult();
}

// The getter and setter calls: no compiled path. A function with neither
// script nor builtin runs nothing: no pointer value in its members, which
// game code may set, names code (PointerValue.h).
int CallAccessorFunction(CScriptRef* function, VXObjectBase* self, RValue* result, int count, RValue* args)
{
    // The settled self also serves as other, since a property access has no second object.
    self = BoundSelf(function, self);
    if (function->script)
        return CallScriptBody(function, self, self, result, count, args, 2);
    if (function->builtin)
        return CallBuiltin(function, self, self, result, count, args);
    // result is left alone. JS_GetPropertyValue sets it to undefined before the call, so such a
    // getter reads as undefined.
    return 0;
}

// Stores a copy of value with the given flags into the name's member.
void StoreMember(VXObjectBase* object, const char* name, const RValue* value, uint32_t flags)
{
    RValue* cell = object->FindOrAllocMember(Variable_FindOrAllocSlot(object, name));
    GCRootScope root(object);
    // The copy is made before the old value is freed, because both may share one payload, as when
    // a property is defined again with its own string and other flags.
    RValue copy;
    RValue_CopyIntoObject(&copy, value);
    RValue_Free(cell);
    *cell = copy;
    // Comes last, as the assignment above replaced the cell's flags with those of the copy.
    RValue_SetMemberFlags(cell, flags);
}

// Deletes an element of an "Array" or "Arguments" object; false out of range.
bool DeleteElement(VXObjectBase* object, const char* name)
{
    const RValue* holder = PeekSlot(object, kJSObjectElementsSlot);
    if (!holder || RValue_Kind(holder) != VALUE_OBJECT || !holder->obj)
        return false;
    VXObjectBase* elements = holder->obj;
    const long index = strtol(name, nullptr, 10);
    // With three elements, "2" is cleared while "3" is out of range and answers false.
    if (!elements->slots || index >= elements->slotCount)
        return false;
    RValue_Free(&elements->slots[index]);
    // The element turns into undefined and slotCount stays as it is, so the elements after it keep
    // their indexes.
    RValue_SetUndefined(&elements->slots[index]);
    return true;
}

bool IsElementClass(const VXObjectBase* object)
{
    const char* name = object->className;
    return name && (strcmp(name, "Array") == 0 || strcmp(name, "Arguments") == 0);
}

}  // namespace

void JS_GetOwnPropertyDefault(VXObjectBase* obj, RValue* out, const char* name)
{
    RValue_SetUnset(out);
    // Leaves before the name is given a slot id. Only the member map is read here, not the slot
    // array.
    if (!obj->members)
        return;
    if (auto* entry = obj->members->Find(Variable_FindOrAllocSlot(obj, name)))
        *out = *entry->value;
}

void JS_DeletePropertyDefault(VXObjectBase* obj, RValue* out, const char* name, bool strict)
{
    // Index names of these classes live in the elements object, not among the members, and have no
    // attributes to check.
    if (IsElementClass(obj) && JS_IsIndexName(name)) {
        SetBool(out, DeleteElement(obj, name));
        return;
    }
    const int32_t slotId = Variable_FindSlot(obj, name);
    RValue* member = slotId >= 0 ? obj->FindMember(slotId) : nullptr;
    // Deleting a property that does not exist succeeds.
    if (!member || IsUnset(member)) {
        SetBool(out, true);
        return;
    }
    if (!(member->flags & FLAG_CONFIGURABLE)) {
        if (strict)
            Error_Print("Trying to delete a non-configurable variable in a strict mode script.");
        SetBool(out, false);
        return;
    }
    RValue_Free(member);
    // The member stays in the map as unset. Later reads take it as absent, and defining the name
    // again follows the path for a new property.
    RValue_SetUnset(member);
    SetBool(out, true);
}

int JS_DefineOwnPropertyDefault(VXObjectBase* obj, const char* name, RValue* value, bool throwOnFail)
{
    const int refused = throwOnFail ? 2 : 0;
    RValue current;
    GetOwnRaw(obj, &current, name);
    uint32_t newFlags = value->flags;
    const uint32_t currentKind = RValue_Kind(&current);
    // A property that holds undefined is treated like a missing one: the object must be
    // extensible, and the new flags are taken without comparing them to the old.
    if (currentKind == VALUE_UNSET || currentKind == VALUE_UNDEFINED) {
        if (!obj->IsExtensible())
            return refused;
        StoreMember(obj, name, value, newFlags);
        return 1;
    }
    // Nothing would change, so this succeeds even where the attributes below would refuse a
    // change.
    if (IsUnset(value) || (JS_SameValue(&current, value) && current.flags == newFlags))
        return 1;
    const bool configurable = (current.flags & FLAG_CONFIGURABLE) != 0;
    // A property that is not configurable can neither become so nor switch its enumerable flag;
    // the exclusive or leaves that bit set only when the two differ.
    if (!configurable && ((newFlags & FLAG_CONFIGURABLE) || ((newFlags ^ current.flags) & FLAG_ENUMERABLE)))
        return refused;
    const bool currentAccessor = IsAccessorPair(&current);
    const bool newAccessor = IsAccessorPair(value);
    if (currentAccessor != newAccessor) {
        if (!configurable)
            return refused;
        const uint32_t kept = FLAG_ENUMERABLE | FLAG_CONFIGURABLE;
        // When data turns into an accessor or back, these two flags survive only if both sides
        // have them. If the new value has both and the current one is only configurable,
        // enumerable is dropped.
        newFlags = (newFlags & ~kept) | (newFlags & current.flags & kept);
    } else if (currentAccessor) {
        Error_Print("these are both accessors i guess??");
    } else if (!configurable && !(current.flags & FLAG_WRITABLE) &&
               ((newFlags & FLAG_WRITABLE) || !JS_SameValue(&current, value))) {
        // A read-only, fixed value can be neither replaced nor made writable. While it is still
        // writable, it may change and may also become read-only.
        return refused;
    }
    StoreMember(obj, name, value, newFlags);
    return 1;
}

void JS_GetProperty(VXObjectBase* obj, RValue* out, const char* name)
{
    GetPropertyRaw(obj, out, name);
    // The raw bytes still belong to the member. Copying the payload onto itself gives out a
    // reference of its own, so out stays valid if the member changes.
    if (RValue_Owns(out))
        RValue_CopyPayload(out, out);
}

void JS_GetPropertyValue(VXObjectBase* self, RValue* out, const char* name)
{
    JS_GetProperty(self, out, name);
    // A native Property is read through its getter, as every member read
    // reads it: the object itself, whose slots hold the engine's pointers,
    // never reaches the game.
    if (RValue_Kind(out) == VALUE_OBJECT && out->obj && out->obj->objectKind == OBJECT_KIND_PROPERTY) {
        RValue property = *out;
        RValue_SetUndefined(out);
        RValue_GetIndexed(out, &property, self, ARRAY_INDEX_NO_INDEX, false, false);
        return;
    }
    if (!IsAccessorPair(out))
        return;
    const RValue accessor = *out;
    // out must not show the pair itself, and a getter that writes nothing leaves undefined.
    RValue_SetUndefined(out);
    JS_CallGetter(self, out, &accessor);
}

bool JS_CanPut(VXObjectBase* obj, const char* name)
{
    RValue own;
    GetOwnRaw(obj, &own, name);
    // An own property decides alone: an accessor needs a setter, a data value its writable flag.
    if (!IsUnset(&own))
        return IsAccessorPair(&own) ? HasSetter(&own) : (own.flags & FLAG_WRITABLE) != 0;
    RValue inherited;
    GetPropertyRaw(obj->prototype, &inherited, name);
    // A read-only value on a prototype also blocks creating the name on obj: with x read-only
    // there, putting x on the child is refused.
    if (!IsUnset(&inherited) && !IsAccessorPair(&inherited))
        return (inherited.flags & FLAG_WRITABLE) != 0;
    return obj->IsExtensible();
}

void JS_PutProperty(VXObjectBase* obj, RValue* value, const char* name, bool throwOnFail)
{
    if (!JS_CanPut(obj, name)) {
        if (throwOnFail)
            Error_Print("NoMessage");
        return;
    }
    // The hook may come from a prototype; if none has one, the put stores nothing.
    DefineOwnPropertyHook define = FindHook(obj, &VXObjectBase::defineOwnProperty);
    RValue own;
    GetOwnRaw(obj, &own, name);
    if (IsUnset(&own) || IsAccessorPair(&own)) {
        RValue found;
        // Searches the whole chain because a setter may be inherited. It runs with obj as self,
        // not the prototype that holds it.
        GetPropertyRaw(obj, &found, name);
        if (IsAccessorPair(&found)) {
            JS_CallSetter(obj, value, &found);
            return;
        }
        // A byte copy, so the caller's own flags stay unchanged. The default define hook stores a
        // copy of its own, so value remains the caller's to release.
        RValue data = *value;
        RValue_SetMemberFlags(&data, kDataFlags);
        if (define)
            define(obj, name, &data, throwOnFail);
        return;
    }
    if (obj->className && strcmp(obj->className, "Arguments") == 0 && JS_Arguments_Put(obj, name, value))
        return;
    RValue data = *value;
    // Writing to an existing property changes its value and keeps its attributes.
    RValue_SetMemberFlags(&data, own.flags);
    if (define)
        define(obj, name, &data, throwOnFail);
}

void JS_CallGetter(VXObjectBase* self, RValue* result, const RValue* accessor)
{
    if (!IsAccessorPair(accessor))
        return;
    CScriptRef* getter = AccessorFunction(accessor, 0);
    // A pair with only a setter reads as undefined.
    if (!getter) {
        RValue_SetUndefined(result);
        return;
    }
    CallAccessorFunction(getter, self, result, 0, nullptr);
}

void JS_CallSetter(VXObjectBase* self, RValue* value, const RValue* accessor)
{
    if (!IsAccessorPair(accessor))
        return;
    CScriptRef* setter = AccessorFunction(accessor, 1);
    if (!setter)
        return;
    // What the setter returns has no receiver. It starts as undefined so that it can be released
    // whether or not the setter wrote it.
    RValue dropped;
    RValue_SetUndefined(&dropped);
    CallAccessorFunction(setter, self, &dropped, 1, value);
    RValue_Free(&dropped);
}

int JS_CallFunction(VXObjectBase* self, VXObjectBase* other, RValue* result, VXObjectBase* function, int count,
                    RValue* args)
{
    // Answers 0 like a call that worked and leaves result as it was, so callers set result
    // beforehand.
    if (!function || !function->IsMethod())
        return 0;
    auto* method = static_cast<CScriptRef*>(function);
    self = BoundSelf(method, self);
    // The order matters for a method that has more than one of these: its script runs first, then
    // its builtin, then its compiled code.
    if (method->script)
        return CallScriptBody(method, self, other, result, count, args, 3);
    if (method->builtin)
        return CallBuiltin(method, self, other, result, count, args);
    if (method->compiled)
        return CallCompiled(method->compiled, self, other, result, count, args);
    return 0;
}

// Tells a value that cannot be called (1) from a call that ran (0) or is unwinding (2), which
// JS_CallFunction alone does not.
int Method_CallIfMethod(VXObjectBase* self, RValue* result, const RValue* value, int count, RValue* args)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj || !value->obj->IsMethod())
        return 1;
    return JS_CallFunction(self, self, result, value->obj, count, args);
}

bool JS_IsCallable(const RValue* value)
{
    const uint32_t kind = RValue_Kind(value);
    switch (kind) {
    case VALUE_OBJECT:
        return value->obj && value->obj->IsMethod();
    // Numbers are not callable, even those that name a function; F_UnhandledHandler turns such a
    // number into a method first.
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_UNSET:
        return false;
    default:
        Error_Print("unhandled type for JS_IsCallable %d", int(kind));
        return false;
    }
}

void JS_NewPlainObject(RValue* out)
{
    VXObjectBase* object = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // With no prototype, lookups end at this object, so it has to carry the three hooks itself.
    object->prototype = nullptr;
    object->flags |= OBJECT_FLAG_EXTENSIBLE;
    object->className = "Object";
    object->getOwnProperty = JS_GetOwnPropertyDefault;
    object->deleteProperty = JS_DeletePropertyDefault;
    object->defineOwnProperty = JS_DefineOwnPropertyDefault;
    out->obj = object;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
}

namespace {

// The construct hook of native constructors: a new plain object.
void ConstructPlainObject(RValue* result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    JS_NewPlainObject(result);
}

}  // namespace

CScriptRef* Function_CreateNative(BuiltinFunction function, int length, bool constructor)
{
    auto* native = new CScriptRef(g_VarInstanceCount, VALUE_UNSET);
    native->flags |= OBJECT_FLAG_EXTENSIBLE;
    native->className = "Function";
    native->getOwnProperty = JS_GetOwnPropertyDefault;
    native->deleteProperty = JS_DeletePropertyDefault;
    native->defineOwnProperty = JS_DefineOwnPropertyDefault;
    native->builtin = function;
    // A negative length means no padding: -1 gives a builtinArgc of 0, while the "length" member
    // still says -1.
    native->builtinArgc = length > 0 ? length : 0;
    native->hasInstance = JS_HasInstance;
    // F_New refuses a function whose construct hook is null.
    native->construct = constructor ? ConstructPlainObject : nullptr;
    native->AddReal("length", double(length), 0);
    return native;
}

int JS_HasInstance(VXObjectBase* function, const RValue* value)
{
    // Tested before the function's own slot, so a number or string answers 0 even when the
    // function has no struct.
    if (RValue_Kind(value) != VALUE_OBJECT)
        return 0;
    const RValue* prototype = PeekSlot(function, kPrototypeSlot);
    if (!prototype || RValue_Kind(prototype) != VALUE_OBJECT)
        return 2;
    if (!value->obj)
        return 0;
    // Starts at the prototype, not at the value, so the function's struct is not an instance of
    // its own function. Objects are compared by identity.
    for (VXObjectBase* at = value->obj->prototype; at; at = at->prototype) {
        if (at == prototype->obj)
            return 1;
    }
    return 0;
}
