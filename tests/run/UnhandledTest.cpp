#include <gtest/gtest.h>
#include <unistd.h>

#include "Files/Code/CallStack.h"
#include "Files/Code/ErrorRecord.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Object/Event_Context.h"
#include "Files/Run/ErrorReport.h"
#include "Platform/ErrorPrint.h"
#include "Window/ErrorShow.h"
#include "tests/support/RunnerTestSupport.h"

namespace {

// Raises a runtime error inside a script and hands it to the unhandled path,
// as the event dispatcher's catcher does. Standard output joins standard
// error so that the death test can read it.
void RaiseUnhandled(const char* text)
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
    RecordingDialogs::Install();
    g_ErrorAborting = false;
    ErrorReport_Init();
    Run_CurrentEventType = 0;
    Run_CurrentEventSubtype = 0;
    try {
        CallStackScope script("lxl_Script_fall", 41);
        Error_Print("%s", text);
    } catch (const VXLXLException& raised) {
        Exception_ReportUnhandled(&raised.value);
    }
}

TEST(UnhandledException, ReportSitsBetweenRulesAndTheProgramExitsWithCode1)
{
    EXPECT_EXIT(RaiseUnhandled("division by zero"), testing::ExitedWithCode(1),
                "ERROR!!! :: #{92}\nERROR in\naction number 1\nof Create Event\nfor object <undefined>:\n\n\n"
                "division by zero\n#{92}\nlxl_Script_fall \\(line 41\\)\n\n");
}

void ExitSeven(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The handler sees the exception struct as its one argument.
    const bool sawException = argc == 1 && RValue_Kind(&args[0]) == VALUE_OBJECT;
    RValue_SetReal(&result, sawException ? 7.0 : 3.0);
}

void RaiseWithHandler()
{
    if (!g_pGlobalContainer)
        g_pGlobalContainer = new GCObjectContainer();
    RValue handler;
    handler.obj = Function_CreateNative(ExitSeven, 1, false);
    handler.flags = 0;
    handler.kind = VALUE_OBJECT;
    RValue previous;
    Exception_SetUnhandledHandler(&handler, &previous);
    RaiseUnhandled("caught by the handler");
}

TEST(UnhandledException, HandlerResultIsTheExitCodeAndNothingIsReported)
{
    EXPECT_EXIT(RaiseWithHandler(), testing::ExitedWithCode(7), "^$");
}

}  // namespace
