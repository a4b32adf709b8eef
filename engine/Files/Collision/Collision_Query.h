// The cores of the collision, position and place queries. A target is -3
// (every active instance), an object index (its instances and those of its
// descendants) or an instance id (100000 and above). With an output list
// every hit is appended as a pointer value and the result is null; without
// one the first hit is the result.
#pragma once

#include <cstdint>

#include "Files/Object/InstanceTarget.h"

class CDS_List;
class CInstance;
class VXObjectBase;

constexpr int32_t TARGET_FIRST_ID = 100000;

CInstance* Command_CollisionPoint(VXObjectBase* self, float x, float y, int32_t target, bool precise, bool notme,
                                  CDS_List* list);
CInstance* Command_CollisionRectangle(VXObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notme, CDS_List* list);
// The ellipse inscribed in the rectangle.
CInstance* Command_CollisionEllipse(VXObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notme, CDS_List* list);
CInstance* Command_CollisionLine(VXObjectBase* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notme, CDS_List* list);
// Always precise; self may be found.
CInstance* Command_InstancePosition(float x, float y, int32_t target, CDS_List* list);
bool Command_PositionMeeting(float x, float y, int32_t target);
// Self placed at (x, y) for the test and put back after.
CInstance* Command_InstancePlace(VXObjectBase* self, float x, float y, int32_t target, CDS_List* list);
bool Command_PlaceMeeting(VXObjectBase* self, float x, float y, int32_t target);
// True when nothing of the target (no solid instance) would touch self at (x, y).
bool Command_PlaceEmpty(VXObjectBase* self, float x, float y, int32_t target);
bool Command_PlaceFree(VXObjectBase* self, float x, float y);
// position_meeting: through the collision tree when the target allows it;
// the tree box is truncated under integer collision coordinates.
bool Collision_PositionMeeting(float x, float y, int32_t target);

// Appends the instance to a query's output list as a pointer value.
void Collision_AppendInstance(CDS_List* list, CInstance* instance);
