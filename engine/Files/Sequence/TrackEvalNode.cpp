#include "Files/Sequence/TrackEvalNode.h"

#include "Files/Code/GC/GC.h"
#include "Files/Graphics/Matrix.h"
#include "Files/Sequence/SequenceTrack.h"

bool TrackEvalNode::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    for (VXObjectBase* linked : {static_cast<VXObjectBase*>(track), static_cast<VXObjectBase*>(nextSibling),
                                 static_cast<VXObjectBase*>(parent), static_cast<VXObjectBase*>(firstChild)}) {
        if (linked)
            GC_MarkGray(linked, false);
    }
    return true;
}

// Track values are not evaluated: the nodes keep what script code wrote.
void TrackEvalNode_Evaluate(SequenceManager*, CLayerSequenceElement*, CSequence*, CSequenceInstance*, TrackEvalNode**,
                            VXObjectBase*, Matrix*, CSequenceBaseTrack*, CSequenceBaseTrack*, float, float, float, bool)
{ }

void TrackEvalNode_BuildMatrix(Matrix* matrix, float posx, float posy, float scalex, float scaley, float rotation,
                               float xorigin, float yorigin)
{
    Matrix local;
    Matrix_Identity(&local);
    if (xorigin != 0.0f || yorigin != 0.0f) {
        local.m[3][0] = -xorigin;
        local.m[3][1] = -yorigin;
    }
    Matrix step;
    Matrix_Identity(&step);
    step.m[0][0] = scalex;
    step.m[1][1] = scaley;
    Matrix_Multiply(&local, local, step);
    Matrix_BuildRotationZ(&step, rotation);
    Matrix_Multiply(&local, local, step);
    Matrix_Identity(&step);
    step.m[3][0] = posx;
    step.m[3][1] = posy;
    Matrix_Multiply(&local, local, step);
    Matrix_Multiply(matrix, *matrix, local);
}
