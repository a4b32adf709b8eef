/*
 * Checks how script errors turn into native exceptions: the struct built for them, the route from
 * an error or a stored value to a caught VXLXLException, the reference that exception holds, and
 * the handler for unhandled ones. Exception_Throw takes no argument, so the tests that call it
 * first store their value in g_ExceptionValue. That value and g_ExceptionPending are shared by the
 * whole process, and the fixture resets both after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/JS/Exception.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Run/ErrorReport.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "tests/code/ScriptValues.h"

namespace {

using namespace scripttest;

// The value's kind is not checked, so it must hold an object.
const RValue* Member(const RValue& value, const char* name)
{
    return VXObjectBase_FindMemberByName(value.obj, name);
}

std::string MemberText(const RValue& value, const char* name)
{
    const char* text = RValue_Text(Member(value, name));
    // A member without text reads as "", so a test that expects "" accepts both an empty text and
    // none.
    return text ? text : "";
}

// Runtime errors go through the error report while a test runs.
class ExceptionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The container stays for later tests; the handler test looks into its set directly.
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        ErrorReport_Init();
    }
    void TearDown() override
    {
        Error_SetReportFunction(nullptr);
        // Set to undefined after the free, so that a later assignment finds no old reference to
        // release again.
        RValue_Free(&g_ExceptionValue);
        RValue_SetUndefined(&g_ExceptionValue);
        g_ExceptionPending = false;
    }

    // The message of the exception struct that escapes the call.
    template <typename F>
    static std::string CaughtMessage(F call)
    {
        // The text is copied into the returned string while the exception is still alive. The kind
        // check is an EXPECT because ASSERT macros need a function that returns void.
        try {
            call();
        } catch (const VXLXLException& caught) {
            EXPECT_EQ(RValue_Kind(&caught.value), VALUE_OBJECT);
            return MemberText(caught.value, "message");
        }
        // Differs from the messages the tests expect, so a call that returns normally fails the
        // comparison.
        return "<nothing thrown>";
    }
};

TEST_F(ExceptionTest, CreateBuildsTheExceptionStruct)
{
    auto** stack = static_cast<char**>(LX_ALLOC(2 * sizeof(char*), false));
    stack[0] = String_Duplicate("inner (line 3)");
    stack[1] = String_Duplicate("outer");
    RValue exception;
    Exception_Create(&exception, "short", "the long text", "lxl_Script_inner", 3, stack, 2);
    // Freed before the trace is read, so the stacktrace member must not depend on this array.
    MemoryManager_Free(stack);

    ASSERT_EQ(RValue_Kind(&exception), VALUE_OBJECT);
    VXObjectBase* object = exception.obj;
    EXPECT_STREQ(object->className, "VXLXLException");
    EXPECT_EQ(MemberText(exception, "message"), "short");
    EXPECT_EQ(MemberText(exception, "longMessage"), "the long text");
    EXPECT_EQ(MemberText(exception, "script"), "lxl_Script_inner");
    // The line goes in as the integer 3 and is stored as a real.
    EXPECT_EQ(RValue_Kind(Member(exception, "line")), VALUE_REAL);
    EXPECT_EQ(Member(exception, "line")->real, 3.0);
    // The members carry no flags, unlike the prototype's toString below.
    for (const char* name : {"message", "longMessage", "script", "line", "stacktrace"})
        EXPECT_EQ(Member(exception, name)->flags, 0u) << name;

    const RValue* trace = Member(exception, "stacktrace");
    ASSERT_EQ(RValue_Kind(trace), VALUE_ARRAY);
    ASSERT_EQ(Array_GetLength(trace->arr), 2);
    EXPECT_STREQ(RValue_Text(Array_GetItemPtr(trace->arr, 0)), "inner (line 3)");
    EXPECT_STREQ(RValue_Text(Array_GetItemPtr(trace->arr, 1)), "outer");

    VXObjectBase* prototype = object->prototype;
    ASSERT_NE(prototype, nullptr);
    EXPECT_STREQ(prototype->className, "[[VXLXLException]]");
    EXPECT_EQ(prototype->prototype, nullptr);
    const RValue* toString = VXObjectBase_FindMemberByName(prototype, "toString");
    EXPECT_TRUE(JS_IsCallable(toString));
    EXPECT_EQ(toString->flags, FLAG_CONFIGURABLE | FLAG_WRITABLE);

    RValue printed;
    RValue_SetUndefined(&printed);
    // toString is found on the prototype but called on the exception itself, so it prints that
    // object's members. Only the message part of the text is checked.
    Method_CallIfMethod(object, &printed, toString, 0, nullptr);
    const std::string text = RValue_Text(&printed);
    EXPECT_NE(text.find("message : short"), std::string::npos) << text;
    RValue_Free(&printed);
}

TEST_F(ExceptionTest, RuntimeErrorIsCaughtAsExceptionStructWithTheText)
{
    // Error_Print must leave by throwing, with 2 and "wrong" already formatted into the message.
    EXPECT_EQ(CaughtMessage([] { Error_Print("argument %d is %s", 2, "wrong"); }), "argument 2 is wrong");
}

TEST_F(ExceptionTest, NativeExceptionKeepsItsOwnReference)
{
    RValue text;
    RValue_SetUndefined(&text);
    RValue_SetString(&text, "thrown");
    // text keeps its reference to the end, so the count can be read through this pointer even
    // after the exceptions are gone.
    RefString* record = text.str;
    {
        VXLXLException first(&text);
        EXPECT_EQ(record->refCount, 2);
        VXLXLException copy(first);
        EXPECT_EQ(record->refCount, 3);
        // A move takes over the reference of copy, so the count stays at 3.
        VXLXLException moved(std::move(copy));
        EXPECT_EQ(record->refCount, 3);
        VXLXLException assigned(&text);
        // assigned already held a reference of its own, the fourth. It drops that one and takes
        // one from first, which leaves 4.
        assigned = first;
        EXPECT_EQ(record->refCount, 4);
        // assigned releases its old reference and takes the one moved held: 4 becomes 3, held by
        // text, first and assigned.
        assigned = std::move(moved);
        EXPECT_EQ(record->refCount, 3);
    }
    EXPECT_EQ(record->refCount, 1);
    RValue_Free(&text);
}

TEST_F(ExceptionTest, ThrowingAPlainValueWithoutHandlerReportsIt)
{
    // A plain value is not thrown as it is: it is printed into the message of a new exception
    // struct, the real 42 without decimals.
    RValue value = Real(42);
    RValue_Assign(&g_ExceptionValue, &value);
    EXPECT_EQ(CaughtMessage([] { Exception_Throw(); }), "Unable to find a handler for exception 42\n");
}

TEST_F(ExceptionTest, ThrowingAnExceptionStructRethrowsItNatively)
{
    RValue exception;
    Exception_Create(&exception, "again", "again", "s", 0, nullptr, 0);
    RValue_Assign(&g_ExceptionValue, &exception);
    try {
        Exception_Throw();
        ADD_FAILURE() << "nothing thrown";
    } catch (const VXLXLException& caught) {
        // The same object arrives, so the struct is not wrapped in another one.
        EXPECT_EQ(caught.value.obj, exception.obj);
    }
}

TEST_F(ExceptionTest, SuppressedErrorsLetTheThrowReturn)
{
    RValue value = Real(1);
    RValue_Assign(&g_ExceptionValue, &value);
    ErrorSuppressScope suppress;
    // Cleared first, so that the flag found set below can only come from this throw.
    g_ErrorPending = false;
    EXPECT_NO_THROW(Exception_Throw());
    EXPECT_TRUE(g_ErrorPending);
}

TEST_F(ExceptionTest, ErrorObjectHasItsMembersAndConstructorSlot)
{
    RValue message;
    RValue_SetUndefined(&message);
    RValue_SetString(&message, "x is not set");
    RValue error;
    Error_Create("TypeError", nullptr, &error, 1, &message);
    // Released before the members are read, so the error must hold its own reference to the text.
    RValue_Free(&message);

    ASSERT_EQ(RValue_Kind(&error), VALUE_OBJECT);
    EXPECT_STREQ(error.obj->className, "Error");
    EXPECT_EQ(error.obj->prototype, nullptr);
    EXPECT_EQ(MemberText(error, "message"), "x is not set");
    EXPECT_EQ(MemberText(error, "name"), "TypeError");
    EXPECT_EQ(MemberText(error, "callstack"), "");
    // Asserted because slot 0 is read directly next.
    ASSERT_GE(error.obj->slotCount, 1);
    const RValue& slot = error.obj->slots[0];
    ASSERT_EQ(RValue_Kind(&slot), VALUE_OBJECT);
    EXPECT_EQ(slot.flags, FLAG_CONFIGURABLE | FLAG_WRITABLE);
    EXPECT_EQ(slot.obj->prototype, nullptr);
    // The object in slot 0 points back to the error through "constructor", so the two refer to
    // each other.
    EXPECT_EQ(VXObjectBase_FindMemberByName(slot.obj, "constructor")->obj, error.obj);

    RValue empty;
    Error_Create("Error", nullptr, &empty, 0, nullptr);
    EXPECT_EQ(MemberText(empty, "message"), "");
}

TEST_F(ExceptionTest, ReferenceErrorBecomesTheThrownValue)
{
    // The exception itself is ignored here; the test is about the value and the flag it leaves in
    // the globals.
    try {
        Exception_ThrowReferenceError("variable q not set");
    } catch (const VXLXLException&) {
    }
    EXPECT_TRUE(g_ExceptionPending);
    ASSERT_EQ(RValue_Kind(&g_ExceptionValue), VALUE_OBJECT);
    EXPECT_EQ(MemberText(g_ExceptionValue, "name"), "ReferenceError");
    EXPECT_EQ(MemberText(g_ExceptionValue, "message"), "variable q not set");
}

void Nothing(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*) { }

TEST_F(ExceptionTest, UnhandledHandlerIsRootedWhileItIsSet)
{
    RValue handler;
    handler.obj = Function_CreateNative(Nothing, 1, false);
    handler.flags = 0;
    handler.kind = VALUE_OBJECT;
    RValue previous;
    Exception_SetUnhandledHandler(&handler, &previous);
    // Holds only if no earlier test left a handler set.
    EXPECT_EQ(RValue_Kind(&previous), VALUE_UNDEFINED);
    EXPECT_NE(g_pGlobalContainer->set->Find(handler.obj), nullptr);

    RValue undefined;
    RValue_SetUndefined(&undefined);
    // Setting undefined removes the handler: the old one comes back in previous and leaves the
    // container, and later tests start without a handler.
    Exception_SetUnhandledHandler(&undefined, &previous);
    EXPECT_EQ(previous.obj, handler.obj);
    EXPECT_EQ(g_pGlobalContainer->set->Find(handler.obj), nullptr);
    EXPECT_EQ(RValue_Kind(&g_UnhandledHandler), VALUE_UNDEFINED);
}

}  // namespace
