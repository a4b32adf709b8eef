#include "Files/Background/Background_Draw.h"

void CBackground::DrawTiled(float, float, float, float, bool, bool, const GR_Area&, uint32_t, float) { }

void CBackground::DrawPart(float, float, float, float, float, float, float, float, uint32_t, float) { }

CBackground* Background_Get(int32_t)
{
    return nullptr;
}
