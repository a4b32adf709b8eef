/*
 * Provides the builtins that carry out script syntax such as new, this, throw, typeof and
 * instanceof, all entered in one table under the names scripts call them by. The two construction
 * paths differ: F_NewLXLObject makes the object itself and runs the constructor on it, while F_New
 * leaves the making to the function's construct hook. Exceptions go through shared globals:
 * F_Throw stores the value and marks it pending, F_FinishCatch clears the mark, and
 * F_FinishFinally throws again while the mark stands. Most results are written early, so that the
 * exits after an error leave something valid.
 */
#include "Files/Code/JS/JSRuntime.h"

#include <memory>

#include "Files/Code/Arguments.h"
#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/JS/JSConvert.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Result.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Code/VM/VM_Try.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Script/Script.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

// Slot id of the member that marks a struct as already having its statics. While it is negative,
// F_CopyStatic copies without looking for the mark.
int32_t g_StaticInitialisedSlot = -1;

namespace {

void F_NewLXLArray(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetArray(result, Array_Create());
    VXObjectBase* savedSelf = g_pCurrentSelf;
    g_pCurrentSelf = nullptr;
    // The highest index goes first, so the first store already covers the whole length: three
    // arguments are stored at 2, 1 and 0.
    for (int i = argc - 1; i >= 0; --i)
        Array_SetElement(&result, &args[i], nullptr, i);
    g_pCurrentSelf = savedSelf;
}

// The constructor that "@@NewLXLObject@@" calls, from a struct or a script number.
bool FindConstructor(int argc, RValue* args, RValue* constructor)
{
    if (argc > 0 && RValue_Kind(&args[0]) == VALUE_OBJECT) {
        // constructor gets a reference of its own, which F_NewLXLObject releases.
        RValue_Assign(constructor, &args[0]);
        return true;
    }
    // An unset argument is a name that was never defined, hence a reference error rather than the
    // message for a wrong type.
    if (argc == 0 || RValue_Kind(&args[0]) == VALUE_UNSET) {
        Exception_ThrowReferenceError("Trying to find a constructor which does not exist");
        return false;
    }
    const int32_t number = RValue_GetInt32(&args[0]);
    // A number that names no script leaves constructor undefined and still answers true; the
    // caller then reports that it is not a function.
    if (number < FUNCTION_ID_SCRIPT_BASE || !Script_Exists(number))
        return true;
    const char* name = Script_GetName(number);
    const int32_t slot = Variable_FindOrAllocSlot(g_pGlobalObject, name);
    RValue* member = g_pGlobalObject->GetSlot(slot);
    // The method made for a script number is kept in the global member of the script's name. Later
    // constructions find it there and so share one function object and its static struct.
    if (RValue_Kind(member) != VALUE_OBJECT) {
        RValue function;
        RValue_SetReal(&function, number);
        RValue made;
        RValue_SetUndefined(&made);
        Method_Create(made, &function, nullptr);
        GCRootScope root(g_pGlobalObject);
        // The member takes its own reference, so the temporary can be released right after.
        RValue_Assign(member, &made);
        RValue_Free(&made);
    }
    RValue_Assign(constructor, member);
    return true;
}

void F_NewLXLObject(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    // Made first, so that the exits below still return a plain object.
    JS_NewPlainObject(&result);
    RValue constructor;
    RValue_SetUndefined(&constructor);
    if (!FindConstructor(argc, args, &constructor))
        return;
    CScriptRef* function = Method_FromValue(&constructor);
    if (!function) {
        RValue_Free(&constructor);
        Error_Print("Trying to construct something that isn't a function");
        return;
    }
    VXObjectBase* object = result.obj;
    // Makes the function's static struct the prototype, so what it holds is found through the new
    // object and JS_GetProperty. The barrier after it tells the collector about the new pointer.
    object->prototype = function->staticStruct;
    GC_WriteBarrier(object, function->staticStruct);
    // The old binding is released before the fields are overwritten. From here on, the function
    // runs with the new object as self.
    RValue_Free(&function->boundSelf);
    function->boundSelf.obj = object;
    function->boundSelf.flags = 0;
    function->boundSelf.kind = VALUE_OBJECT;
    GC_WriteBarrier(function, object);
    if (function->script)
        object->className = function->script->name;
    if (!(function->flags & OBJECT_FLAG_CONSTRUCTOR))
        Error_Print("target function for 'new' must be a constructor");
    // Held on every way out: the constructor may throw to a handler of an
    // outer run.
    const std::unique_ptr<RValue*[]> pointers(argc > 1 ? new RValue*[size_t(argc - 1)] : nullptr);
    // args[0] is the constructor, so the rest move down by one: with argc 3, pointers[0] is
    // args[1] and pointers[1] is args[2].
    for (int i = 1; i < argc; ++i)
        pointers[size_t(i - 1)] = &args[i];
    // What the constructor returns is thrown away; the expression gives the new object.
    RValue dropped;
    RValue_SetUndefined(&dropped);
    Method_Call(object, self, &dropped, argc - 1, &constructor, pointers.get());
    RValue_Free(&dropped);
    RValue_Free(&constructor);
}

// Code run with no self or other (a method called with none) has no struct
// to give: they read as undefined, never as a struct without its object.
void SetObjectOrUndefined(RValue& result, VXObjectBase* object)
{
    if (object)
        Result_SetObject(result, object);
    else
        Result_SetUndefined(result);
}

void F_This(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    SetObjectOrUndefined(result, self);
}

// Serves two names in the table, "@@Global@@" and "@@GlobalScope@@".
void F_Global(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetObject(result, g_pGlobalObject);
}

void F_Other(RValue& result, VXObjectBase*, VXObjectBase* other, int, RValue*)
{
    SetObjectOrUndefined(result, other);
}

// Bytecode's try records live on interpreter frames; outside the
// interpreter there is no frame to hold one.
void F_TryHook(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    VMTry_Hook(RValue_GetInt32(&args[0]), RValue_GetInt32(&args[1]), args);
}

void F_TryUnhook(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    VMTry_Unhook();
}

void F_Throw(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The value is stored and marked before the throw, as control may not come back from it. The
    // assignment keeps the value alive after the caller releases its arguments.
    RValue_Assign(&g_ExceptionValue, &args[0]);
    g_ExceptionPending = true;
    Exception_Throw();
}

void F_FinishCatch(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The exception has been dealt with, so a finally block that ends after this does not throw it
    // again.
    g_ExceptionPending = false;
    VMTry_FinishCatch();
}

void F_FinishFinally(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The finally block was reached without an exception, or a catch has finished with it, so the
    // script just goes on.
    if (!g_ExceptionPending)
        return;
    Exception_Throw();
    RValue_Copy(&result, &g_ExceptionValue);
}

void F_Print(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    g_pErrorConsole->Output("%s", Arg_GetString(args, 0));
}

// Four names in the table lead here: "$FAIL", "$ERROR", "ERROR" and "testFailed".
void F_Fail(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Error_Print("%s", Arg_GetString(args, 0));
}

// Unset answers "undefined", so typeof can be asked about a name that does not exist, where
// instanceof throws. As in JavaScript, null is an "object".
const char* TypeName(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return "number";
    case VALUE_STRING:
        return "string";
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return "undefined";
    case VALUE_OBJECT:
        // Only method objects are functions; an object value whose pointer is null counts as
        // "object".
        return value->obj && value->obj->objectKind == OBJECT_KIND_METHOD ? "function" : "object";
    case VALUE_NULL:
        return "object";
    case VALUE_BOOL:
        return "boolean";
    default:
        return "[[unknown]]";
    }
}

void F_JSTypeof(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetString(result, TypeName(&args[0]));
}

void F_New(RValue& result, VXObjectBase*, VXObjectBase* other, int argc, RValue* args)
{
    if (argc > 0 && RValue_Kind(&args[0]) == VALUE_OBJECT) {
        CScriptRef* function = Method_FromValue(&args[0]);
        if (!function) {
            Error_Print("Trying to construct something that isn't a function");
            return;
        }
        if (!function->construct) {
            Error_Print("Trying to construct something that does not have a constructor");
            return;
        }
        // Holds the function while its hook allocates the new object.
        GCRootScope root(function);
        // The function itself goes in as self, and args + 1 skips it in the arguments: with argc 3
        // the hook is told of two.
        function->construct(&result, function, other, argc - 1, args + 1);
        return;
    }
    if (argc == 0 || RValue_Kind(&args[0]) == VALUE_UNSET) {
        Exception_ThrowReferenceError("Trying to find a constructor which does not exist");
        return;
    }
    Error_Print("Trying to construct something which isn't an object");
}

// The argument belongs to the caller, which releases it when the call ends
// (compiled code hands over copies it still owns): releasing it here as well
// would free it twice.
void F_Delete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*) { }

void F_UnhandledHandler(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const RValue* handler = &args[0];
    const uint32_t kind = RValue_Kind(handler);
    RValue method;
    // Undefined from the start, so the release at the end is valid on the paths that make no
    // method.
    RValue_SetUndefined(&method);
    // A number is a function index and has to become a method first. A boolean takes the same
    // path, so true means index 1.
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) {
        const int32_t n = RValue_GetInt32(handler);
        // Two ranges are valid: builtins from 0 up to g_FunctionCount, not included, and ids from
        // FUNCTION_ID_SCRIPT_BASE up that name an existing script.
        const bool isBuiltin = n >= 0 && n < g_FunctionCount;
        const bool isScript = n >= FUNCTION_ID_SCRIPT_BASE && Script_Exists(n);
        if (!isBuiltin && !isScript) {
            Error_Print("attempting to call invalid function with script index %d", n);
        } else {
            RValue function;
            RValue_SetReal(&function, n);
            Method_Create(method, &function, nullptr);
            // handler now points at the local method, which is why that is released only after the
            // handler has been set.
            handler = &method;
        }
    } else if (kind != VALUE_UNDEFINED && !JS_IsCallable(handler)) {
        Error_Print("argument needs to be callable");
    }
    Exception_SetUnhandledHandler(handler, &result);
    RValue_Free(&method);
}

void F_JSInstanceof(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The right-hand side of the expression comes first: for "a instanceof B", args[0] is B and
    // args[1] is a.
    const RValue* constructor = &args[0];
    const RValue* value = &args[1];
    if (RValue_Kind(value) == VALUE_UNSET) {
        Exception_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (RValue_Kind(constructor) == VALUE_UNSET) {
        Exception_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    // Every exit from here on leaves false unless the hook finds the value to be an instance.
    Result_SetBool(result, false);
    if (RValue_Kind(constructor) != VALUE_OBJECT) {
        Error_Print("Trying to look for instances of something which isn't an object");
        return;
    }
    // A null object has no instances and is answered without an error.
    if (!constructor->obj)
        return;
    CScriptRef* function = Method_FromValue(constructor);
    if (!function) {
        Error_Print("Trying to find instances of something which isn't a function (2)");
        return;
    }
    if (!function->hasInstance) {
        Error_Print("Trying to find instances of something which isn't a function (1)");
        return;
    }
    const int answer = function->hasInstance(function, value);
    if (answer == 2)
        Error_Print("Left-hand side of instanceof is not an object");
    else if (answer == 1)
        Result_SetBool(result, true);
}

void F_Null(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetNull(result);
}

// Unlike F_Null, this gives an object value that has no object behind it.
void F_NullObject(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetObject(result, nullptr);
}

void F_GetInstance(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Result_SetObject(result, g_RuntimeServices.firstOfTarget(self, other, RValue_GetInt32(&args[0])));
}

void F_NewObject(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    JS_NewPlainObject(&result);
    VXObjectBase* object = result.obj;
    // The object is not yet held by the script, and adding members can allocate.
    GCRootScope root(object);
    // Arguments come as name and value pairs, and a last name without a value is ignored: with
    // argc 5 the pairs start at 0 and 2, and args[4] is not read.
    for (int i = 0; i + 1 < argc; i += 2) {
        const char* name = RValue_Text(&args[i]);
        RValue* slot = object->GetSlot(Variable_FindOrAllocSlot(object, name ? name : ""));
        RValue_Assign(slot, &args[i + 1]);
        // Set after the assignment, so that the value's own flags do not remain. Without them
        // JS_CanPut would refuse later writes and JS_DeletePropertyDefault a deletion.
        RValue_SetMemberFlags(slot, FLAG_ENUMERABLE | FLAG_CONFIGURABLE | FLAG_WRITABLE);
    }
}

void StoreAccessor(VXObjectBase* pair, int32_t slot, const RValue* function)
{
    RValue* cell = &pair->slots[slot];
    // Anything but an object leaves the slot as allocated, which HasSetter and AccessorFunction
    // read as having no such function.
    if (RValue_Kind(function) != VALUE_OBJECT || !function->obj)
        return;
    cell->obj = function->obj;
    cell->flags = 0;
    // The cell is filled by hand with a kind of its own, so the collector has to be told of the
    // pointer by the barrier.
    cell->kind = VALUE_ACCESSOR;
    GC_WriteBarrier(pair, function->obj);
}

void F_NewProperty(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    VXObjectBase* pair = VXObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR_PAIR, true);
    Result_SetObject(result, pair);
    // The order is crossed: args[0] is the setter and goes to slot 1, args[1] is the getter and
    // goes to slot 0.
    if (argc > 1)
        StoreAccessor(pair, 0, &args[1]);
    if (argc > 0)
        StoreAccessor(pair, 1, &args[0]);
}

void F_CopyStatic(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t number = RValue_GetInt32(&args[0]);
    // Takes a plain script index or a function id: 7 and FUNCTION_ID_SCRIPT_BASE + 7 both mean
    // script 7.
    CScript* script = Script_Get(number < FUNCTION_ID_SCRIPT_BASE ? number : number - FUNCTION_ID_SCRIPT_BASE);
    if (!script || !script->GetCode() || !self)
        return;
    VXObjectBase* statics = script->GetCode()->staticStruct;
    // The statics go to the prototype of self, where every object sharing that prototype finds
    // them.
    VXObjectBase* target = self->prototype;
    if (!statics || !target || !statics->members)
        return;
    // A target that already has the mark is left alone, so values changed since are not reset.
    if (g_StaticInitialisedSlot >= 0 && target->FindMember(g_StaticInitialisedSlot))
        return;
    GCRootScope root(target);
    for (const auto& entry : *statics->members) {
        // The mark belongs to the struct it was set on; copying it would make the target look
        // finished.
        if (entry.key == g_StaticInitialisedSlot)
            continue;
        RValue* slot = target->GetSlot(entry.key);
        // Replaces what the target already held under the same slot id.
        RValue_Assign(slot, entry.value);
    }
}

// The first number in a row matches the arguments a function reads without checking argc, such as
// 2 for "@@try_hook@@" and 1 for "@@throw@@". Those that walk argc, such as "@@NewObject@@", have
// 0.
const BuiltinRow kJSRuntimeRows[] = {
    {"@@NewLXLObject@@", F_NewLXLObject, 0, 0},
    {"@@NewLXLArray@@", F_NewLXLArray, 0, 0},
    {"@@This@@", F_This, 0, 0},
    {"@@Global@@", F_Global, 0, 0},
    {"@@try_hook@@", F_TryHook, 2, 0},
    {"@@try_unhook@@", F_TryUnhook, 0, 0},
    {"@@throw@@", F_Throw, 1, 0},
    {"@@finish_catch@@", F_FinishCatch, 0, 0},
    {"@@finish_finally@@", F_FinishFinally, 0, 0},
    {"$PRINT", F_Print, 1, 0},
    {"$FAIL", F_Fail, 1, 0},
    {"$ERROR", F_Fail, 1, 0},
    {"ERROR", F_Fail, 1, 0},
    {"testFailed", F_Fail, 1, 0},
    {"@@typeof@@", F_JSTypeof, 1, 0},
    {"@@new@@", F_New, 1, 0},
    {"@@delete@@", F_Delete, 1, 0},
    {"exception_unhandled_handler", F_UnhandledHandler, 1, 0},
    {"@@instanceof@@", F_JSInstanceof, 2, 0},
    {"@@Null@@", F_Null, 0, 0},
    {"@@NullObject@@", F_NullObject, 0, 0},
    {"@@Other@@", F_Other, 0, 0},
    {"@@GetInstance@@", F_GetInstance, 1, 0},
    {"@@GlobalScope@@", F_Global, 0, 0},
    {"@@NewObject@@", F_NewObject, 0, 0},
    {"@@NewProperty@@", F_NewProperty, 0, 0},
    {"@@CopyStatic@@", F_CopyStatic, 1, 0},
};

}  // namespace

// Has to run before scripts look these names up.
void JSRuntime_RegisterBuiltins()
{
    Function_AddRows(kJSRuntimeRows);
}
