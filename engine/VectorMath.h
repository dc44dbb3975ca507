#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

// atan2, cosine and sine of many values at once: by the C library's vector routines (libmvec,
// four values at a time) where the processor has AVX2, else by the scalar routines.
//
// A vector routine's result may differ from the scalar routine's by a few units in the last
// place; it lies within errorBound() of it. A caller that needs the scalar routine's exact
// result keeps a vector result only where every value within that bound leads to the same
// outcome (the same rounding to float, say), and asks the scalar routine elsewhere:
// exactOutcome() does both.
namespace vectormath {

// y[k], x[k] → atan2(y[k], x[k]) in out[k], for k below count.
void atan2(const float *y, const float *x, int32_t count, double *out);
// angle[k] → cos(angle[k]) in cosine[k] and sin(angle[k]) in sine[k], for k below count.
void cosSin(const float *angle, int32_t count, double *cosine, double *sine);
// Whether the functions above use the vector routines.
bool vectorised();

// How far a result of the functions above may lie from the scalar routine's: sixteen times the
// largest difference seen over millions of arguments (four units in the last place), and a
// tiny absolute amount for results near zero.
inline double errorBound(double result)
{
    return std::abs(result) * 0x1p-46 + 0x1p-60;
}

// The ends of the error bound around a vector routine's result: the scalar routine's result lies
// between them.
struct Bounds {
    double low;
    double high;
};

inline Bounds bounds(double result)
{
    const double error = errorBound(result);
    return {result - error, result + error};
}

// What the scalar routine's result leads to, known from a vector routine's approximation of it:
// `outcome` maps a result to what the caller keeps (its rounding to float, say) and never
// decreases as the result grows, so where both ends of the error bound around the approximation
// give the same outcome, every value between them does, the scalar routine's result included.
// Nothing where the ends differ: the bound straddles a rounding boundary.
template<typename Outcome>
auto sureOutcome(double approximation, Outcome outcome) -> std::optional<decltype(outcome(approximation))>
{
    const auto [lowest, highest] = bounds(approximation);
    const auto low = outcome(lowest);
    if (low == outcome(highest))
        return low;
    return std::nullopt;
}

// The outcome of the scalar routine's result: the sure outcome of the approximation, else the
// outcome of `scalar()`, which computes the scalar routine's result.
template<typename Outcome, typename Scalar>
auto exactOutcome(double approximation, Outcome outcome, Scalar scalar)
{
    if (const auto sure = sureOutcome(approximation, outcome))
        return *sure;
    return outcome(scalar());
}

} // namespace vectormath
