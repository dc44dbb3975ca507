/*
 * Paints a list of fixed-height rows, grouped into sections, straight onto a scroll area's
 * viewport, and asks the data source for each header and cell at paint time. reloadData caches
 * each section's top, header height and row count in content coordinates, below the optional table
 * header widget. Hit testing, painting and the scroll range all read that cache, so it must be
 * rebuilt whenever the data source's counts change. Mouse input becomes taps, long presses (a
 * timer, or at once on a right press) and header taps. The selection is cleared on reload and
 * whenever editing is switched on or off.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {

constexpr int iconSize = 24;
constexpr int iconLeft = 15;
// Row text starts 51 points from the left, 12 past the icon's right edge.
constexpr int textLeft = iconLeft + iconSize + 12;
// Editing mode moves the row right to make room for its selection circle.
constexpr int editingIndent = 38;
// A press that moves further than this is a scroll or a drag, not a tap or a long press.
constexpr int tapSlop = 8;
// A header title shrinks to fit its width, down to this share of its size (a small font
// keeps a long path readable where a cut one loses its separators).
constexpr double minimumTitleScale = 0.25;

QColor selectionColor()
{
    return QColor(217, 217, 217);
}

} // namespace

TableView::TableView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(rowHeight / 2);
    // Single shot, so each left press gets at most one timeout; mousePressEvent starts the timer
    // again for every left press.
    longPressTimer_.setSingleShot(true);
    connect(&longPressTimer_, &QTimer::timeout, this, [this] { beginLongPress(); });
}

void TableView::setDataSource(TableViewDataSource *dataSource)
{
    dataSource_ = dataSource;
    reloadData();
}

void TableView::reloadData()
{
    sections_.clear();
    selected_.clear();
    // Sections begin below the table header widget, whose height is read now, so a later change to
    // that height needs another reload.
    int top = headerTop();
    const int count = dataSource_ ? dataSource_->numberOfSections() : 0;
    // A negative section count from the data source is treated as no sections.
    sections_.reserve(size_t(std::max(count, 0)));
    for (int s = 0; s < count; ++s) {
        Section section;
        section.top = top;
        section.headerHeight = qRound(dataSource_->heightForHeaderInSection(s));
        // A negative row count is treated as zero rows.
        section.rows = std::max(0, dataSource_->numberOfRowsInSection(s));
        // Each section starts where the one before it ends, so section tops never go down. The
        // binary searches in sectionAtContentY and paintEvent rely on that order.
        top = section.bottom();
        sections_.push_back(section);
    }
    updateScrollRange();
    viewport()->update();
}

void TableView::reloadRow(IndexPath indexPath)
{
    const QRect rect = rectForRowAtIndexPath(indexPath);
    // The row's rect is in content coordinates; moving it up by the scroll value gives viewport
    // coordinates.
    if (!rect.isNull())
        viewport()->update(rect.translated(0, -verticalScrollBar()->value()));
}

int TableView::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? sections_[size_t(section)].rows : 0;
}

QRect TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section &s = sections_[size_t(section)];
    return QRect(0, s.top, viewport()->width(), s.headerHeight);
}

QRect TableView::rectForRowAtIndexPath(IndexPath indexPath) const
{
    // An invalid path, or a section or row past the counts, gives a null rect, which callers take
    // to mean there is no such row.
    if (!indexPath.isValid() || indexPath.section >= numberOfSections())
        return {};
    const Section &s = sections_[size_t(indexPath.section)];
    if (indexPath.row >= s.rows)
        return {};
    return QRect(0, s.top + s.headerHeight + indexPath.row * rowHeight, viewport()->width(), rowHeight);
}

int TableView::sectionAtContentY(int y) const
{
    // Finds the first section whose top lies below y, then steps back to the last section that
    // starts at or above y. A y above the first section, or past that section's bottom, gives -1.
    const auto it = std::upper_bound(sections_.begin(), sections_.end(), y,
                                     [](int value, const Section &s) { return value < s.top; });
    if (it == sections_.begin())
        return -1;
    const int section = int(it - sections_.begin()) - 1;
    return y < sections_[size_t(section)].bottom() ? section : -1;
}

IndexPath TableView::indexPathForRowAtPoint(QPoint point) const
{
    // Turns the viewport point into content coordinates.
    const int y = point.y() + verticalScrollBar()->value();
    const int section = sectionAtContentY(y);
    if (section < 0 || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const Section &s = sections_[size_t(section)];
    // A point inside the section's header gives a negative value here, and so no row.
    const int inRows = y - s.top - s.headerHeight;
    if (inRows < 0)
        return {};
    return {section, inRows / rowHeight};
}

int TableView::sectionForHeaderAtPoint(QPoint point) const
{
    const int y = point.y() + verticalScrollBar()->value();
    const int section = sectionAtContentY(y);
    if (section < 0)
        return -1;
    const Section &s = sections_[size_t(section)];
    return y < s.top + s.headerHeight ? section : -1;
}

double TableView::contentHeight() const
{
    // With no sections, the content is only the table header.
    return sections_.empty() ? headerTop() : sections_.back().bottom();
}

IndexPath TableView::indexPathForSelectedRow() const
{
    // When several rows are selected, this is the first one in the set's iteration order.
    return selected_.empty() ? IndexPath() : *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const
{
    return {selected_.begin(), selected_.end()};
}

bool TableView::multipleSelection() const
{
    return editing_ ? allowsMultipleSelectionDuringEditing_ : allowsMultipleSelection_;
}

void TableView::selectRow(IndexPath indexPath, bool, bool scroll)
{
    // Invalid or out-of-range paths are ignored; in single selection the new row replaces the old
    // one.
    if (rectForRowAtIndexPath(indexPath).isNull())
        return;
    if (!multipleSelection())
        selected_.clear();
    selected_.insert(indexPath);
    // Scrolls only as far as needed to show the whole row, bringing its top edge or its bottom
    // edge into view.
    if (scroll) {
        const QRect rect = rectForRowAtIndexPath(indexPath);
        const int top = verticalScrollBar()->value();
        if (rect.top() < top)
            verticalScrollBar()->setValue(rect.top());
        else if (rect.bottom() > top + viewport()->height())
            verticalScrollBar()->setValue(rect.bottom() - viewport()->height());
    }
    viewport()->update();
}

void TableView::deselectRow(IndexPath indexPath, bool)
{
    if (selected_.erase(indexPath))
        viewport()->update();
}

void TableView::setEditing(bool editing, bool)
{
    if (editing_ == editing)
        return;
    editing_ = editing;
    // The selection is dropped on entering and on leaving editing, because the two modes can
    // follow different rules for multiple selection.
    selected_.clear();
    viewport()->update();
}

void TableView::setContentInsetBottom(double inset)
{
    insetBottom_ = inset;
    updateScrollRange();
}

QPoint TableView::contentOffset() const
{
    return QPoint(0, verticalScrollBar()->value());
}

void TableView::setContentOffset(QPoint offset, bool animated)
{
    if (!animated) {
        verticalScrollBar()->setValue(offset.y());
        return;
    }
    const int from = verticalScrollBar()->value();
    // Each step sets the start value plus t times the distance, so a t of 1 lands exactly on the
    // target.
    Animation::run(this, 0.3, [this, from, to = offset.y()](double t) {
        verticalScrollBar()->setValue(from + qRound((to - from) * t));
    });
}

void TableView::setBackgroundColor(const QColor &color)
{
    background_ = color;
    viewport()->update();
}

void TableView::setTableHeaderView(QWidget *header)
{
    // The old header is deleted later; passing the same widget again keeps it.
    if (header_ && header_ != header)
        header_->deleteLater();
    header_ = header;
    if (header_) {
        // Its parent is the viewport, so layoutHeaderView can move it along with the scroll.
        header_->setParent(viewport());
        header_->show();
    }
    // Reloads, because every section's top depends on the header's height.
    reloadData();
    layoutHeaderView();
}

int TableView::headerTop() const
{
    return header_ ? header_->height() : 0;
}

void TableView::layoutHeaderView()
{
    // Placed at minus the scroll value, so the header scrolls away with the content.
    if (header_)
        header_->setGeometry(0, -verticalScrollBar()->value(), viewport()->width(), header_->height());
}

void TableView::updateScrollRange()
{
    const int content = qRound(contentHeight() + insetBottom_);
    verticalScrollBar()->setPageStep(viewport()->height());
    // With 1000 of content, a 50 inset and a viewport 600 high, the scroll range is 0 to 450.
    // Content shorter than the viewport does not scroll.
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void TableView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutHeaderView();
}

void TableView::scrollContentsBy(int, int)
{
    // Any scroll cancels a pending long press.
    longPressTimer_.stop();
    layoutHeaderView();
    viewport()->update();
}

int TableView::imageZoneWidth() const
{
    // The left zone of a row where a tap goes to the row's image: the icon area and its padding,
    // shifted right by the selection circle while editing.
    return (editing_ ? editingIndent : 0) + textLeft;
}

void TableView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), background_);
    if (!dataSource_ || sections_.empty())
        return;
    const int offset = verticalScrollBar()->value();
    const int top = event->rect().top() + offset;
    const int bottom = event->rect().bottom() + offset;
    int section = std::max(0, sectionAtContentY(top));
    // sectionAtContentY gives -1 above the first section and in gaps. The search then finds the
    // first section whose bottom lies below top.
    if (sectionAtContentY(top) < 0) {
        // Above the first section (the table header) or in a gap: start at the first section
        // that reaches below top.
        section = int(std::upper_bound(sections_.begin(), sections_.end(), top,
                                       [](int value, const Section &s) { return value < s.bottom(); }) -
                      sections_.begin());
    }
    painter.translate(0, -offset);
    // Stops at the first section that starts below the area being repainted.
    for (; section < numberOfSections() && sections_[size_t(section)].top <= bottom; ++section) {
        const Section &s = sections_[size_t(section)];
        if (s.headerHeight > 0 && s.top + s.headerHeight > top)
            paintHeader(painter, section, rectForHeaderInSection(section));
        const int rowsTop = s.top + s.headerHeight;
        // Rows above the repainted area are skipped by the max. last is held to the section's
        // final row, so an empty section paints no rows.
        const int first = std::max(0, (top - rowsTop) / rowHeight);
        const int last = std::min(s.rows - 1, (bottom - rowsTop) / rowHeight);
        for (int row = first; row <= last; ++row)
            paintRow(painter, {section, row}, rectForRowAtIndexPath({section, row}));
    }
}

void TableView::paintHeader(QPainter &painter, int section, QRect rect)
{
    const TableViewHeader header = dataSource_->viewForHeaderInSection(section);
    painter.save();
    painter.translate(rect.topLeft());
    // Clipping keeps the header's image and title from drawing over the rows next to it.
    painter.setClipRect(QRect(QPoint(0, 0), rect.size()));
    painter.fillRect(QRect(QPoint(0, 0), rect.size()), header.background);
    if (!header.imageName.empty()) {
        painter.setOpacity(header.imageAlpha);
        // A null source rect draws the whole pixmap, scaled into imageFrame.
        painter.drawPixmap(header.imageFrame, Images::named(header.imageName), QRectF());
        painter.setOpacity(1);
    }
    painter.setPen(header.titleColor);
    const QFont font = Label::fitted(header.titleFont, header.title, header.titleFrame.width(), minimumTitleScale);
    painter.setFont(font);
    painter.drawText(header.titleFrame, Qt::AlignLeft | Qt::AlignVCenter, header.title);
    // A one-pixel separator runs along the header's bottom edge.
    painter.fillRect(QRectF(0, rect.height() - 1, rect.width(), 1), header.separator);
    painter.restore();
}

void TableView::paintRow(QPainter &painter, IndexPath indexPath, QRect rect)
{
    const TableViewCell cell = dataSource_->cellForRowAtIndexPath(indexPath);
    const bool selected = selected_.count(indexPath) > 0;
    painter.save();
    painter.translate(rect.topLeft());
    const int width = rect.width();
    if (selected)
        painter.fillRect(QRect(0, 0, width, rowHeight), selectionColor());
    int x = 0;
    if (editing_) {
        painter.setRenderHint(QPainter::Antialiasing);
        // A 20-point selection circle, 10 points in from the left and centred vertically.
        const QRectF circle(10, (rowHeight - 20) / 2.0, 20, 20);
        painter.setPen(QPen(selected ? QColor(0, 122, 255) : Qt::lightGray, 1.5));
        painter.setBrush(selected ? QColor(0, 122, 255) : Qt::transparent);
        painter.drawEllipse(circle);
        x = editingIndent;
    }
    if (!cell.imageName.empty())
        painter.drawPixmap(QRect(x + iconLeft, (rowHeight - iconSize) / 2, iconSize, iconSize),
                           Images::named(cell.imageName));
    const int textX = x + textLeft;
    // Text keeps a 10-point right margin and never gets a negative width.
    const int textWidth = std::max(0, width - textX - 10);
    painter.setFont(cell.textFont);
    painter.setPen(cell.textColor);
    painter.drawText(QRect(textX, 5, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(cell.textFont).elidedText(cell.text, Qt::ElideRight, textWidth));
    painter.setFont(cell.detailFont);
    painter.setPen(cell.detailColor);
    painter.drawText(QRect(textX, 24, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(cell.detailFont).elidedText(cell.detailText, Qt::ElideRight, textWidth));
    // The row's bottom line starts under the text, not under the icon.
    painter.fillRect(QRect(textX, rowHeight - 1, width - textX, 1), QColor(224, 224, 224));
    painter.restore();
}

void TableView::mousePressEvent(QMouseEvent *event)
{
    pressPoint_ = event->position().toPoint();
    pressActive_ = true;
    pressWasLong_ = false;
    // A right press fires the long press at once. Its release is never a tap, because only a left
    // release counts as one.
    if (event->button() == Qt::RightButton) {
        // The desktop's form of a long press: it acts at once.
        beginLongPress();
        return;
    }
    // The timer calls beginLongPress unless a move past tapSlop, a scroll or the release stops it
    // first.
    if (event->button() == Qt::LeftButton)
        longPressTimer_.start(int(longPressSeconds * 1000));
}

void TableView::mouseMoveEvent(QMouseEvent *event)
{
    // Manhattan length: a move of 5 right and 4 down (9 in all) cancels both the tap and the long
    // press.
    if (pressActive_ && (event->position().toPoint() - pressPoint_).manhattanLength() > tapSlop) {
        pressActive_ = false;
        longPressTimer_.stop();
    }
}

void TableView::beginLongPress()
{
    if (!pressActive_)
        return;
    pressWasLong_ = true;
    if (dataSource_)
        dataSource_->longPressBeganAtPoint(pressPoint_);
}

void TableView::mouseReleaseEvent(QMouseEvent *event)
{
    longPressTimer_.stop();
    // A tap is a left release of a press that neither moved past tapSlop nor became a long press.
    const bool tap = pressActive_ && !pressWasLong_ && event->button() == Qt::LeftButton;
    pressActive_ = false;
    if (!tap || !dataSource_)
        return;
    const QPoint point = event->position().toPoint();
    // Press and release must land on the same header, or on the same row, for the tap to act. A
    // release on a header never goes on to the rows.
    if (const int section = sectionForHeaderAtPoint(point); section >= 0) {
        if (sectionForHeaderAtPoint(pressPoint_) == section)
            dataSource_->headerTappedInSection(section);
        return;
    }
    const IndexPath indexPath = indexPathForRowAtPoint(point);
    if (indexPath.isValid() && indexPath == indexPathForRowAtPoint(pressPoint_))
        touchRow(indexPath, point);
}

void TableView::touchRow(IndexPath indexPath, QPoint point)
{
    // Outside editing, a tap in the left zone goes to the image instead of selecting the row.
    if (!editing_ && point.x() < imageZoneWidth()) {
        dataSource_->imageTappedAtIndexPath(indexPath);
        return;
    }
    // While editing, either editing flag allows selection; outside editing, only allowsSelection_
    // counts.
    if (!(editing_ ? allowsSelectionDuringEditing_ || allowsMultipleSelectionDuringEditing_ : allowsSelection_))
        return;
    // With multiple selection, a tap on a selected row deselects it. In single selection, tapping
    // the selected row selects it again and reports didSelect again.
    if (multipleSelection() && selected_.count(indexPath)) {
        selected_.erase(indexPath);
        viewport()->update();
        dataSource_->didDeselectRowAtIndexPath(indexPath);
        return;
    }
    selectRow(indexPath);
    dataSource_->didSelectRowAtIndexPath(indexPath);
}

void TableView::keyPressEvent(QKeyEvent *event)
{
    const IndexPath row = indexPathForSelectedRow();
    // Delete and Backspace delete the selected row only outside editing.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && row.isValid() && !editing_) {
        performContextEntry("Delete", row);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

QStringList TableView::contextEntries()
{
    return {"Delete", "Preview"};
}

void TableView::performContextEntry(const QString &entry, IndexPath indexPath)
{
    // Does nothing without a data source, or for a row that is no longer in the table, for
    // instance after a reload.
    if (!dataSource_ || rectForRowAtIndexPath(indexPath).isNull())
        return;
    if (entry == "Delete")
        dataSource_->commitDeleteForRowAtIndexPath(indexPath);
    else if (entry == "Preview")
        dataSource_->previewRowAtIndexPath(indexPath);
}

void TableView::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click is the long press (handled on the press); the keyboard's menu key opens
    // the row's entries for the selected row.
    if (event->reason() != QContextMenuEvent::Keyboard || editing_)
        return;
    const IndexPath row = indexPathForSelectedRow();
    if (!row.isValid())
        return;
    // WA_DeleteOnClose frees the menu once it closes. Each entry keeps the row from when the menu
    // opened, and performContextEntry checks that row again.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &entry : contextEntries())
        menu->addAction(ui::text(entry.toStdString()), this, [this, entry, row] { performContextEntry(entry, row); });
    const QRect rect = rectForRowAtIndexPath(row).translated(0, -verticalScrollBar()->value());
    // The menu opens at the centre of the row, in screen coordinates.
    menu->popup(viewport()->mapToGlobal(rect.center()));
}
