/*
 * Implements the integer token evaluator: applyTokenOperator performs one checked step in 64-bit
 * arithmetic, and evaluateTokens uses it in three passes, first marking each run of x and / by its
 * operand bounds, then folding each run from the left, then folding the whole list from the left
 * with each run replaced by its value. evaluateTokens does not call isValidTokenList; that test
 * stands apart.
 */
#include "EngineCore/animation/expressionEval.h"

#include <iostream>
#include <limits>
#include <sstream>

namespace {

bool isMultiplicative(const std::string& t)
{
    return t == "x" || t == "/";
}

bool isAdditive(const std::string& t)
{
    return t == "+" || t == "-";
}

int32_t readOperand(const std::string& token)
{
    // Stream extraction reads a leading integer; text that is not a number, or a number beyond 32
    // bits, fails the stream and counts as 0.
    std::istringstream in(token);
    int32_t v = 0;
    if (!(in >> v)) {
        return 0;
    }
    return v;
}

// Inclusive token bounds of one run, from the operand before its first x or / to the operand
// before the next + or -.
struct multiplicativeRun {
    size_t first;
    size_t last;
    int32_t value = 0;
};

} // namespace

bool isTokenOperator(const std::string& token)
{
    return isAdditive(token) || isMultiplicative(token);
}

bool isValidTokenList(const std::vector<std::string>& tokens)
{
    if (tokens.size() <= 2) {
        return false;
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (isTokenOperator(tokens[i]) != (i % 2 == 1)) {
            return false;
        }
    }
    return true;
}

std::optional<int32_t> applyTokenOperator(int32_t a, int32_t b, const std::string& op)
{
    // In 64 bits every 32-bit sum, difference and product is exact, so the range check below
    // catches overflow; -2147483648 / -1 is caught the same way.
    int64_t r = 0;
    if (op == "+") {
        r = int64_t(a) + b;
    } else if (op == "-") {
        r = int64_t(a) - b;
    } else if (op == "x") {
        r = int64_t(a) * b;
    } else if (op == "/") {
        if (b == 0) {
            std::cout << "applyTokenOperator() - ERROR! Division by zero!" << std::endl;
            return std::nullopt;
        }
        r = int64_t(a) / b;
    } else {
        std::cout << "applyTokenOperator() - ERROR! Invalid operator: " << op << std::endl;
        return std::nullopt;
    }
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) {
        std::cout << "applyTokenOperator() - ERROR! Result out of range: " << a << " " << op << " " << b
                  << std::endl;
        return std::nullopt;
    }
    return int32_t(r);
}

std::optional<int32_t> evaluateTokens(const std::vector<std::string>& tokens)
{
    const size_t n = tokens.size();
    // 1. the runs of multiplications and divisions
    std::vector<multiplicativeRun> runs;
    bool inRun = false;
    for (size_t i = 0; i < n; ++i) {
        if (isMultiplicative(tokens[i]) && !inRun) {
            // A run starts at the operand before its first operator and stays open to the list's
            // end until a + or - closes it.
            runs.push_back({i > 0 ? i - 1 : 0, n - 1});
            inRun = true;
        } else if (isAdditive(tokens[i]) && inRun) {
            runs.back().last = i - 1;
            inRun = false;
        }
    }
    // 2. each run from its first to its last token
    for (auto& run : runs) {
        int32_t value = readOperand(tokens[run.first]);
        // j stops only on operators, and ++j below skips the operand just consumed; for "3 x 4 /
        // 2" value goes 3, 12, 6.
        for (size_t j = run.first + 1; j + 1 <= run.last; ++j) {
            if (!isTokenOperator(tokens[j])) {
                continue;
            }
            std::optional<int32_t> r = applyTokenOperator(value, readOperand(tokens[j + 1]), tokens[j]);
            if (!r) {
                return std::nullopt;
            }
            value = *r;
            ++j;
        }
        run.value = value;
    }
    // 3. the whole list from the left, each run standing for its value
    int32_t result = 0;
    const std::string* lastOperator = nullptr;
    size_t nextRun = 0;
    for (size_t i = 0; i < n;) {
        // Runs are in list order, so this keeps nextRun on the first run starting at or after i.
        while (nextRun < runs.size() && runs[nextRun].first < i) {
            ++nextRun;
        }
        int32_t operand = 0;
        if (nextRun < runs.size() && runs[nextRun].first == i) {
            operand = runs[nextRun].value;
            i = runs[nextRun].last + 1;
            ++nextRun;
        } else if (isTokenOperator(tokens[i])) {
            lastOperator = &tokens[i];
            ++i;
            continue;
        } else {
            operand = readOperand(tokens[i]);
            ++i;
        }
        // The first operand, before any operator, seeds result. For "2 + 3 x 4 - 6 / 2" the runs
        // give 12 and 3, then 2 + 12 - 3 = 11.
        if (!lastOperator) {
            result = operand;
        } else {
            std::optional<int32_t> r = applyTokenOperator(result, operand, *lastOperator);
            if (!r) {
                return std::nullopt;
            }
            result = *r;
        }
    }
    return result;
}
