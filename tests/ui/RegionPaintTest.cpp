// Repaints of a region of several rectangles, such as a background under two parts of a screen
// that change, are drawn on the painting thread. Qt's raster engine hands the spans of such a
// clip, from about a hundred lines on, to the global thread pool: a screen that repaints many
// times a second would wake the pool's threads at every frame.
#include "platform/ui/BarGauge.h"
#include "platform/ui/ImageView.h"

#include <QImage>
#include <QPixmap>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Keeps every thread of the global pool busy until destroyed, so that work handed to the pool
// meanwhile waits for its end. The threads wait at most a minute for their release.
class HeldPool {
public:
    HeldPool() : threads_(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < threads_; ++i)
            QThreadPool::globalInstance()->start([this] {
                held_.release();
                if (!release_.tryAcquire(1, 60'000))
                    waited_ = true;
            });
        held_.acquire(threads_);
    }
    ~HeldPool() { release(); }
    HeldPool(const HeldPool &) = delete;
    HeldPool &operator=(const HeldPool &) = delete;

    // Releases the threads; answers whether one of them had to give up waiting, which happens
    // only when work given to the pool held the releasing thread up.
    bool releaseAndSayIfPoolWasNeeded()
    {
        release();
        return waited_;
    }

private:
    void release()
    {
        if (released_)
            return;
        released_ = true;
        release_.release(threads_);
        QThreadPool::globalInstance()->waitForDone();
    }

    const int threads_;
    QSemaphore held_;
    QSemaphore release_;
    std::atomic<bool> waited_ = false;
    bool released_ = false;
};

QPixmap opaqueImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor(x % 256, y % 256, (x + y) % 256));
    return QPixmap::fromImage(image);
}

struct Case {
    const char *what;
    std::function<std::unique_ptr<QWidget>()> make;
};

} // namespace

TEST(RegionPaint, ARegionOfSeveralRectanglesIsPaintedOnThePaintingThreadAndAsAWholePaintWould)
{
    const QSize size(200, 300);
    const Case cases[] = {
        {"an image view", [&] {
             auto view = std::make_unique<ImageView>();
             view->setImage(opaqueImage(size));
             return std::unique_ptr<QWidget>(std::move(view));
         }},
        {"a fading image view", [&] {
             auto view = std::make_unique<ImageView>();
             view->setImage(opaqueImage(size));
             view->setAlpha(0.6);
             return std::unique_ptr<QWidget>(std::move(view));
         }},
        {"a bar gauge", [] {
             auto gauge = std::make_unique<BarGauge>();
             gauge->setBackgroundColor(Qt::black);
             gauge->setNumberOfBars(20);
             gauge->setValue(0.5f);
             return std::unique_ptr<QWidget>(std::move(gauge));
         }},
    };
    // Two tall pieces side by side, as under two views that change at once.
    const QRegion region = QRegion(10, 0, 60, 300) + QRegion(120, 20, 50, 260);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto widget = c.make();
        widget->resize(size);
        QImage whole(size, QImage::Format_RGB32);
        whole.fill(Qt::blue);
        widget->render(&whole, QPoint(), QRegion(), {});

        QImage part(size, QImage::Format_RGB32);
        part.fill(Qt::blue);
        HeldPool pool;
        widget->render(&part, region.boundingRect().topLeft(), region, {});
        EXPECT_FALSE(pool.releaseAndSayIfPoolWasNeeded()) << "painted with the thread pool";

        for (const QRect &rect : region)
            EXPECT_TRUE(part.copy(rect) == whole.copy(rect)) << "as a whole paint draws it";
        EXPECT_EQ(part.pixelColor(90, 150), QColor(Qt::blue)) << "nothing outside the region";
    }
}
