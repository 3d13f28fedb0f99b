#pragma once
// A Lua allocator with a ceiling. Allocations past the limit fail, which Lua
// turns into a "not enough memory" error after an emergency collection, so a
// script cannot exhaust the process.

#include <cstddef>

struct luaMemoryAccount {
    size_t used = 0;  // bytes the state holds now
    size_t limit = 0;
};

// A lua_Alloc; ud is the state's luaMemoryAccount.
void* luaBoundedAlloc(void* ud, void* ptr, size_t osize, size_t nsize);
