// Debug output, the debug_event command channel and the call stack.
#include <cstring>

#include "Files/Code/Arguments.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Result.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_DebugInfo.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Function/Misc/Misc_ResourceCounts.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Window/ErrorShow.h"

namespace {

// Sends script debug text to the console and the connected debugger, switches the overlay, runs
// named debug commands and returns the call stack. A debug_event call makes a new struct as its
// result, looks the name up in a command table and lets the command fill that struct. Many
// commands only flip a global switch, which then stays set for later code.
constexpr size_t kDebugPiece = 1023;
constexpr int32_t kOverlayShown = 2;
constexpr int32_t kCallStackDefaultMax = 100;

// Callback for the memory dump. The user pointer must be the VXObjectBase that receives the
// fields, because it is cast back from void without a check.
void AddUsage(void* user, const char* name, int64_t value)
{
    static_cast<VXObjectBase*>(user)->AddInt64(name, value, 0);
}

// A command word and what it does; the word is compared over its own length.
struct DebugCommand {
    // A compared of 0 means the full length of word. A null run marks a name that is recognised
    // but does nothing.
    const char* word;
    size_t compared;
    void (*run)(VXObjectBase* result, bool quiet);
};

const DebugCommand kDebugCommands[] = {
    // Only "DumpMe" is compared, so any name starting with it dumps.
    {"DumpMemory", 6, [](VXObjectBase* result, bool quiet) { MemoryManager_DumpUsage(AddUsage, result, quiet); }},
    {"gg_callback", 0, nullptr},
    {"VMTraceOn", 0, [](VXObjectBase*, bool) { g_VMTrace = true; }},
    {"VMTraceOff", 0, [](VXObjectBase*, bool) { g_VMTrace = false; }},
    {"VMBadRefsIgnore", 0, [](VXObjectBase*, bool) { g_VMIgnoreBadReferences = true; }},
    {"VMBadRefsCrash", 0, [](VXObjectBase*, bool) { g_VMIgnoreBadReferences = false; }},
    {"MultithreadGCOn", 0, [](VXObjectBase*, bool) { GC_SetThreadedFreeing(true); }},
    {"MultithreadGCOff", 0, [](VXObjectBase*, bool) { GC_SetThreadedFreeing(false); }},
    {"OutputDebugOn", 0, [](VXObjectBase*, bool) { g_ConsoleSettings.outputDebugString = true; }},
    {"OutputDebugOff", 0, [](VXObjectBase*, bool) { g_ConsoleSettings.outputDebugString = false; }},
    {"BreakOnError", 0, [](VXObjectBase*, bool) { Debug_SetBreakOnError(true); }},
    {"ResourceCounts", 0, Debug_ResourceCounts},
};

const DebugCommand* FindCommand(const char* name)
{
    for (const DebugCommand& command : kDebugCommands) {
        // Only the start of the name has to match, so "VMTraceOnX" also finds VMTraceOn, and the
        // first matching row wins. "VMTraceOff" passes that row by, since the ninth letters
        // differ.
        const size_t length = command.compared ? command.compared : strlen(command.word);
        if (strncmp(name, command.word, length) == 0)
            return &command;
    }
    return nullptr;
}

void F_ShowDebugMessage(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = RValue_Text(&args[0]);
    // Must stay in scope until the last output, because text may point into it. A string value is
    // used directly and nothing is converted.
    ScopedText converted(text ? nullptr : RValue_ToNewString(&args[0]));
    if (!text)
        text = converted.text ? converted.text : "";
    // The text goes through "%s", so percent signs in a script's message are printed and not taken
    // as formats.
    if (Debug_IsConnected())
        Debug_AddMessage(kDebugMessageText, "%s", text);
    size_t length = strlen(text);
    if (length > 1024) {
        // Dividing length - 1 leaves at least one character for the final line. For 3000
        // characters there are 2 pieces of 1023 and 954 remain; for 2046 there is 1 piece and 1023
        // remain. Only the last output adds a line break, so the message still reads as one line.
        for (size_t pieces = (length - 1) / kDebugPiece; pieces > 0; --pieces) {
            g_pOutputConsole->Output("%.*s", int(kDebugPiece), text);
            text += kDebugPiece;
            length -= kDebugPiece;
        }
    }
    g_pOutputConsole->Output("%s\n", text);
}

void F_ShowDebugOverlay(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Only the one bit is set or cleared; the other overlay flags keep their values.
    if (Arg_GetBool(args, 0))
        g_CommandLine.debugOverlayFlags |= kOverlayShown;
    else
        g_CommandLine.debugOverlayFlags &= ~kOverlayShown;
}

void F_DebugEvent(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const char* name = Arg_GetString(Arg_FirstOrUndefined(argc, args), 0);
    const bool quiet = argc == 2 && Arg_GetBool(args, 1);
    MemoryManager_TraceEvent("%s", name);
    if (name && Debug_IsConnected())
        Debug_AddMessage(kDebugMessageText, "%s", name);
    // The struct is made before the lookup, so an unknown name or a command that adds nothing
    // returns an empty struct.
    VXObjectBase* object = Result_SetNewStruct(result);
    const DebugCommand* command = name ? FindCommand(name) : nullptr;
    if (command && command->run)
        command->run(object, quiet);
}

// The call-stack records, innermost first, at most the first argument's count (100 without one), then 0.
void F_DebugGetCallstack(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    RefDynamicArrayOfRValue* array = DebugInfo_GetCallStack(argc > 0 ? Arg_GetIndex(args, 0) : kCallStackDefaultMax);
    Result_SetArray(result, array);
    Array_AddRef(array);
}

const BuiltinRow kMiscDebugRows[] = {
    {"show_debug_message", F_ShowDebugMessage, 1, 0},
    {"show_debug_overlay", F_ShowDebugOverlay, 1, 0},
    {"debug_event", F_DebugEvent, BUILTIN_ANY_ARGUMENTS, 0},
    {"debug_get_callstack", F_DebugGetCallstack, 0, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MiscDebugRows = kMiscDebugRows;
