/*
 * Turns a skeleton payload into a SkeletonSprite by reading a header whose layout depends on the
 * version, and keeps the books on failures. A caller that finds the skeleton not loaded reports it
 * by sprite name, which raises the count; a later call turns the count into a single error. The
 * count and the runtime's last error text are the state these steps share.
 */
#include "Files/Sprite/Sprite_Skeleton.h"

#include <cstdio>

#include "Files/Animation/SkeletonSprite.h"
#include "Files/Animation/Skeleton_Error.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr const char* kBanner = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
// Seven 4-byte words for a single page image, the last one at offset 24; the paged layout stops
// after five.
constexpr uint64_t kSingleHeader = 28;
constexpr uint64_t kPagesHeader = 20;

int32_t g_LoadErrors = 0;

bool LoadVersion(SkeletonSprite* skeleton, int32_t version, const uint8_t* payload, uint64_t size)
{
    const uint64_t header = version <= 1 ? kSingleHeader : kPagesHeader;
    // Must come before the reads below, which rely on the whole header being present.
    if (size < header) {
        Skeleton_SetLastErrorText("the skeleton data's header runs past the end of the data");
        return false;
    }
    const uint32_t jsonLength = GameData_ReadU32(payload + 8);
    const uint32_t atlasLength = GameData_ReadU32(payload + 12);
    const uint32_t images = GameData_ReadU32(payload + 16);
    if (version >= 2)
        return SkeletonSprite_LoadFromData(skeleton, payload + header, size - header, jsonLength, atlasLength, images);
    return SkeletonSprite_LoadFromDataSingle(skeleton, payload + header, size - header, jsonLength, atlasLength, images,
                                             GameData_ReadS32(payload + 20), GameData_ReadS32(payload + 24));
}

}  // namespace

SkeletonSprite* Skeleton_LoadPayload(const uint8_t* payload, uint64_t size)
{
    // Data too short for a version word becomes -1 and takes the unknown-version path.
    const int32_t version = size >= 4 ? GameData_ReadS32(payload) : -1;
    if (version < 0 || version > 3) {
        Skeleton_FormatLastError("skeleton data version %d is not known", version);
        return nullptr;
    }
    SkeletonSprite* skeleton = SkeletonSprite_Create();
    // The result is not passed on: a failed load still returns the skeleton, so the caller has to
    // check whether it loaded.
    if (skeleton)
        LoadVersion(skeleton, version, payload, size);
    return skeleton;
}

void Skeleton_ReportLoadFailure(const char* spriteName)
{
    ++g_LoadErrors;
    char message[1024];
    // Built in a local buffer because the text quoted here is the last error text, which is
    // replaced just below. The precision holds the quoted part to 512 bytes of the 1024.
    const int written = snprintf(message, sizeof(message), "Skeleton Error Detected: %s - %.*s\n",
                                 spriteName ? spriteName : "", int(sizeof(message) / 2), Skeleton_LastErrorText());
    if (written < 0)
        return;
    Skeleton_SetLastErrorText(message);
    g_pErrorConsole->Output("%s", kBanner);
    g_pErrorConsole->Output("%s", kBanner);
    // Passed as an argument, not as the format, so a percent sign in a name or error is printed as
    // it stands.
    g_pErrorConsole->Output("%s", message);
    g_pErrorConsole->Output("%s", kBanner);
    g_pErrorConsole->Output("%s", kBanner);
}

int32_t Skeleton_LoadErrorCount()
{
    return g_LoadErrors;
}

void Skeleton_ResetLoadErrors()
{
    g_LoadErrors = 0;
}

void Skeleton_ReportLoadErrors()
{
    // The count is left as it is, so a second call prints again unless it was reset.
    if (g_LoadErrors == 0)
        return;
    Error_Print("Skeleton Errors Detected: %d errors found - last error:\n%s\n see console output for further errors",
                g_LoadErrors, Skeleton_LastErrorText());
}
