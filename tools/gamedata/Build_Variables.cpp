/*
 * Writes the variable records and links the places that use each variable into a chain. A record
 * points to its first reference, and each reference holds the distance to the next, so the order
 * of the list is the order of the chain. The references are labels, so nothing is patched until
 * the file is laid out.
 */
#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// The variable word after each reference carries the distance to the next one.
void ChainReferences(ChunkBody& body, const std::vector<std::string>& references, uint32_t distanceMask)
{
    // Adding 1 to i instead of subtracting from the size keeps an empty list from wrapping. The
    // last reference gets no distance.
    for (size_t i = 0; i + 1 < references.size(); ++i)
        body.WriteDistance(references[i], 4, references[i], references[i + 1], distanceMask);
}

void References(ChunkBody& body, const VariableDesc& variable)
{
    body.S32(variable.referenceCount.value_or(int32_t(variable.references.size())));
    if (variable.references.empty())
        body.U32(0);
    else
        body.OffsetOf(variable.references.front());
}

}  // namespace

ChunkBody BuildVariables(const VariablesDesc& d)
{
    ChunkBody body;
    if (d.newLayout)
        body.U32(d.globalCount).U32(d.instanceCount).U32(d.maxLocals);
    for (const VariableDesc& variable : d.variables) {
        variable.name.empty() ? body.U32(0) : body.Str(variable.name);
        if (d.newLayout)
            body.S32(variable.instanceType).S32(variable.number);
        References(body, variable);
        // The mask limits the distance to the low 28 or 29 bits; the bits above keep what the word
        // already holds.
        ChainReferences(body, variable.references, d.newLayout ? 0x0FFFFFFFu : 0x1FFFFFFFu);
    }
    return body;
}

}  // namespace lxdata
