// Libraries that "options.ini" asks to run before the window and the
// graphics exist.
#pragma once

constexpr const char* EXTENSION_PREGRAPHICS_EXPORT = "PreGraphicsInitialisation";

// Loads the first file of a "|"-separated list that the game has and calls
// its export with the argument text; a line on the debug console when the
// game has none of them.
void Extension_PreGraphicsInit(const char* fileList, const char* exportName, const char* argument);
