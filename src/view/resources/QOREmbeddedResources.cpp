#include "QOREmbeddedResources.h"
#include "QOREmbeddedResourceTable.h"

#include <algorithm>
#include <cstring>

namespace
{
std::uint32_t keyOf (const char* name) noexcept
{
    std::uint32_t hash = 0;

    // Bytes count as signed values, so a name's key is the same whatever the
    // signedness of char on the platform that built the table.
    for (auto* p = name; *p != 0; ++p)
        hash = hash * 31u + static_cast<std::uint32_t> (static_cast<std::int32_t> (static_cast<signed char> (*p)));

    return hash;
}
} // namespace

const char* getEmbeddedResource (const char* name, int& size)
{
    size = 0;

    if (name == nullptr || *name == 0)
        return nullptr;

    const auto key = keyOf (name);
    const auto* first = qorEmbeddedResourceTable;
    const auto* last = qorEmbeddedResourceTable + qorEmbeddedResourceCount;
    const auto* entry = std::lower_bound (first, last, key,
                                          [] (const QOREmbeddedResourceEntry& e, std::uint32_t k)
                                          { return e.key < k; });

    // Another name may share a resource's key; only the resource's own name finds it.
    if (entry == last || entry->key != key || std::strcmp (entry->name, name) != 0)
        return nullptr;

    size = entry->size;
    return reinterpret_cast<const char*> (entry->data);
}

const char* const* getEmbeddedResourceNames (int& count)
{
    count = qorEmbeddedResourceCount;
    return qorEmbeddedResourceNames;
}
