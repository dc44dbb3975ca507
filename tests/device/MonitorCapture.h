#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace test {

// The sink's monitor recorded by parec, as 16-bit samples.
class MonitorCapture {
public:
    explicit MonitorCapture(int rate)
    {
        process_.start("parec", {"-d", "null.monitor", "--raw", "--format=s16le", "--channels=1",
                                 "--rate=" + QString::number(rate), "--latency-msec=20"});
        if (!process_.waitForStarted())
            ADD_FAILURE() << "parec: " << process_.errorString().toStdString();
    }
    ~MonitorCapture()
    {
        process_.terminate();
        process_.waitForFinished();
    }
    // Waits until the monitor has delivered at least this many samples; false at once, with
    // what parec said, when it has stopped.
    bool waitForSamples(size_t count)
    {
        const auto enough = [&] { return samples().size() >= count; };
        test::runLoopUntil([&] { return enough() || process_.state() == QProcess::NotRunning; }, std::chrono::seconds(20));
        if (!enough() && process_.state() == QProcess::NotRunning)
            ADD_FAILURE() << "parec stopped: " << process_.readAllStandardError().toStdString();
        return enough();
    }
    const std::vector<int16_t> &samples()
    {
        raw_ += process_.readAllStandardOutput();
        samples_.resize(size_t(raw_.size()) / 2);
        if (!samples_.empty()) // before the first samples, data() may be null
            std::memcpy(samples_.data(), raw_.data(), samples_.size() * 2);
        return samples_;
    }

private:
    QProcess process_;
    QByteArray raw_;
    std::vector<int16_t> samples_;
};

// Whether each whole 10 ms piece of mono samples at rate holds sound (an RMS over 1000).
inline std::vector<bool> soundingPieces(const std::vector<int16_t> &samples, int rate)
{
    const auto piece = size_t(rate / 100);
    std::vector<bool> sounding(samples.size() / piece);
    for (size_t i = 0; i < sounding.size(); ++i)
        sounding[i] = rms({samples.data() + i * piece, piece}) > 1000;
    return sounding;
}

} // namespace test
