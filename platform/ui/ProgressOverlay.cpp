/*
 * Covers its parent widget and follows the parent's size through an event filter. It paints a box
 * holding a spinner, a progress ring or an image, with a label below. The ProgressDisplay setters
 * write shared state under mutex_ from any thread and post screen work to the main thread.
 * refresh() folds changes into one queued update through refreshQueued_, while setProgress posts
 * only an indicator repaint when the ring's span changes. The worker posts taskFinished, which
 * joins the thread, emits taskReturned and hides the overlay. If hide() ran while the worker was
 * still going, taskFinished deletes the overlay instead.
 */
#include "platform/ui/ProgressOverlay.h"

#include "platform/core/MainThread.h"
#include "platform/core/Timer.h"
#include "platform/ui/Images.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
constexpr double indicatorSize = 37;
constexpr double margin = 20;
constexpr double minimumBoxSide = 100;

QFont labelFont()
{
    QFont font;
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}
} // namespace

ProgressOverlay::ProgressOverlay(QWidget *coveredView) : QWidget(coveredView)
{
    setGeometry(coveredView->rect());
    coveredView->installEventFilter(this);
    spinner_.setInterval(80);
    connect(&spinner_, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one spinner turn take 960 ms.
        spinnerStep_ = (spinnerStep_ + 1) % 12;
        updateIndicator();
    });
    // The base hide is called because this class's hide() would mark the overlay hidden and
    // schedule its deletion.
    QWidget::hide();
}

ProgressOverlay::~ProgressOverlay()
{
    // Joining blocks until the task returns; a std::thread destroyed while still joinable calls
    // std::terminate.
    if (worker_.joinable())
        worker_.join();
}

void ProgressOverlay::setMode(Mode mode)
{
    {
        std::lock_guard lock(mutex_);
        mode_ = mode;
    }
    refresh();
}

ProgressOverlay::Mode ProgressOverlay::mode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

void ProgressOverlay::setLabelText(const QString &text)
{
    {
        std::lock_guard lock(mutex_);
        label_ = text;
    }
    refresh();
}

QString ProgressOverlay::labelText() const
{
    std::lock_guard lock(mutex_);
    return label_;
}

void ProgressOverlay::setProgress(float progress)
{
    {
        std::lock_guard lock(mutex_);
        // The value is clamped before it is compared, so out-of-range values that clamp to the
        // same span cause no repaint.
        progress = std::clamp(progress, 0.0f, 1.0f);
        // For example, 0.5 and 0.50001 both give a span of -2880, so the second call posts
        // nothing.
        const bool ringMoves = ringSpan(progress) != ringSpan(progress_);
        progress_ = progress;
        if (!ringMoves)
            return;
    }
    // Only the ring changes: the rest of the box and the view under it are not drawn again.
    MainThread::post(this, [this] { updateIndicator(); });
}

float ProgressOverlay::progress() const
{
    std::lock_guard lock(mutex_);
    return progress_;
}

void ProgressOverlay::setCustomImage(const std::string &name)
{
    {
        std::lock_guard lock(mutex_);
        imageName_ = name;
    }
    refresh();
}

std::string ProgressOverlay::customImage() const
{
    std::lock_guard lock(mutex_);
    return imageName_;
}

void ProgressOverlay::refresh()
{
    // The widget itself is touched on the main thread only; the queued update reads the newest
    // state when it runs.
    if (refreshQueued_.exchange(true))
        return;
    MainThread::post(this, [this] {
        // The flag is cleared before the state is read, so a setter that runs during this update
        // queues a new one instead of being lost.
        refreshQueued_ = false;
        std::string name;
        {
            std::lock_guard lock(mutex_);
            name = imageName_;
        }
        // The image is loaded on the main thread from the name read under the lock; an empty name
        // clears it.
        image_ = name.empty() ? QPixmap() : Images::named(name);
        // mode() takes mutex_ itself, so it must be called outside the locked block above. The
        // spinner runs only while the overlay is visible in Indeterminate mode.
        if (mode() == Mode::Indeterminate && isVisible())
            spinner_.start();
        else
            spinner_.stop();
        update();
    });
}

void ProgressOverlay::updateIndicator()
{
    // Antialiasing reaches half a pixel past the shapes' edges.
    update(indicatorRect().toAlignedRect().adjusted(-1, -1, 1, 1));
}

QRectF ProgressOverlay::boxRect() const
{
    const QSizeF label = labelSize(labelText());
    // For example, a label 180 wide and 28 high gives max(100, 220, 105) = 220.
    const double side =
        std::max({minimumBoxSide, label.width() + 2 * margin, indicatorSize + label.height() + 2 * margin});
    // The width is capped at the overlay's width minus the margins but never goes below 100, so a
    // long label is cut rather than spilling past the view.
    const double width = std::min(side, std::max(minimumBoxSide, this->width() - 2 * margin));
    const double height = std::max(minimumBoxSide, indicatorSize + label.height() + 2 * margin);
    return {(this->width() - width) / 2, (this->height() - height) / 2, width, height};
}

QSizeF ProgressOverlay::labelSize(const QString &text) const
{
    // Shaping the text is the dearest part of a redraw of the ring, so it is measured once.
    if (text != measuredLabel_) {
        const QFontMetricsF metrics(labelFont());
        // The extra 8 pixels are the gap between the indicator and the label; paintEvent adds it
        // below the indicator and subtracts it again from the label's rect.
        labelSize_ = text.isEmpty() ? QSizeF() : QSizeF(metrics.horizontalAdvance(text), metrics.height() + 8);
        measuredLabel_ = text;
    }
    return labelSize_;
}

QRectF ProgressOverlay::indicatorRect() const
{
    const QRectF box = boxRect();
    // The indicator and the label are centred together vertically in the box.
    const double top = box.top() + (box.height() - indicatorSize - labelSize(labelText()).height()) / 2;
    return {box.center().x() - indicatorSize / 2, top, indicatorSize, indicatorSize};
}

int ProgressOverlay::ringSpan(float progress)
{
    // In QPainter's sixteenths of a degree, clockwise from the top.
    return -int(std::lround(progress * 360 * 16));
}

void ProgressOverlay::show()
{
    // The overlay takes the covered view's whole rect and is raised above its siblings, so it
    // receives every tap.
    setGeometry(parentWidget()->rect());
    QWidget::show();
    raise();
    // refresh() starts the spinner now that the overlay is visible.
    refresh();
}

void ProgressOverlay::showWhileExecuting(std::function<void()> task)
{
    show();
    // worker_ must not be joinable here; assigning to a joinable std::thread calls std::terminate,
    // so a single overlay runs only one task.
    worker_ = std::thread([this, task = std::move(task)] {
        task();
        MainThread::post(this, [this] { taskFinished(); });
    });
}

void ProgressOverlay::taskFinished()
{
    if (worker_.joinable())
        worker_.join();
    // hide() ran before the task returned and left the deletion to this point.
    if (hidden_) {
        deleteLater();
        return;
    }
    emit taskReturned();
    hideAfterEndState();
}

void ProgressOverlay::hide()
{
    if (hidden_)
        return;
    hidden_ = true;
    spinner_.stop();
    QWidget::hide();
    // The hidden overlay stops following the covered view's resizes.
    parentWidget()->removeEventFilter(this);
    emit wasHidden();
    if (worker_.joinable())
        return; // deleted once the task has returned
    deleteLater();
}

void ProgressOverlay::hideAfterDelay(double seconds)
{
    Timer::after(seconds, this, [this] { hide(); });
}

void ProgressOverlay::hideAfterEndState()
{
    // An image end state stays for endStateSeconds; the other modes hide at once.
    if (mode() == Mode::CustomView)
        hideAfterDelay(endStateSeconds);
    else
        hide();
}

void ProgressOverlay::mousePressEvent(QMouseEvent *event)
{
    emit tapped(event->position());
}

bool ProgressOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Passing the event on lets the covered view still handle its own resize.
    return QWidget::eventFilter(watched, event);
}

void ProgressOverlay::drawRingTrack(QPainter &painter, const QRectF &ring)
{
    // Stroking the whole circle makes so many spans that Qt's raster engine hands them to its
    // thread pool at every redraw; so the track is drawn once into an image, at the ring's offset
    // within a pixel, and copied from there.
    const QPointF corner(std::floor(ring.left()) - 2, std::floor(ring.top()) - 2);
    const QRectF placed = ring.translated(-corner);
    const qreal ratio = devicePixelRatioF();
    // The track is redrawn only when the ring's place within the image or the device pixel ratio
    // changes.
    if (trackRing_ != placed || track_.devicePixelRatio() != ratio) {
        const QSizeF size = QSizeF(placed.right(), placed.bottom()) + QSizeF(2, 2);
        // The extra device pixel covers what toSize() rounds away.
        track_ = QImage((size * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        track_.setDevicePixelRatio(ratio);
        track_.fill(Qt::transparent);
        QPainter trackPainter(&track_);
        trackPainter.setRenderHint(QPainter::Antialiasing);
        trackPainter.setPen(QPen(QColor(255, 255, 255, 60), 3));
        trackPainter.drawEllipse(placed);
        trackRing_ = placed;
    }
    painter.drawImage(corner, track_);
}

void ProgressOverlay::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = boxRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 204));
    painter.drawRoundedRect(box, 10, 10);

    const QString text = labelText();
    const QRectF indicator = indicatorRect();
    switch (mode()) {
    case Mode::Indeterminate:
        for (int spoke = 0; spoke < 12; ++spoke) {
            painter.save();
            painter.translate(indicator.center());
            painter.rotate(spoke * 30.0);
            // The current spoke has age 0 and is fully white; each older one is 18 alpha fainter,
            // down to 57 at age 11.
            const int age = (spinnerStep_ - spoke + 12) % 12;
            painter.setBrush(QColor(255, 255, 255, 255 - age * 18));
            painter.drawRoundedRect(QRectF(-1.5, -indicatorSize / 2, 3, indicatorSize / 4), 1.5, 1.5);
            painter.restore();
        }
        break;
    case Mode::Determinate: {
        const QRectF ring = indicator.adjusted(2, 2, -2, -2);
        drawRingTrack(painter, ring);
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        // The arc starts at the top (90 × 16) and runs clockwise for a negative span.
        painter.drawArc(ring, 90 * 16, ringSpan(progress()));
        break;
    }
    case Mode::CustomView:
        // The image is scaled into the indicator's square.
        if (!image_.isNull())
            painter.drawPixmap(indicator, image_, image_.rect());
        break;
    }
    const QRectF label(box.left() + 4, indicator.bottom() + 8, box.width() - 8, labelSize(text).height() - 8);
    // The text is drawn only when the repaint region reaches the label, so indicator-only repaints
    // skip shaping it.
    if (!text.isEmpty() && event->region().intersects(label.toAlignedRect())) {
        painter.setPen(Qt::white);
        painter.setFont(labelFont());
        painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
}
