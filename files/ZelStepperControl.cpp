/*
 * Draws a Stepper's divider from a hidden Label: the value rounded to a whole number, or at zero a
 * half-transparent vertical line in the tint colour. dividerImage lays the label out and renders
 * it through imageFromView, and a tint change recolours the label's text and repaints.
 */
#include "files/ZelStepperControl.h"

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cmath>

ZelStepperControl::ZelStepperControl(QWidget *parent) : Stepper(parent)
{
    setupLabel();
}

void ZelStepperControl::setupLabel()
{
    // Drawn into the divider image only, never shown itself.
    label_ = new Label();
    label_->setParent(this);
    label_->hide();
    QFont font;
    font.setPixelSize(10);
    label_->setFont(font);
    label_->setAlignment(Qt::AlignCenter);
    label_->setTextColor(tintColor());
}

QString ZelStepperControl::dividerText() const
{
    return value() == 0 ? QString() : QString::number(std::lround(value()));
}

QPixmap ZelStepperControl::dividerImage() const
{
    label_->resize(30, height());
    // Deletes the line view that an earlier render at zero added, so lines do not pile up from one
    // render to the next.
    qDeleteAll(label_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    label_->setText(dividerText());
    if (value() == 0) {
        QColor faint = tintColor();
        faint.setAlphaF(0.5);
        QWidget *line = ui::makeView(label_, faint);
        ui::setFrame(line, 14, 0, 2, 29);
    }
    return imageFromView(label_);
}

void ZelStepperControl::tintColorDidChange()
{
    label_->setTextColor(tintColor());
    update();
}

QPixmap ZelStepperControl::imageFromView(QWidget *view)
{
    // Twice the view's size in pixels at ratio 2: a 30 x 28 label gives a 60 x 56 image.
    QPixmap image(view->size() * 2);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
