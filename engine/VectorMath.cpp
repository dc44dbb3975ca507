/*
 * Computes atan2, and cosine with sine, of float arrays into double arrays. On x86-64 it picks the
 * AVX2 routines when the processor has AVX2, checked once, and the plain scalar loops otherwise.
 * Builds for other processors always use the scalar loops. The vector paths handle whole groups of
 * four values and pass the rest to the scalar helpers, which start at the index where the groups
 * stopped.
 */
#include "engine/VectorMath.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vectormath {

namespace {

// count is the end index, not a length, and from is where to begin, so the vector path can finish
// its tail here: with count 10 it does 0 to 7 and this loop does 8 and 9.
void scalarAtan2(const float *y, const float *x, int32_t from, int32_t count, double *out)
{
    for (int32_t k = from; k < count; ++k)
        out[k] = std::atan2(double(y[k]), double(x[k]));
}

void scalarCosSin(const float *angle, int32_t from, int32_t count, double *cosine, double *sine)
{
    for (int32_t k = from; k < count; ++k) {
        cosine[k] = std::cos(double(angle[k]));
        sine[k] = std::sin(double(angle[k]));
    }
}

} // namespace

#if defined(__x86_64__)

// The AVX2 routines of libmvec, by their names in the x86-64 vector function ABI.
#pragma GCC push_options
#pragma GCC target("avx2")
extern "C" {
__m256d _ZGVdN4vv_atan2(__m256d y, __m256d x);
__m256d _ZGVdN4v_cos(__m256d x);
__m256d _ZGVdN4v_sin(__m256d x);
}

namespace {

__m256d load4(const float *values)
{
    // Reads four floats, unaligned, and widens them to doubles, so values[0..3] must all exist;
    // the callers' loop bounds see to that.
    return _mm256_cvtps_pd(_mm_loadu_ps(values));
}

void vectorAtan2(const float *y, const float *x, int32_t count, double *out)
{
    int32_t k = 0;
    // k + 4 <= count keeps every group inside the arrays: with count 10, groups start at 0 and 4,
    // and k stops at 8.
    for (; k + 4 <= count; k += 4)
        _mm256_storeu_pd(out + k, _ZGVdN4vv_atan2(load4(y + k), load4(x + k)));
    scalarAtan2(y, x, k, count, out);
}

void vectorCosSin(const float *angle, int32_t count, double *cosine, double *sine)
{
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m256d a = load4(angle + k);
        _mm256_storeu_pd(cosine + k, _ZGVdN4v_cos(a));
        _mm256_storeu_pd(sine + k, _ZGVdN4v_sin(a));
    }
    scalarCosSin(angle, k, count, cosine, sine);
}

} // namespace
#pragma GCC pop_options

bool vectorised()
{
    // A function-local static, so the CPU query runs once, on the first call, and C++ makes that
    // first initialisation thread-safe.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

void atan2(const float *y, const float *x, int32_t count, double *out)
{
    if (vectorised())
        vectorAtan2(y, x, count, out);
    else
        scalarAtan2(y, x, 0, count, out);
}

void cosSin(const float *angle, int32_t count, double *cosine, double *sine)
{
    if (vectorised())
        vectorCosSin(angle, count, cosine, sine);
    else
        scalarCosSin(angle, 0, count, cosine, sine);
}

#else

bool vectorised()
{
    return false;
}

void atan2(const float *y, const float *x, int32_t count, double *out)
{
    scalarAtan2(y, x, 0, count, out);
}

void cosSin(const float *angle, int32_t count, double *cosine, double *sine)
{
    scalarCosSin(angle, 0, count, cosine, sine);
}

#endif

} // namespace vectormath
