/*
 * Defines Surface_FreeAll with an empty body, so calls have no effect.
 */
#include "Files/Graphics/Graphics_Surface.h"

void Surface_FreeAll() {}
