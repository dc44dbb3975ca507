#pragma once

#include <QString>
#include <QWidget>

// A small rounded bubble with one line of white text, shown over a control (a slider's value
// while it is dragged, the skip step while a skip button is held). Touches pass through it.
class ValueBubble : public QWidget {
    Q_OBJECT
public:
    explicit ValueBubble(QWidget *parent = nullptr);

    void setText(const QString &text);
    // Puts the bubble in the view's parent, in a 32-point strip just above the view, on top.
    void showAbove(QWidget *view);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
};
