#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// A stepper: "−" and "+" halves that lower and raise a value by a step, kept within a minimum
// and a maximum; valueChanged(value) follows every change a tap makes. The divider between the
// halves is an image the subclass may draw (dividerImage()), for instance the value itself.
// A half that cannot move the value any further is dimmed. Main thread.
class Stepper : public QWidget {
    Q_OBJECT
public:
    explicit Stepper(QWidget *parent = nullptr);

    double value() const { return value_; }
    // Clamped to the bounds; reports nothing (only taps do).
    void setValue(double value);
    void setMinimumValue(double minimum);
    void setMaximumValue(double maximum);
    void setStepValue(double step) { step_ = step; }
    QColor tintColor() const { return tint_; }
    void setTintColor(const QColor &tint);

    // What a tap on each half does.
    void decrement();
    void increment();

    static constexpr int defaultWidth = 94;
    static constexpr int defaultHeight = 29;

signals:
    void valueChanged(double value);

protected:
    // The image between the halves, drawn centred; the default is a thin line of the tint.
    virtual QPixmap dividerImage() const;
    virtual void tintColorDidChange() {}
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void change(double to);

    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 100;
    double step_ = 1;
    QColor tint_{0, 122, 255};
};
