/*
 * Holds the parsed command line settings and looks up "key=value" tokens among the kept arguments.
 */
#include "Lumbrix/CommandLine.h"

#include <cstring>

CommandLineSettings g_CommandLine;
char* g_GameFilePath = nullptr;
bool g_ShowErrors = true;
char** g_Arguments = nullptr;
int32_t g_ArgumentCount = 0;

// The result points into the stored token and is not a copy. Key "-ga" also matches "-game=x" and
// gives "x".
const char* CommandLine_GetParameter(const char* key)
{
    const size_t length = strlen(key);
    for (int32_t i = 1; i < g_ArgumentCount; ++i) {
        const char* argument = g_Arguments[i];
        const char* equals = strchr(argument, '=');
        if (equals && strncmp(argument, key, length) == 0)
            return equals + 1;
    }
    return "";
}
