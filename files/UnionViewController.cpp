/*
 * Shows the join panel's records as one table section under an OK header and rebuilds every row
 * from the panel after each list change or move. Each row's ReorderControl turns a vertical drag
 * into a whole number of rows and has moveRow move that row, clamped to the ends of the list.
 */
#include "files/UnionViewController.h"

#include "files/PanelRows.h"
#include "files/PanelTable.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The reorder control at a row's right: dragging it moves the row by whole rows.
class ReorderControl : public QWidget {
public:
    ReorderControl(QWidget *parent, std::function<void(int rows)> moved) : QWidget(parent), moved_(std::move(moved))
    {
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { pressY_ = event->globalPosition().y(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Rounded to the nearest 44-pixel row: a drag of 70 down gives 2, and a drag of 20 gives
        // 0, which is ignored.
        const int rows = int(std::lround((event->globalPosition().y() - pressY_) / UnionViewController::rowHeight));
        if (rows != 0)
            moved_(rows);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(QColor(150, 150, 155), 1.5));
        const double x = width() / 2.0, y = height() / 2.0;
        for (const double dy : {-5.0, 0.0, 5.0})
            painter.drawLine(QPointF(x - 9, y + dy), QPointF(x + 9, y + dy));
    }

private:
    std::function<void(int)> moved_;
    double pressY_ = 0;
};

} // namespace

void UnionViewController::setItemList(RecordItem::List items)
{
    panel_.setItemList(std::move(items));
    // Without a loaded view, the rows are not built here.
    if (isViewLoaded())
        reloadData();
}

void UnionViewController::moveRow(int from, int to)
{
    panel_.moveRow(from, to);
    reloadData();
}

void UnionViewController::reloadData()
{
    // view() is called first so that table_ exists before its width is read.
    view();
    const int width = table_->width();
    PanelTable::Section section;
    section.header = makeOkHeader(panel_.headerTitle());
    const auto &items = panel_.itemList();
    for (int row = 0; row < int(items.size()); ++row) {
        QWidget *cell = ui::makeView(nullptr, Qt::white);
        ui::setFrame(panelrows::nameLabel(cell, QString::fromStdString(items[row]->displayFilemame())), 15, 0,
                     width - 15 - 50, rowHeight);
        const int last = int(items.size()) - 1;
        // The row and the last index are captured when the cell is built, and the rebuild after
        // each move refreshes them. Example: with four rows, row 1 dragged 5 rows down goes to row
        // 3.
        auto *control = new ReorderControl(cell, [this, row, last](int rows) { moveRow(row, std::clamp(row + rows, 0, last)); });
        ui::setFrame(control, width - 44, 0, 44, rowHeight);
        section.rows.push_back(cell);
    }
    table_->setSections({section}, rowHeight);
}
