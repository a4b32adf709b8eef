/*
 * Carries a script exception from its creation to a handler, a C++ throw or the end of the
 * process. A raised value sits in one global, where the collector treats it as a root only while
 * the pending or unwinding flag is set. The throw asks the VM for a handler first. Without one,
 * exception structs leave as a C++ exception that owns its own copy, and other values are printed
 * as an error. The report of an uncaught value goes to the script's unhandled handler if there is
 * one, else to the fatal error display, and then exits.
 */
#include "Files/Code/JS/Exception.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSConvert.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/RuntimeServices.h"
#include "Files/Code/VM/VM_Try.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

RValue g_ExceptionValue = {{0.0}, 0, VALUE_UNDEFINED};
bool g_ExceptionPending = false;
bool g_ExceptionUnwinding = false;
RValue g_UnhandledHandler = {{0.0}, 0, VALUE_UNDEFINED};

namespace {

constexpr uint32_t kHiddenMemberFlags = FLAG_CONFIGURABLE | FLAG_WRITABLE;
constexpr const char* kExceptionClass = "VXLXLException";
constexpr const char* kReportRule =
    "############################################################################################";

// A local value released on every way out.
struct ScopedValue {
    // Starts as undefined so that the destructor has a valid value to free even when nothing was
    // ever stored.
    RValue value = {{0.0}, 0, VALUE_UNDEFINED};
    ~ScopedValue() { RValue_Free(&value); }
};

VXObjectBase* StructOf(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT ? value->obj : nullptr;
}

// Goes by the text of the class name. The prototype made below has its own bracketed name, so it
// does not count as an exception struct itself.
bool IsExceptionStruct(const RValue* value)
{
    const VXObjectBase* object = StructOf(value);
    return object && object->className && strcmp(object->className, kExceptionClass) == 0;
}

// A member that is set, or null (looking never adds the member).
const RValue* FindSetMember(VXObjectBase* object, const char* name)
{
    return object->HasMember(name) ? VXObjectBase_FindMemberByName(object, name) : nullptr;
}

// The text of a string member; empty for a missing member or another kind.
const char* MemberText(VXObjectBase* object, const char* name)
{
    const RValue* member = FindSetMember(object, name);
    const char* text = member ? RValue_Text(member) : nullptr;
    return text ? text : "";
}

// The prototype of one exception struct: its own "toString" prints the members.
VXObjectBase* NewExceptionPrototype()
{
    RValue holder;
    RValue_NewStruct(&holder);
    VXObjectBase* prototype = holder.obj;
    prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
    // Ends the member lookup here: an exception struct inherits nothing beyond this one object.
    prototype->prototype = nullptr;
    prototype->className = "[[VXLXLException]]";
    prototype->getOwnProperty = JS_GetOwnPropertyDefault;
    prototype->AddObject("toString", Function_CreateNative(Struct_DefaultToString, 0, false), kHiddenMemberFlags);
    return prototype;
}

// Takes over the strings in texts and frees each one after copying it into the array; the caller
// must not use them afterwards. The pointer table itself is left to the caller.
void AddStackTrace(VXObjectBase* object, char** texts, int32_t count)
{
    RValue array;
    array.arr = Array_Create();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    Array_Resize(array.arr, count);
    // Runs backwards, but entry i still lands at index i, so the trace keeps its order. A count of
    // 0 gives an empty array.
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue_SetString(Array_GetItemPtr(array.arr, i), texts[i]);
        MemoryManager_Free(texts[i]);
    }
    object->AddRValue("stacktrace", &array, 0);
    RValue_Free(&array);
}

// The text form of a value nobody caught; undefined when it has none, also
// when its conversion raises another exception.
void ValueToText(RValue* out, const RValue* value)
{
    RValue_SetUndefined(out);
    try {
        if (JS_ToString(out, value) != 0)
            RValue_SetUndefined(out);
    } catch (const VXLXLException&) {
        // A failing conversion must not replace the report under way, so the value just counts as
        // having no text.
        RValue_SetUndefined(out);
    }
}

// The report of a value nobody caught, shown as a fatal error.
void ShowUnhandled(const RValue* value)
{
    TErrStreamConsole report;
    if (IsExceptionStruct(value)) {
        VXObjectBase* object = value->obj;
        const char* longMessage = MemberText(object, "longMessage");
        const size_t length = strlen(longMessage);
        // The length test keeps an empty message from reading before its first character. Such a
        // message counts as not ending its line, so a blank line appears between the two rules.
        const bool endsLine = length > 0 && longMessage[length - 1] == '\n';
        report.Output("%s\n", kReportRule);
        report.Output("%s", longMessage);
        // The rule goes on a line of its own also after a message without a line end.
        if (!endsLine)
            report.Output("\n");
        report.Output("%s\n", kReportRule);
        const RValue* trace = FindSetMember(object, "stacktrace");
        // The member is looked at as an array only after its kind is checked; any other kind is
        // left out of the report.
        if (trace && RValue_Kind(trace) == VALUE_ARRAY && trace->arr) {
            for (int32_t i = 0; i < Array_GetLength(trace->arr); ++i) {
                const char* entry = RValue_Text(Array_GetItemPtr(trace->arr, i));
                report.Output("%s\n", entry ? entry : "");
            }
        }
    } else {
        ScopedValue text;
        ValueToText(&text.value, value);
        const char* entry = RValue_Text(&text.value);
        report.Output("%s\n", entry ? entry : "");
    }
    g_RuntimeServices.showError(report.Text(), true);
}

// Calls the unhandled handler with the value; the exit code it leaves.
int32_t CallUnhandledHandler(const RValue* value)
{
    ScopedValue result;
    // Preset to 1, so a call that leaves the result untouched still ends the process with exit
    // code 1.
    RValue_SetReal(&result.value, 1.0);
    ScopedValue argument;
    RValue_Copy(&argument.value, value);
    try {
        Method_CallIfMethod(g_pGlobalObject, &result.value, &g_UnhandledHandler, 1, &argument.value);
    } catch (const VXLXLException& raised) {
        // A handler that fails is reported like an exception without one.
        ShowUnhandled(&raised.value);
        g_ErrorSuppressed = true;
        return 1;
    }
    g_ErrorSuppressed = true;
    return RValue_GetInt32(&result.value);
}

}  // namespace

VXLXLException::VXLXLException(const RValue* thrown)
{
    RValue_SetUndefined(&value);
    RValue_Copy(&value, thrown);
}

VXLXLException::VXLXLException(const VXLXLException& other) : VXLXLException(&other.value) { }

// Takes the value over bit by bit without a copy. The source then becomes undefined, otherwise
// both destructors would free the same value.
VXLXLException::VXLXLException(VXLXLException&& other) noexcept : value(other.value)
{
    RValue_SetUndefined(&other.value);
}

VXLXLException& VXLXLException::operator=(const VXLXLException& other)
{
    if (this != &other)
        RValue_Copy(&value, &other.value);
    return *this;
}

VXLXLException& VXLXLException::operator=(VXLXLException&& other) noexcept
{
    // Moving an object onto itself would free the value and then take it back, so that case is
    // skipped.
    if (this != &other) {
        RValue_Free(&value);
        value = other.value;
        RValue_SetUndefined(&other.value);
    }
    return *this;
}

VXLXLException::~VXLXLException()
{
    RValue_Free(&value);
}

// Consumes the strings in stackTexts. The result is overwritten without being freed, so it must
// not own anything on entry; it receives the only local hold on the new struct.
void Exception_Create(RValue* result, const char* message, const char* longMessage, const char* script, int32_t line,
                      char** stackTexts, int32_t stackCount)
{
    RValue holder;
    JS_NewPlainObject(&holder);
    VXObjectBase* object = holder.obj;
    VXObjectBase* prototype = NewExceptionPrototype();
    object->className = kExceptionClass;
    object->prototype = prototype;
    // The prototype was stored as a plain pointer, so the collector has to be told of the new
    // reference separately.
    GC_WriteBarrier(object, prototype);
    object->AddString("message", message, 0);
    object->AddString("longMessage", longMessage, 0);
    object->AddString("script", script, 0);
    object->AddReal("line", double(line), 0);
    AddStackTrace(object, stackTexts, stackCount);
    *result = holder;
}

// Can return to its caller: after a handler is found, and also after a value that is no exception
// struct has been printed. Callers must not rely on it to leave the function.
void Exception_Throw()
{
    if (VM_FindHandler())
        return;
    // No handler: execution goes on where it is.
    g_ExceptionUnwinding = false;
    if (IsExceptionStruct(&g_ExceptionValue))
        throw VXLXLException(&g_ExceptionValue);
    ScopedValue text;
    if (JS_ToString(&text.value, &g_ExceptionValue) != 0)
        return;
    const char* shown = RValue_Text(&text.value);
    VXObjectBase* object = StructOf(&g_ExceptionValue);
    // Objects from Error_Create carry a "callstack" member, initially empty, and so get the
    // two-line form; a plain string or number gets one line.
    if (object && FindSetMember(object, "callstack"))
        Error_Print("Unable to find a handler for exception %s\n%s\n", shown ? shown : "",
                    MemberText(object, "callstack"));
    else
        Error_Print("Unable to find a handler for exception %s\n", shown ? shown : "");
}

void Exception_MarkPending()
{
    if (g_ExceptionPending || g_ExceptionUnwinding)
        GC_MarkRootValue(&g_ExceptionValue);
}

// Does not return. The exit code is 1 unless the handler supplies another: a handler that returns
// 3 ends the process with 3.
void Exception_ReportUnhandled(const RValue* value)
{
    int32_t exitCode = 1;
    if (JS_IsCallable(&g_UnhandledHandler))
        exitCode = CallUnhandledHandler(value);
    else
        ShowUnhandled(value);
    fflush(stdout);
    fflush(stderr);
    exit(exitCode);
}

void Exception_SetUnhandledHandler(const RValue* handler, RValue* previous)
{
    // The old root goes before the new one is added, so setting the same object again leaves it
    // rooted.
    if (VXObjectBase* old = StructOf(&g_UnhandledHandler))
        GC_RemoveRoot(old);
    if (VXObjectBase* kept = StructOf(handler))
        GC_AddRoot(kept);
    *previous = g_UnhandledHandler;
    // The old value has just moved to the caller, who now owns it. Clearing the global first keeps
    // the copy from touching that value through a second owner.
    RValue_SetUndefined(&g_UnhandledHandler);
    RValue_Copy(&g_UnhandledHandler, handler);
}

void Error_Create(const char* name, VXObjectBase* prototype, RValue* result, int argc, RValue* args)
{
    RValue holder;
    JS_NewPlainObject(&holder);
    VXObjectBase* error = holder.obj;
    error->prototype = prototype;
    if (prototype)
        GC_WriteBarrier(error, prototype);
    error->flags |= OBJECT_FLAG_EXTENSIBLE;
    error->className = "Error";
    ScopedValue message;
    if (argc > 0 && JS_ToString(&message.value, &args[0]) != 0)
        RValue_SetUndefined(&message.value);
    const char* messageText = RValue_Text(&message.value);
    error->AddString("message", messageText ? messageText : "", 0);
    error->AddString("name", name, 0);
    error->AddString("callstack", "", 0);

    // This object and the error refer to each other: the error holds it in slot 0, and its
    // "constructor" member leads back to the error.
    RValue constructor;
    JS_NewPlainObject(&constructor);
    constructor.obj->AddRValue("constructor", &holder, 0);
    constructor.obj->prototype = nullptr;
    error->SetSlotAt(0, &constructor);
    *result = holder;
}

void Exception_ThrowReferenceError(const char* message)
{
    RValue argument;
    RValue_SetUndefined(&argument);
    RValue_SetString(&argument, message);
    RValue error;
    Error_Create("ReferenceError", nullptr, &error, 1, &argument);
    RValue_Free(&argument);
    RValue_Assign(&g_ExceptionValue, &error);
    RValue_Free(&error);
    // Raised before the search for a handler, so that a collection during it finds the error
    // through Exception_MarkPending. The error's class name is "Error", not the exception
    // struct's, so without a handler it is printed and this function returns.
    g_ExceptionPending = true;
    Exception_Throw();
}
