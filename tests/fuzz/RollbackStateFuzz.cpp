// Outside bytes as a game-state snapshot's instance section, read into
// detached instances: every read must stay inside the bytes and stop at
// counts they cannot hold.
#include <cstdint>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "multiplayer/RollbackDeserialiser.h"
#include "tests/fuzz/ValueFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (valuefuzz::Setup(), true);
    (void)ready;
    if (size > (1u << 20))
        return 0;
    Buffer_Standard buffer(int32_t(size), BUFFER_FIXED, 1);
    IBuffer::CopyMemoryToBuffer(&buffer, data, int32_t(size), 0, -1, 0, false, false, false);
    std::vector<CInstance*> instances;
    Rollback_ReadInstanceList(&buffer, &instances);
    if (buffer.cursor > buffer.size)
        abort();
    Rollback_FreeInstanceList(&instances);
    valuefuzz::Collect();
    return 0;
}
