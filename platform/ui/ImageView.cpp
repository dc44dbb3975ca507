#include "platform/ui/ImageView.h"

#include "platform/ui/Images.h"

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
    alpha_ = std::clamp(alpha, 0.0, 1.0);
    update();
}

QRectF ImageView::placement(QSizeF image, const QRectF &rect, ContentMode mode)
{
    if (image.isEmpty() || rect.isEmpty())
        return rect;
    switch (mode) {
    case ContentMode::ScaleToFill:
        return rect;
    case ContentMode::Center:
        break;
    case ContentMode::AspectFit:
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

void ImageView::paintEvent(QPaintEvent *)
{
    if (image_.isNull() || alpha_ <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(alpha_);
    painter.drawPixmap(placement(image_.deviceIndependentSize(), rect(), mode_), image_, image_.rect());
}
