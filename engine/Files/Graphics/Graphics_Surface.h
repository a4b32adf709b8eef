// Surfaces: render-target texture pages by handle. Filled by the surfaces;
// the device only frees them all when it is torn down or reset.
#pragma once

void Surface_FreeAll();
