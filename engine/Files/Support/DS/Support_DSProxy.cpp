/*
 * Ties the values held in ds structures to the garbage collector. The first array, object or
 * accessor stored makes a rooted proxy, and marking that proxy passes on to the owner's own values
 * according to its kind. A store makes the proxy before copying, and the copy keeps it on the root
 * stack while the cell is assigned. Detaching only unroots the proxy; deletion is left to its free
 * methods.
 */
#include "Files/Support/DS/Support_DSProxy.h"

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSGrid.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/DS/Support_DSPriority.h"
#include "Files/Support/DS/Support_DSQueue.h"
#include "Files/Support/DS/Support_DSStack.h"

DS_GCProxy::DS_GCProxy(int32_t proxyKind, void* proxyOwner)
    : VXObjectBase(0, VALUE_UNSET), kind(proxyKind), owner(proxyOwner)
{
    RegisterWithCollector();
    objectKind = OBJECT_KIND_CONTAINER;
    GC_AddRoot(this);
}

bool DS_GCProxy::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    // Worker threads fill maps under the mutex while the main thread marks.
    DsMutexGuard guard;
    switch (kind) {
    case DS_KIND_MAP:
        static_cast<CDS_Map*>(owner)->MarkValues();
        break;
    case DS_KIND_LIST:
        static_cast<CDS_List*>(owner)->MarkValues();
        break;
    case DS_KIND_STACK:
        static_cast<CDS_Stack*>(owner)->MarkValues();
        break;
    case DS_KIND_QUEUE:
        static_cast<CDS_Queue*>(owner)->MarkValues();
        break;
    case DS_KIND_GRID:
        static_cast<CDS_Grid*>(owner)->MarkValues();
        break;
    case DS_KIND_PRIORITY:
        static_cast<CDS_Priority*>(owner)->MarkValues();
        break;
    // A detached proxy has kind -1 and ends up here, so its null owner is not dereferenced.
    default:
        break;
    }
    return true;
}

void DS_GCProxy::Free(bool recycle)
{
    FreeMembers(recycle, nullptr);
    delete this;
}

void DS_GCProxy::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    FreeMembers(recycle, queue);
    delete this;
}

void DSProxy_EnsureFor(DS_GCProxy** proxy, int32_t kind, void* owner, const RValue* value)
{
    if (!*proxy && DS_NeedsProxy(value))
        *proxy = new DS_GCProxy(kind, owner);
}

void DSProxy_EnsureLike(DS_GCProxy** proxy, int32_t kind, void* owner, const DS_GCProxy* source)
{
    // Only the source's proxy is consulted, not its values, so this can run without looking at a
    // single cell.
    if (!*proxy && source)
        *proxy = new DS_GCProxy(kind, owner);
}

void DSProxy_Detach(DS_GCProxy** proxy)
{
    DS_GCProxy* detached = *proxy;
    if (!detached)
        return;
    // Cut off from the structure before leaving the root set: the proxy outlives this call, and a
    // later mark must not reach an owner that is gone.
    detached->kind = -1;
    detached->owner = nullptr;
    GC_RemoveRoot(detached);
    *proxy = nullptr;
}

void DS_CopyInto(RValue* cell, const RValue* value, DS_GCProxy* proxy)
{
    if (!proxy) {
        RValue_Assign(cell, value);
        return;
    }
    GCRootScope root(proxy);
    RValue_Assign(cell, value);
}

void DS_Store(RValue* cell, const RValue* value, DS_GCProxy** proxy, int32_t kind, void* owner)
{
    // Must come first, since it may fill in the pointer the copy reads; a plain value can leave it
    // null.
    DSProxy_EnsureFor(proxy, kind, owner, value);
    DS_CopyInto(cell, value, *proxy);
}

void DS_CopyOut(RValue* result, const RValue* value)
{
    RValue_Assign(result, value);
    result->kind &= DS_KIND_WORD_MASK;
}
