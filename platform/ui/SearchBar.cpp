/*
 * Builds the bar from a line edit and a Cancel button, and lays them out by hand on every resize
 * and every change to whether Cancel shows. The constructor turns Return and Cancel clicks into
 * delegate calls, and the event filter on the field turns its focus changes into the begin and end
 * of editing. Each path reaches the delegate only while one is set, so anything that happens
 * before setDelegate is not reported. resignFirstResponder ends editing through the same focus
 * path, by clearing the field's focus.
 */
#include "platform/ui/SearchBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <QEvent>
#include <QLineEdit>

SearchBar::SearchBar(QWidget *parent) : QWidget(parent), field_(new QLineEdit(this)), cancel_(new Button(this))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(201, 201, 206));
    setPalette(palette);
    field_->setClearButtonEnabled(true);
    field_->setStyleSheet("QLineEdit { background: white; border-radius: 5px; padding: 0 6px; }");
    // Watching the field's own events lets eventFilter report its FocusIn and FocusOut without
    // subclassing QLineEdit.
    field_->installEventFilter(this);
    cancel_->setTitle(ui::text("Cancel"));
    cancel_->setTitleColor(QColor(0, 122, 255));
    cancel_->hide();
    // A click anywhere on the bar, Cancel included, keeps the keyboard in the field until Cancel
    // takes it away: were the button (or the list around the bar) to take the focus on the press,
    // editing would end and hide Cancel before the release.
    cancel_->setFocusPolicy(Qt::NoFocus);
    // A click on the bar beside the field takes the focus, and the proxy hands it on to the field,
    // so that click also begins editing.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(field_);
    cancel_->addTarget([this] {
        if (delegate_)
            delegate_->searchBarCancelButtonClicked();
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (delegate_)
            delegate_->searchBarSearchButtonClicked();
    });
}

void SearchBar::setPlaceholder(const QString &placeholder)
{
    field_->setPlaceholderText(placeholder);
}

QString SearchBar::placeholder() const
{
    return field_->placeholderText();
}

QString SearchBar::text() const
{
    return field_->text();
}

void SearchBar::setText(const QString &text)
{
    field_->setText(text);
}

void SearchBar::setShowsCancelButton(bool shows)
{
    showsCancel_ = shows;
    cancel_->setVisible(shows);
    // Lay out again so the field gives up, or takes back, the 68 points the button uses.
    layOut();
}

bool SearchBar::isFirstResponder() const
{
    return field_->hasFocus();
}

void SearchBar::resignFirstResponder()
{
    // Clearing the focus sends FocusOut, which eventFilter reports to the delegate as the end of
    // editing.
    if (field_->hasFocus())
        field_->clearFocus();
}

void SearchBar::resizeEvent(QResizeEvent *)
{
    layOut();
}

void SearchBar::layOut()
{
    const int cancelWidth = showsCancel_ ? 68 : 0;
    // The field is inset 8 points at each side and 7 at top and bottom, and narrows by the
    // button's width while it shows. A 320 by 44 bar with Cancel gives a field at x 8 that is 236
    // wide and 30 high. The max keeps a very narrow bar from giving the field a negative width.
    ui::setFrame(field_, 8, 7, std::max(0, width() - 16 - cancelWidth), height() - 14);
    // With Cancel hidden, the button gets zero width at the bar's right edge.
    ui::setFrame(cancel_, width() - cancelWidth, 0, cancelWidth, height());
}

bool SearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && delegate_) {
        if (event->type() == QEvent::FocusIn)
            delegate_->searchBarTextDidBeginEditing();
        else if (event->type() == QEvent::FocusOut)
            delegate_->searchBarTextDidEndEditing();
    }
    // The event is never consumed, so the field still handles its own focus changes.
    return QWidget::eventFilter(watched, event);
}
