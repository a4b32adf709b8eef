// The script face of evaluation nodes. Nodes show scripts no values: each
// call leaves what it is given as it is.
#include "Files/Sequence/TrackEval_Types.h"

RValue& TrackEvalNode_GetMember(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}

RValue& TrackEvalNode_SetMember(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}
