// The modal message, question and input dialogs, their asynchronous forms,
// and the error and info calls.
#include <string>

#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Dialog/Dialog.h"
#include "Files/Dialog/InputQuery.h"
#include "Files/Function/Interaction/Interaction_Rows.h"
#include "Files/Input/IO_Main.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// While a modal dialog holds the main thread, "Debugger Thread" serves a
// connected IDE; announced, the dialog is also a message to the IDE.
class DebuggerDuringDialog {
public:
    // The connection is read once and kept, so the destructor stops the thread exactly when this
    // constructor started it, even if the IDE connects or drops while the dialog is open.
    explicit DebuggerDuringDialog(bool announced) : m_connected(Debug_IsConnected())
    {
        if (!m_connected)
            return;
        if (announced && Debug_GameMessagesOn())
            Debug_AddMessage(kDebugMessageText, "Show modal dialog");
        Debug_StartThread();
    }
    ~DebuggerDuringDialog()
    {
        if (m_connected)
            Debug_StopThread();
    }
    // A copy would call Debug_StopThread a second time for a single start, so copying is ruled
    // out.
    DebuggerDuringDialog(const DebuggerDuringDialog&) = delete;
    DebuggerDuringDialog& operator=(const DebuggerDuringDialog&) = delete;

private:
    bool m_connected;
};

// The modal input box with the argument texts; false on Cancel.
bool AskInput(RValue* args, std::string* answer)
{
    ScopedText message(RValue_ToNewString(&args[0]));
    ScopedText start(RValue_ToNewString(&args[1]));
    bool ok = false;
    {
        // The inner braces end the debugger's lifetime as soon as the box closes, before the input
        // is cleared. With false, the IDE gets no message about this dialog.
        DebuggerDuringDialog debugger(false);
        ok = Dialog_InputQuery(message.text, start.text, answer);
    }
    // Runs after OK and Cancel alike, so that input gathered around the dialog does not carry over
    // into the game.
    IO_Clear();
    return ok;
}

// Holds the caller until the dialog closes and leaves the result untouched.
void F_ShowMessage(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ScopedText text(RValue_ToNewString(&args[0]));
    {
        DebuggerDuringDialog debugger(true);
        Dialog_Message(text.text);
    }
    IO_Clear();
}

void F_ShowQuestion(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ScopedText text(RValue_ToNewString(&args[0]));
    // Declared outside the inner block because the answer must outlive the debugger guard.
    bool yes = false;
    {
        DebuggerDuringDialog debugger(true);
        yes = Dialog_Question(text.text);
    }
    Result_SetReal(result, yes ? 1.0 : 0.0);
    IO_Clear();
}

// Cancel gives an empty string, not the start text that the box was opened with.
void F_GetString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    std::string answer;
    // Drops whatever the query may have left in answer before Cancel.
    if (!AskInput(args, &answer))
        answer.clear();
    Result_SetString(result, answer.c_str());
}

// Only a confirmed answer is parsed and written; on Cancel the result keeps the value it had on
// entry.
void F_GetInteger(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    std::string answer;
    if (AskInput(args, &answer))
        Result_SetReal(result, Dialog_ReadNumber(answer.c_str()));
}

// No DebuggerDuringDialog is made here, unlike in F_ShowMessage. The result is the number that
// InputQuery_MessageAsync hands back, not an answer from the player.
void F_ShowMessageAsync(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ScopedText text(RValue_ToNewString(&args[0]));
    Result_SetReal(result, InputQuery_MessageAsync(Dialog_Caption(), text.text));
    IO_Clear();
}

void F_ShowQuestionAsync(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ScopedText text(RValue_ToNewString(&args[0]));
    Result_SetReal(result, InputQuery_QuestionAsync(Dialog_Caption(), text.text));
    IO_Clear();
}

// get_string_async and get_integer_async: one dialog and one event.
void F_GetStringAsync(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ScopedText message(RValue_ToNewString(&args[0]));
    ScopedText start(RValue_ToNewString(&args[1]));
    Result_SetReal(result, InputQuery_GetStringAsync(Dialog_Caption(), message.text, start.text));
}

// The two arguments are the user and password texts for the box; no caption is passed, unlike in
// the other asynchronous calls.
void F_GetLoginAsync(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ScopedText user(RValue_ToNewString(&args[0]));
    ScopedText password(RValue_ToNewString(&args[1]));
    Result_SetReal(result, InputQuery_LoginAsync(user.text, password.text));
}

void F_ShowError(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ScopedText text(RValue_ToNewString(&args[0]));
    // The text is the message itself, never a format.
    Error_Print("%s", text.text);
}

// Keeps the name callable: it reports to the console and clears the input, but opens nothing.
void F_ShowInfo(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    g_pDebugConsole->Output("show_info(str) not supported\n");
    IO_Clear();
}

// Its argument is not read, and the result is always 0.
void F_LoadInfo(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    g_pDebugConsole->Output("load_info(str) not supported\n");
    Result_SetReal(result, 0.0);
}

// The handlers index args without looking at argc, so the third value of a row must cover the
// highest index its handler reads: AskInput reads args[1], so get_string has 2. Rows are also
// called by index, so inserting or moving one shifts those behind it.
const BuiltinRow kInteractionDialogRows[] = {
    {"show_message", F_ShowMessage, 1, 0},
    {"show_question", F_ShowQuestion, 1, 0},
    {"show_message_async", F_ShowMessageAsync, 1, 0},
    {"show_question_async", F_ShowQuestionAsync, 1, 0},
    {"show_error", F_ShowError, 2, 0},
    {"show_info", F_ShowInfo, 0, 0},
    {"load_info", F_LoadInfo, 1, 0},
};

// After the high-score rows, which the family's order puts between.
const BuiltinRow kInteractionDialogQueryRows[] = {
    {"get_integer", F_GetInteger, 2, 0},        {"get_integer_async", F_GetStringAsync, 2, 0},
    {"get_string", F_GetString, 2, 0},          {"get_string_async", F_GetStringAsync, 2, 0},
    {"get_login_async", F_GetLoginAsync, 2, 0},
};

}  // namespace

// A const at namespace scope is private to its file by default; the extern declaration in
// Interaction_Rows.h gives this one a name the registrar can link to. The span only views the
// static array.
const std::span<const BuiltinRow> g_InteractionDialogRows = kInteractionDialogRows;
const std::span<const BuiltinRow> g_InteractionDialogQueryRows = kInteractionDialogQueryRows;
