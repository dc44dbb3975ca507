#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <chrono>
#include <cstring>
#include <vector>

namespace test {

// The sink's monitor recorded by parec, as 16-bit samples.
class MonitorCapture {
public:
    explicit MonitorCapture(int rate)
    {
        process_.start("parec", {"-d", "null.monitor", "--raw", "--format=s16le", "--channels=1",
                                 "--rate=" + QString::number(rate), "--latency-msec=20"});
    }
    ~MonitorCapture()
    {
        process_.terminate();
        process_.waitForFinished();
    }
    // Waits until the monitor has delivered at least this many samples.
    bool waitForSamples(size_t count)
    {
        return test::runLoopUntil([&] { return samples().size() >= count; }, std::chrono::seconds(20));
    }
    const std::vector<int16_t> &samples()
    {
        raw_ += process_.readAllStandardOutput();
        samples_.resize(size_t(raw_.size()) / 2);
        std::memcpy(samples_.data(), raw_.data(), samples_.size() * 2);
        return samples_;
    }

private:
    QProcess process_;
    QByteArray raw_;
    std::vector<int16_t> samples_;
};

} // namespace test
