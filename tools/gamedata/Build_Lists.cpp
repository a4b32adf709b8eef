// The small lists: scripts (SCPT), code indexes (GLOB, LXEN) and features (FEAT).
#include "tools/gamedata/Chunks.h"

namespace lxdata {

// The offset table lets a script keep its index even when others have no record.
ChunkBody BuildScripts(const std::vector<ScriptDesc>& scripts)
{
    ChunkBody body;
    body.U32(uint32_t(scripts.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * scripts.size());
    for (size_t i = 0; i < scripts.size(); ++i) {
        const ScriptDesc& script = scripts[i];
        // A script without a name is still counted, but its slot stays zero and its code index is
        // not written.
        if (script.name.empty())
            continue;
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        // The top bit marks a constructor, so code index 5 becomes 0x80000005.
        body.Str(script.name).U32(uint32_t(script.codeIndex) | (script.constructor ? 0x80000000u : 0));
    }
    return body;
}

// The entries are plain numbers of one size, so they follow the count without an offset table.
ChunkBody BuildCodeIndexList(const std::vector<int32_t>& indexes)
{
    ChunkBody body;
    body.S32(int32_t(indexes.size()));
    for (int32_t index : indexes)
        body.S32(index);
    return body;
}

ChunkBody BuildFeatures(const std::vector<std::string>& names)
{
    ChunkBody body;
    body.S32(int32_t(names.size()));
    for (const std::string& name : names)
        body.Str(name);
    return body;
}

}  // namespace lxdata
