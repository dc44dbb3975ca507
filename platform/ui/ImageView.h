#pragma once

#include <QPixmap>
#include <QWidget>
#include <string>

// Shows one image, scaled by its content mode and clipped to the view; alpha fades it. The
// image is scaled once for the view's size and kept, so a repaint (of the view, or of a part of
// it under a view that changes above it) only copies pixels.
class ImageView : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center };

    explicit ImageView(QWidget *parent = nullptr);
    // A bundle image by file name ("Background.png").
    ImageView(const std::string &imageName, QWidget *parent);

    void setImage(const QPixmap &image);
    void setImageNamed(const std::string &name);
    const QPixmap &image() const { return image_; }
    void setContentMode(ContentMode mode);
    void setAlpha(double alpha);
    double alpha() const { return alpha_; }

    // Where an image of the given size lands in rect under a content mode; shared with buttons.
    static QRectF placement(QSizeF image, const QRectF &rect, ContentMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The image at the size and place it takes in the view, on whole pixels.
    const QPixmap &scaledImage(const QRect &placed);

    QPixmap image_;
    QPixmap scaled_;
    qint64 scaledKey_ = 0;
    ContentMode mode_ = ContentMode::ScaleToFill;
    double alpha_ = 1.0;
};
