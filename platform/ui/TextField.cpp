/*
 * A borderless QLineEdit with a transparent base that paints an optional background pixmap under
 * its text, keeps an owned left view at its left edge and sets its text margins from
 * editingRectForBounds(), which by default is textRectForBounds(). Subclasses move the text by
 * overriding those methods and calling updateTextMargins(). Focus can empty the field first, and
 * Return and Enter are accepted after QLineEdit has handled them.
 */
#include "platform/ui/TextField.h"

#include <QKeyEvent>
#include <QPainter>
#include <qdrawutil.h>

TextField::TextField(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = this->palette();
    // A transparent Base lets the pixmap drawn in paintEvent show through QLineEdit's own drawing.
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

void TextField::setSecureTextEntry(bool secure)
{
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::setBackgroundImage(const QPixmap &image, const QMargins &capInsets)
{
    background_ = image;
    capInsets_ = capInsets;
    update();
}

void TextField::setLeftView(QWidget *view)
{
    // The field owns its left view, so the old one is deleted; when it was already destroyed the
    // QPointer gives null and nothing is deleted.
    delete leftView_.data();
    leftView_ = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    updateTextMargins();
}

QRectF TextField::textRectForBounds(const QRectF &bounds) const
{
    const double left = leftView_ ? leftView_->width() : 0;
    return bounds.adjusted(left, 0, 0, 0);
}

QRectF TextField::editingRectForBounds(const QRectF &bounds) const
{
    return textRectForBounds(bounds);
}

void TextField::updateTextMargins()
{
    if (leftView_)
        leftView_->setGeometry(0, 0, leftView_->width(), height());
    const QRectF bounds(rect());
    const QRectF text = editingRectForBounds(bounds);
    // The margins are the gap between the bounds and the text rectangle: a 30-pixel-wide left view
    // on a 200-wide field gives a text span of 30 to 200, so a left margin of 30 and a right
    // margin of 0.
    setTextMargins(qRound(text.left() - bounds.left()), 0, qRound(bounds.right() - text.right()), 0);
}

void TextField::focusInEvent(QFocusEvent *event)
{
    if (clearsOnBeginEditing_)
        clear();
    QLineEdit::focusInEvent(event);
}

void TextField::paintEvent(QPaintEvent *event)
{
    if (!background_.isNull()) {
        QPainter painter(this);
        // Drawn before QLineEdit paints, so the text and the cursor lie on top of the image.
        qDrawBorderPixmap(&painter, rect(), capInsets_, background_);
    }
    QLineEdit::paintEvent(event);
}

void TextField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // Runs after the base resize, so the left view takes the new height().
    updateTextMargins();
}

void TextField::keyPressEvent(QKeyEvent *event)
{
    QLineEdit::keyPressEvent(event);
    // QLineEdit lets Return travel on to the views above it once it has reported it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}
