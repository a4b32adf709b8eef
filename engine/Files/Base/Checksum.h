// Checksums and hashes over bytes and text, and base64 coding.
#pragma once

#include <cstddef>
#include <cstdint>

// Start-up calls this once, before any checksum is taken.
void CRC32_InitTable();
// The reflected CRC-32 register after the bytes, without the final inversion:
// "123456789" gives 0x340BC6D9, no bytes give 0xFFFFFFFF.
uint32_t CRC32_Update(const void* data, int length);
// The same over the text before its terminator; 0xFFFFFFFF for a null text.
uint32_t CRC32_String(const char* text);

// MurmurHash3, 32-bit x86 variant.
uint32_t Hash_Murmur3(const void* data, unsigned length, uint32_t seed);
// SipHash-1-3 under a 128-bit key: bytes chosen without the key cannot be
// made to share a hash, which a seed alone does not give.
uint64_t Hash_SipHash13(const void* data, size_t length, const uint64_t key[2]);
// Key functions of the string-keyed hash maps. A null text hashes as the empty one.
uint32_t CStr_Hash(const char* text);
bool CStr_Equals(const char* a, const char* b);

// Writes 4 * ceil(length / 3) characters and a terminator, or reports an error
// and writes no more than an empty text when outSize cannot hold them.
void base64_encode(const char* data, int length, char* out, size_t outSize);
// Decodes up to the first "=" or non-alphabet character, writing at most outSize bytes.
void base64_decode(const char* text, size_t outSize, char* out, bool terminate);
// The bytes base64_decode gives for the text: the data ends at the first "="
// (the padding the encoder writes) or non-alphabet character.
int base64_DecodedLength(const char* text);
