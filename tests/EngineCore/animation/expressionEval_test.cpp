/*
 * Tests two expression evaluators: a Lua-backed one driven through free functions (open, set a
 * variable, run, read the error, close), and an integer evaluator over a list of string tokens.
 * The Lua tests share a fixture that opens a state before each test and closes it after, so
 * variables set with expressionEvalSet last only for that test. A successful run leaves
 * expressionEvalError null; a failed run returns 0 and leaves a message there, and the state stays
 * usable for the next run. The token tests check that "x" and "/" bind tighter than "+" and "-",
 * that operators of equal rank fold left to right, and that division by zero, int32 overflow and
 * unknown operators give an empty optional and a message on stdout instead of a value.
 */
#include "EngineCore/animation/expressionEval.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

// Turns the possibly null error pointer into a std::string so tests can compare it with == and
// search it with find; no error becomes the empty string.
std::string lastError()
{
    const char* e = expressionEvalError();
    return e ? e : "";
}

// Pairing open in SetUp with close in TearDown means no variable set in one TEST_F is seen by
// another.
struct luaExpression : ::testing::Test {
    void SetUp() override { expressionEvalOpen(); }
    void TearDown() override { expressionEvalClose(); }
};

} // namespace

TEST_F(luaExpression, EvaluatesWithVariablesAndReusesTheCompiledText)
{
    expressionEvalSet("t", 12);
    // 12 / 2 + sin(0) = 6 + 0 = 6.
    EXPECT_DOUBLE_EQ(expressionEvalRun("t / 2 + sin(0)"), 6.0);
    EXPECT_EQ(expressionEvalError(), nullptr);
    // the second run finds the chunk stored under its text, and reads the new t
    expressionEvalSet("t", 20);
    // 20 / 2 = 10 shows that the reused chunk reads t when it runs, not when it was first
    // compiled.
    EXPECT_DOUBLE_EQ(expressionEvalRun("t / 2 + sin(0)"), 10.0);
    // a bare variable name is its value
    EXPECT_DOUBLE_EQ(expressionEvalRun("t"), 20.0);
    // Comparisons produce booleans, and the run maps true to 1 and false to 0.
    EXPECT_DOUBLE_EQ(expressionEvalRun("1 < 2"), 1.0);
    EXPECT_DOUBLE_EQ(expressionEvalRun("1 > 2"), 0.0);
    EXPECT_EQ(expressionEvalError(), nullptr);
}

TEST_F(luaExpression, ReachesTheMathLibraryAndTheC99Extension)
{
    struct numberCase {
        const char* text;
        double expected;
    };
    // Math names are plain globals with no "math." prefix, and C99 functions such as cbrt, hypot,
    // fma and scalbn sit beside Lua's own. scalbn(1.5, 3.9) = 1.5 * 2^3 = 12, so the exponent is
    // truncated to 3. round(2.5) + trunc(-1.7) = 3 + -1 = 2, so halves round away from zero.
    // copysign(3, -0.0) takes the sign of negative zero. remainder(7, 4) = 7 - 2*4 = -1 because
    // 1.75 rounds to 2. fmax and fmin take any number of arguments, including one.
    const numberCase cases[] = {
        {"sqrt(16) + abs(-2)", 6.0},
        {"pi", M_PI},
        {"floor(2.7) + ceil(0.2)", 3.0},
        {"max(3, 9, 4) - min(5, 2)", 7.0},
        {"atan2(1, 1)", M_PI / 4},
        {"gamma(5)", 24.0},
        {"cbrt(27)", 3.0},
        {"hypot(3, 4)", 5.0},
        {"fmax(1, 7, 3)", 7.0},
        {"fmin(4)", 4.0},
        {"fma(2, 3, 4)", 10.0},
        {"scalbn(1.5, 3.9)", 12.0},
        {"log2(8) + exp2(2)", 7.0},
        {"round(2.5) + trunc(-1.7)", 2.0},
        {"copysign(3, -0.0)", -3.0},
        {"remainder(7, 4)", -1.0},
        {"signbit(-1)", 1.0},
        {"signbit(1)", 0.0},
        {"infinity", INFINITY},
        {"2^10", 1024.0},
    };
    for (const auto& c : cases) {
        // Attaches the expression text to any failure inside this iteration, so the failing case
        // is named.
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(expressionEvalRun(c.text), c.expected);
        EXPECT_EQ(expressionEvalError(), nullptr);
    }
    // NaN never compares equal to itself, so it is checked with isnan instead of EXPECT_DOUBLE_EQ.
    EXPECT_TRUE(std::isnan(expressionEvalRun("nan")));
}

TEST_F(luaExpression, ReportsErrorsWithoutThePositionPrefix)
{
    EXPECT_EQ(expressionEvalRun("2 <"), 0.0);
    // Exact equality means the message holds only Lua's wording, with nothing placed before it.
    EXPECT_EQ(lastError(), "unexpected symbol near <eof>");

    // a library function named alone is found but not called
    EXPECT_EQ(expressionEvalRun("sin"), 0.0);
    // A non-number result, such as a function value or the nil of an unknown global, is refused
    // with this message instead of being read as 0.
    EXPECT_EQ(lastError(), "not a number");
    EXPECT_EQ(expressionEvalRun("undefinedName"), 0.0);
    EXPECT_EQ(lastError(), "not a number");

    EXPECT_EQ(expressionEvalRun("sqrt({})"), 0.0);
    // Only the leading part of the argument error is matched; the failure output prints the whole
    // message.
    EXPECT_NE(lastError().find("bad argument #1 to 'sqrt'"), std::string::npos) << lastError();
    EXPECT_EQ(expressionEvalRun("gamma()"), 0.0);
    EXPECT_NE(lastError().find("bad argument #1 to 'gamma'"), std::string::npos) << lastError();

    // the state survives errors
    EXPECT_DOUBLE_EQ(expressionEvalRun("1 + 1"), 2.0);
    EXPECT_EQ(expressionEvalError(), nullptr);
}

TEST_F(luaExpression, NothingButMathIsReachable)
{
    // Each text reaches for something beyond arithmetic: output, the OS, files, loading code,
    // strings, metatables, the global table, package, debug or the collector. Each must return 0
    // with an error. log10(100) and math.sin(1) are also refused, so neither log10 nor a math
    // table is reachable by these names.
    const char* refused[] = {
        "print(1)", "os.exit()", "io.write('x')", "require('os')", "dofile('/etc/passwd')", "load('return 1')()",
        "loadstring('return 1')()", "string.rep('x', 3)", "('x'):rep(3)", "setmetatable({}, {})", "_G",
        "package", "debug.getinfo(1)", "collectgarbage()", "log10(100)", "math.sin(1)", "tostring(1)",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(expressionEvalRun(text), 0.0);
        EXPECT_NE(expressionEvalError(), nullptr);
    }
    // After the loop the error is the one left by the last text, tostring: a missing global reads
    // as nil, and calling it fails.
    EXPECT_NE(lastError().find("attempt to call global 'tostring' (a nil value)"), std::string::npos);
}

TEST_F(luaExpression, RunawayExpressionsStopWithAnError)
{
    EXPECT_EQ(expressionEvalRun("(function() while true do end end)()"), 0.0);
    // The endless loop is cut off with this message and 0 instead of hanging the test.
    EXPECT_EQ(lastError(), "expression runs too long");
    // doubling a text forty times would need a terabyte
    EXPECT_EQ(expressionEvalRun("(function() local s = 'x' for i = 1, 40 do s = s .. s end return 1 end)()"), 0.0);
    // The failed allocation becomes the run's error and the run returns 0.
    EXPECT_EQ(lastError(), "not enough memory");
    // Both runaway cases leave the state usable: a plain expression runs and clears the error.
    EXPECT_DOUBLE_EQ(expressionEvalRun("3 * 3"), 9.0);
    EXPECT_EQ(expressionEvalError(), nullptr);
}

// A plain TEST, not the fixture, so open and close are called here by hand.
TEST(luaExpressionState, CloseForgetsVariablesAndRunReopens)
{
    expressionEvalOpen();
    expressionEvalSet("x", 5);
    EXPECT_DOUBLE_EQ(expressionEvalRun("x * 2"), 10.0);
    expressionEvalClose();
    EXPECT_EQ(expressionEvalError(), nullptr);
    // Running after close works without another open, but x is gone, so arithmetic on the nil
    // global fails.
    EXPECT_EQ(expressionEvalRun("x * 2"), 0.0);
    EXPECT_NE(lastError().find("arithmetic on global 'x'"), std::string::npos) << lastError();
    // Releases the state that the previous run opened again.
    expressionEvalClose();
}

TEST(tokenExpression, EvaluatesMultiplicationBeforeAddition)
{
    struct tokenCase {
        std::vector<std::string> tokens;
        int32_t expected;
    };
    // "x" multiplies and "/" divides integers toward zero. 2+3x4 = 2+12 = 14; 8/3-1 = 2-1 = 1;
    // 10-2-3 folds left to 5, not 11; 100/10/5x3 = 2x3 = 6; 1-6/4 = 1-1 = 0; -7/2 = -3, not -4.
    // The non-numeric "abc" reads as 0, so abc+4 = 4. An empty list gives 0, not an empty
    // optional.
    const tokenCase cases[] = {
        {{"2", "+", "3", "x", "4"}, 14},
        {{"8", "/", "3", "-", "1"}, 1},
        {{"2", "x", "3", "+", "4", "x", "5"}, 26},
        {{"10", "-", "2", "-", "3"}, 5},
        {{"100", "/", "10", "/", "5", "x", "3"}, 6},
        {{"1", "-", "6", "/", "4"}, 0},
        {{"-7", "/", "2"}, -3},
        {{"abc", "+", "4"}, 4},
        {{"7"}, 7},
        {{}, 0},
    };
    for (const auto& c : cases) {
        std::optional<int32_t> r = evaluateTokens(c.tokens);
        // ASSERT stops the test at the first case with no value, so *r is never read from an empty
        // optional.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, c.expected);
    }
}

TEST(tokenExpression, DivisionByZeroAndOverflowAreReportedNotValued)
{
    {
        // Each block has its own capture, so a message printed by one case cannot satisfy another
        // case's check.
        vxtest::StdoutCapture out;
        EXPECT_FALSE(evaluateTokens({"5", "/", "0"}).has_value());
        EXPECT_TRUE(out.contains("applyTokenOperator() - ERROR! Division by zero!"));
    }
    {
        vxtest::StdoutCapture out;
        // A zero divisor anywhere in the list empties the whole result; no partial sum is
        // returned.
        EXPECT_FALSE(evaluateTokens({"1", "+", "5", "/", "0", "x", "2"}).has_value());
        EXPECT_TRUE(out.contains("Division by zero!"));
    }
    {
        vxtest::StdoutCapture out;
        // INT32_MIN / -1 and INT32_MAX + 1 do not fit in int32_t; both give no value and print the
        // same range message.
        EXPECT_FALSE(evaluateTokens({"-2147483648", "/", "-1"}).has_value());
        EXPECT_FALSE(evaluateTokens({"2147483647", "+", "1"}).has_value());
        EXPECT_TRUE(out.contains("ERROR! Result out of range"));
    }
    vxtest::StdoutCapture out;
    // applyTokenOperator applies a single operator; "%" is not one of its operators, so it returns
    // no value and the message names it.
    EXPECT_FALSE(applyTokenOperator(1, 2, "%").has_value());
    EXPECT_TRUE(out.contains("applyTokenOperator() - ERROR! Invalid operator: %"));
    EXPECT_EQ(applyTokenOperator(-7, 2, "/"), -3);
    EXPECT_EQ(applyTokenOperator(6, 7, "x"), 42);
}

TEST(tokenExpression, ValidListsAlternateOperandsAndOperators)
{
    // Validity depends on position: even indices must be operands and odd indices operators, so
    // {"+", "1", "+"} fails at index 0.
    EXPECT_FALSE(isValidTokenList({"1", "+"}));
    EXPECT_TRUE(isValidTokenList({"1", "+", "2"}));
    EXPECT_FALSE(isValidTokenList({"1", "2", "3"}));
    EXPECT_FALSE(isValidTokenList({"+", "1", "+"}));
    // only the positions are checked, not that the list ends with an operand
    EXPECT_TRUE(isValidTokenList({"1", "+", "2", "x"}));
    EXPECT_TRUE(isTokenOperator("x"));
    // Only "x" means multiplication; "*" is not an operator token.
    EXPECT_FALSE(isTokenOperator("*"));
}

TEST(tokenExpression, MalformedListsDoNotCrash)
{
    // Operator tokens read as operand 0; a run never reads past its last
    // token; an operand with no operator before it replaces the result.
    const struct {
        std::vector<std::string> tokens;
        int32_t value;
    } lists[] = {
        {{"x", "3"}, 0},      {{"/"}, 0},
        {{"1", "x"}, 1},      {{"+", "x", "-"}, 0},
        {{"2", "x", "x", "3"}, 0}, {{"1", "2", "x", "+"}, 2},
        {{"7", "-"}, 7},      {{"4", "x", "5", "+"}, 20},
    };
    for (const auto& l : lists) {
        vxtest::StdoutCapture out;
        // Comparing against an optional checks both that a value exists and that it equals the
        // expected one.
        EXPECT_EQ(evaluateTokens(l.tokens), std::optional<int32_t>(l.value)) << testing::PrintToString(l.tokens);
        // No malformed list prints anything: none of them is reported as an error.
        EXPECT_EQ(out.text(), "") << testing::PrintToString(l.tokens);
    }
}
