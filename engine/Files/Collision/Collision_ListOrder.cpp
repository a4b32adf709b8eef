/*
 * Copies each found instance's id and squared distance from (x, y) into a scratch array, sorts
 * that on request and returns the ids, leaving the query's list as it was.
 */
#include "Files/Collision/Collision_ListOrder.h"

#include <algorithm>

#include "Files/Object/Instance.h"
#include "Files/Support/DS/Support_DSList.h"

std::vector<int32_t> Collision_ListIds(const CDS_List* found, bool ordered, float x, float y)
{
    struct Entry {
        int32_t id;
        float distance;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(found->Size()));
    for (int32_t i = 0; i < found->Size(); ++i) {
        const auto* instance = static_cast<const CInstance*>(found->Get(i)->ptr);
        // Squared distances rank like true ones without a root: offsets 3 and 4 give 25.
        const float dx = instance->x - x, dy = instance->y - y;
        entries.push_back({instance->id, dx * dx + dy * dy});
    }
    // std::sort is not stable, so instances at equal distances may leave their found order.
    if (ordered)
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
    std::vector<int32_t> ids;
    ids.reserve(entries.size());
    for (const Entry& entry : entries)
        ids.push_back(entry.id);
    return ids;
}
