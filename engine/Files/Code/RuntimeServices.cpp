/*
 * Fills the service table with defaults that need no world: lookups report nothing found, and the
 * two message functions write to the error console and return.
 */
#include "Files/Code/RuntimeServices.h"

#include "Files/Code/Value/Array.h"
#include "Platform/Console.h"

namespace {

constexpr int32_t kTargetSelf = -1;
constexpr int32_t kTargetOther = -2;
constexpr int32_t kTargetGlobal = -5;

// Object indexes and instance ids fall to the default: target 5 gives null, while -5 gives the
// global object.
VXObjectBase* FirstOfTarget(VXObjectBase* self, VXObjectBase* other, int32_t target)
{
    switch (target) {
    case kTargetSelf:
        return self;
    case kTargetOther:
        return other;
    case kTargetGlobal:
        return g_pGlobalObject;
    default:
        return nullptr;
    }
}

int32_t InstanceId(const VXObjectBase*)
{
    return -1;
}

int32_t BeginWith(WithIterator*, VXObjectBase**, VXObjectBase**, int32_t)
{
    return 0;
}

bool GetOnTarget(int32_t, int32_t, int32_t, RValue*, bool, bool)
{
    return false;
}

bool SetOnTarget(int32_t, int32_t, int32_t, const RValue*)
{
    return false;
}

const char* DescribeTarget(VXObjectBase*, VXObjectBase*, int32_t, int32_t)
{
    return "<unknown_object>";
}

const char* ObjectName(int32_t)
{
    return "<undefined>";
}

int32_t FindExtensionFunction(const char*)
{
    return -1;
}

bool CallExtensionFunction(VXObjectBase*, VXObjectBase*, int32_t, int32_t, RValue*, RValue*)
{
    // False tells the caller that result was not written.
    return false;
}

void ShowError(const char* text, bool)
{
    // The text goes in as an argument, so a percent sign in it prints as it is. The fatal flag has
    // no effect here.
    g_pErrorConsole->Output("ERROR!!! :: %s\n", text);
}

int MessageBox(const char* text)
{
    g_pErrorConsole->Output("%s\n", text);
    return 1;
}

void ProcessMessages() { }

void ReleaseInstanceBody(VXObjectBase*) { }

const char* NoManagedObject(const VXObjectBase*)
{
    return nullptr;
}

const char* NoUnmanagedReference(const RValue*)
{
    return nullptr;
}

}  // namespace

// Entries are matched by position, so keep them in the order of the struct's fields.
// FindExtensionFunction and MessageBox have the same type where int32_t is int, and swapping them
// would still compile.
RuntimeServices g_RuntimeServices = {
    FirstOfTarget,
    InstanceId,
    BeginWith,
    GetOnTarget,
    SetOnTarget,
    DescribeTarget,
    ObjectName,
    FindExtensionFunction,
    CallExtensionFunction,
    ShowError,
    MessageBox,
    ProcessMessages,
    ReleaseInstanceBody,
    NoManagedObject,
    NoUnmanagedReference,
};
