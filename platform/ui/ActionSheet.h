#pragma once

#include "platform/ui/TransientView.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

class Button;
class Label;

// A menu of choices told apart by its tag. Button indexes: the destructive (red) button is
// index 0 when there is one, the other choices follow in order, the cancel button is last.
//
// On a phone it slides up from the bottom of the view it is shown in, over a dimmed cover; on
// the pad it is shown next to a rect, without its cancel button. A tap outside the choices
// answers the cancel index. Every way it goes, by a tap or by dismissWithClickedButtonIndex()
// (the app uses ui::closedWithoutChoice, which matches no button, to close a sheet without a
// choice), it first leaves the screen and then reports didDismiss(index), from the event loop,
// exactly once; then it deletes itself (TransientView), so holders keep a QPointer.
//
// Keys: Escape answers the cancel index; the arrow keys and Tab move a highlight over the
// buttons shown, and Return presses the highlighted one, which is the cancel button until the
// highlight moves, so Return never makes a choice unasked. Main thread.
class ActionSheet : public TransientView {
    Q_OBJECT
public:
    ActionSheet(const QString &cancelTitle, const QString &destructiveTitle, const QStringList &otherTitles);

    // A title shown above the choices, on as many lines as it takes ("" for none); set before
    // the sheet is shown.
    QString title() const { return title_; }
    void setTitle(const QString &title) { title_ = title; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    int numberOfButtons() const { return int(titles_.size()); }
    QString buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    // The button of an index while the sheet is shown (the pad form has no cancel button).
    Button *buttonAtIndex(int index) const;

    void showInView(QWidget *view);
    // Shown next to rect (in inView's coordinates) over inView's window, as the pad does.
    void showFromRect(const QRectF &rect, QWidget *inView, bool animated);
    void dismissWithClickedButtonIndex(int index, bool animated);
    bool isShown() const { return isVisible() && !isDismissed(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void layOut() override;
    void returnPressed() override;
    void escapePressed() override;
    bool otherKeyPressed(int key) override;

private:
    void build(QWidget *view, bool withCancel);
    // The cancel index, or closedWithoutChoice for a sheet without a cancel button.
    int cancelAnswer() const;
    void moveHighlight(int step);

    QString title_;
    Label *titleLabel_ = nullptr;
    std::vector<QString> titles_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    int tag_ = 0;
    int highlighted_ = -1; // the button Return presses
    QRectF anchor_;
    QWidget *panel_ = nullptr;
    std::vector<QPointer<Button>> buttons_;
};
