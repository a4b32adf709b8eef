// A sequence instance: one playing copy of a sequence, owned by a sequence
// element of a room layer.
#pragma once

#include "Files/Sequence/SequenceBaseClass.h"

class CSequenceInstance : public CSequenceBaseClass {
public:
    CSequenceInstance() { objectKind = OBJECT_KIND_SEQUENCE_INSTANCE; }
};
