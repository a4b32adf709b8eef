// Time lines (TMLN): each record with its moments inline, then the moments'
// event entries and their action records.
#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// Writes time lines whose moments each run one piece of code. WriteTimeLine puts all the time and
// offset pairs first, then calls WriteEventEntry for each moment with code and patches its pair to
// that entry. The entry in turn points to an action record directly behind it.
void WriteEventEntry(ChunkBody& body, int32_t codeIndex)
{
    body.S32(0).S32(1);
    const uint32_t actionAt = body.Size();
    body.Zeros(4);
    body.PatchHere(actionAt, body.Size());
    // The constant is the byte position of the code index in the action record; everything before
    // it is zero, and the record ends with the index.
    body.Zeros(kActionCodeIndex).S32(codeIndex);
}

void WriteTimeLine(ChunkBody& body, const TimeLineDesc& timeLine)
{
    body.OptStr(timeLine.name ? &*timeLine.name : nullptr).S32(int32_t(timeLine.moments.size()));
    const uint32_t momentsAt = body.Size();
    for (const TimeLineMomentDesc& moment : timeLine.moments)
        body.S32(moment.time).U32(0);
    for (size_t i = 0; i < timeLine.moments.size(); ++i) {
        // A moment without code keeps offset 0 and gets no entry.
        if (!timeLine.moments[i].codeIndex)
            continue;
        // A pair is 8 bytes with the offset second, so moment 2 is patched at momentsAt + 20.
        body.PatchHere(momentsAt + uint32_t(8 * i + 4), body.Size());
        WriteEventEntry(body, *timeLine.moments[i].codeIndex);
    }
}

}  // namespace

ChunkBody BuildTimeLines(const std::vector<std::optional<TimeLineDesc>>& timeLines)
{
    ChunkBody body;
    body.U32(uint32_t(timeLines.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * timeLines.size());
    for (size_t i = 0; i < timeLines.size(); ++i) {
        if (!timeLines[i])
            continue;
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        WriteTimeLine(body, *timeLines[i]);
    }
    return body;
}

}  // namespace lxdata
