/*
 * Shifts 16-bit audio in pitch with a phase vocoder. Samples enter an input FIFO, and each time a
 * frame fills, it is windowed, transformed, and each bin's true frequency is estimated from how
 * far its phase moved since the last frame. Bins are then moved to k times the factor, their
 * phases re-accumulated, and the frame is transformed back and overlap-added. All of this lives in
 * State, which persists between calls, so a stream may be handed over in blocks of any size. fft
 * is one in-place radix-2 complex transform on interleaved real/imaginary floats, used for both
 * directions.
 */
#include "tests/engine/PitchShifterReference.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

// The arrays fit frames of up to 8192 samples; the workspace and accumulator hold twice that
// because the workspace stores complex pairs.
struct PitchShifterReference::State {
    float inFifo[8192];
    float outFifo[8192];
    float fftWorkspace[16384];
    float lastPhase[4097];
    float sumPhase[4097];
    float outputAccumulator[16384];
    float analysisFrequency[8192];
    float analysisMagnitude[8192];
    float synthesisFrequency[8192];
    float synthesisMagnitude[8192];
    // Zero only before the first frame. It is then set to latency, so slots below latency keep the
    // overlap carried between frames.
    int32_t fifoPosition = 0;
    bool initialized = false;
};

PitchShifterReference::PitchShifterReference() : s_(std::make_unique<State>()) {}
PitchShifterReference::~PitchShifterReference() = default;

void PitchShifterReference::shift(float pitchShift, int32_t sampleCount, int32_t frameSize, int32_t oversampling,
                                  float sampleRate, const int16_t *input, int16_t *output)
{
    State &s = *s_;
    const int32_t half = frameSize / 2;
    const int32_t step = frameSize / oversampling;
    const double frequencyPerBin = sampleRate / (double)frameSize;
    // Bin k's phase should advance by k times this per step. For example, frameSize 2048 and
    // oversampling 4 give step 512, latency 1536 and π/2 per bin.
    const double expected = 2. * kPi * (double)step / (double)frameSize;
    const int32_t latency = frameSize - step;
    if (s.fifoPosition == 0)
        s.fifoPosition = latency;

    if (!s.initialized) {
        memset(s.inFifo, 0, 8192 * sizeof(float));
        memset(s.outFifo, 0, 8192 * sizeof(float));
        memset(s.fftWorkspace, 0, 16384 * sizeof(float));
        memset(s.lastPhase, 0, 4097 * sizeof(float));
        memset(s.sumPhase, 0, 4097 * sizeof(float));
        memset(s.outputAccumulator, 0, 16384 * sizeof(float));
        memset(s.analysisFrequency, 0, 8192 * sizeof(float));
        memset(s.analysisMagnitude, 0, 8192 * sizeof(float));
        memset(s.synthesisFrequency, 0, 8192 * sizeof(float));
        memset(s.synthesisMagnitude, 0, 8192 * sizeof(float));
        s.initialized = true;
    }

    for (int32_t i = 0; i < sampleCount; i++) {
        s.inFifo[s.fifoPosition] = input[i];
        // The index runs from 0 to step−1 over the samples the last frame finished. Until a frame
        // completes, these are zeros, so the first step of output is silent.
        float out = s.outFifo[s.fifoPosition - latency];
        // Out-of-range values clip at full scale instead of wrapping into the other sign.
        output[i] = out >= 32767.0f ? 32767 : out <= -32768.0f ? -32768 : (int16_t)(int32_t)out;
        s.fifoPosition++;

        if (s.fifoPosition >= frameSize) {
            s.fifoPosition = latency;

            for (int32_t k = 0; k < frameSize; k++) {
                // A Hann window, computed in place for each sample.
                double window = -.5 * cos(2. * kPi * (double)k / (double)frameSize) + .5;
                s.fftWorkspace[2 * k] = s.inFifo[k] * window;
                s.fftWorkspace[2 * k + 1] = 0.;
            }

            fft(s.fftWorkspace, frameSize, -1);

            for (int32_t k = 0; k <= half; k++) {
                double real = s.fftWorkspace[2 * k];
                double imag = s.fftWorkspace[2 * k + 1];
                double magnitude = 2. * sqrt(real * real + imag * imag);
                double phase = atan2(imag, real);
                double tmp = phase - s.lastPhase[k];
                s.lastPhase[k] = phase;
                // Removing the expected advance leaves the deviation of the bin's frequency from
                // its centre.
                tmp -= (double)k * expected;
                // Subtracts the nearest even multiple of π to wrap the deviation into one turn.
                // For example, 3.5π truncates to qpd 3, is raised to 4, and leaves −0.5π.
                long qpd = tmp / kPi;
                if (qpd >= 0)
                    qpd += qpd & 1;
                else
                    qpd -= qpd & 1;
                tmp -= kPi * (double)qpd;
                // Converts the deviation to a fraction of a bin, then to Hz as (k + fraction) ·
                // frequencyPerBin.
                tmp = oversampling * tmp / (2. * kPi);
                tmp = (double)k * frequencyPerBin + tmp * frequencyPerBin;
                s.analysisMagnitude[k] = magnitude;
                s.analysisFrequency[k] = tmp;
            }

            memset(s.synthesisMagnitude, 0, frameSize * sizeof(float));
            memset(s.synthesisFrequency, 0, frameSize * sizeof(float));
            for (int32_t k = 0; k <= half; k++) {
                // Truncation sends bin k to floor(k · factor), and targets above half are dropped.
                // When two source bins land together, their magnitudes add while the later
                // frequency wins.
                long index = k * pitchShift;
                if (index <= half) {
                    s.synthesisMagnitude[index] += s.analysisMagnitude[k];
                    s.synthesisFrequency[index] = s.analysisFrequency[k] * pitchShift;
                }
            }

            // Runs the analysis backwards: from frequency to phase advance, added to each bin's
            // running phase.
            for (int32_t k = 0; k <= half; k++) {
                long qpd;
                double magnitude = s.synthesisMagnitude[k];
                double tmp = s.synthesisFrequency[k];
                tmp -= (double)k * frequencyPerBin;
                tmp /= frequencyPerBin;
                tmp = 2. * kPi * tmp / oversampling;
                tmp += (double)k * expected;
                // The running phase is kept within one turn, so single precision does not
                // lose it as it grows.
                tmp += s.sumPhase[k];
                qpd = tmp / kPi;
                if (qpd >= 0)
                    qpd += qpd & 1;
                else
                    qpd -= qpd & 1;
                s.sumPhase[k] = tmp - kPi * (double)qpd;
                double phase = s.sumPhase[k];
                s.fftWorkspace[2 * k] = magnitude * cos(phase);
                s.fftWorkspace[2 * k + 1] = magnitude * sin(phase);
            }

            // Clears the bins above half, so the inverse sees one-sided spectra. The doubled
            // magnitude in the analysis makes up for the missing half.
            for (int32_t k = frameSize + 2; k < 2 * frameSize; k++)
                s.fftWorkspace[k] = 0.;

            fft(s.fftWorkspace, frameSize, 1);

            for (int32_t k = 0; k < frameSize; k++) {
                double window = -.5 * cos(2. * kPi * (double)k / (double)frameSize) + .5;
                s.outputAccumulator[k] += 2. * window * s.fftWorkspace[2 * k] / (half * oversampling);
            }
            // Only the first step of the accumulator is complete; the accumulator then shifts left
            // by one step, and the input keeps its last latency samples for the next frame.
            for (int32_t k = 0; k < step; k++)
                s.outFifo[k] = s.outputAccumulator[k];
            memmove(s.outputAccumulator, s.outputAccumulator + step, frameSize * sizeof(float));
            for (int32_t k = 0; k < latency; k++)
                s.inFifo[k] = s.inFifo[k + step];
        }
    }
}

void PitchShifterReference::fft(float *buffer, int32_t frameSize, int32_t sign)
{
    float wr, wi, arg, *p1, *p2, temp;
    float tr, ti, ur, ui, *p1r, *p1i, *p2r, *p2i;
    int32_t i, bitm, j, le, le2, k;

    // The bit-reversal permutation works on float offsets, so i and j step over whole complex
    // pairs.
    for (i = 2; i < 2 * frameSize - 2; i += 2) {
        for (bitm = 2, j = 0; bitm < 2 * frameSize; bitm <<= 1) {
            if (i & bitm)
                j++;
            j <<= 1;
        }
        if (i < j) {
            p1 = buffer + i;
            p2 = buffer + j;
            temp = *p1;
            *(p1++) = *p2;
            *(p2++) = temp;
            temp = *p1;
            *p1 = *p2;
            *p2 = temp;
        }
    }
    // The number of butterfly passes is log2 of frameSize, rounded.
    int32_t passes = (int32_t)(log((double)frameSize) / log(2.) + .5);
    for (k = 0, le = 2; k < passes; k++) {
        le <<= 1;
        le2 = le >> 1;
        ur = 1.0;
        ui = 0.0;
        // The twiddle angle is 2π over the current butterfly span in pairs; sign −1 gives the
        // forward transform.
        arg = kPi / (le2 >> 1);
        wr = cos((double)arg);
        wi = sign * sin((double)arg);
        for (j = 0; j < le2; j += 2) {
            p1r = buffer + j;
            p1i = p1r + 1;
            p2r = p1r + le2;
            p2i = p2r + 1;
            for (i = j; i < 2 * frameSize; i += le) {
                tr = *p2r * ur - *p2i * ui;
                ti = *p2r * ui + *p2i * ur;
                *p2r = *p1r - tr;
                *p2i = *p1i - ti;
                *p1r += tr;
                *p1i += ti;
                p1r += le;
                p1i += le;
                p2r += le;
                p2i += le;
            }
            // Each rotation multiplies the twiddle by (wr, wi) instead of calling cos and sin
            // again.
            tr = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = tr;
        }
    }
}
