// What the runner plays of an Ogg file's channels and rate: a mono file as
// mono, any other as 16-bit stereo, files of more than two channels mixed
// down by the Vorbis channel order; a rate an AL buffer cannot carry is
// refused.
#pragma once

#include <tremor/ivorbisfile.h>

#include <cstdint>

// 1 for a mono file, else 2.
int32_t Ogg_PlayedChannels(int32_t fileChannels);
// AL_FORMAT_MONO16 or AL_FORMAT_STEREO16.
uint32_t Ogg_PlayedFormat(int32_t fileChannels);
// From 1 to the largest signed 32-bit rate.
bool Ogg_RateIsPlayable(long rate);

// ov_read in the played layout of played channels: at most bytes bytes of
// whole frames, converted from the channels of the link they come from.
// The decoder's answer otherwise: 0 at the end, below 0 on an error.
long Ogg_ReadPlayed(OggVorbis_File* decoder, int32_t played, uint8_t* out, int32_t bytes, int* bitstream);
