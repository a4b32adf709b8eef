/*
 * Hashes a salt together with the host's machine identifier and shapes the digest for the game.
 * Different salts give unrelated digests of the same machine.
 */
#include "Files/Platform/OS_MachineId.h"

#include <openssl/evp.h>

#include <cstdio>

#include "Platform/MemoryManager.h"
#include "host/system/MachineId.h"

namespace {

constexpr const char* kNotSupported = "NOT SUPPORTED";
// The game's identifier is keyed apart from every other use of the digest.
constexpr const char* kGameIdSalt = "lx-os-machine-id:";

// The digest thus exists even without an identifier, which is why OS_GetMachineId asks the host
// itself before using it.
std::string RawId()
{
    const std::string id = host::MachineId();
    return id.empty() ? kNotSupported : id;
}

// 8-4-4-4-12 hex digits of the digest's first 16 bytes.
std::string GuidForm(const std::string& hex)
{
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
        hex.substr(20, 12);
}

}  // namespace

std::string OS_MachineIdDigest(const char* salt)
{
    const std::string text = std::string(salt) + RawId();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    std::string hex(size_t(2 * length), '0');
    // Each call writes two digits and a terminator; the next pair overwrites that terminator, and
    // the last one falls on the string's own.
    for (unsigned int i = 0; i < length; ++i)
        snprintf(&hex[2 * i], 3, "%02x", digest[i]);
    return hex;
}

char* OS_GetMachineId()
{
    if (host::MachineId().empty())
        return MemAlloc_StrDup(kNotSupported);
    return MemAlloc_StrDup(GuidForm(OS_MachineIdDigest(kGameIdSalt)).c_str());
}
