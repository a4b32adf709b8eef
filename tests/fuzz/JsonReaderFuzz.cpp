// Outside text as JSON: the reader, the writer of what it read, and the
// conversions into script values and ds maps must stay inside the text and
// end in a value or an error.
#include <cstdint>
#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/Json/Support_Json.h"
#include "Files/Support/Json/Support_JsonConvert.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

void Setup()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    GC_SetThreadedFreeing(false);
    // The engine's roots (the struct prototypes) live in the global
    // container. Nothing is collected here: without a running game the
    // collector would not see them as roots.
    Variable_CreateGlobalObject(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size > (1u << 16))
        return 0;
    // With a length, the reader sees exactly the bytes; without, up to a NUL.
    json_tokener* tokener = json_tokener_new();
    const char* bytes = size > 0 ? reinterpret_cast<const char*>(data) : "";
    json_value_put(json_tokener_parse_ex(tokener, bytes, int32_t(size)));
    json_tokener_free(tokener);

    auto* text = static_cast<char*>(LX_ALLOC(size + 1, true));
    memcpy(text, data, size);
    int32_t error = 0;
    if (json_value* value = json_tokener_parse(text, &error)) {
        json_value_to_text(value);
        RValue converted;
        RValue_SetUndefined(&converted);
        RValue_FromJson(&converted, value);
        RValue_Free(&converted);
        json_value_put(value);
    }
    DsMap_FromJsonText(text, -1);
    MemoryManager_Free(text);
    DS_FreeAll();
    return 0;
}
