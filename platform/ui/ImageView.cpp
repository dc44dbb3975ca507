/*
 * Paints one pixmap where placement() puts it for the content mode, copying from a copy prescaled
 * to the placed size in device pixels. That copy is rebuilt only when the source, the placed size
 * or the ratio changes, so a repaint copies only exposed pieces.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/Images.h"
#include "platform/ui/RectByRect.h"

#include <QPaintEvent>
#include <QPainter>

ImageView::ImageView(QWidget *parent) : QWidget(parent) {}

ImageView::ImageView(const std::string &imageName, QWidget *parent) : QWidget(parent)
{
    setImageNamed(imageName);
}

void ImageView::setImage(const QPixmap &image)
{
    image_ = image;
    update();
}

void ImageView::setImageNamed(const std::string &name)
{
    setImage(Images::named(name));
}

void ImageView::setContentMode(ContentMode mode)
{
    mode_ = mode;
    update();
}

void ImageView::setAlpha(double alpha)
{
    alpha = std::clamp(alpha, 0.0, 1.0);
    // Clamped before the comparison, so 1.5 over an alpha of 1 repaints nothing.
    if (alpha == alpha_)
        return;
    alpha_ = alpha;
    update();
}

QRectF ImageView::placement(QSizeF image, const QRectF &rect, ContentMode mode)
{
    // An empty image or rect fills the whole rect.
    if (image.isEmpty() || rect.isEmpty())
        return rect;
    switch (mode) {
    case ContentMode::ScaleToFill:
        return rect;
    case ContentMode::Center:
        break;
    case ContentMode::AspectFit:
        // Example: a 200×100 image in a 100×100 rect becomes 100×50 at y 25 with AspectFit, and
        // 200×100 at x -50 with AspectFill, cropped by the view. Center keeps its size.
        image.scale(rect.size(), Qt::KeepAspectRatio);
        break;
    case ContentMode::AspectFill:
        image.scale(rect.size(), Qt::KeepAspectRatioByExpanding);
        break;
    }
    QRectF placed(QPointF(), image);
    placed.moveCenter(rect.center());
    return placed;
}

const QPixmap &ImageView::scaledImage(const QRect &placed)
{
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(placed.size()) * ratio).toSize();
    // The cache key follows the pixmap's content, so a new image of the same size still rebuilds.
    if (scaledKey_ != image_.cacheKey() || scaled_.size() != pixels || scaled_.devicePixelRatio() != ratio) {
        // An image already at the pixel size is used as is, not rescaled.
        scaled_ = image_.size() == pixels ? image_ : image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(ratio);
        scaledKey_ = image_.cacheKey();
    }
    return scaled_;
}

void ImageView::paintEvent(QPaintEvent *event)
{
    if (image_.isNull() || alpha_ <= 0)
        return;
    const QRect placed = placement(image_.deviceIndependentSize(), rect(), mode_).toRect();
    if (placed.isEmpty())
        return;
    const QPixmap &scaled = scaledImage(placed);
    const double ratio = scaled.devicePixelRatio();
    QPainter painter(this);
    painter.setOpacity(alpha_);
    // Only the parts asked for: a view above that changes exposes a small piece of this one.
    paintRectByRect(painter, event->region() & placed, [&](const QRect &exposed) {
        painter.drawPixmap(exposed, scaled,
                           QRectF(QPointF(exposed.topLeft() - placed.topLeft()) * ratio, QSizeF(exposed.size()) * ratio));
    });
}
