#include "engine/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

// The pitch shifter keeps a vector routine's result only where every value within errorBound()
// of it leads to the same single-precision result, so its output is the scalar routines' to the
// bit as long as the vector results lie within that bound of the scalar ones. These tests check
// that on millions of arguments of the kinds the shifter passes: spectra of every magnitude
// (with zeros of both signs) for atan2, single-precision phases within one turn for cos and sin.

namespace {

constexpr double kPi = std::numbers::pi;

// The largest distance from a vector result to the scalar one, in units of the bound.
struct Worst {
    double share = 0;
    void add(double vector, double scalar)
    {
        share = std::max(share, std::abs(vector - scalar) / vectormath::errorBound(vector));
    }
};

} // namespace

TEST(VectorMath, Atan2LiesWithinItsBoundOfTheScalarRoutine)
{
    if (!vectormath::vectorised())
        GTEST_SKIP() << "no vector routines on this processor: the scalar ones are used";
    std::mt19937 random(11);
    std::uniform_real_distribution<float> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-40, 30);
    constexpr int32_t kBlock = 1 << 16;
    std::vector<float> y(kBlock), x(kBlock);
    std::vector<double> out(kBlock);
    Worst worst;
    for (int round = 0; round < 64; ++round) { // 4 194 304 pairs
        for (int32_t k = 0; k < kBlock; ++k) {
            y[k] = std::ldexp(mantissa(random), exponent(random));
            x[k] = std::ldexp(mantissa(random), exponent(random));
            // Zeros of both signs on either side, as a silent spectrum has them.
            if (k % 97 == 0)
                y[k] = k % 2 ? -0.0f : 0.0f;
            if (k % 89 == 0)
                x[k] = k % 2 ? -0.0f : 0.0f;
        }
        vectormath::atan2(y.data(), x.data(), kBlock, out.data());
        for (int32_t k = 0; k < kBlock; ++k) {
            const double scalar = std::atan2(double(y[k]), double(x[k]));
            ASSERT_LE(std::abs(out[k] - scalar), vectormath::errorBound(out[k]))
                << "atan2(" << y[k] << ", " << x[k] << ") = " << scalar << ", vector " << out[k];
            worst.add(out[k], scalar);
        }
    }
    // The bound leaves a wide margin.
    EXPECT_LT(worst.share, 0.25);
}

TEST(VectorMath, CosineAndSineLieWithinTheirBoundOfTheScalarRoutines)
{
    if (!vectormath::vectorised())
        GTEST_SKIP() << "no vector routines on this processor: the scalar ones are used";
    // Every 256th float of [−π, π] (about 4.2 million), and every float near the zeros of
    // cosine and sine, where their results are smallest.
    std::vector<float> angles;
    const float pi = float(kPi);
    uint32_t piBits;
    std::memcpy(&piBits, &pi, sizeof pi);
    for (uint32_t bits = 0; bits <= piBits; bits += 256)
        for (const uint32_t sign : {0u, 0x80000000u}) {
            const uint32_t signedBits = bits | sign;
            float a;
            std::memcpy(&a, &signedBits, sizeof a);
            angles.push_back(a);
        }
    for (const float zero : {-pi, -pi / 2, 0.0f, pi / 2, pi}) {
        float a = zero;
        for (int i = 0; i < 20000; ++i)
            a = std::nextafter(a, -4.0f);
        for (int i = 0; i < 40000 && a <= pi; ++i, a = std::nextafter(a, 4.0f))
            angles.push_back(a);
    }
    ASSERT_GT(angles.size(), 4'000'000u);
    std::vector<double> cosine(angles.size()), sine(angles.size());
    vectormath::cosSin(angles.data(), int32_t(angles.size()), cosine.data(), sine.data());
    Worst worst;
    for (size_t k = 0; k < angles.size(); ++k) {
        const double c = std::cos(double(angles[k])), s = std::sin(double(angles[k]));
        ASSERT_LE(std::abs(cosine[k] - c), vectormath::errorBound(cosine[k])) << "cos(" << angles[k] << ")";
        ASSERT_LE(std::abs(sine[k] - s), vectormath::errorBound(sine[k])) << "sin(" << angles[k] << ")";
        worst.add(cosine[k], c);
        worst.add(sine[k], s);
    }
    EXPECT_LT(worst.share, 0.25);
}

namespace {

float toFloat(double value)
{
    return float(value);
}

// The value halfway between a float and the next one up: the boundary where rounding to float
// changes.
double boundaryAbove(float value)
{
    return (double(value) + double(std::nextafter(value, INFINITY))) / 2;
}

// The rounding boundary nearest to a value.
double boundaryNearest(double value)
{
    const auto rounded = float(value);
    const double above = boundaryAbove(rounded);
    const double below = boundaryAbove(std::nextafter(rounded, -INFINITY));
    return std::abs(value - above) < std::abs(value - below) ? above : below;
}

} // namespace

// An approximation whose error bound straddles a rounding boundary gives the scalar routine's
// outcome, on whichever side of the boundary that lies; one far from any boundary is kept
// without asking the scalar routine.
TEST(VectorMath, AnApproximationAtARoundingBoundaryGivesTheScalarOutcome)
{
    struct Case {
        const char *name;
        double approximation;
        double scalar;
        bool asked;
    };
    const double one = boundaryAbove(1.0f), tiny = boundaryAbove(3e-8f), negative = boundaryAbove(-2.5f);
    const Case cases[] = {
        {"on the boundary, scalar below", one, one - 0x1p-50, true},
        {"on the boundary, scalar above", one, one + 0x1p-50, true},
        {"just below it, scalar above", one - vectormath::errorBound(one) / 2, one + 0x1p-52, true},
        {"just above it, scalar below", one + vectormath::errorBound(one) / 2, one - 0x1p-52, true},
        {"small value on its boundary", tiny, std::nextafter(tiny, 1.0), true},
        {"negative value on its boundary", negative, std::nextafter(negative, 0.0), true},
        {"a quarter of a unit from it", 1.0 + 0x1p-25, 1.0 + 0x1p-25, false},
        {"exactly a float", 0.75, 0.75, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        const float outcome = vectormath::exactOutcome(c.approximation, toFloat, [&] {
            ++asked;
            return c.scalar;
        });
        EXPECT_EQ(outcome, float(c.scalar));
        EXPECT_EQ(asked, c.asked ? 1 : 0);
    }
}

// Arguments whose exact results lie within a quarter of the error bound of a rounding boundary
// (found by a search over millions of floats): the vector routines' results cannot tell the side,
// so the scalar routines are asked, and the outcome is theirs.
TEST(VectorMath, ResultsAtRoundingBoundariesAreTheScalarRoutines)
{
    if (!vectormath::vectorised())
        GTEST_SKIP() << "no vector routines on this processor: the scalar ones are used";
    enum class Routine { Cos, Sin, Atan2 };
    struct Case {
        Routine routine;
        float argument;
        float x = 0; // of atan2
    };
    const Case cases[] = {
        {Routine::Cos, 0x1.0c4d4ap+0f}, {Routine::Cos, 0x1.544ce4p+0f}, {Routine::Cos, 0x1.b6781cp+0f},
        {Routine::Sin, 0x1.41f49cp+0f}, {Routine::Sin, 0x1.0ca1d4p-5f}, {Routine::Sin, 0x1.9eab2ep-4f},
        {Routine::Sin, 0x1.e64002p-2f}, {Routine::Atan2, 0x1.120b18p+0f, 1.0f}, {Routine::Atan2, 0x1.f28b3ep-6f, -5.0f},
        {Routine::Atan2, 0x1.2ce2b8p-5f, -5.0f}, {Routine::Atan2, 0x1.04425ap-4f, 3.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.routine) << " of " << c.argument << ", " << c.x);
        double vector = 0, scalar = 0;
        if (c.routine == Routine::Atan2) {
            vectormath::atan2(&c.argument, &c.x, 1, &vector);
            scalar = std::atan2(double(c.argument), double(c.x));
        } else {
            double cosine = 0, sine = 0;
            vectormath::cosSin(&c.argument, 1, &cosine, &sine);
            vector = c.routine == Routine::Cos ? cosine : sine;
            scalar = c.routine == Routine::Cos ? std::cos(double(c.argument)) : std::sin(double(c.argument));
        }
        const double boundary = boundaryNearest(scalar);
        ASSERT_LT(std::abs(scalar - boundary), vectormath::errorBound(scalar) / 4);
        EXPECT_FALSE(vectormath::sureOutcome(vector, toFloat));
        EXPECT_EQ(vectormath::exactOutcome(vector, toFloat, [&] { return scalar; }), float(scalar));
    }
}
