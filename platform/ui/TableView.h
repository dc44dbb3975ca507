#pragma once

#include "platform/core/IndexPath.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <set>
#include <string>
#include <vector>

// What one row shows: the subtitle style (an icon at the left, a bold text line and a smaller
// detail line under it). The table asks its data source for a fresh description each time it
// draws a row; nothing is kept per row, so drawing 10,000 rows costs what the visible ones do.
struct TableViewCell {
    QString text;
    QString detailText;
    std::string imageName;
    QFont textFont;
    QFont detailFont;
    QColor textColor = Qt::black;
    QColor detailColor = Qt::gray;
};

// A section header: a bar of its height with a background, an optional small image at
// imageFrame drawn at imageAlpha, a title in titleFrame (its font shrinks until the whole title
// fits the frame's width) and a one-point separator line at its bottom. Headers of height 0 are
// not drawn and cannot be tapped.
struct TableViewHeader {
    QString title;
    QFont titleFont;
    QColor titleColor = Qt::gray;
    QRectF titleFrame;
    std::string imageName;
    QRectF imageFrame;
    double imageAlpha = 1;
    QColor background = Qt::lightGray;
    QColor separator = Qt::white;
};

// The table's data source and delegate in one: the counts and contents it draws, and the
// callbacks of what the user did. Every callback does nothing unless overridden.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSections() = 0;
    virtual int numberOfRowsInSection(int section) = 0;
    virtual double heightForHeaderInSection(int) { return 0; }
    virtual TableViewHeader viewForHeaderInSection(int) { return {}; }
    virtual TableViewCell cellForRowAtIndexPath(IndexPath) = 0;

    // A touch that selected a row (never sent for programmatic selection).
    virtual void didSelectRowAtIndexPath(IndexPath) {}
    // A touch that took the selection from a row in multiple selection.
    virtual void didDeselectRowAtIndexPath(IndexPath) {}
    // A tap on the row's icon zone: from the left edge to the start of the text.
    virtual void imageTappedAtIndexPath(IndexPath) {}
    // A tap that ended on a section header (the header's touch-up inside).
    virtual void headerTappedInSection(int) {}
    // A long press began at point (viewport coordinates): press-and-hold or a right click.
    virtual void longPressBeganAtPoint(QPoint) {}
    // The desktop form of swipe-to-delete (the Delete key or the context entry "Delete"): the
    // row's delete is committed at once. No swipe happened, so nothing began editing.
    virtual void commitDeleteForRowAtIndexPath(IndexPath) {}
    // The context entry "Preview" (the desktop form of a firm press).
    virtual void previewRowAtIndexPath(IndexPath) {}
};

// A scrolling list of sections of rows in the subtitle style, drawn lazily from its data
// source (only the visible rows are asked for and painted). Section headers of any height
// (0 hides one), single or multiple selection, an editing mode with selection circles, a
// long press (press-and-hold or a right click), the Delete key and a keyboard context menu
// ("Delete", "Preview"), a bottom content inset, and scrolling by offset.
//
// Selection made by the program (selectRow, deselectRow, reloadData) sends no callbacks,
// as the phone's tables do; touches do. The data source is held weakly by the caller's
// promise to outlive the table or to clear it with setDataSource(nullptr). Main thread only.
class TableView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int rowHeight = 44;

    explicit TableView(QWidget *parent = nullptr);

    void setDataSource(TableViewDataSource *dataSource);

    // Re-reads every count, clears the selection and redraws; the offset is kept within range.
    void reloadData();
    // Redraws one row from the data source (its texts or icon changed).
    void reloadRow(IndexPath indexPath);

    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRowsInSection(int section) const;

    // Geometry, in content coordinates: 0 is the top of the table header view (or of the first
    // section when there is none).
    QRect rectForHeaderInSection(int section) const;
    QRect rectForRowAtIndexPath(IndexPath indexPath) const;
    // The row under a point in viewport coordinates; invalid for headers and empty space.
    IndexPath indexPathForRowAtPoint(QPoint point) const;
    // The section whose header lies under a point in viewport coordinates, or -1.
    int sectionForHeaderAtPoint(QPoint point) const;
    double contentHeight() const;

    // Selection.
    IndexPath indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    void selectRow(IndexPath indexPath, bool animated = false, bool scroll = false);
    void deselectRow(IndexPath indexPath, bool animated = false);
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    void setAllowsMultipleSelectionDuringEditing(bool allows) { allowsMultipleSelectionDuringEditing_ = allows; }

    // Editing mode: rows show a selection circle and take the multiple selection if allowed.
    void setEditing(bool editing, bool animated = false);
    bool isEditing() const { return editing_; }

    void setContentInsetBottom(double inset);
    QPoint contentOffset() const;
    void setContentOffset(QPoint offset, bool animated = false);
    void scrollToTop() { setContentOffset(QPoint(0, 0)); }

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return background_; }
    // A view above the first section that scrolls with the rows (the search bar's header);
    // the table lays it out at its own width and keeps its height.
    void setTableHeaderView(QWidget *header);

    // The entries of the keyboard context menu for a row ("Delete", "Preview"), and running one
    // as if chosen.
    static QStringList contextEntries();
    void performContextEntry(const QString &entry, IndexPath indexPath);

    // How long a press must be held to count as a long press, in seconds.
    static constexpr double longPressSeconds = 0.5;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Section {
        int top = 0;
        int headerHeight = 0;
        int rows = 0;
        int bottom() const { return top + headerHeight + rows * rowHeight; }
    };

    int headerTop() const;
    void updateScrollRange();
    void layoutHeaderView();
    int sectionAtContentY(int y) const;
    bool multipleSelection() const;
    void touchRow(IndexPath indexPath, QPoint point);
    void paintRow(QPainter &painter, IndexPath indexPath, QRect rect);
    void paintHeader(QPainter &painter, int section, QRect rect);
    int imageZoneWidth() const;
    void beginLongPress();

    TableViewDataSource *dataSource_ = nullptr;
    std::vector<Section> sections_;
    std::set<IndexPath> selected_;
    QPointer<QWidget> header_;
    QColor background_ = Qt::white;
    double insetBottom_ = 0;
    bool editing_ = false;
    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;
    bool allowsMultipleSelection_ = false;
    bool allowsMultipleSelectionDuringEditing_ = false;

    // The press in progress: where it began, and whether a long press took it.
    QTimer longPressTimer_;
    QPoint pressPoint_;
    bool pressActive_ = false;
    bool pressWasLong_ = false;
};
