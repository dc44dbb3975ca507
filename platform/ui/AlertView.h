#pragma once

#include "platform/ui/TransientView.h"

#include <QString>
#include <QStringList>
#include <vector>

class Button;
class Label;
class QLineEdit;

// A message box that never blocks: show() returns at once and the answer comes later as
// didDismiss(buttonIndex), after the alert has gone. Indexes: the cancel button is 0, the
// other buttons follow in order. It may carry one text field (plain or secure). It covers the
// key window while shown, so nothing under it can be tapped, and deletes itself after
// reporting (TransientView); holders keep a QPointer. Return presses the default button (the
// first of the others, else the cancel button) and Escape the cancel button (without one, it
// closes with ui::closedWithoutChoice). Main thread.
class AlertView : public TransientView {
    Q_OBJECT
public:
    enum class Style { Default, PlainTextInput, SecureTextInput };

    AlertView(const QString &title, const QString &message, const QString &cancelTitle,
              const QStringList &otherTitles = {});

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setStyle(Style style);
    // The text field of the input styles, none otherwise.
    QLineEdit *textField() const { return field_; }
    QString title() const;
    QString message() const;
    int numberOfButtons() const { return int(buttons_.size()); }
    Button *buttonAtIndex(int index) const;

    // Shows the alert over the key window (or over the given view).
    void show(QWidget *over = nullptr);
    void dismissWithClickedButtonIndex(int index);

protected:
    void layOut() override;
    void returnPressed() override;
    void escapePressed() override;

private:

    QWidget *box_;
    Label *titleLabel_;
    Label *messageLabel_;
    QLineEdit *field_ = nullptr;
    std::vector<Button *> buttons_;
    bool hasCancel_;
    int tag_ = 0;
};
