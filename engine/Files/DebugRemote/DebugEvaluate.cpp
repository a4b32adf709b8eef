/*
 * Reads a snippet of bytecode from a request buffer, runs it once in the interpreter as a
 * temporary code object and hands its value back. Debug_EvaluateWatch drives this: the readers
 * under ReadSnippet fill a Snippet, and Run hands its bytes to a code object that it executes and
 * deletes. The readers share nothing but the buffer's cursor and the Snippet, so they must run in
 * the order of the layout. While the code runs, EvaluationScope and WatchSelf hold the
 * interpreter's global state, and their destructors put it back. Breakpoint conditions and lists
 * of watches both come through this path.
 */
#include "Files/DebugRemote/DebugEvaluate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/DebugRemote/DebugServer.h"
#include "Files/DebugRemote/DebugValues.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

// WatchSelf sets this only when it makes an instance of its own, and its destructor takes a
// non-null value as the sign that there is one to unlink.
CInstance* Debug_WatchInstance = nullptr;

namespace {

// An operand word keeps its upper five bits and takes the id in the lower 27: 0xA0000005 patched
// with id 0x12 becomes 0xA0000012.
constexpr uint32_t kIdBits = 0x07FFFFFFu;
constexpr uint32_t kSnippetStringPush = 0xC0070000u;
constexpr char kUnableToEvaluate[] = "Unable to evaluate";
// No code object of the game has this index.
constexpr int32_t kWatchCodeIndex = 0x7FFFFFFF;

// A snippet read from a request: its bytecode, patched, and its strings.
struct Snippet {
    // Owned by the snippet until MakeWatchCode passes it on and sets this to null.
    uint8_t* code = nullptr;
    int32_t length = 0;
    std::vector<char*> strings;
    // Goes from true to false and never back. Reading continues after that, but the snippet is not
    // run.
    bool valid = true;

    Snippet() = default;
    // A copy would free the same code and strings a second time.
    Snippet(const Snippet&) = delete;
    Snippet& operator=(const Snippet&) = delete;
    ~Snippet()
    {
        MemoryManager_Free(code);
        for (char* text : strings)
            MemoryManager_Free(text);
    }

    // The word at an offset, when it lies wholly inside the code.
    uint8_t* Word(int64_t offset)
    {
        // The offset is 64 bits wide so that adding or taking 4 from a u32 cannot wrap. With 12
        // bytes of code, 0 to 8 pass, while 9 and -4 are refused.
        if (offset < 0 || offset + 4 > length) {
            valid = false;
            return nullptr;
        }
        return code + offset;
    }

    // Keeps the bits in keepMask and ORs the value in, so the value must have no bits inside the
    // mask. An offset outside the code changes nothing but valid.
    void Patch(int64_t offset, uint32_t keepMask, uint32_t value)
    {
        uint8_t* at = Word(offset);
        if (!at)
            return;
        uint32_t word;
        // Copied bytewise because the offset need not be a multiple of four.
        memcpy(&word, at, 4);
        word = (word & keepMask) | value;
        memcpy(at, &word, 4);
    }
};

void SkipString(IBuffer* request)
{
    MemoryManager_Free(Debug_ReadString(request));
}

void ReadCode(IBuffer* request, Snippet* snippet)
{
    const uint32_t length = Debug_ReadU32(request);
    const int32_t left = request->size - request->cursor;
    // Compared unsigned, so a length of 2^31 or more is refused too. The cursor then goes to the
    // end, as the place where the next section starts is unknown.
    if (length > uint32_t(std::max(left, 0))) {
        snippet->valid = false;
        request->Seek(BUFFER_SEEK_START, request->size);
        return;
    }
    snippet->length = int32_t(length);
    snippet->code = static_cast<uint8_t*>(LX_ALLOC(uint64_t(length) + 4, true));
    request->ReadBytes(snippet->code, 1, snippet->length);
}

void ReadVariables(IBuffer* request, Snippet* snippet)
{
    const uint32_t groups = Debug_ReadCount(request, 8);
    for (uint32_t g = 0; g < groups; ++g) {
        char* name = Debug_ReadString(request);
        const uint32_t uses = Debug_ReadCount(request, 8);
        for (uint32_t i = 0; i < uses; ++i) {
            const int32_t scope = Debug_ReadS32(request);
            const uint32_t offset = Debug_ReadU32(request);
            // Looked up for each use, since the scope comes with the use and not with the name.
            const int32_t id = Variable_FindIdForDebugger(name, scope);
            // A larger id would spill into the bits that Patch keeps.
            if (id < 0 || uint32_t(id) > kIdBits)
                snippet->valid = false;
            else
                snippet->Patch(int64_t(offset) + 4, ~kIdBits, uint32_t(id));
        }
        MemoryManager_Free(name);
    }
}

void ReadFunctions(IBuffer* request, Snippet* snippet, bool condition)
{
    const uint32_t groups = Debug_ReadCount(request, 8);
    for (uint32_t g = 0; g < groups; ++g) {
        char* name = Debug_ReadString(request);
        int32_t id = -1;
        if (!Function_Find(name, &id))
            snippet->valid = false;
        // The uses are read even when the name is unknown, so that the cursor reaches the next
        // group.
        const uint32_t uses = Debug_ReadCount(request, 4);
        for (uint32_t i = 0; i < uses; ++i) {
            const int64_t offset = int64_t(Debug_ReadU32(request)) + (condition ? 4 : 0);
            snippet->Patch(offset, 0, uint32_t(id));
        }
        MemoryManager_Free(name);
    }
}

void ReadStrings(IBuffer* request, Snippet* snippet)
{
    const uint32_t count = Debug_ReadCount(request, 4);
    for (uint32_t i = 0; i < count; ++i)
        snippet->strings.push_back(Debug_ReadString(request));
    const uint32_t pushes = Debug_ReadCount(request, 4);
    // The offset points just past the push: 12 rewrites bytes 8 to 11, and one below 4 turns
    // negative and refuses the snippet.
    for (uint32_t i = 0; i < pushes; ++i)
        snippet->Patch(int64_t(Debug_ReadU32(request)) - 4, 0, kSnippetStringPush);
}

// Reads every section even of a bad snippet, because in a list of watches the next one starts
// where this one ends.
void ReadSnippet(IBuffer* request, bool condition, Snippet* snippet)
{
    SkipString(request);
    ReadCode(request, snippet);
    ReadVariables(request, snippet);
    ReadFunctions(request, snippet, condition);
    ReadStrings(request, snippet);
}

// The code object "watch" over the snippet's bytes, which it takes over.
CCode* MakeWatchCode(Snippet* snippet)
{
    auto* code = new CCode(kWatchCodeIndex, 0);
    code->name = "watch";
    code->bytecode = new VMBuffer(snippet->code, snippet->length, 0, 0);
    // The buffer now frees the bytes, so the snippet must let go of them below or they would be
    // freed twice.
    code->bytecode->ownsCode = true;
    code->bytecode->snippetStrings = int32_t(snippet->strings.size());
    snippet->code = nullptr;
    return code;
}

// What the watch runs as: the paused code's self and other, else a private
// instance made for this evaluation.
struct WatchSelf {
    VXObjectBase* self = nullptr;
    VXObjectBase* other = nullptr;

    WatchSelf()
    {
        if (const VMState* state = g_pCurrentVMState) {
            self = state->frame->self;
            other = state->frame->other;
            return;
        }
        // Without the internal object no instance can be made, and the global object stands in for
        // both.
        if (!Object_Exists(g_InternalObjectIndex)) {
            self = other = g_pGlobalObject;
            return;
        }
        Debug_WatchInstance = new CInstance(0.0f, 0.0f, 0, g_InternalObjectIndex, false);
        // Rooted so that a collection during the run does not take the instance.
        GC_SetEngineRoot(GC_ROOT_DEBUGGER_WATCH, Debug_WatchInstance);
        self = other = Debug_WatchInstance;
    }
    WatchSelf(const WatchSelf&) = delete;
    WatchSelf& operator=(const WatchSelf&) = delete;
    ~WatchSelf()
    {
        if (!Debug_WatchInstance)
            return;
        CInstance_Unlink(Debug_WatchInstance);
        GC_SetEngineRoot(GC_ROOT_DEBUGGER_WATCH, nullptr);
        Debug_WatchInstance = nullptr;
    }
};

// The link's state while the debugger's code runs: not polled, the step
// request set aside, errors only raising the flag, exceptions kept inside,
// and the interpreter's debug loop counting the code's instructions.
struct EvaluationScope {
    // These initialisers run before the constructor's body, so they save the values that the body
    // then changes.
    VMStepRequest step = g_VMStep;
    bool pending = g_ExceptionPending;
    bool unwinding = g_ExceptionUnwinding;
    bool debugLoop = g_VMDebugLoop;
    ErrorSuppressScope quiet;

    EvaluationScope()
    {
        VMStep_Clear();
        Debug_SetEvaluating(true);
        g_VMDebugLoop = true;
        g_ErrorPending = false;
    }
    EvaluationScope(const EvaluationScope&) = delete;
    EvaluationScope& operator=(const EvaluationScope&) = delete;
    ~EvaluationScope()
    {
        // The strings belong to the Snippet, which is destroyed after this scope; the interpreter
        // must not keep the pointer.
        VM_SetSnippetStrings(nullptr, 0);
        g_VMDebugLoop = debugLoop;
        Debug_SetEvaluating(false);
        g_VMStep = step;
        g_ExceptionPending = pending;
        g_ExceptionUnwinding = unwinding;
    }
};

DebugEvaluation Run(Snippet* snippet, RValue* result)
{
    CCode* code = MakeWatchCode(snippet);
    EvaluationScope scope;
    // Stays Refused when VMBuffer_Prepare turns the bytecode down.
    DebugEvaluation outcome = DebugEvaluation::Refused;
    if (VMBuffer_Prepare(code->bytecode)) {
        VM_SetSnippetStrings(snippet->strings.data(), int32_t(snippet->strings.size()));
        WatchSelf as;
        try {
            VM_Exec(code, as.self, as.other, result, nullptr, 0, nullptr);
        } catch (const VXLXLException&) {
            g_ErrorPending = true;
        } catch (const VMThrowToOuterRun&) {
            g_ErrorPending = true;
        }
        // A normal return from VM_Exec does not prove success, since an error may have raised just
        // the flag.
        outcome = g_ErrorPending ? DebugEvaluation::Failed : DebugEvaluation::Done;
        if (Debug_EvaluationSpent())
            g_pDebugConsole->Output("Evaluation stopped after %lld instructions\n", (long long)kDebugEvaluationSteps);
    }
    delete code;
    return outcome;
}

// Kinds other than numbers and booleans count as false without being converted. A real 0.5 is
// false, an integer 1 is true.
bool IsAboveHalf(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
        return RValue_GetReal(value) > 0.5;
    default:
        return false;
    }
}

}  // namespace

DebugEvaluation Debug_EvaluateWatch(IBuffer* request, bool condition, RValue* result)
{
    Snippet snippet;
    ReadSnippet(request, condition, &snippet);
    RValue_SetUndefined(result);
    const DebugEvaluation outcome = snippet.valid ? Run(&snippet, result) : DebugEvaluation::Refused;
    if (outcome != DebugEvaluation::Done) {
        // A failed run may have left a value behind, which is released before the text replaces
        // it. The caller frees the result in each case.
        RValue_Free(result);
        RValue_SetString(result, kUnableToEvaluate);
    }
    return outcome;
}

bool Debug_EvaluateCodePacket(const uint8_t* condition, int32_t length)
{
    Buffer_Standard request;
    // The cast does not expose the stored condition to patching: ReadCode copies the bytes out
    // first, so the same condition can be evaluated again.
    request.InitFromMemory(const_cast<uint8_t*>(condition), length, BUFFER_FIXED, 1, false);
    RValue result;
    const DebugEvaluation outcome = Debug_EvaluateWatch(&request, true, &result);
    // A refused condition does not stop the game, whereas one that fails while running does.
    const bool stops = outcome == DebugEvaluation::Failed || (outcome == DebugEvaluation::Done && IsAboveHalf(&result));
    RValue_Free(&result);
    return stops;
}

void Debug_EvaluateExpressions(IBuffer* reply, IBuffer* request)
{
    const uint32_t count = Debug_ReadCount(request, 28);
    DebugList list = Debug_BeginList(reply);
    // When the list takes no more, the remaining snippets stay unread in the request.
    for (uint32_t i = 0; i < count && Debug_ListTakes(&list); ++i) {
        Debug_WriteU32(reply, Debug_ReadU32(request));
        RValue result;
        Debug_EvaluateWatch(request, false, &result);
        Debug_WriteRValue(reply, &result);
        RValue_Free(&result);
        if (!Debug_ListKeeps(&list))
            break;
    }
    Debug_EndList(&list);
}
