#include "Lumbrix/CommandLine.h"

CommandLineSettings g_CommandLine;
char* g_GameFilePath = nullptr;
bool g_ShowErrors = true;
char** g_Arguments = nullptr;
int32_t g_ArgumentCount = 0;
