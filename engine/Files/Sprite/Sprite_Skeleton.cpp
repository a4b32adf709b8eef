#include "Files/Sprite/Sprite_Skeleton.h"

#include <cstdio>

#include "Files/Animation/Skeleton_Error.h"
#include "Platform/Console.h"

namespace {

constexpr const char* kBanner = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";

}  // namespace

void Skeleton_ReportLoadFailure(const char* spriteName)
{
    char message[1024];
    const int written = snprintf(message, sizeof(message), "Skeleton Error Detected: %s - %.*s\n",
                                 spriteName ? spriteName : "", int(sizeof(message) / 2), Skeleton_LastErrorText());
    if (written < 0)
        return;
    Skeleton_SetLastErrorText(message);
    g_pErrorConsole->Output("%s", kBanner);
    g_pErrorConsole->Output("%s", kBanner);
    g_pErrorConsole->Output("%s", message);
    g_pErrorConsole->Output("%s", kBanner);
    g_pErrorConsole->Output("%s", kBanner);
}
