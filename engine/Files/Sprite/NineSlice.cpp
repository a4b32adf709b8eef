/*
 * Creates and frees the nine-slice settings object, and gives its draws a test for regions that do
 * more than stretch and a packed colour word.
 */
#include "Files/Sprite/NineSlice.h"

#include "Files/Code/GC/GC.h"

CNineSliceData::CNineSliceData() : VXObjectBase(0, VALUE_UNSET)
{
    RegisterWithCollector();
    objectKind = OBJECT_KIND_NINESLICE;
    NineSlice_SetupPrototype(this);
}

void CNineSliceData::Free(bool recycle)
{
    FreeMembers(recycle, nullptr);
    delete this;
}

void CNineSliceData::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    FreeMembers(recycle, queue);
    delete this;
}

bool CNineSliceData::AnyTiled() const
{
    for (int32_t mode : tilemode) {
        if (mode != NINESLICE_STRETCH)
            return true;
    }
    return false;
}

uint32_t NineSlice_ColourWord(uint32_t colour, float alpha)
{
    // The cast drops the fraction: 0.5 gives 127, while 2.0 gives 510, then 255.
    int32_t a = int32_t(alpha * 255.0f);
    if (a >= 256)
        a = 255;
    if (a < 0)
        a = 0;
    return (uint32_t(a) << 24) | (colour & 0xFFFFFF);
}
