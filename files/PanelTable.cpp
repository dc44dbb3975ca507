/*
 * Lays the sections out as a vertical stack inside a white content view. setSections makes the
 * given views children of the content. layOut, run again on every resize, stacks each header at
 * its own height and each row at rowHeight_ across the viewport width.
 */
#include "files/PanelTable.h"

#include "platform/ui/View.h"

PanelTable::PanelTable(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(ui::makeView(nullptr, Qt::white));
}

void PanelTable::setSections(std::vector<Section> sections, int rowHeight)
{
    // The old views may be the ones whose event asked for the new sections: they go later.
    for (const Section &section : sections_) {
        for (QWidget *view : section.rows)
            view->deleteLater();
        if (section.header)
            section.header->deleteLater();
    }
    sections_ = std::move(sections);
    rowHeight_ = rowHeight;
    for (const Section &section : sections_) {
        for (QWidget *view : section.rows)
            view->setParent(content());
        if (section.header)
            section.header->setParent(content());
    }
    layOut();
}

void PanelTable::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layOut();
}

void PanelTable::layOut()
{
    const int width = viewport()->width();
    int y = 0;
    for (const Section &section : sections_) {
        if (section.header) {
            section.header->move(0, y);
            section.header->show();
            y += section.header->height();
        }
        for (QWidget *row : section.rows) {
            ui::setFrame(row, 0, y, width, rowHeight_);
            row->show();
            y += rowHeight_;
        }
    }
    // The content is never shorter than the viewport; e.g. two 58-high rows under a 30-high header
    // end at y 146, and a 368-high viewport keeps the content 368 high.
    content()->resize(width, std::max(y, viewport()->height()));
}
