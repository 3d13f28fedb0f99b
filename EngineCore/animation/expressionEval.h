#pragma once
// Two evaluators of arithmetic text.
//
// The floating-point evaluator runs expressions such as "t / 2 + sin(x)" on one
// process-wide embedded Lua 5.2 state whose globals are the Lua math library
// (without log10) and a C99 math extension (acosh ... trunc, infinity, nan);
// no other library is reachable: no base functions, strings, files, operating
// system or module loading. Variables are set with expressionEvalSet; each
// expression is compiled once and kept under its own text. An expression that
// runs past an instruction budget or allocates past a memory budget fails with
// an error instead of hanging or exhausting the program. Main thread only.
//
// The integer evaluator works on a token list: decimal operands at even
// positions, "+", "-", "x", "/" at odd ones, with "x" and "/" binding first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ---- Floating-point expressions (Lua) ---------------------------------------
// Creates the state; does nothing when it exists. Set and Run open it on demand.
void expressionEvalOpen();
void expressionEvalClose();
double expressionEvalSet(const char* name, double value);
// The value of the expression; 0 with an error text on any failure (compile
// error, runtime error, a result that is neither a number nor a boolean).
// A boolean result gives 1 or 0.
double expressionEvalRun(const char* text);
// The error text of the last run, without the "ae:<line>: " position prefix;
// null when it succeeded.
const char* expressionEvalError();

// Instructions one evaluation may run, and bytes the state may hold.
constexpr int expressionInstructionBudget = 1000000;
constexpr size_t expressionMemoryBudget = size_t(64) << 20;

// ---- Integer token expressions ----------------------------------------------
bool isTokenOperator(const std::string& token);
// False for two tokens or fewer; else true when every even position holds an
// operand and every odd position an operator.
bool isValidTokenList(const std::vector<std::string>& tokens);
// a + b, a - b, a x b, or a / b truncated towards zero. Empty, with an error
// line, for division by zero, a result outside 32 bits, or another operator.
std::optional<int32_t> applyTokenOperator(int32_t a, int32_t b, const std::string& op);
// Multiplication and division first, then addition and subtraction, each from
// the left. A token that does not read as an integer counts as 0. Empty at
// the first failing step.
std::optional<int32_t> evaluateTokens(const std::vector<std::string>& tokens);
