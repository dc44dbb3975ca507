#pragma once

#include <QLineEdit>
#include <QMargins>
#include <QPixmap>
#include <QPointer>

// A one-line text field as the screens use it: secure entry (password echo), a placeholder, a
// clear button, clearing when editing begins, a Return key type, a stretchable background
// image and a left view. Return reports returnPressed() and goes no further: what the report
// opens (an alert that takes Return as its default) never sees the key that opened it.
// Subclasses place the text by
// overriding textRectForBounds(); the text is drawn in that rectangle's horizontal span,
// centred on its middle line. Main thread.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    enum class ReturnKey { Default, Next, Done };

    explicit TextField(QWidget *parent = nullptr);

    void setSecureTextEntry(bool secure);
    bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }
    // Every time the field takes the keyboard its text is emptied first.
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }
    void setReturnKeyType(ReturnKey type) { returnKeyType_ = type; }

    // The image is stretched to the field's size keeping its corners (the cap insets) whole.
    void setBackgroundImage(const QPixmap &image, const QMargins &capInsets);
    const QPixmap &backgroundImage() const { return background_; }
    const QMargins &backgroundCapInsets() const { return capInsets_; }
    // The left view is shown always, at the left edge with its own width and the field's full
    // height; the field takes ownership.
    void setLeftView(QWidget *view);
    QWidget *leftView() const { return leftView_; }

    // Where the text goes for given bounds: by default the bounds less the left view's width.
    virtual QRectF textRectForBounds(const QRectF &bounds) const;
    virtual QRectF editingRectForBounds(const QRectF &bounds) const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Places the left view and the text (by textRectForBounds()); subclasses call it when what
    // the text rectangle depends on changes.
    void updateTextMargins();

private:
    QPixmap background_;
    QMargins capInsets_;
    QPointer<QWidget> leftView_;
    bool clearsOnBeginEditing_ = false;
    ReturnKey returnKeyType_ = ReturnKey::Default;
};
