/*
 * Writes the function records and links the call sites of each function into a chain through the
 * code. The new layout adds a leading count and, after the functions, the names of each code
 * entry's locals.
 */
#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// The argument word of each call site carries the distance to the next one.
void ChainOccurrences(ChunkBody& body, const std::vector<std::string>& occurrences, bool newLayout)
{
    // The word to write lies at the call site itself in the new layout and four bytes after it in
    // the old one.
    const uint32_t argumentAt = newLayout ? 0 : 4;
    // For sites a, b and c this writes a to b and b to c, leaving the last one alone. Testing i +
    // 1 also keeps an empty list from running.
    for (size_t i = 0; i + 1 < occurrences.size(); ++i)
        body.WriteDistance(occurrences[i], argumentAt, occurrences[i], occurrences[i + 1], 0xFFFFFFFFu);
}

void CodeLocals(ChunkBody& body, const std::vector<CodeLocalsDesc>& entries)
{
    body.U32(uint32_t(entries.size()));
    for (const CodeLocalsDesc& entry : entries) {
        body.U32(uint32_t(entry.locals.size())).Str(entry.codeName);
        for (size_t i = 0; i < entry.locals.size(); ++i)
            body.U32(uint32_t(i)).Str(entry.locals[i]);
    }
}

}  // namespace

ChunkBody BuildFunctions(const FunctionsDesc& d)
{
    ChunkBody body;
    if (d.newLayout)
        body.U32(uint32_t(d.functions.size()));
    for (const FunctionDesc& function : d.functions) {
        body.Str(function.name);
        body.S32(function.occurrenceCount.value_or(int32_t(function.occurrences.size())));
        // A given first occurrence is written as it is. Otherwise the head of the chain is the
        // first site, or 0 when the function has none.
        if (function.firstOccurrence)
            body.U32(*function.firstOccurrence);
        else if (function.occurrences.empty())
            body.U32(0);
        else
            body.OffsetOf(function.occurrences.front());
        ChainOccurrences(body, function.occurrences, d.newLayout);
    }
    if (d.newLayout)
        CodeLocals(body, d.codeLocals);
    return body;
}

}  // namespace lxdata
