#include "Win32/MessageBox.h"

#include "Platform/Log.h"

int Win32_MessageBox(const char* text)
{
    Log_Error("%s\n", text);
    return 1;
}
