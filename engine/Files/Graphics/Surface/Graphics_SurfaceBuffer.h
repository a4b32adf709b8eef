// Surfaces as buffers copy their pixels.
#pragma once

// Gives buffers the surfaces; start-up calls it before any code runs.
void Graphics_InstallBufferServices();
