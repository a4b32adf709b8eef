// The system variables: what script code reads of the platform it runs on.
#pragma once

// Registers os_type, os_device, os_version, os_browser, browser_width and
// browser_height, all read-only; the game-variable registrar ends with it.
void VexaFunctions_InitVariables();
