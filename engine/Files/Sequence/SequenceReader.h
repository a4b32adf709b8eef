// The checked reads of a sequence record: every offset, count, string and
// section lies inside the file, else the load fails naming the sequence.
// All words are little-endian 32-bit; offsets count from the file start.
#pragma once

#include <cstdint>
#include <string>

class CSequenceBaseTrack;

constexpr uint32_t SEQUENCE_TRACK_HEADER_BYTES = 32;
// Key, length, stretch, disabled and the channel record count.
constexpr uint32_t SEQUENCE_KEYFRAME_HEAD_BYTES = 20;

struct SequenceReader {
    // The file image the offsets count from.
    uint8_t* image;
    // Names the sequence in the messages of a corrupt file.
    std::string owner;

    // Fails the load: "<owner>: <what>".
    [[noreturn]] void Fail(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // The bytes at `at`, checked to lie inside the file; `at` moves past them.
    uint8_t* Take(uint8_t*& at, uint64_t bytes, const char* what) const;
    uint32_t Word(uint8_t*& at, const char* what) const;
    // Fails unless count items of at least itemBytes each can follow `at`;
    // a negative count never can.
    void CheckCount(const uint8_t* at, int32_t count, uint32_t itemBytes, const char* what) const;
    // The NUL-terminated text at an offset, null for 0.
    const char* Text(uint32_t offset, const char* what) const;
    // A copy of the text at an offset (owned by the caller), null for 0.
    char* CopyText(uint32_t offset, const char* what) const;
};

// Reads one track record at `at` with its children and keyframe section and
// moves `at` past it. depth counts the tracks above it.
CSequenceBaseTrack* SequenceTrack_Create(const SequenceReader& reader, uint8_t*& at, int32_t depth);
