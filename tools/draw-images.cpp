// Draws the app's bundle images into resources/images (run through tools/draw-images).
// Each image is a small function of QPainter calls, so a changed look is a changed function.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor cyan(0, 220, 255);
const QColor red(230, 50, 50);

struct Drawing {
    const char *name;
    QSize size;
    std::function<void(QPainter &, QRectF)> draw;
};

void microphone(QPainter &p, QRectF r)
{
    // Capsule head with grille lines, a holder arc and a stand.
    const double w = r.width();
    const QRectF head(w * 0.25, r.height() * 0.02, w * 0.5, r.height() * 0.55);
    QLinearGradient metal(head.topLeft(), head.topRight());
    metal.setColorAt(0, QColor(120, 130, 140));
    metal.setColorAt(0.45, QColor(235, 240, 245));
    metal.setColorAt(1, QColor(90, 100, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(metal);
    p.drawRoundedRect(head, head.width() / 2, head.width() / 2);
    p.setPen(QPen(QColor(60, 70, 80, 150), w * 0.012));
    for (int i = 1; i < 9; ++i) {
        const double y = head.top() + head.height() * i / 9.0;
        p.drawLine(QPointF(head.left() + w * 0.04, y), QPointF(head.right() - w * 0.04, y));
    }
    QPen holder(QColor(200, 210, 220), w * 0.05, Qt::SolidLine, Qt::RoundCap);
    p.setPen(holder);
    p.setBrush(Qt::NoBrush);
    const QRectF arc(w * 0.15, r.height() * 0.2, w * 0.7, r.height() * 0.5);
    p.drawArc(arc, 180 * 16, 180 * 16);
    p.drawLine(QPointF(w / 2, arc.bottom()), QPointF(w / 2, r.height() * 0.9));
    p.drawLine(QPointF(w * 0.28, r.height() * 0.95), QPointF(w * 0.72, r.height() * 0.95));
}

void roundButton(QPainter &p, QRectF r, const QColor &ring, const std::function<void(QPainter &, QRectF)> &symbol)
{
    const QRectF circle = r.adjusted(2, 2, -2, -2);
    QRadialGradient fill(circle.center(), circle.width() / 2);
    fill.setColorAt(0, QColor(60, 60, 70));
    fill.setColorAt(1, QColor(20, 20, 25));
    p.setBrush(fill);
    p.setPen(QPen(ring, 3));
    p.drawEllipse(circle);
    p.setPen(Qt::NoPen);
    symbol(p, circle.adjusted(circle.width() * 0.28, circle.height() * 0.28, -circle.width() * 0.28,
                              -circle.height() * 0.28));
}

QRectF centered(QRectF r, double fraction)
{
    QRectF inner(0, 0, r.width() * fraction, r.height() * fraction);
    inner.moveCenter(r.center());
    return inner;
}

// Template icons of the quick actions: black on transparent, the desktop tints them.
void speakerWaves(QPainter &p, QRectF r)
{
    p.setBrush(Qt::black);
    QPainterPath body;
    body.moveTo(r.left(), r.center().y() - r.height() * 0.15);
    body.lineTo(r.left() + r.width() * 0.2, r.center().y() - r.height() * 0.15);
    body.lineTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.1);
    body.lineTo(r.left() + r.width() * 0.45, r.bottom() - r.height() * 0.1);
    body.lineTo(r.left() + r.width() * 0.2, r.center().y() + r.height() * 0.15);
    body.lineTo(r.left(), r.center().y() + r.height() * 0.15);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, r.width() * 0.07, Qt::SolidLine, Qt::RoundCap));
    for (int i = 1; i <= 2; ++i) {
        const double radius = r.width() * 0.18 * i;
        const QRectF arc(r.left() + r.width() * 0.5 - radius, r.center().y() - radius, 2 * radius, 2 * radius);
        p.drawArc(arc, -45 * 16, 90 * 16);
    }
}

void speechBubble(QPainter &p, QRectF r)
{
    p.setBrush(Qt::black);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(r.left(), r.top() + r.height() * 0.1, r.width(), r.height() * 0.6), r.width() * 0.2,
                          r.width() * 0.2);
    QPainterPath tail;
    tail.moveTo(r.left() + r.width() * 0.2, r.top() + r.height() * 0.6);
    tail.lineTo(r.left() + r.width() * 0.15, r.bottom() - r.height() * 0.05);
    tail.lineTo(r.left() + r.width() * 0.45, r.top() + r.height() * 0.65);
    p.drawPath(bubble.united(tail));
}

void gainBars(QPainter &p, QRectF r)
{
    p.setBrush(Qt::black);
    for (int i = 0; i < 4; ++i) {
        const double h = r.height() * (0.3 + 0.23 * i);
        p.drawRoundedRect(QRectF(r.left() + i * r.width() * 0.26, r.bottom() - h, r.width() * 0.18, h), 2, 2);
    }
}

void clock(QPainter &p, QRectF r)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, r.width() * 0.09));
    p.drawEllipse(r.adjusted(2, 2, -2, -2));
    p.setPen(QPen(Qt::black, r.width() * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.center(), QPointF(r.center().x(), r.top() + r.height() * 0.22));
    p.drawLine(r.center(), QPointF(r.right() - r.width() * 0.27, r.center().y()));
}

void checkmark(QPainter &p, QRectF r)
{
    p.setPen(QPen(Qt::white, r.width() * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(r.left() + r.width() * 0.15, r.center().y());
    path.lineTo(r.left() + r.width() * 0.4, r.bottom() - r.height() * 0.2);
    path.lineTo(r.right() - r.width() * 0.12, r.top() + r.height() * 0.2);
    p.drawPath(path);
}

void cross(QPainter &p, QRectF r)
{
    p.setPen(QPen(Qt::white, r.width() * 0.1, Qt::SolidLine, Qt::RoundCap));
    const QRectF c = centered(r, 0.65);
    p.drawLine(c.topLeft(), c.bottomRight());
    p.drawLine(c.topRight(), c.bottomLeft());
}

const std::vector<Drawing> &drawings()
{
    static const std::vector<Drawing> all{
        {"Background.png", {768, 1024},
         [](QPainter &p, QRectF r) {
             QLinearGradient sky(r.topLeft(), r.bottomLeft());
             sky.setColorAt(0, QColor(16, 32, 56));
             sky.setColorAt(0.6, QColor(10, 18, 34));
             sky.setColorAt(1, QColor(4, 6, 12));
             p.fillRect(r, sky);
             QRadialGradient glow(QPointF(r.center().x(), r.height() * 0.42), r.width() * 0.6);
             glow.setColorAt(0, QColor(0, 170, 220, 70));
             glow.setColorAt(1, QColor(0, 170, 220, 0));
             p.fillRect(r, glow);
         }},
        {"Micro.png", {178, 314}, microphone},
        {"BottomBackground.png", {375, 109},
         [](QPainter &p, QRectF r) {
             QLinearGradient bar(r.topLeft(), r.bottomLeft());
             bar.setColorAt(0, QColor(40, 44, 52, 235));
             bar.setColorAt(1, QColor(12, 13, 16, 245));
             p.fillRect(r, bar);
             p.setPen(QPen(QColor(0, 200, 240, 160), 1));
             p.drawLine(r.topLeft(), r.topRight());
         }},
        {"TimeBackground.png", {105, 48},
         [](QPainter &p, QRectF r) {
             p.setBrush(QColor(0, 0, 0, 200));
             p.setPen(QPen(QColor(0, 200, 240, 180), 1.5));
             p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 10, 10);
         }},
        {"Record.png", {64, 64},
         [](QPainter &p, QRectF r) {
             roundButton(p, r, red, [](QPainter &q, QRectF s) {
                 q.setBrush(red);
                 q.drawEllipse(s);
             });
         }},
        {"Pause.png", {64, 64},
         [](QPainter &p, QRectF r) {
             roundButton(p, r, red, [](QPainter &q, QRectF s) {
                 q.setBrush(Qt::white);
                 q.drawRect(QRectF(s.left() + s.width() * 0.1, s.top(), s.width() * 0.28, s.height()));
                 q.drawRect(QRectF(s.right() - s.width() * 0.38, s.top(), s.width() * 0.28, s.height()));
             });
         }},
        {"Stop.png", {64, 64},
         [](QPainter &p, QRectF r) {
             roundButton(p, r, cyan, [](QPainter &q, QRectF s) {
                 q.setBrush(Qt::white);
                 q.drawRoundedRect(centered(s, 0.8), 3, 3);
             });
         }},
        {"List.png", {64, 64},
         [](QPainter &p, QRectF r) {
             roundButton(p, r, cyan, [](QPainter &q, QRectF s) {
                 q.setBrush(Qt::white);
                 for (int i = 0; i < 3; ++i) {
                     const double y = s.top() + s.height() * (0.1 + 0.35 * i);
                     q.drawEllipse(QRectF(s.left(), y, s.width() * 0.16, s.height() * 0.16));
                     q.drawRect(QRectF(s.left() + s.width() * 0.3, y + s.height() * 0.03, s.width() * 0.7,
                                       s.height() * 0.1));
                 }
             });
         }},
        {"ShortApp.png", {35, 35}, speakerWaves},
        {"ShortSmart.png", {35, 35}, speechBubble},
        {"ShortGain.png", {35, 35}, gainBars},
        {"ShortTiming.png", {35, 35}, clock},
        {"Checkmark.png", {37, 37}, checkmark},
        {"Cross.png", {37, 37}, cross},
        {"voicerec.png", {128, 128},
         [](QPainter &p, QRectF r) {
             QLinearGradient tile(r.topLeft(), r.bottomLeft());
             tile.setColorAt(0, QColor(20, 60, 100));
             tile.setColorAt(1, QColor(6, 14, 28));
             p.setBrush(tile);
             p.setPen(Qt::NoPen);
             p.drawRoundedRect(r, 28, 28);
             p.translate(r.width() * 0.25, r.height() * 0.1);
             microphone(p, QRectF(0, 0, r.width() * 0.5, r.height() * 0.8));
         }},
    };
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString outputDir = argc > 1 ? argv[1] : "resources/images";
    QDir().mkpath(outputDir);
    for (const auto &drawing : drawings()) {
        QImage image(drawing.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        drawing.draw(painter, QRectF(QPointF(), drawing.size));
        painter.end();
        const QString path = outputDir + "/" + drawing.name;
        if (!image.save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
