/*
 * Prints a saved state to the debug console in the order it is laid out: frame number, instance
 * list, previous synchronised inputs, random state. The parts share one buffer cursor, and each
 * starts where the one before ended, so none can be skipped or reordered. A state cut short prints
 * only as far as its parts are whole.
 */
#include <cstring>
#include <vector>

#include "Files/Base/Random.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Platform/Console.h"
#include "multiplayer/RollbackDeserialiser.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_Listener.h"

namespace {

void PrintInstances(tagIConsole* out, const std::vector<CInstance*>& instances)
{
    out->Output("number of instances: %d\n", int32_t(instances.size()));
    for (const CInstance* instance : instances)
        out->Output("- %s, x: %4f, y: %4f\n", Object_GetName(instance->objectIndex), double(instance->x),
                    double(instance->y));
    out->Output("\n");
}

void PrintInputs(tagIConsole* out, IBuffer* buffer, uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    buffer->ReadBytes(bytes.data(), 1, int32_t(size));
    out->Output("\ninput data:\n");
    for (uint8_t byte : bytes)
        out->Output("%02x ", byte);
    out->Output("\n");
}

void PrintRandom(tagIConsole* out, const RandomState& random)
{
    out->Output("random state:\n");
    out->Output("seed: %d\n", int32_t(random.seed));
    out->Output("index: %d\n", int32_t(random.index));
    out->Output("state: ");
    // The width is a minimum: 0x1a prints as 001a, 0x12345 as 12345.
    for (uint32_t word : random.words)
        out->Output("%04x ", word);
    out->Output("\n");
}

}  // namespace

void Rollback_StateSummary(const uint8_t* state, int32_t size)
{
    tagIConsole* out = g_pDebugConsole;
    if (!state || size < int32_t(sizeof(uint64_t)))
        return;
    Buffer_Standard buffer(size, BUFFER_FIXED, 1);
    memcpy(buffer.data, state, size_t(size));
    uint64_t frame = 0;
    buffer.ReadBytes(&frame, int32_t(sizeof(frame)), 1);
    out->Output("** state summary **\n");
    out->Output("current frame: %d\n", int32_t(frame));
    out->Output("size: %d bytes\n\n", size);
    std::vector<CInstance*> instances;
    const bool whole = Rollback_ReadInstanceList(&buffer, &instances);
    if (whole)
        PrintInstances(out, instances);
    // Runs whether or not the list was whole, so instances read before a break are released as
    // well.
    Rollback_FreeInstanceList(&instances);
    // The length of the input part comes from the current inputs, so the summary is right only
    // while they have the size they had at the save.
    const uint32_t inputSize = Rollback_GetPreviousSyncedInputs().Size();
    RandomState random;
    if (!whole || int64_t(size) - buffer.cursor < int64_t(inputSize) + int64_t(sizeof(random)))
        return;
    PrintInputs(out, &buffer, inputSize);
    buffer.ReadBytes(&random, int32_t(sizeof(random)), 1);
    PrintRandom(out, random);
}
