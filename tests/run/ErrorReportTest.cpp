/*
 * Checks what a runtime error carries when it is raised: the long message with its header, the
 * bare message, the script name, the line and the stack trace. A test sets the event context or
 * opens call stack scopes, lets Error_Print throw, and reads members of the thrown struct by name.
 * The context lives in globals, so the fixture resets it before and after each test. The last test
 * takes the other path, where a suppress scope makes the print return and leave a flag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/CallStack.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Object/Event_Context.h"
#include "Files/Run/ErrorReport.h"
#include "Platform/ErrorPrint.h"

namespace {

// A null text reads as "", since a std::string must not be built from a null pointer. The value
// has to hold a struct that has the named member.
std::string MemberText(const RValue& value, const char* name)
{
    const RValue* member = VXObjectBase_FindMemberByName(value.obj, name);
    const char* text = RValue_Text(member);
    return text ? text : "";
}

// Entries keep the array's order, innermost call first, and are copied into strings of their own.
std::vector<std::string> StackTrace(const RValue& value)
{
    const RValue* member = VXObjectBase_FindMemberByName(value.obj, "stacktrace");
    std::vector<std::string> entries;
    for (int32_t i = 0; i < Array_GetLength(member->arr); ++i)
        entries.emplace_back(RValue_Text(Array_GetItemPtr(member->arr, i)));
    return entries;
}

// The event globals in one brace list, so field order matters. actionIndex counts from 0 while the
// header counts from 1: index 2 reads "action number 3".
struct EventContext {
    int32_t type;
    int32_t subtype;
    int32_t resource;
    int32_t actionIndex;
};

// Runtime errors go through the error report; the context starts empty.
class ErrorReportTest : public testing::Test {
protected:
    void SetUp() override
    {
        ErrorReport_Init();
        SetContext({EVENT_TYPE_NONE, -1, -1, 0});
        ErrorContext_Shader(false, nullptr);
    }
    void TearDown() override
    {
        // Keeps the report function from staying installed for tests that run later in the same
        // process.
        Error_SetReportFunction(nullptr);
        SetContext({EVENT_TYPE_NONE, -1, -1, 0});
        ErrorContext_Shader(false, nullptr);
    }

    static void SetContext(const EventContext& context)
    {
        Run_CurrentEventType = context.type;
        Run_CurrentEventSubtype = context.subtype;
        Run_CurrentResourceId = context.resource;
        Run_CurrentActionIndex = context.actionIndex;
    }

    // The exception struct that a runtime error with this text raises.
    static VXLXLException Raise(const char* text)
    {
        try {
            // Passed through "%s" so that a percent sign in the text is not read as a format.
            Error_Print("%s", text);
        } catch (const VXLXLException& raised) {
            return raised;
        }
        // ADD_FAILURE does not leave the function, so an exception holding undefined is still
        // returned.
        ADD_FAILURE() << "the error print returned";
        RValue undefined;
        RValue_SetUndefined(&undefined);
        return VXLXLException(&undefined);
    }
};

TEST_F(ErrorReportTest, HeaderNamesWhereTheErrorHappened)
{
    struct Case {
        EventContext context;
        bool fragmentShader;
        const char* shaderName;
        const char* header;
    };
    // The subtype is read by event type: 65 is the key code of A for a keyboard event, 30 the time
    // step for a time line. The "FATAL ERROR" forms end in a line break, the "ERROR in" forms do
    // not.
    const Case cases[] = {
        {{0, 0, 3, 0}, false, nullptr, "ERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\nboom"},
        {{5, 65, 3, 2},
         false,
         nullptr,
         "ERROR in\naction number 3\nof Keyboard Event for A-key Key\nfor object <undefined>:\n\n\nboom"},
        {{EVENT_TYPE_ROOM_CREATION, -1, -1, 0},
         false,
         nullptr,
         "FATAL ERROR in Room Creation Code for room <undefined>\n\n\nboom\n"},
        {{EVENT_TYPE_TIMELINE, 30, 1, 4},
         false,
         nullptr,
         "ERROR in\naction number 5\nat time step30\nof time line <undefined>:\n\n\nboom"},
        {{EVENT_TYPE_NONE, -1, -1, 0},
         true,
         "shd_blur",
         "FATAL ERROR in Fragment Shader compilation\n\nShaderName: shd_blur\n\n\nboom\n"},
        {{EVENT_TYPE_NONE, -1, -1, 0},
         false,
         "shd_wave",
         "FATAL ERROR in Vertex Shader compilation\n\nShaderName: shd_wave\n\n\nboom\n"},
    };
    for (const Case& c : cases) {
        SetContext(c.context);
        ErrorContext_Shader(c.fragmentShader, c.shaderName);
        const VXLXLException raised = Raise("boom");
        EXPECT_EQ(MemberText(raised.value, "longMessage"), c.header) << "event type " << c.context.type;
        EXPECT_EQ(MemberText(raised.value, "message"), "boom");
    }
}

TEST_F(ErrorReportTest, CallStackGivesTheScriptNameAndTheStackTrace)
{
    SetContext({0, 0, 0, 0});
    CallStackScope outer("lxl_Script_move", 12);
    // Opened last, so this is the innermost call and gives the script name. Its line of -1 leaves
    // out the "(line N)" part that the outer entry gets.
    CallStackScope builtin("instance_create", -1);
    const VXLXLException raised = Raise("bad argument");
    EXPECT_EQ(MemberText(raised.value, "script"), "instance_create");
    EXPECT_EQ(StackTrace(raised.value), (std::vector<std::string>{"instance_create", "lxl_Script_move (line 12)"}));
}

TEST_F(ErrorReportTest, WithoutCallStackTheScriptIsUnknownAtLineZero)
{
    SetContext({0, 0, 0, 0});
    const VXLXLException raised = Raise("oops");
    EXPECT_EQ(MemberText(raised.value, "script"), "unknown");
    EXPECT_EQ(VXObjectBase_FindMemberByName(raised.value.obj, "line")->real, 0.0);
    EXPECT_TRUE(StackTrace(raised.value).empty());
}

TEST_F(ErrorReportTest, SuppressedErrorsOnlyRaiseThePendingFlag)
{
    ErrorSuppressScope suppress;
    // Cleared first, so a true flag afterwards can only come from the print.
    g_ErrorPending = false;
    EXPECT_NO_THROW(Error_Print("quiet"));
    EXPECT_TRUE(g_ErrorPending);
}

}  // namespace
