// The shared prototypes of plain structs and of native engine classes.
#include "Files/Code/Value/StructPrototype.h"

#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Names.h"

namespace {

constexpr uint32_t kMethodMemberFlags = FLAG_CONFIGURABLE | FLAG_WRITABLE;

VXObjectBase* g_ObjectPrototype = nullptr;

// The list is a function-local static, so it exists from the first call on, whatever order static
// objects are built in. It stores the addresses of the holder variables, not the prototypes,
// because StructPrototype_ForgetAll has to null them.
std::vector<VXObjectBase**>& Holders()
{
    static std::vector<VXObjectBase**> holders;
    return holders;
}

void InstallHooks(VXObjectBase* object)
{
    object->getOwnProperty = JS_GetOwnPropertyDefault;
    object->deleteProperty = JS_DeletePropertyDefault;
    object->defineOwnProperty = JS_DefineOwnPropertyDefault;
}

// An extensible struct without prototype, with a native "toString" and the get hook only.
VXObjectBase* NewPrototype(const char* className, BuiltinFunction toString)
{
    // Made without a slot array, so GetSlot keeps its members in the map whatever their ids.
    VXObjectBase* prototype = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    prototype->flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->className = className;
    prototype->AddObject("toString", Function_CreateNative(toString, 0, false), kMethodMemberFlags);
    prototype->getOwnProperty = JS_GetOwnPropertyDefault;
    return prototype;
}

// A builtin variable's name keeps its registry index as the slot id.
int32_t NativeVariableSlot(VXObjectBase* object, const char* name)
{
    // Index 0 is a valid builtin, hence the test for zero or more; other names get a slot id
    // through the variable name tables.
    const int32_t builtin = Variable_BuiltIn_Find(name);
    return builtin >= 0 ? builtin : Variable_FindOrAllocSlot(object, name);
}

// The property serves the objects of the class, which hold its name.
void StoreProperty(VXObjectBase* prototype, const VXObjectBase::NativeVariable& record, const char* className)
{
    VXObjectBase* property = Property_CreateForClass(nullptr, record.getter, record.setter, className);
    RValue* cell = prototype->GetSlot(NativeVariableSlot(prototype, record.name));
    RValue_Free(cell);
    cell->obj = property;
    cell->flags = 0;
    cell->kind = VALUE_OBJECT;
    // The prototype may outlive several collections before it gets this link, so the collector is
    // told of it.
    GC_WriteBarrier(prototype, property);
}

}  // namespace

void VXObjectBase::SetupAsStruct()
{
    flags |= OBJECT_FLAG_EXTENSIBLE;
    className = "Object";
    InstallHooks(this);
    if (!g_ObjectPrototype) {
        g_ObjectPrototype = NewPrototype("[[Object]]", Struct_DefaultToString);
        // Called after the holder is filled, because it reads the holder to find the object to
        // root.
        StructPrototype_Keep(&g_ObjectPrototype);
    }
    prototype = g_ObjectPrototype;
    GC_WriteBarrier(this, prototype);
}

// The records are read only while the holder is empty; later calls link to the prototype already
// there and ignore theirs. With a null holder the object gets its hooks and class name, and its
// prototype stays as it was.
void VXObjectBase::SetupPrototype(VXObjectBase** holder, const char* name, const char* prototypeClassName,
                                  const NativeVariable* records, int recordCount)
{
    flags |= OBJECT_FLAG_EXTENSIBLE;
    InstallHooks(this);
    className = name;
    if (!holder)
        return;
    if (!*holder) {
        VXObjectBase* shared = NewPrototype(prototypeClassName, Struct_ToString);
        for (int i = 0; i < recordCount; ++i)
            StoreProperty(shared, records[i], name);
        *holder = shared;
        StructPrototype_Keep(holder);
    }
    prototype = *holder;
    GC_WriteBarrier(this, prototype);
}

void StructPrototype_Keep(VXObjectBase** holder)
{
    GC_AddRoot(*holder);
    Holders().push_back(holder);
}

void StructPrototype_ForgetAll()
{
    for (VXObjectBase** holder : Holders()) {
        // The root is removed through the holder, so this comes before the holder is nulled.
        GC_RemoveRoot(*holder);
        *holder = nullptr;
    }
    Holders().clear();
}
