/*
 * Passes the frame start on to Start_Frame; View_ResetTable does nothing.
 */
#include "Files/Graphics/Graphics_Startup.h"

#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"

void View_ResetTable() { }

void Graphics_StartFrame()
{
    Start_Frame();
}
