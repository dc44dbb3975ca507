#pragma once

#include <QColor>
#include <QWidget>

// A level meter: a row of bars along its width, lit from the left up to the value between
// the minimum and the maximum; bars are green below the warning threshold, yellow from it and
// red from the danger threshold. With the lit effect the unlit bars show as dim outlines of
// their colour.
//
// The bars are drawn once into two images, all lit and all unlit, redrawn only when the size or
// a setting changes; a paint copies the lit part from one and the rest from the other, and a new
// value repaints only the bars whose state it changes.
class BarGauge : public QWidget {
    Q_OBJECT
public:
    explicit BarGauge(QWidget *parent = nullptr);

    void setValue(float value);
    float value() const { return value_; }
    void setMinimumValue(float value) { change(minimum_, value); }
    void setMaximumValue(float value) { change(maximum_, value); }
    void setWarningThreshold(float value) { change(warning_, value); }
    void setDangerThreshold(float value) { change(danger_, value); }
    void setNumberOfBars(int bars) { change(bars_, std::max(0, bars)); }
    int numberOfBars() const { return bars_; }
    void setLitEffect(bool lit) { change(litEffect_, lit); }
    void setReverse(bool reverse) { change(reverse_, reverse); }
    void setOuterBorderColor(const QColor &color) { change(outerBorder_, color); }
    void setInnerBorderColor(const QColor &color) { change(innerBorder_, color); }
    void setBackgroundColor(const QColor &color);
    // How many bars the current value lights.
    int litBars() const { return litBars(value_); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    template <class T>
    void change(T &setting, const T &value)
    {
        if (setting == value)
            return;
        setting = value;
        redraw();
    }
    void redraw();
    int litBars(float value) const;
    QColor colorOfBar(int bar) const;
    QRect cell(int slot) const;
    // The x where the lit part meets the unlit part when the given number of bars is lit.
    int split(int lit) const;
    QPixmap render(bool lit) const;
    void renderImages();

    QPixmap litImage_;
    QPixmap unlitImage_;

    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    float warning_ = 0.6f;
    float danger_ = 0.8f;
    int bars_ = 10;
    bool litEffect_ = true;
    bool reverse_ = false;
    QColor outerBorder_ = Qt::gray;
    QColor innerBorder_ = Qt::black;
    QColor background_ = Qt::black;
};
