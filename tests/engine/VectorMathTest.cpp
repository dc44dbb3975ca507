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
