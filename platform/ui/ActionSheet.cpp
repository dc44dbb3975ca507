/*
 * Builds the sheet's panel of buttons when it is shown, lays it out at the bottom of the host or
 * next to an anchor rect, and routes button taps, cover presses and keys into dismissWith with a
 * button index. The constructor fixes the index order. build() then creates one Button per index,
 * skipping the cancel one in the popover form and storing null in its slot, so buttonAtIndex
 * answers null there and layout and the highlight skip it. A null anchor_ selects the bottom form,
 * and any other value selects the popover.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/ui/Button.h"
#include "platform/ui/ClosedWithoutChoice.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr double rowHeight = 44;
constexpr double margin = 8;
constexpr double popoverWidth = 300;
// Around the title, which takes as many lines as it needs.
constexpr double titlePadding = 12;
const QColor buttonColor = Qt::white;
const QColor highlightColor(222, 222, 227);
} // namespace

// Indexes follow push order: with destructive "Delete", others "A" and "B", and cancel "Cancel",
// titles_ is Delete, A, B, Cancel, so destructiveIndex_ is 0 and cancelIndex_ is 3; an empty title
// leaves its index at -1.
ActionSheet::ActionSheet(const QString &cancelTitle, const QString &destructiveTitle, const QStringList &otherTitles)
{
    if (!destructiveTitle.isEmpty()) {
        destructiveIndex_ = 0;
        titles_.push_back(destructiveTitle);
    }
    for (const auto &title : otherTitles)
        titles_.push_back(title);
    if (!cancelTitle.isEmpty()) {
        cancelIndex_ = int(titles_.size());
        titles_.push_back(cancelTitle);
    }
}

QString ActionSheet::buttonTitleAtIndex(int index) const
{
    // Answers from titles_, so titles are known before the sheet is shown, including the cancel
    // title the popover never draws.
    return index >= 0 && index < numberOfButtons() ? titles_[size_t(index)] : QString();
}

Button *ActionSheet::buttonAtIndex(int index) const
{
    // Empty before build(); afterwards a skipped cancel slot holds null, and the QPointer answers
    // null for a button already deleted.
    return index >= 0 && size_t(index) < buttons_.size() ? buttons_[size_t(index)].data() : nullptr;
}

void ActionSheet::build(QWidget *view, bool withCancel)
{
    panel_ = ui::makeView(this, QColor(247, 247, 247));
    if (!title_.isEmpty()) {
        titleLabel_ = new Label(panel_);
        QFont font;
        font.setPixelSize(13);
        titleLabel_->setFont(font);
        titleLabel_->setText(title_);
        titleLabel_->setTextColor(QColor(143, 143, 143));
        titleLabel_->setAlignment(Qt::AlignCenter);
        titleLabel_->setWordWrap(true);
    }
    // Return starts on the cancel index, or on closedWithoutChoice when there is none; that value
    // matches no shown button, so moveHighlight treats it as no highlight.
    highlighted_ = cancelAnswer();
    // One slot per title, so slots line up with titles_ indexes even where a button is skipped.
    buttons_.assign(titles_.size(), nullptr);
    for (int index = 0; index < numberOfButtons(); ++index) {
        if (index == cancelIndex_ && !withCancel)
            continue;
        auto *button = new Button(panel_);
        button->setTitle(titles_[size_t(index)]);
        button->setTitleColor(index == destructiveIndex_ ? QColor(255, 59, 48) : QColor(0, 122, 255));
        QFont font;
        font.setPixelSize(20);
        font.setBold(index == cancelIndex_);
        button->setTitleFont(font);
        button->setAdjustsTitleToFitWidth(true);
        button->setTitleInsets(8, 8);
        button->setBorder(QColor(210, 210, 210), 0.5);
        button->setBackgroundColor(buttonColor);
        // Each button answers its own index through the same path as a programmatic dismissal.
        button->addTarget([this, index] { dismissWithClickedButtonIndex(index, true); });
        buttons_[size_t(index)] = button;
    }
    cover(view);
}

void ActionSheet::showInView(QWidget *view)
{
    // A null anchor is what makes layOut place the sheet at the bottom of the view.
    anchor_ = QRectF();
    setDimmed(true);
    build(view, true);
}

void ActionSheet::showFromRect(const QRectF &rect, QWidget *inView, bool)
{
    // The anchor's view may be smaller than the sheet (a bar, a button): the sheet covers the
    // whole window, where it fits and where a tap anywhere outside it cancels.
    QWidget *window = inView->window();
    const QRectF inWindow = rect.translated(inView->mapTo(window, QPoint(0, 0)));
    // An empty rect becomes a 1-by-1 rect at its corner, because a null anchor would select the
    // bottom form: a zero-size rect at (0, 0) becomes (0, 0, 1, 1).
    anchor_ = inWindow.isEmpty() ? QRectF(inWindow.topLeft(), QSizeF(1, 1)) : inWindow;
    build(window, false);
}

void ActionSheet::layOut()
{
    const QRectF &anchor = anchor_;
    // Bottom form: the view width capped at 414, less both margins (a 375-wide view gives 359);
    // the popover is always 300 wide.
    const double width = anchor.isNull() ? std::min<double>(this->width(), 414) - 2 * margin : popoverWidth;
    double y = 0;
    if (titleLabel_) {
        const double textWidth = width - 2 * titlePadding;
        // At least one row high: a one-line title 16 px tall gives 16 + 24 = 40, which is raised
        // to 44.
        const double height = std::max(rowHeight, std::ceil(titleLabel_->heightForWidth(textWidth)) + 2 * titlePadding);
        ui::setFrame(titleLabel_, titlePadding, 0, textWidth, height);
        y += height;
    }
    for (int index = 0; index < numberOfButtons(); ++index) {
        Button *button = buttonAtIndex(index);
        if (!button)
            continue;
        // The gap sets the cancel row apart; in the popover the cancel button is null and skipped
        // above, so no gap appears.
        if (index == cancelIndex_)
            y += margin;
        ui::setFrame(button, 0, y, width, rowHeight);
        y += rowHeight;
    }
    const double height = y;
    if (anchor.isNull()) {
        // Bottom of the view, centred.
        ui::setFrame(panel_, (this->width() - width) / 2, this->height() - height - margin, width, height);
        return;
    }
    // Below the anchor when it fits, else above it; kept inside the view.
    double x = std::clamp(anchor.center().x() - width / 2, margin, std::max(margin, this->width() - width - margin));
    double top = anchor.bottom() + margin;
    // Example: in a 600-high view, a 132-high panel under an anchor whose bottom is at 500 would
    // end at 640 > 592, so it moves above the anchor's top, but no higher than the top margin.
    if (top + height > this->height() - margin)
        top = std::max(margin, anchor.top() - margin - height);
    ui::setFrame(panel_, x, top, width, height);
}

// The animated flag is not used; every way out ends in dismissWith with the index.
void ActionSheet::dismissWithClickedButtonIndex(int index, bool)
{
    dismissWith(index);
}

// Only a press whose point lies outside panel_'s frame dismisses, and it answers cancelIndex_ as
// it stands, which is -1 for a sheet without a cancel title.
void ActionSheet::mousePressEvent(QMouseEvent *event)
{
    // A tap on the cover, outside the choices.
    if (!panel_->geometry().contains(event->position().toPoint()))
        dismissWithClickedButtonIndex(cancelIndex_, true);
}

int ActionSheet::cancelAnswer() const
{
    return cancelIndex_ >= 0 ? cancelIndex_ : ui::closedWithoutChoice;
}

void ActionSheet::escapePressed()
{
    dismissWithClickedButtonIndex(cancelAnswer(), true);
}

// Presses whatever moveHighlight chose last, or the starting cancelAnswer() when no key has moved
// it.
void ActionSheet::returnPressed()
{
    dismissWithClickedButtonIndex(highlighted_, true);
}

// Answers whether the key was consumed: Up and Backtab step back, Down and Tab step forward, and
// any other key answers false.
bool ActionSheet::otherKeyPressed(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        moveHighlight(-1);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Tab:
        moveHighlight(1);
        return true;
    default:
        return false;
    }
}

void ActionSheet::moveHighlight(int step)
{
    // Over the buttons shown, round the ends (the cancel button is the last one).
    std::vector<int> shown;
    for (int index = 0; index < numberOfButtons(); ++index)
        if (buttonAtIndex(index))
            shown.push_back(index);
    if (shown.empty())
        return;
    const auto at = std::find(shown.begin(), shown.end(), highlighted_);
    const int count = int(shown.size());
    // When no shown button is highlighted (at the start of the popover, where cancel is hidden),
    // the start sits one past the chosen end, so the first step lands on the first or last shown
    // button.
    int position = at == shown.end() ? (step > 0 ? -1 : count) : int(at - shown.begin());
    // Wraps in both directions, and adding count keeps the negative remainder of C++ in range:
    // from position 0 with step -1 and 4 buttons, (-1 % 4 + 4) % 4 = 3.
    position = ((position + step) % count + count) % count;
    highlighted_ = shown[size_t(position)];
    for (int index : shown)
        buttonAtIndex(index)->setBackgroundColor(index == highlighted_ ? highlightColor : buttonColor);
}
