/*
 * Assembles bytecode text into code objects and runs them with one shared struct as both self and
 * other. A global environment first builds the name tables, the global object and the builtin
 * rows, because assembling resolves function names to row numbers. The strings of each program are
 * appended to one process-wide table that only grows, so the indexes in code assembled earlier
 * stay valid. The fixture resets error and exception state around each test.
 */
#include "tests/vm/VMTestSupport.h"

#include <cstring>

#include "Files/Code/Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSConvert.h"
#include "Files/Code/JS/JSRuntime.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Function/Buffer/Buffer_Rows.h"
#include "Files/Function/Math/Math_Rows.h"
#include "Files/Run/ErrorReport.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable_Rows.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

std::vector<std::string> g_Strings;
std::vector<uint8_t> g_StringBlob;
std::vector<uint8_t> g_ScriptBlob;
VXObjectBase* g_Self = nullptr;

void RebuildStrings()
{
    // The VM is handed raw pointers into the blob, which a rebuild may move, so the table must be
    // set again each time.
    g_StringBlob = VMAsm_StringTable(g_Strings);
    VM_SetStringTable(g_StringBlob.data(), g_StringBlob.data(), int32_t(g_Strings.size()));
}

// (a, b, ...) -> their sum as a real.
void F_TestSum(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The row is added with -1 as its argument count, so argc is the only bound: 2 and 3 passed
    // give 5, none gives 0.
    double sum = 0;
    for (int i = 0; i < argc; ++i)
        sum += Arg_GetReal(args, i);
    RValue_SetReal(&result, sum);
}

// (text) -> raises it as a runtime error.
void F_TestFail(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Passed through "%s" so that a percent sign in the text is not read as a format.
    Error_Print("%s", Arg_GetString(args, 0));
}

// (code number) -> runs that test code object again through VM_Exec.
std::vector<CCode*> g_Reentrant;
void F_TestReenter(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    // Must be a number VMTest_AddReentrant returned, since it indexes the vector directly.
    const int32_t which = Arg_GetInt32(args, 0);
    VM_Exec(g_Reentrant[size_t(which)], self, other, &result, nullptr, 0, nullptr);
}

class VMEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        Variable_InitNameTables(0, 0, 0);
        Variable_BuiltIn_Init();
        Variable_CreateGlobalObject(8);
        Variable_InitGlobalMarks();
        g_VarMaxLocals = 8;
        Function_Add("test_sum", F_TestSum, -1, false);
        Function_Add("test_fail", F_TestFail, 1, false);
        Function_Add("test_reenter", F_TestReenter, 1, false);
        JSRuntime_RegisterBuiltins();
        Function_AddRows(g_MathConvertRows);
        Function_AddRows(g_MathStringRows);
        Function_AddRows(g_MathArithmeticRows);
        Function_AddRows(g_MathArrayAccessRows);
        Function_AddRows(g_MathArrayRows);
        Function_AddRows(g_MathTypeRows);
        Function_AddRows(g_MathGeometryRows);
        Function_AddRows(g_BufferAccessRows);
        Function_AddRows(g_BufferPropertiesRows);
        RValue holder;
        RValue_NewStruct(&holder);
        g_Self = holder.obj;
        // Held here only by a C++ pointer, so the struct is made a root to survive collections
        // between tests.
        GC_AddRoot(g_Self);
    }
};

// Registered during static initialization, so SetUp runs before the first test; googletest owns
// and deletes the object.
[[maybe_unused]] testing::Environment* const g_Environment = testing::AddGlobalTestEnvironment(new VMEnvironment);

}  // namespace

std::string VMTest_InTry(const std::string& body)
{
    // Arguments are pushed last first: the hook gets the catch address, then -1. In the catch, the
    // results of both calls are popped, which leaves the thrown value on top for ret.v.
    return R"(
    push.i -1
    conv.i.v
    push.i @catch
    conv.i.v
    call @@try_hook@@ 2
    popz.v
)" + body +
        R"(
    call @@try_unhook@@ 0
    popz.v
    push.s "no error"
    conv.s.v
    ret.v
catch:
    call @@finish_catch@@ 0
    popz.v
    call @@try_unhook@@ 0
    popz.v
    ret.v
)";
}

std::string VMTest_MessageOf(const RValue* value)
{
    if (RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->HasMember("message")) {
        const char* text = RValue_Text(VXObjectBase_FindMemberByName(value->obj, "message"));
        return text ? text : "";
    }
    Val text;
    JS_ToString(&text.v, value);
    return Text(text);
}

VXObjectBase* VMTest_Self()
{
    return g_Self;
}

int32_t VMTest_Builtin(const char* name)
{
    // EXPECT, because ASSERT cannot be used in a function that returns a value: an unknown name
    // fails the test, but the caller still runs on.
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    return id;
}

CCode* VMTest_MakeCode(const std::string& text, int32_t argumentWord, const char* name)
{
    VMAsmProgram program;
    std::string error;
    EXPECT_TRUE(VMAsm_Assemble(text, &program, &error)) << error;
    // The assembler numbers strings from 0 in each program, so operands are shifted by the strings
    // already there: with 5 in the table, the program's string 1 becomes 6.
    const auto base = uint32_t(g_Strings.size());
    g_Strings.insert(g_Strings.end(), program.strings.begin(), program.strings.end());
    for (size_t word : program.stringOperands)
        program.words[word] += base;
    if (!program.strings.empty())
        RebuildStrings();
    // Function operands are filled in by name here, so a builtin must be added before code that
    // calls it is assembled.
    for (const VMAsmFunctionRef& ref : program.functions) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(ref.name.c_str(), &id)) << ref.name;
        program.words[ref.operandWord] = uint32_t(id);
    }
    const size_t bytes = 4 * program.words.size();
    // An empty program still gets a 4-byte block, while the buffer's length stays 0.
    auto* code = static_cast<uint8_t*>(LX_ALLOC(bytes ? bytes : 4, false));
    memcpy(code, program.words.data(), bytes);
    auto* buffer = new VMBuffer(code, int32_t(bytes), 0, argumentWord);
    // Hands the allocation to the buffer, so nothing here frees it.
    buffer->ownsCode = true;
    auto* object = new CCode(0, 0);
    object->bytecode = buffer;
    object->name = name;
    // The low 13 bits are the argument count and the next three the flags: ARGS_NO_LOCALS (4 <<
    // 13) gives count 0 and flags 4.
    object->argumentCount = argumentWord & 0x1FFF;
    object->codeFlags = uint32_t(argumentWord >> 13) & 7;
    return object;
}

void VMTest_SetScripts(const std::vector<CCode*>& codes)
{
    // count, offsets, then per script {name offset, code index} and its name.
    const size_t n = codes.size();
    // The names follow this fixed part. Two scripts take 4 + 8 + 16 = 28 bytes, with records at 12
    // and 20 and names at 28 and 42. The code indexes stay 0, as the code objects are attached
    // after loading.
    g_ScriptBlob.assign(4 + 4 * n + 8 * n, 0);
    const auto count = uint32_t(n);
    memcpy(&g_ScriptBlob[0], &count, 4);
    for (size_t i = 0; i < n; ++i) {
        const auto record = uint32_t(4 + 4 * n + 8 * i);
        memcpy(&g_ScriptBlob[4 + 4 * i], &record, 4);
    }
    for (size_t i = 0; i < n; ++i) {
        const auto nameAt = uint32_t(g_ScriptBlob.size());
        memcpy(&g_ScriptBlob[4 + 4 * n + 8 * i], &nameAt, 4);
        const std::string name = "lxl_Script_s" + std::to_string(i);
        g_ScriptBlob.insert(g_ScriptBlob.end(), name.begin(), name.end());
        g_ScriptBlob.push_back(0);
    }
    Script_Load(g_ScriptBlob.data(), g_ScriptBlob.data(), nullptr, 0);
    for (size_t i = 0; i < n; ++i) {
        Script_Get(int32_t(i))->code = codes[i];
        codes[i]->name = Script_Get(int32_t(i))->name;
    }
}

void VMTest_Run(CCode* code, RValue* result, int32_t argc, RValue* args)
{
    VM_Exec(code, g_Self, g_Self, result, nullptr, argc, args);
}

void VMTest::SetUp()
{
    ErrorReport_Init();
    g_ErrorSuppressed = false;
    g_ErrorPending = false;
}

void VMTest::TearDown()
{
    Error_SetReportFunction(nullptr);
    RValue_Free(&g_ExceptionValue);
    // Set to undefined after the free, so that the next TearDown does not free the same value
    // again.
    RValue_SetUndefined(&g_ExceptionValue);
    g_ExceptionPending = false;
    g_ExceptionUnwinding = false;
    // A state still current here means that a run, or the unwinding of one, did not restore the
    // previous state.
    EXPECT_EQ(g_pCurrentVMState, nullptr);
}

void VMTest::Run(const std::string& text, RValue* result, int32_t argumentWord)
{
    // Held by a unique_ptr so that the code is freed even when the run throws.
    std::unique_ptr<CCode> code(VMTest_MakeCode(text, argumentWord));
    VMTest_Run(code.get(), result);
}

std::string VMTest::ThrownBy(const std::string& text)
{
    std::unique_ptr<CCode> code(VMTest_MakeCode(text));
    Val result;
    return VMTest_Thrown([&] { VMTest_Run(code.get(), &result.v); });
}

int32_t VMTest_AddReentrant(CCode* code)
{
    g_Reentrant.push_back(code);
    return int32_t(g_Reentrant.size() - 1);
}
