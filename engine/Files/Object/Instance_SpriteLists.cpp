#include "Files/Object/Instance_SpriteLists.h"

#include <unordered_map>

#include "Files/Collision/CollisionTree.h"
#include "Files/Object/Instance.h"

namespace {

// A list head for each sprite index that has instances; the nodes of the map
// never move, so the heads stay where the links point.
std::unordered_map<int32_t, InstanceLink>& Heads()
{
    static std::unordered_map<int32_t, InstanceLink> heads;
    return heads;
}

uint64_t g_SpriteChanges = 0;

void Leave(InstanceLink* link, int32_t* filed)
{
    if (*filed < 0)
        return;
    InstanceLink_Unlink(link);
    std::unordered_map<int32_t, InstanceLink>& heads = Heads();
    const auto head = heads.find(*filed);
    if (head != heads.end() && InstanceLink_IsEmpty(&head->second))
        heads.erase(head);
    *filed = -1;
}

void Refile(InstanceLink* link, int32_t* filed, int32_t sprite)
{
    if (*filed == sprite)
        return;
    Leave(link, filed);
    if (sprite < 0)
        return;
    const auto [head, made] = Heads().try_emplace(sprite);
    if (made)
        InstanceLink_Init(&head->second, nullptr);
    InstanceLink_PushBack(&head->second, link);
    *filed = sprite;
}

}  // namespace

void CInstance::FileSprites()
{
    if (m_engineRecordsReleased)
        return;
    Refile(&spriteLink, &filedSprite, spriteIndex);
    Refile(&maskLink, &filedMask, maskIndex);
}

void InstanceSprites_Unfile(CInstance* instance)
{
    Leave(&instance->spriteLink, &instance->filedSprite);
    Leave(&instance->maskLink, &instance->filedMask);
}

void InstanceSprites_MarkBoxes(int32_t sprite)
{
    ++g_SpriteChanges;
    const auto head = Heads().find(sprite);
    if (head == Heads().end())
        return;
    const InstanceLink* end = &head->second;
    for (InstanceLink* link = end->next; link != end; link = link->next) {
        CInstance* instance = link->owner;
        instance->instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
        // The instances a persistent room keeps while another runs are in
        // no run: the tree they would join is another room's.
        if (instance->idMapEntries > 0)
            CollisionTree_MarkDirty(instance);
    }
}

uint64_t InstanceSprites_Changes()
{
    return g_SpriteChanges;
}
