/*
 * Implements the floating-point evaluator on one Lua state held in g_state, whose memory is
 * counted in g_memory through luaBoundedAlloc. expressionEvalOpen builds the state with the math
 * table itself as the globals table, so expressions name sin or pi directly and expressionEvalSet
 * writes variables into that same table. expressionEvalRun passes evalBody and a job record to
 * lua_pcall under an instruction-count hook; evalBody compiles "return " plus the text once,
 * caches the chunk as a global named by the whole text, and runs it. Stack slot 1 always holds the
 * outcome of the last run, nil or an error string, and expressionEvalError reads it from there.
 */
#include "EngineCore/animation/expressionEval.h"

#include "EngineCore/animation/luaMemoryAccount.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Null until expressionEvalOpen succeeds; every entry point checks it, so a failed lua_newstate
// leaves Set returning its input and Run returning 0.
lua_State* g_state = nullptr;
// Handed to luaBoundedAlloc as its user data; Open resets used and sets limit before lua_newstate,
// so the state's own allocations are counted too.
luaMemoryAccount g_memory;

// ---- C99 math extension ------------------------------------------------------

template <double (*F)(double)>
int unary(lua_State* L)
{
    // luaL_checknumber raises a Lua error for a missing or non-numeric argument; that error
    // unwinds to the lua_pcall in expressionEvalRun and becomes the error text.
    lua_pushnumber(L, F(luaL_checknumber(L, 1)));
    return 1;
}

template <double (*F)(double, double)>
int binary(lua_State* L)
{
    lua_pushnumber(L, F(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

int mathFma(lua_State* L)
{
    // std::fma rounds x * y + z once instead of twice.
    lua_pushnumber(L, std::fma(luaL_checknumber(L, 1), luaL_checknumber(L, 2), luaL_checknumber(L, 3)));
    return 1;
}

// fmax and fmin take one or more arguments, folded from the left
template <double (*F)(double, double)>
int fold(lua_State* L)
{
    // Argument 1 is checked, so at least one is needed; fmax(3, 7, 5) folds to fmax(fmax(3, 7), 5)
    // = 7.
    const int n = lua_gettop(L);
    double r = luaL_checknumber(L, 1);
    for (int i = 2; i <= n; ++i) {
        r = F(r, luaL_checknumber(L, i));
    }
    lua_pushnumber(L, r);
    return 1;
}

int mathScalbn(lua_State* L)
{
    const double x = luaL_checknumber(L, 1);
    // scalbn(3, 2) gives 3 * 2^2 = 12.
    lua_pushnumber(L, std::scalbn(x, int(luaL_checkinteger(L, 2))));
    return 1;
}

int mathSignbit(lua_State* L)
{
    // A Lua boolean, so an expression that is just signbit(x) yields 1 or 0 from
    // expressionEvalRun.
    lua_pushboolean(L, std::signbit(luaL_checknumber(L, 1)));
    return 1;
}

double cAcosh(double x) { return std::acosh(x); }
double cAsinh(double x) { return std::asinh(x); }
double cAtanh(double x) { return std::atanh(x); }
double cCbrt(double x) { return std::cbrt(x); }
double cErfc(double x) { return std::erfc(x); }
double cErf(double x) { return std::erf(x); }
double cExp2(double x) { return std::exp2(x); }
double cExpm1(double x) { return std::expm1(x); }
double cTgamma(double x) { return std::tgamma(x); }
double cLgamma(double x) { return std::lgamma(x); }
double cLog1p(double x) { return std::log1p(x); }
double cLog2(double x) { return std::log2(x); }
double cLogb(double x) { return std::logb(x); }
double cNearbyint(double x) { return std::nearbyint(x); }
double cRint(double x) { return std::rint(x); }
double cRound(double x) { return std::round(x); }
double cTrunc(double x) { return std::trunc(x); }
double cCopysign(double x, double y) { return std::copysign(x, y); }
double cFdim(double x, double y) { return std::fdim(x, y); }
double cHypot(double x, double y) { return std::hypot(x, y); }
double cNextafter(double x, double y) { return std::nextafter(x, y); }
double cRemainder(double x, double y) { return std::remainder(x, y); }
double cFmax(double x, double y) { return std::fmax(x, y); }
double cFmin(double x, double y) { return std::fmin(x, y); }

// luaL_setfuncs merges this into the math table and stops at the null sentinel; gamma is bound to
// tgamma, and fmax and fmin use the variadic fold.
const luaL_Reg mathExtension[] = {
    {"acosh", unary<cAcosh>},
    {"asinh", unary<cAsinh>},
    {"atanh", unary<cAtanh>},
    {"cbrt", unary<cCbrt>},
    {"copysign", binary<cCopysign>},
    {"erfc", unary<cErfc>},
    {"erf", unary<cErf>},
    {"exp2", unary<cExp2>},
    {"expm1", unary<cExpm1>},
    {"fdim", binary<cFdim>},
    {"fma", mathFma},
    {"fmax", fold<cFmax>},
    {"fmin", fold<cFmin>},
    {"gamma", unary<cTgamma>},
    {"hypot", binary<cHypot>},
    {"lgamma", unary<cLgamma>},
    {"log1p", unary<cLog1p>},
    {"log2", unary<cLog2>},
    {"logb", unary<cLogb>},
    {"nearbyint", unary<cNearbyint>},
    {"nextafter", binary<cNextafter>},
    {"remainder", binary<cRemainder>},
    {"rint", unary<cRint>},
    {"round", unary<cRound>},
    {"scalbn", mathScalbn},
    {"signbit", mathSignbit},
    {"trunc", unary<cTrunc>},
    {nullptr, nullptr},
};

// ---- Evaluation --------------------------------------------------------------

// Feeds "return " and then the expression to the compiler.
struct chunkPieces {
    // lua_load pulls the chunk through readPiece in these two pieces, so prefix and expression are
    // never copied into one buffer; sizes[0] is 7, the length of "return ".
    const char* pieces[2];
    size_t sizes[2];
    int next = 0;
};

const char* readPiece(lua_State*, void* data, size_t* size)
{
    auto* c = static_cast<chunkPieces*>(data);
    // After both pieces, a zero size and null tell lua_load the chunk has ended.
    if (c->next >= 2) {
        *size = 0;
        return nullptr;
    }
    *size = c->sizes[c->next];
    return c->pieces[c->next++];
}

void budgetHook(lua_State* L, lua_Debug*)
{
    // Armed with LUA_MASKCOUNT, the hook fires once the instruction budget has run; luaL_error
    // unwinds to the lua_pcall, so an evaluation that long ends as an error.
    luaL_error(L, "expression runs too long");
}

// Reaches evalBody as light userdata; evalBody returns no Lua values, so value and isNumber carry
// the result back to expressionEvalRun after lua_pcall.
struct evalJob {
    const char* text;
    double value = 0.0;
    bool isNumber = false;
};

// Runs in protected mode, so every allocation or runtime error lands in the
// caller's status instead of the panic handler.
int evalBody(lua_State* L)
{
    // Index 1 is the light userdata that expressionEvalRun passed as the protected call's only
    // argument.
    auto* job = static_cast<evalJob*>(lua_touserdata(L, 1));
    // The globals table doubles as the compile cache, keyed by the whole expression text; a text
    // that is itself a variable name such as "t" finds the variable's number and skips compiling.
    lua_getglobal(L, job->text);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        // Mode "t" refuses precompiled binary chunks; the chunk name "=ae" makes messages start
        // with "ae:<line>: ", which stripPosition removes.
        chunkPieces c{{"return ", job->text}, {7, std::strlen(job->text)}};
        if (lua_load(L, readPiece, &c, "=ae", "t") != LUA_OK) {
            return lua_error(L);
        }
        // The copy stays on the stack to be run and the original goes into the cache, so the next
        // run of the same text skips lua_load.
        lua_pushvalue(L, -1);
        lua_setglobal(L, job->text);
    }
    // a bare library function name ("sin") is found but not called
    if (lua_type(L, -1) == LUA_TFUNCTION && !lua_iscfunction(L, -1)) {
        // A cached chunk is a Lua function and is called; a number found under the text is used as
        // it is.
        lua_call(L, 0, 1);
    }
    // Only numbers and booleans set isNumber; a table, string or uncalled C function leaves it
    // false, and Run then reports "not a number".
    switch (lua_type(L, -1)) {
    case LUA_TNUMBER:
        job->value = lua_tonumber(L, -1);
        job->isNumber = true;
        break;
    case LUA_TBOOLEAN:
        job->value = lua_toboolean(L, -1) ? 1.0 : 0.0;
        job->isNumber = true;
        break;
    default:
        break;
    }
    return 0;
}

// Compiler and runtime messages start with the chunk name and line ("ae:1: ");
// messages without that prefix ("not enough memory") are kept whole.
const char* stripPosition(const char* message)
{
    // "ae:1: msg" becomes "msg": the first space ends the prefix.
    if (std::strncmp(message, "ae:", 3) != 0) {
        return message;
    }
    const char* space = std::strchr(message, ' ');
    return space ? space + 1 : message;
}

// Cuts the stack back to slot 1 and overwrites that slot with the message or nil, so the outcome
// sits where expressionEvalError looks and nothing else stays on the stack between runs;
// lua_pushstring copies the text, so the caller's buffer may go away afterwards.
void setOutcome(lua_State* L, const char* error)
{
    lua_settop(L, 1);
    if (error) {
        lua_pushstring(L, error);
    } else {
        lua_pushnil(L);
    }
    lua_replace(L, 1);
}

} // namespace

void expressionEvalOpen()
{
    if (g_state) {
        return;
    }
    g_memory.used = 0;
    g_memory.limit = expressionMemoryBudget;
    lua_State* L = lua_newstate(luaBoundedAlloc, &g_memory);
    if (!L) {
        return;
    }
    // luaopen_math leaves the math table on top; the nil, the extensions, infinity and nan all go
    // into that one table.
    lua_pushcfunction(L, luaopen_math);
    lua_call(L, 0, 1);
    // log10 is not part of the table, whatever the Lua build's compatibility options
    lua_pushnil(L);
    lua_setfield(L, -2, "log10");
    luaL_setfuncs(L, mathExtension, 0);
    lua_pushnumber(L, std::numeric_limits<double>::infinity());
    lua_setfield(L, -2, "infinity");
    lua_pushnumber(L, std::numeric_limits<double>::quiet_NaN());
    lua_setfield(L, -2, "nan");
    // Replacing the registry's globals entry makes the math table the environment of every chunk
    // loaded later, which is why names like sin need no math. prefix.
    lua_rawseti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_settop(L, 0);
    // Slot 1 starts as nil, meaning no error yet; Run and setOutcome keep the stack at this one
    // slot between calls.
    lua_pushnil(L);
    g_state = L;
}

void expressionEvalClose()
{
    if (g_state) {
        // Cached chunks and variables go with the state; a later Set or Run opens a fresh one.
        lua_close(g_state);
        g_state = nullptr;
    }
}

double expressionEvalSet(const char* name, double value)
{
    expressionEvalOpen();
    if (!g_state || !name) {
        return value;
    }
    // lua_setglobal writes into the math table, so a variable named like a library entry (sin, pi)
    // replaces that entry for later expressions.
    lua_pushnumber(g_state, value);
    lua_setglobal(g_state, name);
    return value;
}

double expressionEvalRun(const char* text)
{
    expressionEvalOpen();
    lua_State* L = g_state;
    if (!L || !text) {
        return 0.0;
    }
    // Drops anything above the outcome slot before pushing the function and the job.
    lua_settop(L, 1);
    evalJob job;
    job.text = text;
    lua_pushcfunction(L, evalBody);
    lua_pushlightuserdata(L, &job);
    // The hook is armed only around this call and removed right after, so instructions outside an
    // evaluation are not counted.
    lua_sethook(L, budgetHook, LUA_MASKCOUNT, expressionInstructionBudget);
    const int status = lua_pcall(L, 1, 0, 0);
    lua_sethook(L, nullptr, 0, 0);
    if (status != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        // copy before the stack is cut back
        std::string error = stripPosition(message ? message : "unknown error");
        if (status == LUA_ERRMEM) {
            lua_settop(L, 1);
            // After a memory failure a full collection frees what the failed run held, so the next
            // run is not charged for it.
            lua_gc(L, LUA_GCCOLLECT, 0);
        }
        setOutcome(L, error.c_str());
        return 0.0;
    }
    if (!job.isNumber) {
        setOutcome(L, "not a number");
        return 0.0;
    }
    setOutcome(L, nullptr);
    return job.value;
}

const char* expressionEvalError()
{
    // The pointer refers to Lua's own copy in slot 1 and stays valid until the next run or Close
    // replaces that slot.
    if (!g_state || lua_isnil(g_state, 1)) {
        return nullptr;
    }
    return lua_tostring(g_state, 1);
}
