/*
 * Keeps the game's settings and tests their flag bits by mask.
 */
#include "Lumbrix/Options.h"

OptionSettings g_Options;

bool Option_Is(uint32_t bit)
{
    return (g_Options.flags & bit) != 0;
}
