#include "platform/ui/TransientView.h"

#include "platform/core/MainThread.h"

#include <QEvent>
#include <QPainter>

void TransientView::cover(QWidget *host)
{
    setParent(host);
    host->installEventFilter(this);
    setGeometry(host->rect());
    layOut();
    show();
    raise();
}

void TransientView::dismissWith(int index)
{
    if (dismissed_)
        return;
    dismissed_ = true;
    hide();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    MainThread::post(this, [this, index] {
        emit didDismiss(index);
        deleteLater();
    });
}

bool TransientView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && !dismissed_) {
        setGeometry(parentWidget()->rect());
        layOut();
    }
    return QWidget::eventFilter(watched, event);
}

void TransientView::paintEvent(QPaintEvent *)
{
    if (dimmed_)
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, 100));
}
