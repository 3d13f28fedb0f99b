#include "EngineCore/animation/luaMemoryAccount.h"

#include <cstdlib>

void* luaBoundedAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* account = static_cast<luaMemoryAccount*>(ud);
    // for a new block osize carries a type tag, not a size
    const size_t oldSize = ptr ? osize : 0;
    if (nsize == 0) {
        std::free(ptr);
        account->used -= oldSize;
        return nullptr;
    }
    if (nsize > oldSize && account->used - oldSize + nsize > account->limit) {
        return nullptr;
    }
    void* p = std::realloc(ptr, nsize);
    if (p) {
        account->used = account->used - oldSize + nsize;
    }
    return p;
}
