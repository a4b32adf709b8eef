// MD5 and SHA-1 digests of texts and files as hexadecimal text, and base64.
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Checksum.h"
#include "Files/Base/UTF8.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/String_Text.h"
#include "Files/Function/Vexa/Vexa_Rows.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kDigestPathCapacity = 2048;
constexpr size_t kDigestChunk = 2048;
constexpr size_t kReadBlock = size_t(1) << 16;

// A digest being taken; nothing when OpenSSL has no context to give.
class Digest {
public:
    explicit Digest(const EVP_MD* kind) : m_context(EVP_MD_CTX_new())
    {
        if (m_context)
            EVP_DigestInit_ex(m_context, kind, nullptr);
    }
    ~Digest() { EVP_MD_CTX_free(m_context); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void Update(const void* bytes, size_t count)
    {
        if (m_context)
            EVP_DigestUpdate(m_context, bytes, count);
    }
    // Lower-case hex, two digits per byte in digest order: MD5's "%02x" per
    // byte and SHA-1's "%08x" per big-endian word come out the same.
    std::string Hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!m_context || EVP_DigestFinal_ex(m_context, digest, &length) != 1)
            return {};
        std::string hex(size_t(2 * length), '0');
        for (unsigned int i = 0; i < length; ++i)
            snprintf(&hex[2 * i], 3, "%02x", digest[i]);
        return hex;
    }

private:
    EVP_MD_CTX* m_context;
};

// The text as 16-bit units, low byte first: a code point above U+FFFF as
// its low 16 bits, then its high 16 bits.
std::string UnicodeBytes(const char* text)
{
    std::string bytes;
    auto unit = [&bytes](uint32_t value) {
        bytes.push_back(char(value & 0xFF));
        bytes.push_back(char((value >> 8) & 0xFF));
    };
    const char* cursor = text;
    while (*cursor) {
        const uint32_t code = UTF8_GetChar(&cursor);
        unit(code & 0xFFFF);
        if (code >= 0x10000)
            unit(code >> 16);
    }
    return bytes;
}

// The save-area copy, fed to the digest in chunks of at most 2048 bytes;
// false when it cannot be opened.
bool DigestSaveFile(const char* name, Digest* digest)
{
    char path[kDigestPathCapacity];
    LoadSave_ResolveWritePath(path, kDigestPathCapacity, name);
    FILE* file = path[0] ? LoadSave_OpenFile(path, "rb") : nullptr;
    if (!file)
        return false;
    fseek(file, 0, SEEK_END);
    long left = ftell(file);
    fseek(file, 0, SEEK_SET);
    // Large reads go straight from the system into the block.
    std::vector<char> block(kReadBlock);
    while (left > 0) {
        const size_t read = fread(block.data(), 1, left < long(kReadBlock) ? size_t(left) : kReadBlock, file);
        if (read == 0)
            break;
        for (size_t at = 0; at < read; at += kDigestChunk)
            digest->Update(block.data() + at, std::min(kDigestChunk, read - at));
        left -= long(read);
    }
    fclose(file);
    return true;
}

// The bundle's copy whole; false when it cannot be read.
bool DigestBundleFile(const char* name, Digest* digest)
{
    int32_t size = 0;
    ScopedText bytes(reinterpret_cast<char*>(LoadSave_ReadBundleFile(name, &size)));
    if (!bytes.text)
        return false;
    digest->Update(bytes.text, size_t(size));
    return true;
}

// The file's digest, the save area's copy before the bundle's; empty when
// neither can be read.
std::string FileDigest(const char* name, const EVP_MD* kind)
{
    Digest digest(kind);
    bool read = false;
    if (LoadSave_SaveFileExists(name))
        read = DigestSaveFile(name, &digest);
    else if (LoadSave_FileExistsInBundle(name))
        read = DigestBundleFile(name, &digest);
    return read ? digest.Hex() : std::string();
}

std::string TextDigest(const std::string& bytes, const EVP_MD* kind)
{
    Digest digest(kind);
    digest.Update(bytes.data(), bytes.size());
    return digest.Hex();
}

const char* TextArg(int argc, RValue* args)
{
    return argc > 0 ? Arg_GetString(args, 0) : "";
}

template <const EVP_MD* (*Kind)()>
void F_StringUtf8(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetString(result, TextDigest(TextArg(argc, args), Kind()).c_str());
}

template <const EVP_MD* (*Kind)()>
void F_StringUnicode(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetString(result, TextDigest(UnicodeBytes(TextArg(argc, args)), Kind()).c_str());
}

template <const EVP_MD* (*Kind)()>
void F_File(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetString(result, FileDigest(TextArg(argc, args), Kind()).c_str());
}

void F_Base64Encode(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const char* text = TextArg(argc, args);
    const uint64_t length = strlen(text);
    // Four characters for every three bytes begun; none past the string limit.
    const uint64_t encoded = (length + 2) / 3 * 4;
    RefString* record = String_NewRecord(encoded);
    if (!record)
        return;
    base64_encode(text, int(length), record->text, encoded + 1);
    Result_SetRecord(result, record);
}

void F_Base64Decode(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const char* text = TextArg(argc, args);
    const uint64_t capacity = 3 * uint64_t(strlen(text)) / 4 + 4;
    char* decoded = static_cast<char*>(LX_ALLOC(capacity, true));
    // The last byte stays 0 whatever the text holds.
    base64_decode(text, capacity - 1, decoded, false);
    Result_SetText(result, decoded);
}

const BuiltinRow kVexaHashRows[] = {
    {"base64_encode", F_Base64Encode, 1, 0},
    {"base64_decode", F_Base64Decode, 1, 0},
    {"md5_string_unicode", F_StringUnicode<EVP_md5>, 1, 0},
    {"md5_string_utf8", F_StringUtf8<EVP_md5>, 1, 0},
    {"md5_file", F_File<EVP_md5>, 1, 0},
    {"sha1_string_unicode", F_StringUnicode<EVP_sha1>, 1, 0},
    {"sha1_string_utf8", F_StringUtf8<EVP_sha1>, 1, 0},
    {"sha1_file", F_File<EVP_sha1>, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_VexaHashRows = kVexaHashRows;
