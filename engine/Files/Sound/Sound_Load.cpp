// The three sound chunks: SOND (the assets), AUDO (their data) and AGRP (the
// audio groups).
#include "Files/Sound/Sound_Load.h"

#include <cstring>

#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// The last field read lies at offset 32 and takes 4 bytes, which makes 36.
constexpr uint32_t kLoadRecordBytes = 36;

// Copies the characters without their terminator, so extra must be at least 1. Nothing is written
// to the extra bytes here: the end of the string relies on LX_ALLOC returning them as zero. "door"
// with an extra of 2 takes 6 bytes.
char* Load_CopyText(const char* text, size_t extra)
{
    const size_t length = strlen(text);
    auto* copy = static_cast<char*>(LX_ALLOC(length + extra, true));
    memcpy(copy, text, length);
    return copy;
}

// Below 100, a positive kind is both streamed and compressed, and decompressOnLoad is left as it
// was. From 100 on, 100 is streamed and compressed, 102 only compressed, 103 only
// decompressOnLoad, and other kinds set none of the three.
void Load_SetKind(cAudio_Sound* sound, int32_t kind)
{
    if (kind < 100) {
        sound->streamed = kind > 0;
        sound->compressed = kind > 0;
        return;
    }
    sound->streamed = kind == 100;
    sound->compressed = kind == 100 || kind == 102;
    sound->decompressOnLoad = kind == 103;
}

// The file name is read first: a failed read ends the load before anything is made.
cAudio_Sound* Load_Record(const uint8_t* record)
{
    const char* fileName = GameData_String(GameData_ReadU32(record + 12), "sound file name");
    auto* sound = new cAudio_Sound();
    sound->fileName = Load_CopyText(fileName ? fileName : "", 1);
    memcpy(&sound->gain, record + 20, 4);
    sound->group = GameData_ReadS32(record + 28);
    sound->audioIndex = GameData_ReadU32(record + 32);
    sound->length = -1.0f;
    Load_SetKind(sound, GameData_ReadS32(record + 4));
    return sound;
}

// The entry's address when its count word and bytes lie inside the file.
uint8_t* Load_Entry(const uint8_t* chunk, uint32_t size, uint8_t* data, uint64_t fileSize, uint32_t index)
{
    // The chunk must hold the count word and the offsets up to this one: index 3 needs 20 bytes.
    // This is tested before the count is read, and in 64 bits so that a huge index cannot wrap
    // round.
    if ((uint64_t(index) + 2) * 4 > size || index >= GameData_ReadU32(chunk))
        return nullptr;
    const uint32_t offset = GameData_ReadU32(chunk + 4 + 4 * uint64_t(index));
    if (offset == 0 || uint64_t(offset) + 4 > fileSize)
        return nullptr;
    // The length word itself was found to be inside the file just above, so it can be read here.
    // In a file of 1000 bytes, an entry at 900 may have a length of 96 but not 97.
    if (uint64_t(offset) + 4 + GameData_ReadU32(data + offset) > fileSize)
        return nullptr;
    // The address is that of the length word; the sound's bytes start 4 further on.
    return data + offset;
}

}  // namespace

bool Audio_Load(uint8_t* chunk, uint32_t size, uint8_t*)
{
    g_pDebugConsole->Output("Audio_Load()\n");
    const uint32_t count = GameData_ChunkU32(chunk, size, 0, "sound count");
    // The whole offset table is checked before the count sizes the arrays and before an offset is
    // read.
    GameData_CheckInChunk(chunk, size, chunk + 4, count, 4, "sound records");
    g_AudioSounds.SetLength(count);
    g_AudioSoundNames.SetLength(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk + 4 + 4 * uint64_t(i));
        // Clearing comes before the offset test, so a skipped record leaves an empty slot and the
        // sounds after it keep their index.
        g_AudioSounds.ClearElement(i);
        g_AudioSoundNames.ClearElement(i);
        if (offset == 0)
            continue;
        const uint8_t* record = GameData_At(offset, kLoadRecordBytes, "sound record");
        const char* name = GameData_String(GameData_ReadU32(record), "sound name");
        g_AudioSounds.data[i] = Load_Record(record);
        g_AudioSoundNames.data[i] = Load_CopyText(name ? name : "", 2);
    }
    return true;
}

void Audio_WAVsInFile(const uint8_t* chunk, uint32_t size, uint8_t* data, uint64_t fileSize, int32_t group)
{
    if (size < 4)
        return;
    for (uint64_t i = 0; i < g_AudioSounds.length; ++i) {
        cAudio_Sound* sound = g_AudioSounds.data[i];
        if (!sound)
            continue;
        // With no audio groups, every sound is moved to group 0 before the comparison, so a call
        // for group 0 reaches them all.
        if (AudioGroupSet_Count() == 0)
            sound->group = 0;
        // An entry that fails the checks stores null over any earlier address; sounds of other
        // groups keep theirs.
        if (sound->group == group)
            sound->audioData = Load_Entry(chunk, size, data, fileSize, sound->audioIndex);
    }
}

bool Audio_WAVs(uint8_t* chunk, uint32_t size, uint8_t* data, int32_t group)
{
    g_pDebugConsole->Output("Audio_WAVs()\n");
    // Data other than g_pWadData gets a size of 0, with which Load_Entry refuses every entry.
    const uint64_t fileSize = data == g_pWadData ? g_WadSize : 0;
    Audio_WAVsInFile(chunk, size, data, fileSize, group);
    return true;
}

bool AudioGroup_Load(uint8_t* chunk, uint32_t size, uint8_t*)
{
    if (!Audio_IsOn())
        return true;
    g_pDebugConsole->Output("AudioGroup_Load()\n");
    const uint32_t count = GameData_ChunkU32(chunk, size, 0, "audio group count");
    GameData_CheckInChunk(chunk, size, chunk + 4, count, 4, "audio group records");
    AudioGroupSet_Create(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        // A zero offset only leaves the name unset, as the groups were all created above.
        const uint32_t offset = GameData_ReadU32(chunk + 4 + 4 * uint64_t(i));
        if (offset == 0)
            continue;
        const uint8_t* record = GameData_At(offset, 4, "audio group record");
        const char* name = GameData_String(GameData_ReadU32(record), "audio group name");
        AudioGroupSet_SetName(AudioGroupSet_Get(int32_t(i)), name ? name : "");
    }
    return true;
}
