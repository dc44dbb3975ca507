#pragma once

#include <QColor>
#include <QWidget>

// A level meter: a row of bars along its width, lit from the left up to the value between
// the minimum and the maximum; bars are green below the warning threshold, yellow from it and
// red from the danger threshold. With the lit effect the unlit bars show as dim outlines of
// their colour.
class BarGauge : public QWidget {
    Q_OBJECT
public:
    explicit BarGauge(QWidget *parent = nullptr);

    void setValue(float value);
    float value() const { return value_; }
    void setMinimumValue(float value) { minimum_ = value; update(); }
    void setMaximumValue(float value) { maximum_ = value; update(); }
    void setWarningThreshold(float value) { warning_ = value; update(); }
    void setDangerThreshold(float value) { danger_ = value; update(); }
    void setNumberOfBars(int bars);
    int numberOfBars() const { return bars_; }
    void setLitEffect(bool lit) { litEffect_ = lit; update(); }
    void setReverse(bool reverse) { reverse_ = reverse; update(); }
    void setOuterBorderColor(const QColor &color) { outerBorder_ = color; update(); }
    void setInnerBorderColor(const QColor &color) { innerBorder_ = color; update(); }
    void setBackgroundColor(const QColor &color) { background_ = color; update(); }
    // How many bars the current value lights.
    int litBars() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colorOfBar(int bar) const;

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
