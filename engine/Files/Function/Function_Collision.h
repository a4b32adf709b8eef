// The collision query builtins and their list forms.
#pragma once

#include "Files/Code/Builtin.h"

// Only pointers to the list appear in this header, so includers need not pull in its definition.
class CDS_List;

// Arguments are x, y, obj, prec and notme.
void F_CollisionPoint(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// A list form takes the arguments of its plain form, then the list and the ordered flag. Its
// result is a count and not an instance.
void F_CollisionPointList(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_CollisionRectangle(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_CollisionRectangleList(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The shape is given as centre x, centre y and radius, so obj comes at args[3] instead of args[4].
void F_CollisionCircle(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_CollisionCircleList(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The ellipse is given by the corners of its bounding box.
void F_CollisionEllipse(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_CollisionEllipseList(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_CollisionLine(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_CollisionLineList(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The instance forms take no prec or notme; obj follows x and y directly.
void F_InstancePosition(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstancePositionList(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstancePlace(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstancePlaceList(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Takes only x and y; there is no target to choose.
void F_PlaceFree(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The target in args[2] may be left out.
void F_PlaceEmpty(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Here and in F_PositionMeeting a target of -1 means self and -2 means other.
void F_PlaceMeeting(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_PositionEmpty(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_PositionMeeting(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// position_meeting for compiled code.
bool LXL_position_meeting(VXObjectBase* self, VXObjectBase* other, float x, float y, int32_t obj);

// Appends the instances of a query's list to a script's ds_list: in the
// order found, or nearest to (x, y) first.
void Collision_FillList(CDS_List* destination, const CDS_List* found, bool ordered, float x, float y);
