// The ".vxdebug" file beside the game file.
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace lxdata {

// Builds DBGI as an index list, then an offset table and the records it points to, and joins it
// with the SCPT and INST chunks into one file image.
std::vector<uint8_t> BuildDebugFile(const DebugFileDesc& d)
{
    ChunkBody index;
    index.U32(uint32_t(d.entryIndexes.size()));
    for (uint32_t entry : d.entryIndexes)
        index.U32(entry);
    index.U32(uint32_t(d.records.size()));
    const uint32_t offsetsAt = index.Size();
    // Reserved as zeros, so a slot skipped below stays 0. With three entry indexes and two
    // records, the table starts at byte 20 and the first record at 28.
    index.Zeros(4 * d.records.size());
    for (size_t i = 0; i < d.records.size(); ++i) {
        if (d.records[i].empty())
            continue;
        // Must run before the bytes are appended, while the body's size is still the record's
        // start.
        index.PatchHere(offsetsAt + uint32_t(4 * i), index.Size());
        index.Bytes(d.records[i].data(), d.records[i].size()).Align(4);
    }
    ChunkBody scripts;
    // The count is written as given, not checked against the bytes.
    scripts.U32(d.scriptCount).Bytes(d.scripts.data(), d.scripts.size());
    ChunkBody instances;
    instances.U32(d.instanceCount).Bytes(d.instances.data(), d.instances.size());
    GameDataFile file;
    file.Add("DBGI", std::move(index)).Add("SCPT", std::move(scripts)).Add("INST", std::move(instances));
    return file.Build();
}

}  // namespace lxdata
