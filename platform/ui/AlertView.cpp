/*
 * Builds the alert box in the constructor, with a title, a message and one button per title, and
 * keeps it hidden until show() covers a host. layOut stacks the title, the message, an optional
 * text field and the buttons into a 270-wide box centred over the cover. Buttons, Return and
 * Escape all end in dismissWith with an index, and the cancel button comes first in the index
 * order.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QLineEdit>

namespace {
constexpr double boxWidth = 270;
constexpr double padding = 16;
constexpr double buttonHeight = 44;
} // namespace

AlertView::AlertView(const QString &title, const QString &message, const QString &cancelTitle,
                     const QStringList &otherTitles)
    : box_(ui::makeView(this, QColor(242, 242, 242))), titleLabel_(new Label(box_)), messageLabel_(new Label(box_)),
      hasCancel_(!cancelTitle.isEmpty())
{
    setDimmed(true);

    QFont bold;
    bold.setPixelSize(17);
    bold.setBold(true);
    titleLabel_->setFont(bold);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setText(title);
    QFont plain;
    plain.setPixelSize(13);
    messageLabel_->setFont(plain);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setWordWrap(true);
    messageLabel_->setText(message);

    // The cancel title goes first so it becomes index 0: cancel "No" with the other title "Yes"
    // gives No = 0 and Yes = 1; without a cancel title the other buttons start at 0.
    QStringList titles = otherTitles;
    if (!cancelTitle.isEmpty())
        titles.prepend(cancelTitle);
    for (int index = 0; index < titles.size(); ++index) {
        auto *button = new Button(box_);
        button->setTitle(titles[index]);
        button->setTitleColor(QColor(0, 122, 255));
        QFont font;
        font.setPixelSize(17);
        // Only the cancel button, at index 0, is bold.
        font.setBold(index == 0 && !cancelTitle.isEmpty());
        button->setTitleFont(font);
        button->setAdjustsTitleToFitWidth(true);
        button->setBorder(QColor(200, 200, 200), 0.5);
        button->addTarget([this, index] { dismissWithClickedButtonIndex(index); });
        buttons_.push_back(button);
    }
    // Stays hidden until show() is called.
    hide();
}

void AlertView::setStyle(Style style)
{
    // Default deletes the field, so a pointer taken earlier from textField() is no longer valid;
    // the input styles reuse one field and only switch its echo mode.
    if (style == Style::Default) {
        delete field_;
        field_ = nullptr;
        return;
    }
    if (!field_)
        field_ = new QLineEdit(box_);
    field_->setEchoMode(style == Style::SecureTextInput ? QLineEdit::Password : QLineEdit::Normal);
}

QString AlertView::title() const
{
    return titleLabel_->text();
}

QString AlertView::message() const
{
    return messageLabel_->text();
}

Button *AlertView::buttonAtIndex(int index) const
{
    return index >= 0 && size_t(index) < buttons_.size() ? buttons_[size_t(index)] : nullptr;
}

void AlertView::show(QWidget *over)
{
    // Without a given view it needs a key window; when there is none, nothing is shown and this
    // call produces no answer.
    QWidget *host = over ? over : Window::key();
    if (!host)
        return;
    cover(host);
    // Focus moves to the field after covering the host, so typing reaches it at once.
    if (field_)
        field_->setFocus();
}

void AlertView::layOut()
{
    double y = padding;
    const double inner = boxWidth - 2 * padding;
    // An empty label takes no space and is hidden just below.
    if (!titleLabel_->text().isEmpty()) {
        ui::setFrame(titleLabel_, padding, y, inner, 22);
        y += 24;
    }
    titleLabel_->setVisible(!titleLabel_->text().isEmpty());
    if (!messageLabel_->text().isEmpty()) {
        // The message wraps to the inner width of 238 (270 less two paddings of 16) and takes as
        // much height as it needs.
        const double height = messageLabel_->heightForWidth(inner);
        ui::setFrame(messageLabel_, padding, y, inner, height);
        y += height + 2;
    }
    messageLabel_->setVisible(!messageLabel_->text().isEmpty());
    if (field_) {
        ui::setFrame(field_, padding, y + 4, inner, 28);
        y += 36;
    }
    y += padding / 2;
    // Two buttons side by side, otherwise one row each.
    if (buttons_.size() == 2) {
        // Two buttons split the width, 135 each; any other count gets one full-width row per
        // button.
        ui::setFrame(buttons_[0], 0, y, boxWidth / 2, buttonHeight);
        ui::setFrame(buttons_[1], boxWidth / 2, y, boxWidth / 2, buttonHeight);
        y += buttonHeight;
    } else {
        for (Button *button : buttons_) {
            ui::setFrame(button, 0, y, boxWidth, buttonHeight);
            y += buttonHeight;
        }
    }
    // The box height is the running total, centred vertically: a title without a message and two
    // buttons gives 16 + 24 + 8 + 44 = 92.
    ui::setFrame(box_, (width() - boxWidth) / 2, (height() - y) / 2, boxWidth, y);
}

void AlertView::dismissWithClickedButtonIndex(int index)
{
    dismissWith(index);
}

// With a cancel button and at least one other, the default is index 1, the first other button;
// with one button it is 0, cancel or not; with no buttons the alert closes without a choice.
void AlertView::returnPressed()
{
    if (numberOfButtons() == 0)
        dismissWithClickedButtonIndex(ui::closedWithoutChoice);
    else
        dismissWithClickedButtonIndex(hasCancel_ && numberOfButtons() > 1 ? 1 : 0);
}

void AlertView::escapePressed()
{
    dismissWithClickedButtonIndex(hasCancel_ ? 0 : ui::closedWithoutChoice);
}
