// Outside bytes as "hiscore.dat": the reader must never read past what it was
// given, and the table it leaves must write back.
#include <cstdint>

#include "Files/Run/Run_Score.h"
#include "Platform/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (MemoryManager_Init(), true);
    (void)ready;
    HighScore_Init();
    HighScore_Decode(data, uint32_t(size));
    (void)HighScore_Encode();
    return 0;
}
