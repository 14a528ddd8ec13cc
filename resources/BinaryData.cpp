#include "BinaryData.h"

#include <cstdint>
#include <cstring>

namespace BinaryData
{
namespace
{
    // 31 x h + c over the name's bytes, each read as a signed 8-bit value, wrapping at 32 bits.
    constexpr std::uint32_t hashName (const char* name)
    {
        std::uint32_t hash = 0;
        for (; *name != 0; ++name)
            hash = 31u * hash + static_cast<std::uint32_t> (static_cast<signed char> (*name));
        return hash;
    }
} // namespace

#define KESTAVON_RESOURCE(identifier, fileName) #identifier,
const char* const namedResourceList[namedResourceListSize] = {
#include "ResourceCatalogue.inc"
};
#undef KESTAVON_RESOURCE

#define KESTAVON_RESOURCE(identifier, fileName) fileName,
const char* const originalFilenames[namedResourceListSize] = {
#include "ResourceCatalogue.inc"
};
#undef KESTAVON_RESOURCE

// The hash picks the candidate; the name is then compared as well, so that a name outside the
// catalogue that happens to share an identifier's hash finds nothing. Two identifiers with
// the same hash would not compile (duplicate case labels).
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes)
{
    if (resourceNameUTF8 != nullptr && *resourceNameUTF8 != 0)
    {
        switch (hashName (resourceNameUTF8))
        {
#define KESTAVON_RESOURCE(identifier, fileName)              \
    case hashName (#identifier):                             \
        if (std::strcmp (resourceNameUTF8, #identifier) != 0) \
            break;                                           \
        dataSizeInBytes = identifier##Size;                  \
        return identifier;
#include "ResourceCatalogue.inc"
#undef KESTAVON_RESOURCE
            default:
                break;
        }
    }

    dataSizeInBytes = 0;
    return nullptr;
}

const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8)
{
    if (resourceNameUTF8 == nullptr)
        return nullptr;

    for (int i = 0; i < namedResourceListSize; ++i)
        if (std::strcmp (namedResourceList[i], resourceNameUTF8) == 0)
            return originalFilenames[i];

    return nullptr;
}
} // namespace BinaryData
