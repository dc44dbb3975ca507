#pragma once

#include <QScrollArea>
#include <vector>

// The table of the edit panels and the folder picker: sections, each a header view over rows
// of one height, scrolling vertically when taller than the view. The views given are owned by
// the table; setSections() replaces what it held. Main thread.
class PanelTable : public QScrollArea {
    Q_OBJECT
public:
    struct Section {
        QWidget *header = nullptr;
        std::vector<QWidget *> rows;
    };

    explicit PanelTable(QWidget *parent = nullptr);

    // The views are made for the table's content (their parent becomes it) and placed in order.
    void setSections(std::vector<Section> sections, int rowHeight);
    QWidget *content() const { return widget(); }
    const std::vector<Section> &sections() const { return sections_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    std::vector<Section> sections_;
    int rowHeight_ = 44;
};
