#include "Files/Sequence/Sequence.h"

#include "Platform/MemoryManager.h"

CSequence::CSequence()
{
    objectKind = OBJECT_KIND_SEQUENCE;
}

CSequence::~CSequence()
{
    MemoryManager_Free(name);
}
