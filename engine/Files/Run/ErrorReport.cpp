/*
 * Error text enters through Error_Report, which gathers the running code's name and line, the call
 * stack and the current event, formats them into one long message, and leaves by throwing a script
 * exception. ErrorReport_Init installs that function as the report function. The shader stage and
 * name are state shared across calls: ErrorContext_Shader has to set them beforehand, because
 * FormatHeader reads them when the event type is EVENT_TYPE_NONE.
 */
#include "Files/Run/ErrorReport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/CallStack.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/LightCall.h"
#include "Files/Code/VM/VM_Hooks.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Object/EventNames.h"
#include "Files/Object/Event_Context.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Run.h"
#include "Files/TimeLine/TimeLine.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kErrorReportHeaderSize = 32 * 1024;

bool s_ShaderFragment = false;
const char* s_ShaderName = nullptr;

// The action number at the end of an object event's code name.
int32_t ActionFromCodeName(const char* name, int32_t fallback)
{
    // Code with any other prefix keeps the fallback, even when its name ends in digits.
    if (strncmp(name, "lxl_Object", 10) != 0)
        return fallback;
    const char* digits = name + strlen(name);
    // Walks back over the trailing digits, so lxl_Object_Step_12 gives 12. Without digits at the
    // end the pointer stays on the terminator and the fallback is returned.
    while (digits > name && digits[-1] >= '0' && digits[-1] <= '9')
        --digits;
    return *digits ? int32_t(strtol(digits, nullptr, 10)) : fallback;
}

// One text per call-stack record, innermost first; the count through count.
char** CollectCallStack(int32_t* count)
{
    int32_t n = 0;
    // Counted first so that the array gets its exact size; the second walk below relies on the
    // list being unchanged in between.
    for (const CallStackFrame* frame = g_pCallStackHead; frame; frame = frame->previous)
        ++n;
    *count = n;
    if (n == 0)
        return nullptr;
    auto** texts = static_cast<char**>(LX_ALLOC(sizeof(char*) * size_t(n), true));
    int32_t i = 0;
    for (const CallStackFrame* frame = g_pCallStackHead; frame; frame = frame->previous, ++i) {
        const char* name = frame->name ? frame->name : "";
        // A record with a negative line has no line to show, so its text is the name alone.
        if (frame->line < 0) {
            texts[i] = String_Duplicate(name);
            continue;
        }
        // The call with a null buffer only measures the text; the added 1 is room for the
        // terminator.
        const int size = snprintf(nullptr, 0, "%s (line %d)", name, frame->line) + 1;
        texts[i] = static_cast<char*>(LX_ALLOC(size_t(size), false));
        snprintf(texts[i], size_t(size), "%s (line %d)", name, frame->line);
    }
    return texts;
}

// The header, and the code position after it when the interpreter runs code.
char* BuildLongMessage(const char* header, bool running, const VMRunningCodeInfo& info)
{
    if (!running)
        return String_Duplicate(header);
    const char* name = info.name ? info.name : "";
    const char* lineText = info.lineText ? info.lineText : "";
    // The 64 spare bytes cover the fixed wording of either format, a line number of up to 11
    // characters and the terminator.
    const size_t size = strlen(header) + strlen(name) + strlen(lineText) + 64;
    auto* text = static_cast<char*>(LX_ALLOC(size, false));
    if (info.hasDebugInfo)
        snprintf(text, size, "%s\n at %s (line %d) - %s\n", header, name, info.line, lineText);
    else
        snprintf(text, size, "%s\nat %s\n", header, name);
    return text;
}

// The header of the long message for the current context. Each format
// starts with a %s for text already in the header, which is empty here.
void FormatHeader(char* header, int size, const char* text, int32_t actionNumber)
{
    // The event type also decides how Run_CurrentResourceId is read: as a timeline for timeline
    // events, as an object in the default case. Text too long for the header is cut by snprintf,
    // which still ends it with a terminator.
    switch (Run_CurrentEventType) {
    case EVENT_TYPE_ROOM_CREATION:
        snprintf(header, size_t(size), "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                 Room_GetCurrentName(), text);
        return;
    case EVENT_TYPE_NONE:
        snprintf(header, size_t(size), "%s%s\n\n\n%s\n",
                 s_ShaderFragment ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                  : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ",
                 s_ShaderName ? s_ShaderName : "", text);
        return;
    case EVENT_TYPE_TIMELINE:
        snprintf(header, size_t(size), "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", "",
                 actionNumber, Run_CurrentEventSubtype, TimeLine_GetName(Run_CurrentResourceId), text);
        return;
    default:
        snprintf(header, size_t(size), "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", "", actionNumber,
                 Event_GetName(Run_CurrentEventType, Run_CurrentEventSubtype), Object_GetName(Run_CurrentResourceId),
                 text);
        return;
    }
}

}  // namespace

void ErrorContext_Shader(bool fragment, const char* name)
{
    s_ShaderFragment = fragment;
    // Keeps the pointer and not the characters, so the string has to outlive every report that may
    // still print it.
    s_ShaderName = name;
}

void Error_Report(const char* text)
{
    // A light builtin reporting has the record and root of a full call.
    LightCall_Complete();
    int32_t line = 0;
    // The stored index counts from 0 and the report from 1, so index 0 reads as action 1. A number
    // found in the code name replaces this value below.
    int32_t actionNumber = Run_CurrentActionIndex + 1;
    VMRunningCodeInfo info{};
    const bool running = VM_GetRunningCodeInfo(&info);
    if (running && info.hasDebugInfo) {
        line = info.line;
        if (info.name)
            actionNumber = ActionFromCodeName(info.name, actionNumber);
    }
    int32_t stackCount = 0;
    char** stack = CollectCallStack(&stackCount);

    auto* header = static_cast<char*>(LX_ALLOC(kErrorReportHeaderSize, false));
    FormatHeader(header, kErrorReportHeaderSize, text, actionNumber);
    char* longMessage = BuildLongMessage(header, running, info);
    MemoryManager_Free(header);

    // The innermost call-stack name comes first, then the name of the running code; "unknown"
    // remains when neither exists.
    const char* script = "unknown";
    if (g_pCallStackHead && g_pCallStackHead->name)
        script = g_pCallStackHead->name;
    else if (running && info.name)
        script = info.name;

    RValue exception;
    Exception_Create(&exception, text, longMessage, script, line, stack, stackCount);
    // Released by hand before the throw, since no statement after it would run.
    MemoryManager_Free(longMessage);
    MemoryManager_Free(stack);
    VXLXLException thrown(&exception);
    RValue_Free(&exception);
    throw thrown;
}

void ErrorReport_Init()
{
    Error_SetReportFunction(Error_Report);
}
