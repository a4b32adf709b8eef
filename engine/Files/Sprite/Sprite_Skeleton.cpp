#include "Files/Sprite/Sprite_Skeleton.h"

#include <cstdio>
#include <cstring>

#include "Platform/Console.h"

namespace {

constexpr const char* kBanner = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";

char g_LastError[1024] = "skeletal animation is not available in this runner";

}  // namespace

const char* Skeleton_LastErrorText()
{
    return g_LastError;
}

void Skeleton_ReportLoadFailure(const char* spriteName)
{
    char message[sizeof(g_LastError)];
    const int written = snprintf(message, sizeof(message), "Spine Error Detected: %s - %.*s\n",
                                 spriteName ? spriteName : "", int(sizeof(g_LastError) / 2), g_LastError);
    if (written < 0)
        return;
    memcpy(g_LastError, message, sizeof(message));
    g_pErrorConsole->Output("%s", kBanner);
    g_pErrorConsole->Output("%s", kBanner);
    g_pErrorConsole->Output("%s", message);
    g_pErrorConsole->Output("%s", kBanner);
    g_pErrorConsole->Output("%s", kBanner);
}
