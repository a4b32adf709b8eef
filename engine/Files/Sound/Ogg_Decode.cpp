// Opening Ogg Vorbis data from memory or from a file, whole decodes and the
// information of a sound.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/IO/Files/LoadSave.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Records.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/Ogg_Layout.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kDecodePathBytes = 1024;
constexpr uint32_t kDecodeHeaderChunk = 4096;

size_t Decode_Read(void* destination, size_t size, size_t count, void* source)
{
    auto* memory = static_cast<OggMemorySource*>(source);
    const uint64_t wanted = uint64_t(size) * count;
    const uint64_t remaining = memory->size - memory->position;
    const uint64_t bytes = wanted < remaining ? wanted : remaining;
    // A sound of an unloaded group has no data to copy from.
    if (bytes == 0)
        return 0;
    memcpy(destination, memory->data + memory->position, bytes);
    memory->position += uint32_t(bytes);
    return size_t(bytes);
}

int Decode_Seek(void* source, ogg_int64_t offset, int whence)
{
    auto* memory = static_cast<OggMemorySource*>(source);
    int64_t position;
    if (whence == SEEK_SET)
        position = offset;
    else if (whence == SEEK_CUR)
        position = int64_t(memory->position) + offset;
    else if (whence == SEEK_END)
        position = int64_t(memory->size) + offset;
    else
        return -1;
    if (position < 0 || position > int64_t(memory->size)) {
        memory->position = memory->size;
        return -1;
    }
    memory->position = uint32_t(position);
    return 0;
}

int Decode_Close(void*)
{
    return 0;
}

long Decode_Tell(void* source)
{
    return long(static_cast<OggMemorySource*>(source)->position);
}

const char* Decode_Name(const cAudio_Sound* sound)
{
    return sound->fileName ? sound->fileName : "";
}

// The whole decode into block in the played layout; the bytes decoded.
int32_t Decode_All(OggVorbis_File* decoder, int32_t played, uint8_t* block, int32_t size)
{
    int32_t filled = 0;
    int bitstream = 0;
    while (filled < size) {
        const long got = Ogg_ReadPlayed(decoder, played, block + filled, size - filled, &bitstream);
        if (got < 0)
            Console_Printf("ov_read error: %d\n", int(got));
        if (got <= 0)
            break;
        filled += int32_t(got);
    }
    return filled;
}

// The sound's resolved file, stored on it; false when the file is missing.
// A path already resolved stays: a stream or sync thread may be opening it.
bool Decode_ResolvePath(cAudio_Sound* sound)
{
    if (sound->resolvedPath)
        return true;
    char path[kDecodePathBytes];
    LoadSave_ResolveReadPath(path, sizeof(path), Decode_Name(sound));
    if (!LoadSave_FileExists(path)) {
        Console_Printf("can't find file for %s at %s\n", Decode_Name(sound), path);
        return false;
    }
    sound->resolvedPath = MemAlloc_StrDup(path);
    return true;
}

// A worker's line joins the text the main thread prints; without a text
// (a decode on the main thread) it goes to the console at once.
void Decode_Record(OggErrorText* errors, const char* line, bool failure)
{
    if (!errors || !errors->mutex) {
        Console_Printf("%s", line);
        return;
    }
    MutexGuard guard(errors->mutex);
    const size_t used = strlen(errors->text);
    snprintf(errors->text + used, sizeof(errors->text) - used, "%s", line);
    errors->flag = errors->flag || failure;
}

void Decode_Refuse(cAudio_Sound* sound, long rate)
{
    Console_Printf("Ogg sound %s has a sample rate of %ld Hz, which cannot be played: the sound is refused\n",
                   Decode_Name(sound), rate);
    sound->refused = true;
    sound->length = 0.0f;
}

// The next whole page of the data, fed to sync a chunk at a time from at;
// false once the data has none.
bool Decode_NextPage(ogg_sync_state* sync, const uint8_t* data, uint32_t size, uint32_t* at, ogg_page* page)
{
    for (;;) {
        const int paged = ogg_sync_pageout(sync, page);
        if (paged == 1)
            return true;
        // -1: bytes skipped to the next page.
        if (paged == -1)
            continue;
        if (*at >= size)
            return false;
        const uint32_t chunk = std::min(size - *at, kDecodeHeaderChunk);
        char* buffer = ogg_sync_buffer(sync, long(chunk));
        if (!buffer)
            return false;
        memcpy(buffer, data + *at, chunk);
        ogg_sync_wrote(sync, long(chunk));
        *at += chunk;
    }
}

// The rate of the page's first packet as a Vorbis identification header; 0
// when it is none.
long Decode_PageRate(ogg_page* page)
{
    ogg_stream_state stream;
    if (ogg_stream_init(&stream, ogg_page_serialno(page)) != 0)
        return 0;
    long rate = 0;
    ogg_packet packet;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    if (ogg_stream_pagein(&stream, page) == 0 && ogg_stream_packetout(&stream, &packet) == 1 &&
        vorbis_synthesis_headerin(&info, &comment, &packet) == 0)
        rate = info.rate;
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_stream_clear(&stream);
    return rate;
}

// The rate of the Vorbis identification header, read alone (the setup
// header's codebooks are what opening a decoder costs) from the first pages
// of the data's streams, where it may follow those of other streams; 0 when
// there is none. Data that cannot be opened says so when it plays.
long Decode_HeaderRate(const uint8_t* data, uint32_t size)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    long rate = 0;
    uint32_t at = 0;
    ogg_page page;
    while (rate == 0 && Decode_NextPage(&sync, data, size, &at, &page) && ogg_page_bos(&page))
        rate = Decode_PageRate(&page);
    ogg_sync_clear(&sync);
    return rate;
}

bool Decode_Open(SOggChannel* channel, OggErrorText* errors)
{
    cAudio_Sound* sound = channel->sound;
    if (sound->streamed)
        return sound->resolvedPath && Ogg_OpenFile(sound->resolvedPath, channel, errors);
    channel->memory = {sound->compressedData, sound->compressedSize, 0};
    const int result = ov_open_callbacks(&channel->memory, &channel->decoder, nullptr, 0, g_OggMemoryCallbacks);
    if (result != 0) {
        OggError_Append(errors, "ov_open_callbacks error %d\n", result);
        return false;
    }
    channel->decoderOpen = true;
    channel->state = OGG_STATE_OPENED;
    return true;
}

}  // namespace

const ov_callbacks g_OggMemoryCallbacks = {Decode_Read, Decode_Seek, Decode_Close, Decode_Tell};

void OggError_Append(OggErrorText* errors, const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    Decode_Record(errors, line, true);
}

void OggError_Note(OggErrorText* errors, const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    Decode_Record(errors, line, false);
}

void OggError_Print(OggErrorText* errors, int32_t index)
{
    MutexGuard guard(errors->mutex);
    if (errors->text[0]) {
        g_pErrorConsole->Output("ThreadIndex:(%d): ", int(index));
        g_pErrorConsole->Output("%s", errors->text);
    }
    errors->text[0] = '\0';
    errors->flag = false;
}

bool Ogg_OpenFile(const char* path, SOggChannel* channel, OggErrorText* errors)
{
    FILE* file = LoadSave_OpenFile(path, "rb");
    if (!file) {
        OggError_Append(errors, "Could not open Ogg file %s\n", path);
        return false;
    }
    const int result = ov_open(file, &channel->decoder, nullptr, 0);
    if (result != 0) {
        OggError_Append(errors, "ov_open error %d\n", result);
        fclose(file);
        return false;
    }
    channel->decoderOpen = true;
    channel->state = OGG_STATE_OPENED;
    return true;
}

bool OggChannel_OpenSound(SOggChannel* channel, OggErrorText* errors)
{
    if (!Decode_Open(channel, errors))
        return false;
    // A file may have changed since its sound was taken.
    const vorbis_info* info = ov_info(&channel->decoder, -1);
    if (!info || Ogg_RateIsPlayable(info->rate))
        return true;
    OggError_Append(errors, "Ogg sound %s has a sample rate of %ld Hz, which cannot be played\n",
                    Decode_Name(channel->sound), info->rate);
    OggChannel_CloseDecoder(channel);
    channel->state = OGG_STATE_IDLE;
    return false;
}

void OggChannel_CloseDecoder(SOggChannel* channel)
{
    if (channel->decoderOpen)
        ov_clear(&channel->decoder);
    channel->decoderOpen = false;
    channel->info = nullptr;
}

uint32_t DecompressOgg(cAudio_Sound* sound)
{
    if (!sound || !sound->compressedData)
        return 0;
    Console_Printf("Decoding ogg %s ...\n", Decode_Name(sound));
    OggMemorySource memory{sound->compressedData, sound->compressedSize, 0};
    OggVorbis_File decoder;
    const int result = ov_open_callbacks(&memory, &decoder, nullptr, 0, g_OggMemoryCallbacks);
    if (result != 0) {
        Console_Printf("Error %d opening ogg stream for %s\n", result, Decode_Name(sound));
        return 0;
    }
    const vorbis_info* info = ov_info(&decoder, -1);
    if (info && !Ogg_RateIsPlayable(info->rate)) {
        Decode_Refuse(sound, info->rate);
        ov_clear(&decoder);
        return 0;
    }
    const int channels = info ? info->channels : 1;
    const int32_t played = Ogg_PlayedChannels(channels);
    const int64_t total = ov_pcm_total(&decoder, -1);
    const int64_t expected = total * 2 * played;
    auto* block = expected > 0 && expected <= INT32_MAX ? static_cast<uint8_t*>(LX_ALLOC(uint64_t(expected), false))
                                                        : nullptr;
    if (!block) {
        Console_Printf("ERROR: failed to allocate buffer of %d bytes for sound %s\n", int(expected),
                       Decode_Name(sound));
        ov_clear(&decoder);
        return 0;
    }
    const int32_t decoded = Decode_All(&decoder, played, block, int32_t(expected));
    if (decoded != expected)
        Console_Printf("Ogg unexpected decompressed size: %d (expected: %d)\n", int(decoded), int(expected));
    const int32_t rate = info ? int32_t(info->rate) : 0;
    ov_clear(&decoder);
    if (decoded <= 0) {
        MemoryManager_Free(block);
        return 0;
    }
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, Ogg_PlayedFormat(channels), block, decoded, rate);
    if (Audio_CheckALError("DecompressOgg: alBufferData") != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        MemoryManager_Free(block);
        return 0;
    }
    return buffer;
}

void Ogg_ReadInfo(cAudio_Sound* sound)
{
    // The load thread writes a loading group's data and paths until the
    // main thread ends the load.
    const AudioGroup* audioGroup = AudioGroupSet_Get(sound->group);
    if (audioGroup && audioGroup->state == AUDIO_GROUP_LOADING)
        return;
    SOggChannel channel;
    channel.sound = sound;
    if (sound->streamed && !Decode_ResolvePath(sound))
        return;
    // A sound of a group that is not loaded has no data to read.
    if (!sound->streamed && !sound->compressedData)
        return;
    if (!Decode_Open(&channel, nullptr))
        return;
    const vorbis_info* info = ov_info(&channel.decoder, -1);
    if (info && !Ogg_RateIsPlayable(info->rate)) {
        Decode_Refuse(sound, info->rate);
        return;
    }
    const int64_t total = ov_pcm_total(&channel.decoder, -1);
    sound->sampleRate = info ? int32_t(info->rate) : 0;
    sound->channels = info ? info->channels : 1;
    // An unknown total stays the decoder's answer, so that it is not asked again.
    sound->totalSamples = total;
    sound->length = total == OV_EINVAL || sound->sampleRate == 0 ? 0.0f : float(total) / float(sound->sampleRate);
}

void Ogg_ResolveAndReadInfo(cAudio_Sound* sound)
{
    if (sound && !sound->refused && (sound->sampleRate == 0 || sound->totalSamples == 0))
        Ogg_ReadInfo(sound);
}

void Ogg_CheckRate(cAudio_Sound* sound)
{
    if (sound->streamed || !sound->compressedData)
        return;
    const long rate = Decode_HeaderRate(sound->compressedData, sound->compressedSize);
    if (rate != 0 && !Ogg_RateIsPlayable(rate))
        Decode_Refuse(sound, rate);
}

bool Ogg_IsRefused(cAudio_Sound* sound)
{
    if (sound->streamed && sound->sampleRate == 0)
        Ogg_ResolveAndReadInfo(sound);
    return sound->refused;
}
