// The sync-group panel of the debug overlay: the chosen group's queue on its
// source and one line per member.
#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Sound/Audio_Debug.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Records.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"
#include "Files/Sound/Ogg_Sync.h"

namespace {

constexpr uint32_t kSyncHeadingColour = 0xFFFFFFFF;
constexpr uint32_t kSyncInitialColour = 0xFF00FFFF;
constexpr uint32_t kSyncAudibleColour = 0xFF00FF00;
constexpr uint32_t kSyncSilentColour = 0xFF0000FF;
constexpr uint32_t kSyncPausedColour = 0xFFFF0000;
constexpr uint32_t kSyncStoppedColour = 0xFFFF00FF;
constexpr float kSyncAudibleGain = 0.01f;

// The state belongs to the one source the members share, so it colours their lines alike. Only the
// default case, which takes in a playing source, looks at the member: a gain of 0.5 gives
// kSyncAudibleColour, while a gain of exactly 0.01f or a null sound gives kSyncSilentColour.
uint32_t Sync_MemberColour(uint32_t state, const cAudio_Sound* sound)
{
    switch (state) {
    case AL_INITIAL:
        return kSyncInitialColour;
    case AL_PAUSED:
        return kSyncPausedColour;
    case AL_STOPPED:
        return kSyncStoppedColour;
    default:
        return sound && sound->gain > kSyncAudibleGain ? kSyncAudibleColour : kSyncSilentColour;
    }
}

// The group's queued buffers in a row; the source's state, AL_INITIAL without one.
uint32_t Sync_DrawGroupQueue(float y, const OggSyncGroup* group, int32_t* queued)
{
    *queued = 0;
    // The lock is held until the return, so the queue walk and the state come from the same
    // moment. Without a context, or before the group's source is made, source stays null and the
    // caller gets AL_INITIAL with 0 queued.
    ALContextLock locked;
    const VXALSource* source = locked && group->alMade ? AL_FindSource(locked.Context(), group->source) : nullptr;
    if (!source)
        return AL_INITIAL;
    float x = AUDIO_DEBUG_LEFT;
    // One box per buffer from the head of the queue, each a step further right. The number
    // reported comes from the source's own buffersQueued, not from the boxes drawn.
    for (const VXALBuffer* buffer = source->queueHead; buffer; buffer = buffer->queueNext) {
        AudioDebug_DrawQueueBox(x, y, kSyncHeadingColour, source, buffer);
        x += AUDIO_DEBUG_BOX_STEP;
    }
    *queued = source->buffersQueued;
    return source->state;
}

}  // namespace

void COggAudio::DrawSyncGroupDebug()
{
    int32_t count = 0;
    // A slot of the table can be null, so only filled ones count: 8 slots holding 3 groups give 3.
    for (int32_t g = 0; g < m_groupSlots; ++g)
        count += m_groups[g] ? 1 : 0;
    OggSyncGroup* group = SyncGroup(m_debugGroup);
    float y = AUDIO_DEBUG_TOP;
    if (!group) {
        DebugOverlay_DrawTextOutlined(AUDIO_DEBUG_LEFT, y, AUDIO_DEBUG_OUTLINE, kSyncHeadingColour,
                                      "Audio Sync Count %d", count);
        return;
    }
    // The group's lock before the context's, as everywhere.
    MutexGuard guard(&group->mutex);
    // The guard lasts to the end of the function, so the heading, the queue and the member lines
    // are all drawn with the group's mutex held. The "fails" shown are the group's underruns.
    DebugOverlay_DrawTextOutlined(AUDIO_DEBUG_LEFT, y, AUDIO_DEBUG_OUTLINE, kSyncHeadingColour,
                                  "Audio Sync Count %d Debug %d, %d channels, %d fails", count, m_debugGroup,
                                  group->memberCount, group->underruns);
    const auto line = float(AudioDebug_LineHeight());
    y += line;
    int32_t queued = 0;
    const uint32_t state = Sync_DrawGroupQueue(y, group, &queued);
    y += line;
    DebugOverlay_DrawTextOutlined(AUDIO_DEBUG_LEFT, y, AUDIO_DEBUG_OUTLINE, kSyncHeadingColour, "%d buffers queued",
                                  queued);
    for (int32_t i = 0; i < group->memberCount; ++i) {
        const SOggChannel& member = group->members[i];
        // A member without a sound still gets its line, with "NULL" for the name and zeros for the
        // sound's figures.
        const cAudio_Sound* sound = member.pendingSound;
        y += line;
        DebugOverlay_DrawTextOutlined(AUDIO_DEBUG_LEFT, y, AUDIO_DEBUG_OUTLINE, Sync_MemberColour(state, sound),
                                      "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", i,
                                      sound && sound->fileName ? sound->fileName : "NULL",
                                      static_cast<long long>(sound ? sound->totalSamples : 0),
                                      sound ? sound->channels : 0, sound ? sound->sampleRate : 0,
                                      static_cast<long long>(member.syncPosition),
                                      static_cast<long long>(member.loopLength));
    }
}
