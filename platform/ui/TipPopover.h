#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// A short tip in a bubble whose arrow points down at a point of a view (the bubble sits above
// it, kept inside the view). It goes away at the next tap anywhere, which still reaches what
// was tapped, or by dismiss(); it then deletes itself. Main thread.
class TipPopover : public QWidget {
    Q_OBJECT
public:
    // Shows a tip and answers it; an earlier tip still shown goes away.
    static TipPopover *showText(const QString &text, QPointF point, QWidget *inView);
    QString text() const { return text_; }
    void dismiss();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TipPopover(const QString &text, QPointF point, QWidget *inView);

    QString text_;
    QPointF point_;
    QRectF bubble_;
};
