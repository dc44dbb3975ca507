#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

// A scroll view that shows a window onto a larger content view: pages are subviews of
// contentView() placed side by side; the content offset says which part is visible. Every
// change of the offset, including each intermediate one of an animated move, is reported by
// didScroll() after the content has moved. Moves are made by the app (setContentOffset); the
// user does not drag it.
class PagingView : public QWidget {
    Q_OBJECT
public:
    explicit PagingView(QWidget *parent = nullptr);

    QWidget *contentView() const { return content_; }

    void setContentSize(QSize size);
    QSize contentSize() const { return contentSize_; }
    QPoint contentOffset() const { return offset_; }
    // Moves at once, or animated (the Animation durations); a new move cancels a running one.
    void setContentOffset(QPoint offset, bool animated = false);
    bool isAnimating() const { return animating_; }

    static constexpr double animationDuration = 0.3;

signals:
    void didScroll(QPoint offset);

private:
    void applyOffset(QPoint offset);

    QWidget *content_;
    QSize contentSize_;
    QPoint offset_;
    unsigned animation_ = 0;
    bool animating_ = false;
};
