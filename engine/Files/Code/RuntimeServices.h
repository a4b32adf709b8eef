// What the script runtime asks of the layers above it: instances and
// objects, extension functions, and the runner's error path. The world and
// start-up install their own at start-up; until then the runtime answers as
// a runner without instances: self, other and the global object only.
#pragma once

#include <cstdint>

struct RValue;
struct WithIterator;
class VXObjectBase;

struct RuntimeServices {
    // The first object a target number selects: self, other, the global
    // object, the first instance of an object or the instance with an id.
    VXObjectBase* (*firstOfTarget)(VXObjectBase* self, VXObjectBase* other, int32_t target);
    // The id of an instance; -1 for any other object.
    int32_t (*instanceId)(const VXObjectBase* object);
    // Starts a with block over every instance of the room (-3), the
    // instances of an object or the instance with an id (WithIterator_Begin's result).
    int32_t (*beginWith)(WithIterator* it, VXObjectBase** self, VXObjectBase** other, int32_t target);
    // The interpreter's access to a variable through a target number.
    bool (*getOnTarget)(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow);
    bool (*setOnTarget)(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value);
    // The text that names a target in messages.
    const char* (*describeTarget)(VXObjectBase* self, VXObjectBase* other, int32_t target, int32_t id);
    // The name of an object index, "<undefined>" for none.
    const char* (*objectName)(int32_t objectIndex);
    // The index of an extension function, or -1.
    int32_t (*findExtensionFunction)(const char* name);
    // Calls extension function id with the arguments into result; false
    // (result untouched) when the id names no callable function.
    bool (*callExtensionFunction)(VXObjectBase* self, VXObjectBase* other, int32_t id, int32_t argc, RValue* args,
                                  RValue* result);
    // Records and shows a runtime error; a fatal one ends the game.
    void (*showError)(const char* text, bool fatal);
    // A message box for errors that stop start-up or a registration.
    int (*messageBox)(const char* text);
    // Drains the window's messages while code runs long.
    void (*processMessages)();
    // Destroys the physics body an instance leaving the roots still has.
    void (*releaseInstanceBody)(VXObjectBase* object);
    // The object name of an instance whose object is managed (rollback);
    // null for any other object.
    const char* (*managedObjectName)(const VXObjectBase* object);
    // The object name of the instance a reference names when that instance
    // exists and is not managed; null for any other value.
    const char* (*unmanagedReferenceName)(const RValue* value);
};

extern RuntimeServices g_RuntimeServices;
