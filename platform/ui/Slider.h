#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class ValueBubble;

// A horizontal slider of double values with a value bubble. Only the user's touches report:
// touchDown() on a press on the slider, valueChanged() while it is dragged, touchUp() when it
// is let go (inside or outside). Values set by the program (setValue, setMinimum, setMaximum)
// report nothing. The bubble floats above the thumb in the window, outside the slider's own
// bounds, and shows the text the owner gives it.
class Slider : public QWidget {
    Q_OBJECT
public:
    explicit Slider(QWidget *parent = nullptr);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    double value() const { return value_; }
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    // Kept within the range.
    void setValue(double value);

    void showPopUpView(const QString &text, bool animated = true);
    void setPopUpText(const QString &text);
    void hidePopUpView(bool animated = true);
    bool isPopUpShown() const;
    QString popUpText() const;

    // The thumb's centre in the slider's coordinates, for the current value.
    QPointF thumbCenter() const;

signals:
    void touchDown();
    void valueChanged(double value);
    void touchUp();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double valueAt(double x) const;
    void placeBubble();

    int tag_ = 0;
    double minimum_ = 0;
    double maximum_ = 1;
    double value_ = 0;
    bool tracking_ = false;
    QPointer<ValueBubble> bubble_;
};
