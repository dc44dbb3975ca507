// The running time's label draws what a Label draws, from glyphs measured once, and repaints only
// the characters a new time changes.
#include "platform/ui/Label.h"
#include "platform/ui/TimeLabel.h"
#include "tests/support/PaintLog.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Gives a Label or TimeLabel the same font, cyan colour, alignment, fitting and size, so both draw
// under the same conditions.
void setUp(Label &label, const QFont &font, Qt::Alignment alignment, QSize size)
{
    label.setFont(font);
    label.setTextColor(Qt::cyan);
    label.setAlignment(alignment);
    label.setAdjustsFontSizeToFitWidth(true);
    label.resize(size);
}

// Sets the text and renders the label onto black, in a fixed pixel format so two drawings compare
// pixel by pixel.
QImage drawn(Label &label, const QString &text)
{
    label.setText(text);
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    label.render(&image);
    return image;
}

QFont pixelFont(const char *family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Where two drawings of the same size differ.
std::string difference(const QImage &one, const QImage &other)
{
    // A default QRect is empty; uniting it with each differing pixel grows it to their bounding
    // box. With no difference the result reads "0,0 0x0".
    QRect differs;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != other.pixel(x, y))
                differs |= QRect(x, y, 1, 1);
    return std::to_string(differs.x()) + "," + std::to_string(differs.y()) + " " + std::to_string(differs.width()) +
        "x" + std::to_string(differs.height());
}

} // namespace

TEST(TimeLabel, DrawsPixelForPixelWhatLabelDraws)
{
    // Times of every shape the formatter gives, pairs that kern in common fonts ("11", "1."),
    // a text with letters and one too wide (both drawn as Label draws them).
    const QString texts[] = {"00:00.00", "01:11.11", "11:11:11", "59:59,99", "1:00:00", "100:01:01",
                             "-07:41.17", "Ab 1:00", "00:00:00:00:00:00:00.00"};
    const QFont fonts[] = {pixelFont("Helvetica", 18, true), pixelFont("Helvetica", 13, false),
                           pixelFont("DejaVu Sans", 17, false)};
    const Qt::Alignment alignments[] = {Qt::AlignCenter, Qt::AlignLeft | Qt::AlignVCenter,
                                        Qt::AlignRight | Qt::AlignBottom, Qt::AlignHCenter | Qt::AlignTop};
    const QSize sizes[] = {{100, 22}, {97, 31}, {131, 19}};
    // 3 fonts × 4 alignments × 3 sizes give 36 label pairs, each drawing all 9 texts: 324
    // comparisons.
    for (const QFont &font : fonts) {
        for (Qt::Alignment alignment : alignments) {
            for (QSize size : sizes) {
                // The same two labels draw every text in turn, so the TimeLabel must stay right
                // when its text changes after its glyphs were measured.
                Label label;
                TimeLabel timeLabel;
                setUp(label, font, alignment, size);
                setUp(timeLabel, font, alignment, size);
                for (const QString &text : texts) {
                    const QImage ours = drawn(timeLabel, text);
                    const QImage theirs = drawn(label, text);
                    // ASSERT stops at the first mismatch and reports where it is and under which
                    // settings.
                    ASSERT_TRUE(ours == theirs)
                        << "differ at " << difference(ours, theirs) << ": "
                        << font.family().toStdString() << " " << font.pixelSize() << " px, alignment "
                        << int(alignment) << ", " << size.width() << "x" << size.height() << ": "
                        << text.toStdString();
                }
            }
        }
    }
}

TEST(TimeLabel, RepaintsOnlyTheCharactersThatChange)
{
    QWidget window;
    window.resize(200, 40);
    TimeLabel label(&window);
    setUp(label, pixelFont("Helvetica", 18, true), Qt::AlignCenter, {120, 24});
    label.setText("00:00.00");
    window.show();
    // Waits until the window is on screen, then flushes posted events so the first full paint
    // finishes before the log starts.
    ASSERT_TRUE(test::runLoopUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    QCoreApplication::sendPostedEvents();

    PaintLog log;
    // From "00:00.00" to "00:00.01" only the last character changes: one paint, under a quarter of
    // 120 px (30) wide.
    label.setText("00:00.01");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log.count(&label), 1);
    const QRect last = log.area(&label).boundingRect();
    EXPECT_LT(last.width(), label.width() / 4) << "the last digit alone";

    log.clear();
    // "00:00.01" and "00:10.00" differ in the fourth and eighth characters. The repainted area
    // runs from the fourth character to the end: wider than one digit, narrower than the label.
    label.setText("00:10.00");
    QCoreApplication::sendPostedEvents();
    EXPECT_LT(log.area(&label).boundingRect().width(), label.width()) << "the first three stay";
    EXPECT_GT(log.area(&label).boundingRect().width(), last.width());
}
