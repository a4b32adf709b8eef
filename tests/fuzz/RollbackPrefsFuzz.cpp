// Outside bytes as another player's preferences: a value read whole holds
// only plain data (numbers, strings, arrays and structs).
#include <cstdint>
#include <cstdlib>
#include <set>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Value/Array.h"
#include "multiplayer/RollbackDeserialiser.h"
#include "tests/fuzz/ValueFuzzSupport.h"

namespace {

// Shared and cyclic arrays and structs are looked at once.
bool Plain(const RValue* value, std::set<const void*>* seen)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_ARRAY:
        // A null array counts as plain, and so does one met before: insert reports false the
        // second time, which ends a cycle. The first visit still decides, as a false from any item
        // goes straight up through every caller.
        if (!value->arr || !seen->insert(value->arr).second)
            return true;
        for (int32_t i = 0; i < value->arr->length; ++i) {
            if (!Plain(&value->arr->items[i], seen))
                return false;
        }
        return true;
    case VALUE_OBJECT: {
        const VXObjectBase* object = value->obj;
        if (!object || !seen->insert(object).second)
            return true;
        // Plain structs pass on to the member check; any other object kind is refused, even with
        // no members.
        if (object->objectKind != OBJECT_KIND_STRUCT)
            return false;
        if (!object->members)
            return true;
        for (const auto& entry : *object->members) {
            if (!Plain(entry.value, seen))
                return false;
        }
        return true;
    }
    // Kinds not named above are refused, so a kind added later fails here until it is listed as
    // plain.
    default:
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (valuefuzz::Setup(), true);
    (void)ready;
    if (size > 4096)
        return 0;
    Buffer_Standard buffer(int32_t(size), BUFFER_FIXED, 1);
    IBuffer::CopyMemoryToBuffer(&buffer, data, int32_t(size), 0, -1, 0, false, false, false);
    RollbackDeserialiser d;
    RollbackDeserialiser_Init(&d, {}, RollbackReadMode::Preferences);
    RValue value;
    RValue_SetUndefined(&value);
    std::set<const void*> seen;
    // The walk runs after a successful read, so a refused value is not judged whatever it holds.
    if (RollbackDeserialiser_ReadValue(&d, &buffer, nullptr, nullptr, &value) && !Plain(&value, &seen))
        abort();
    RollbackDeserialiser_Destroy(&d);
    // Released before the collection, which frees what nothing holds any more.
    RValue_Free(&value);
    valuefuzz::Collect();
    return 0;
}
