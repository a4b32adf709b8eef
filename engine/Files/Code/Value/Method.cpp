// Method values: making them for compiled scripts and for the method
// builtin, taking them apart, and calling them from compiled code.
#include "Files/Code/Value/Method.h"

#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Script/Script.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kTargetUnbound = -16;
// Lies just above the 24 bits that Method_Create masks out for a builtin's index, so it can be set
// without changing that index.
constexpr int32_t kFunctionNothing = 1 << 24;

bool Method_IsNumberKind(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// Callers pass a self that is not null. The barrier follows the store so the collector learns that
// the method now refers to self.
void BindSelf(CScriptRef* method, VXObjectBase* self)
{
    method->boundSelf.obj = self;
    method->boundSelf.flags = 0;
    method->boundSelf.kind = VALUE_OBJECT;
    GC_WriteBarrier(method, self);
}

// The script a method value calls, found from its script or compiled function.
CScript* ScriptOfMethod(const CScriptRef* method)
{
    // The script pointer wins over the compiled function. A method with neither, such as a
    // builtin's, gives null, and Method_Create then leaves its result alone.
    if (method->script)
        return method->script;
    return method->compiled ? Script_FindByCodeFunction(method->compiled) : nullptr;
}

CScript* ScriptOfNumber(int32_t f)
{
    // Numbers from FUNCTION_ID_SCRIPT_BASE up are positions in the script table, so base + 3 is
    // script 3. Lower ones are looked up as code indices.
    if (f >= FUNCTION_ID_SCRIPT_BASE)
        return Script_Get(f - FUNCTION_ID_SCRIPT_BASE);
    return Script_FindByCodeIndex(f);
}

// Overwrites result without releasing it, so result must hold nothing on entry.
void MakeScriptMethod(RValue& result, CScript* script, VXObjectBase* bound)
{
    RValue_NewMethodObject(&result);
    result.flags = 0;
    auto* method = static_cast<CScriptRef*>(result.obj);
    method->prototype = Method_GetPrototype();
    GC_WriteBarrier(method, method->prototype);
    VXObjectBase* construction = Script_ShareStaticStruct(script);
    method->className = "method";
    method->name = script->name;
    method->staticStruct = construction;
    GC_WriteBarrier(method, construction);
    if (uint32_t(script->codeIndex) & CODE_INDEX_CONSTRUCTOR)
        method->flags |= OBJECT_FLAG_CONSTRUCTOR;
    if (bound)
        BindSelf(method, bound);
    // Only one of the two is set, and Method_Call branches on it: a script that has code leaves
    // compiled unset and goes through JS_CallFunction, the other kind is called directly.
    if (script->GetCode())
        method->script = script;
    else if (script->compiled)
        method->compiled = LinkCode_Script(script->compiled);
}

}  // namespace

void RValue_NewMethod(RValue* v, CompiledScriptFunction function, VXObjectBase* boundSelf)
{
    RValue_NewMethodObject(v);
    auto* method = static_cast<CScriptRef*>(v->obj);
    if (boundSelf)
        BindSelf(method, boundSelf);
    // Set before the script lookup, so a function that no script record claims still gives a
    // callable method, only without constructor flag and static struct.
    method->compiled = function;
    CScript* script = Script_FindByCodeFunction(function);
    if (!script)
        return;
    if (uint32_t(script->codeIndex) & CODE_INDEX_CONSTRUCTOR)
        method->flags |= OBJECT_FLAG_CONSTRUCTOR;
    method->staticStruct = script->GetStaticStruct();
    GC_WriteBarrier(method, method->staticStruct);
}

CScriptRef* Method_FromValue(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || !value->obj || value->obj->objectKind != OBJECT_KIND_METHOD)
        return nullptr;
    return static_cast<CScriptRef*>(value->obj);
}

void Method_Create(RValue& result, const RValue* function, VXObjectBase* bound)
{
    CScript* script;
    if (RValue_Kind(function) == VALUE_OBJECT) {
        const CScriptRef* method = Method_FromValue(function);
        if (!method)
            return;
        // Only the script is taken from the source method. Its own bound self is not carried over,
        // so a null bound gives an unbound method even from a bound one.
        script = ScriptOfMethod(method);
    } else {
        const int32_t f = RValue_GetInt32(function);
        if (f == -1)
            return;
        // The row check comes before the kFunctionNothing test, so with more than five builtins
        // 0x1000005 makes builtin 5; the flag only matters once the low 24 bits name no row.
        if ((f & 0xFFFFFF) < g_FunctionCount) {
            const RFunction& row = g_Functions[f & 0xFFFFFF];
            CScriptRef* native = Function_CreateNative(row.function, row.argc, false);
            native->builtinRow = &g_Functions[f & 0xFFFFFF];
            result.obj = native;
            result.kind = VALUE_OBJECT;
            result.flags |= 1;
            return;
        }
        if (f & kFunctionNothing)
            return;
        script = ScriptOfNumber(f);
    }
    if (script)
        MakeScriptMethod(result, script, bound);
}

bool Method_ResolveTarget(VXObjectBase* self, VXObjectBase* other, const RValue* target, VXObjectBase** bound)
{
    *bound = nullptr;
    const uint32_t kind = RValue_Kind(target);
    // True with a null bound means the method is deliberately unbound. Callers tell that from a
    // failed lookup by the return value, not by the pointer.
    if (kind == VALUE_UNDEFINED)
        return true;
    if (kind == VALUE_OBJECT) {
        *bound = target->obj;
        return true;
    }
    const int32_t id = RValue_GetInt32(target);
    if (id == kTargetUnbound)
        return true;
    *bound = g_RuntimeServices.firstOfTarget(self, other, id);
    if (*bound)
        return true;
    Error_Print("Unable to find instance for id %d", id);
    return false;
}

int32_t Method_GetFunctionIndex(const CScriptRef* method)
{
    if (method->script || method->compiled) {
        // Searches from the top, so when several entries match, the highest index is returned.
        // Adding the base gives a number that ScriptOfNumber maps back to the same script.
        for (int32_t i = Script_Count() - 1; i >= 0; --i) {
            const CScript* script = Script_Get(i);
            if (!script)
                continue;
            if ((method->script && script == method->script) ||
                (method->compiled && script->compiled && LinkCode_Script(script->compiled) == method->compiled))
                return i + FUNCTION_ID_SCRIPT_BASE;
        }
        return -1;
    }
    if (method->builtin) {
        for (int32_t i = g_FunctionCount - 1; i >= 0; --i) {
            if (g_Functions[i].function == method->builtin)
                return i;
        }
    }
    return -1;
}

void Method_GetSelf(const CScriptRef* method, RValue& result)
{
    if (RValue_Kind(&method->boundSelf) != VALUE_OBJECT || !method->boundSelf.obj)
        return;
    const int32_t instanceId = g_RuntimeServices.instanceId(method->boundSelf.obj);
    // A negative id marks an object that is no instance, which is then returned as the object
    // itself. Id 0 still counts as an instance.
    if (instanceId >= 0) {
        RValue_SetReal(&result, instanceId);
        return;
    }
    RValue_Assign(&result, &method->boundSelf);
}

RValue* Method_Call(VXObjectBase* self, VXObjectBase* other, RValue* result, int32_t argc, const RValue* callee,
                    RValue** argv)
{
    RValue made;
    // Undefined from the start, so RValue_Free can be called on it whether or not a method was
    // made.
    RValue_SetUndefined(&made);
    if (Method_IsNumberKind(RValue_Kind(callee))) {
        const int32_t n = RValue_GetInt32(callee);
        // The full number is compared here, without the 24-bit mask of Method_Create, so numbers
        // with higher bits set are refused unless they name a script.
        const bool isBuiltin = n >= 0 && n < g_FunctionCount;
        const bool isScript = n >= FUNCTION_ID_SCRIPT_BASE && Script_Exists(n);
        if (!isBuiltin && !isScript) {
            Error_Print("attempting to call invalid function with script index %d", n);
            Error_Print("argument is not a method, unable to call");
            return result;
        }
        RValue number;
        RValue_SetReal(&number, n);
        Method_Create(made, &number, nullptr);
        callee = &made;
    }
    CScriptRef* method = Method_FromValue(callee);
    if (!method) {
        RValue_Free(&made);
        Error_Print("argument is not a method, unable to call");
        return result;
    }
    // The method pointer was read before result is freed and is rooted here, so the call still has
    // its method if result was the value that held it.
    GCRootScope keep(method);
    RValue_Free(result);
    RValue_SetUndefined(result);
    if (method->compiled) {
        // A bound self replaces the caller's self; an unbound method runs with the self passed in.
        // Other stays the caller's in both cases.
        if (RValue_Kind(&method->boundSelf) == VALUE_OBJECT)
            self = method->boundSelf.obj;
        method->compiled(self, other, *result, argc, argv);
    } else {
        // The copies are released on every way out, a script exception included.
        struct Copies {
            RValue* values;
            int32_t count;
            ~Copies()
            {
                for (int32_t i = 0; i < count; ++i)
                    RValue_Free(&values[i]);
                MemoryManager_Free(values);
            }
        } copies{static_cast<RValue*>(LX_ALLOC(sizeof(RValue) * uint64_t(argc ? argc : 1), true)), argc};
        // JS_CallFunction takes one contiguous array of values, while argv is an array of
        // pointers. Assigning gives each copy its own hold on strings and arrays.
        for (int32_t i = 0; i < argc; ++i)
            RValue_Assign(&copies.values[i], argv[i]);
        JS_CallFunction(self, other, result, method, argc, copies.values);
    }
    RValue_Free(&made);
    return result;
}
