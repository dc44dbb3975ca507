// The table's section headers as drawn.
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// One section with a header and no rows.
class HeaderOnly : public TableViewDataSource {
public:
    // The frame for the header title: 180 wide, too narrow for the long test title at 12 px.
    static constexpr QRectF titleFrame{10, 3, 180, 23};

    explicit HeaderOnly(QString title) : title_(std::move(title)) {}

    static QFont font()
    {
        QFont font;
        font.setPixelSize(12);
        font.setBold(true);
        return font;
    }

    int numberOfSections() override { return 1; }
    int numberOfRowsInSection(int) override { return 0; }
    double heightForHeaderInSection(int) override { return 30; }
    // The white background and separator leave the black title as the only thing that differs from
    // a plain white image.
    TableViewHeader viewForHeaderInSection(int) override
    {
        TableViewHeader header;
        header.title = title_;
        header.titleFont = font();
        header.titleColor = Qt::black;
        header.titleFrame = titleFrame;
        header.background = Qt::white;
        header.separator = Qt::white;
        return header;
    }
    TableViewCell cellForRowAtIndexPath(IndexPath) override { return {}; }

private:
    QString title_;
};

} // namespace

// A title wider than its frame is drawn whole in the font that fits, not cut.
TEST(TableView, AHeaderTitleTooWideForItsFrameIsDrawnWholeInASmallerFont)
{
    const QString title = QString::fromUtf8("On My Device \u2192 Meetings \u2192 3 Recordings \u2192 807 KB");
    // The font Label picks to fit the title into 180 px. The assertion after it checks that the
    // test really needs a smaller size.
    const QFont fitted = Label::fitted(HeaderOnly::font(), title, HeaderOnly::titleFrame.width(), 0.25);
    ASSERT_LT(fitted.pixelSize(), HeaderOnly::font().pixelSize()) << "the title does not fit at its own size";

    HeaderOnly source(title);
    TableView table;
    table.resize(200, 100);
    table.setDataSource(&source);
    table.reloadData();
    // Only the header's 30-pixel band is grabbed, the height heightForHeaderInSection returns.
    const QImage drawn = table.viewport()->grab(QRect(0, 0, 200, 30)).toImage().convertToFormat(QImage::Format_RGB32);

    QImage expected(drawn.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.setFont(fitted);
    painter.setPen(Qt::black);
    // The expected picture is white, with the whole title drawn in the fitted font, left-aligned
    // and vertically centred in the title frame. The grab must match it pixel for pixel.
    painter.drawText(HeaderOnly::titleFrame, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.end();
    EXPECT_EQ(drawn, expected);
}
