#pragma once

#include <QColor>
#include <QWidget>
#include <deque>
#include <vector>

// A waveform of the audio as it plays. Each block of samples handed over is reduced to its peak
// (times the gain, clamped to 1); the rolling plot keeps the newest peaks in a ring and draws them
// from the oldest on the left to the newest on the right, so the sound scrolls leftwards as it is
// heard; the buffer plot draws the last block's samples across the width. Filled plots are solid,
// mirrored ones are symmetric about the middle line. Main thread.
class WaveformView : public QWidget {
    Q_OBJECT
public:
    enum class PlotType { Buffer, Rolling };

    explicit WaveformView(QWidget *parent = nullptr);

    void setBackgroundColor(const QColor &color);
    void setColor(const QColor &color);
    void setPlotType(PlotType type);
    void setShouldFill(bool fill);
    void setShouldMirror(bool mirror);
    void setGain(float gain);
    // How many blocks the rolling plot shows across its width.
    void setRollingHistoryLength(int blocks);

    // Takes one block of samples (-1 to 1) and schedules a repaint.
    void updateBuffer(const float *samples, int count);
    void clear();

    // The rolling plot's peaks, oldest first (0 to 1 after the gain).
    const std::deque<float> &peaks() const { return peaks_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The plot's points: x from 0 to 1 across the width, y from -1 to 1.
    std::vector<QPointF> points() const;

    QColor background_ = Qt::black;
    QColor color_ = Qt::red;
    PlotType type_ = PlotType::Buffer;
    bool fill_ = false;
    bool mirror_ = false;
    float gain_ = 1.0f;
    int historyLength_ = 128;
    std::deque<float> peaks_;
    std::vector<float> block_;
};
