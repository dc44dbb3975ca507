/*
 * Builds a panel with a toolbar (a bold confirm button, a centred title and a cancel button) above
 * a QDateTimeEdit, and lays every child out by fixed frames on each resize. The picker's current,
 * minimum and maximum values are set and read as seconds since the epoch, converted through
 * milliseconds. Clicks on the two buttons are forwarded as the confirmed and cancelled signals.
 */
#include "platform/ui/TimePicker.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QDateTime>

namespace {

QDateTime fromSeconds(double seconds)
{
    // The qint64 cast cuts toward zero, so 1.2345 seconds becomes 1234 ms and anything under a
    // millisecond is lost on a round trip through date().
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0));
}

double toSeconds(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

Button *toolbarButton(const QString &title, bool bold, QWidget *parent)
{
    auto *button = new Button(parent);
    QFont font;
    font.setBold(bold);
    font.setPixelSize(16);
    button->setTitleFont(font);
    button->setTitle(title);
    button->setTitleColor(QColor(0, 122, 255));
    return button;
}

} // namespace

// The buttons and the label are parented to toolbar_, so it must be built first; the members are
// initialised in their declaration order, which starts with toolbar_.
TimePicker::TimePicker(const QString &confirmTitle, const QString &title, const QString &cancelTitle, QWidget *parent)
    : QWidget(parent), toolbar_(ui::makeView(this, QColor(247, 247, 247))),
      confirm_(toolbarButton(confirmTitle, true, toolbar_)), title_(new Label(toolbar_)),
      cancel_(toolbarButton(cancelTitle, false, toolbar_)), picker_(new QDateTimeEdit(this))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    title_->setText(title);
    title_->setTextColor(Qt::black);
    title_->setAlignment(Qt::AlignCenter);
    picker_->setDisplayFormat("ddd d MMM   HH:mm:ss");
    picker_->setAlignment(Qt::AlignCenter);
    QFont font = picker_->font();
    font.setPixelSize(22);
    picker_->setFont(font);
    connect(confirm_, &QAbstractButton::clicked, this, &TimePicker::confirmed);
    connect(cancel_, &QAbstractButton::clicked, this, &TimePicker::cancelled);
}

void TimePicker::resizeEvent(QResizeEvent *)
{
    const double w = width();
    ui::setFrame(toolbar_, 0, 0, w, toolbarHeight);
    ui::setFrame(confirm_, 8, 7, 110, 30);
    ui::setFrame(title_, w / 2 - 75, 7, 150, 30);
    ui::setFrame(cancel_, w - 88, 7, 80, 30);
    // With a width of 320 and a height of 206 (toolbarHeight plus pickerHeight), the picker gets x
    // 16, y 60, width 288 and height 130.
    ui::setFrame(picker_, 16, toolbarHeight + 16, w - 32, height() - toolbarHeight - 32);
}

void TimePicker::setMinimumDate(double seconds)
{
    // QDateTimeEdit raises a current value that lies below the new minimum up to that minimum.
    picker_->setMinimumDateTime(fromSeconds(seconds));
}

void TimePicker::setMaximumDate(double seconds)
{
    picker_->setMaximumDateTime(fromSeconds(seconds));
}

void TimePicker::setDate(double seconds)
{
    picker_->setDateTime(fromSeconds(seconds));
}

double TimePicker::date() const
{
    return toSeconds(picker_->dateTime());
}

double TimePicker::minimumDate() const
{
    return toSeconds(picker_->minimumDateTime());
}

double TimePicker::maximumDate() const
{
    return toSeconds(picker_->maximumDateTime());
}
