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

// Accent colours shared by many images below.
const QColor cyan(0, 220, 255);
const QColor red(230, 50, 50);

// One output image: file name, pixel size, and a function that paints it into a rectangle covering
// the whole image.
struct Drawing {
    const char *name;
    QSize size;
    std::function<void(QPainter &, QRectF)> draw;
};

// Measures come from r.width() and r.height() with the origin taken as 0, so callers that want it
// elsewhere translate the painter first, as the app icon does.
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
    // A corner radius of half the width rounds the top and bottom fully, giving the capsule.
    p.drawRoundedRect(head, head.width() / 2, head.width() / 2);
    p.setPen(QPen(QColor(60, 70, 80, 150), w * 0.012));
    // Eight grille lines at ninths of the head height, so none lies on its top or bottom edge.
    for (int i = 1; i < 9; ++i) {
        const double y = head.top() + head.height() * i / 9.0;
        p.drawLine(QPointF(head.left() + w * 0.04, y), QPointF(head.right() - w * 0.04, y));
    }
    QPen holder(QColor(200, 210, 220), w * 0.05, Qt::SolidLine, Qt::RoundCap);
    p.setPen(holder);
    p.setBrush(Qt::NoBrush);
    const QRectF arc(w * 0.15, r.height() * 0.2, w * 0.7, r.height() * 0.5);
    // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock: starting
    // at 180 degrees and sweeping 180 draws the lower half, the U-shaped holder.
    p.drawArc(arc, 180 * 16, 180 * 16);
    p.drawLine(QPointF(w / 2, arc.bottom()), QPointF(w / 2, r.height() * 0.9));
    p.drawLine(QPointF(w * 0.28, r.height() * 0.95), QPointF(w * 0.72, r.height() * 0.95));
}

void roundButton(QPainter &p, QRectF r, const QColor &ring, const std::function<void(QPainter &, QRectF)> &symbol)
{
    // Inset 2 so the 3-pixel ring, half of which lies outside the circle, stays inside the image.
    const QRectF circle = r.adjusted(2, 2, -2, -2);
    QRadialGradient fill(circle.center(), circle.width() / 2);
    fill.setColorAt(0, QColor(60, 60, 70));
    fill.setColorAt(1, QColor(20, 20, 25));
    p.setBrush(fill);
    p.setPen(QPen(ring, 3));
    p.drawEllipse(circle);
    p.setPen(Qt::NoPen);
    // The symbol gets the middle 44 percent of the circle: on a 64-pixel button the circle is 60
    // wide and the symbol box about 26.4.
    symbol(p, circle.adjusted(circle.width() * 0.28, circle.height() * 0.28, -circle.width() * 0.28,
                              -circle.height() * 0.28));
}

// Same centre, sides scaled by fraction: a 60-pixel square at 0.86 gives a 51.6 square starting at
// 4.2.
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
    // The cone: a narrow rectangle on the left widening to the full height at 45 percent of the
    // width.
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
        // From -45 to +45 degrees, arcs opening to the right; the two radii, 0.18 and 0.36 of the
        // width, are the two waves.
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
    // United into one path so the overlapping tail and bubble fill as one shape with no seam where
    // they meet.
    p.drawPath(bubble.united(tail));
}

void gainBars(QPainter &p, QRectF r)
{
    p.setBrush(Qt::black);
    for (int i = 0; i < 4; ++i) {
        // Heights grow 0.3, 0.53, 0.76, 0.99 of the box, each bar bottom-aligned; with steps of
        // 0.26 and width 0.18 the last bar ends at 0.96 of the width.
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
    // Hands from the centre: one up toward twelve o'clock, one right toward three.
    p.drawLine(r.center(), QPointF(r.center().x(), r.top() + r.height() * 0.22));
    p.drawLine(r.center(), QPointF(r.right() - r.width() * 0.27, r.center().y()));
}

void checkmark(QPainter &p, QRectF r)
{
    // White rather than black: these are drawn as they are, not tinted.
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


// A black template drawing recoloured: drawn on its own layer, then filled in the colour.
QImage tinted(const std::function<void(QPainter &, QRectF)> &draw, QSizeF size, const QColor &color)
{
    QImage layer(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, QRectF(QPointF(), size));
    // SourceIn keeps the layer's alpha and replaces its colour, so the black shape becomes the
    // colour with its antialiased edges kept and the transparent parts stay transparent.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(layer.rect(), color);
    return layer;
}

void drawTinted(QPainter &p, QRectF r, const std::function<void(QPainter &, QRectF)> &draw, const QColor &color)
{
    // The layer is sized from r and drawn at its top-left, so the drawing lands where r is.
    p.drawImage(r.topLeft(), tinted(draw, r.size(), color));
}

void musicNote(QPainter &p, QRectF r)
{
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    const double w = r.width();
    // Two note heads, the right one higher, with a stem up from each and a thicker beam joining
    // the stem tops.
    p.drawEllipse(QRectF(r.left() + w * 0.05, r.bottom() - w * 0.32, w * 0.32, w * 0.26));
    p.drawEllipse(QRectF(r.left() + w * 0.6, r.bottom() - w * 0.42, w * 0.32, w * 0.26));
    p.setPen(QPen(Qt::black, w * 0.08));
    p.drawLine(QPointF(r.left() + w * 0.35, r.bottom() - w * 0.2), QPointF(r.left() + w * 0.35, r.top() + w * 0.12));
    p.drawLine(QPointF(r.left() + w * 0.9, r.bottom() - w * 0.3), QPointF(r.left() + w * 0.9, r.top() + w * 0.02));
    p.setPen(QPen(Qt::black, w * 0.14));
    p.drawLine(QPointF(r.left() + w * 0.35, r.top() + w * 0.14), QPointF(r.left() + w * 0.9, r.top() + w * 0.04));
}

void gear(QPainter &p, QRectF r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QPointF c = r.center();
    const double radius = r.width() * 0.36;
    // Eight teeth, 45 degrees apart: each is a rectangle from 0.48 to 0.28 of the width above the
    // centre, turned about the centre.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 45.0);
        p.drawRect(QRectF(-r.width() * 0.07, -r.width() * 0.48, r.width() * 0.14, r.width() * 0.2));
        p.restore();
    }
    QPainterPath ring;
    ring.addEllipse(c, radius, radius);
    // QPainterPath fills odd-even by default, so the smaller circle in the same path cuts a hole
    // in the larger one.
    ring.addEllipse(c, radius * 0.45, radius * 0.45);
    p.drawPath(ring);
}

void padlock(QPainter &p, QRectF r, bool closed)
{
    const double w = r.width();
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(r.left() + w * 0.18, r.top() + w * 0.45, w * 0.64, w * 0.5), 3, 3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, w * 0.09));
    const QRectF shackle(r.left() + w * 0.3, r.top() + w * 0.1, w * 0.4, w * 0.5);
    // From 0 to 180 degrees, the upper half: the shackle's curved top.
    p.drawArc(shackle, 0, 180 * 16);
    p.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), r.top() + w * 0.47));
    // Closed, the right leg reaches down into the body; open, it stops higher so a gap shows above
    // the body.
    const double rightEnd = closed ? r.top() + w * 0.47 : r.top() + w * 0.3;
    p.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), rightEnd));
    if (!closed)
        p.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), r.top() + w * 0.47));
}

void importArrow(QPainter &p, QRectF r)
{
    const double w = r.width();
    p.setPen(QPen(Qt::black, w * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // A vertical shaft with a V head at its foot, over an open tray of three sides.
    p.drawLine(QPointF(r.center().x(), r.top() + w * 0.08), QPointF(r.center().x(), r.top() + w * 0.62));
    QPainterPath head;
    head.moveTo(r.left() + w * 0.3, r.top() + w * 0.42);
    head.lineTo(r.center().x(), r.top() + w * 0.64);
    head.lineTo(r.right() - w * 0.3, r.top() + w * 0.42);
    p.drawPath(head);
    QPainterPath tray;
    tray.moveTo(r.left() + w * 0.1, r.top() + w * 0.6);
    tray.lineTo(r.left() + w * 0.1, r.bottom() - w * 0.08);
    tray.lineTo(r.right() - w * 0.1, r.bottom() - w * 0.08);
    tray.lineTo(r.right() - w * 0.1, r.top() + w * 0.6);
    p.drawPath(tray);
}

void rotateArrows(QPainter &p, QRectF r)
{
    const double w = r.width();
    p.setPen(QPen(Qt::black, w * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF arc = centered(r, 0.7);
    // Two 150-degree arcs on opposite sides, leaving gaps from 0 to 30 and from 180 to 210
    // degrees.
    p.drawArc(arc, 30 * 16, 150 * 16);
    p.drawArc(arc, 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const double angle : {30.0, 210.0}) {
        p.save();
        p.translate(arc.center());
        // Arc angles run counter-clockwise but rotate() turns clockwise on screen, hence the
        // minus; moving out by half the width then puts the head on the arc where that arc starts.
        p.rotate(-angle);
        p.translate(arc.width() / 2, 0);
        QPainterPath head;
        head.moveTo(-w * 0.12, 0);
        head.lineTo(w * 0.12, 0);
        head.lineTo(0, w * 0.14);
        head.closeSubpath();
        p.drawPath(head);
        p.restore();
    }
}

// List and page icons, drawn at twice the size they are shown.
void folder(QPainter &p, QRectF r)
{
    const QColor body(0, 180, 225);
    p.setPen(Qt::NoPen);
    // The darker tab is drawn first and the body over it, so only its top part shows.
    p.setBrush(body.darker(130));
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.08, r.top() + r.height() * 0.2, r.width() * 0.4, r.height() * 0.2), 3, 3);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.08, r.top() + r.height() * 0.3, r.width() * 0.84, r.height() * 0.52), 4, 4);
}

void playTriangle(QPainter &p, QRectF r)
{
    // The painter's current brush is used, so callers choose the colour.
    QPainterPath triangle;
    triangle.moveTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.28);
    triangle.lineTo(r.left() + r.width() * 0.74, r.center().y());
    triangle.lineTo(r.left() + r.width() * 0.38, r.bottom() - r.height() * 0.28);
    triangle.closeSubpath();
    p.drawPath(triangle);
}

// A play symbol in a disc: filled in cyan for a recording never played, a grey ring once played.
void playDisc(QPainter &p, QRectF r, bool unread)
{
    const QRectF disc = centered(r, 0.86);
    // Unread: filled cyan disc with a white triangle. Played: grey ring only, with a grey
    // triangle.
    p.setPen(unread ? Qt::NoPen : QPen(QColor(150, 155, 165), r.width() * 0.06));
    p.setBrush(unread ? QBrush(cyan) : QBrush(Qt::NoBrush));
    p.drawEllipse(disc);
    p.setPen(Qt::NoPen);
    p.setBrush(unread ? QColor(Qt::white) : QColor(150, 155, 165));
    playTriangle(p, disc);
}

void downArrow(QPainter &p, QRectF r)
{
    const QRectF disc = centered(r, 0.86);
    p.setPen(QPen(cyan, r.width() * 0.06));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc);
    QPen arrow(cyan, r.width() * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(arrow);
    const double x = disc.center().x();
    p.drawLine(QPointF(x, disc.top() + disc.height() * 0.25), QPointF(x, disc.bottom() - disc.height() * 0.25));
    // The arrow head is an open V whose point meets the shaft's lower end.
    p.drawPolyline(QPolygonF({QPointF(x - disc.width() * 0.18, disc.center().y() + disc.height() * 0.05),
                              QPointF(x, disc.bottom() - disc.height() * 0.25),
                              QPointF(x + disc.width() * 0.18, disc.center().y() + disc.height() * 0.05)}));
}

void leftChevron(QPainter &p, QRectF r)
{
    p.setPen(QPen(QColor(150, 155, 165), r.width() * 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(r.left() + r.width() * 0.62, r.top() + r.height() * 0.2),
                              QPointF(r.left() + r.width() * 0.32, r.center().y()),
                              QPointF(r.left() + r.width() * 0.62, r.bottom() - r.height() * 0.2)}));
}

// The trim control: the track, the range between the handles, its pattern and the handles.
void trackBar(QPainter &p, QRectF r, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Inset one pixel at top and bottom; on a 9-pixel-high image the bar is 7 high, and the 3.5
    // radius rounds its ends fully.
    p.drawRoundedRect(r.adjusted(0, 1, 0, -1), 3.5, 3.5);
}

// Two brackets side by side: the left one shows for the start handle, the right one for the end.
void trimHandles(QPainter &p, QRectF r)
{
    const double half = r.width() / 2;
    for (int side = 0; side < 2; ++side) {
        // On the 44-pixel image half is 22: the left grip runs from 4 to 22 and the right from 22
        // to 40, each 18 wide, leaving a 4-pixel margin on the outer side.
        const QRectF grip(r.left() + side * half + (side ? 0 : 4), r.top() + 1, half - 4, r.height() - 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 40));
        p.drawRoundedRect(grip, 4, 4);
        p.setBrush(QColor(120, 80, 0));
        const double x = grip.center().x();
        for (double dx : {-3.0, 3.0})
            p.drawRect(QRectF(x + dx - 1, grip.top() + 8, 2, grip.height() - 16));
    }
}

void playingPosition(QPainter &p, QRectF r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A 3-pixel vertical line down the centre with a 10-pixel knob at its top.
    p.drawRect(QRectF(r.center().x() - 1.5, r.top() + 2, 3, r.height() - 4));
    p.drawEllipse(QRectF(r.center().x() - 5, r.top(), 10, 10));
}

// A settings-bar toggle: its symbol in cyan when on, grey when off.
Drawing toggle(const char *name, const std::function<void(QPainter &, QRectF)> &symbol, bool on)
{
    // 88 square, with the symbol in the middle 60 percent, cyan when on, grey when off.
    return {name, {88, 88}, [symbol, on](QPainter &p, QRectF r) {
                drawTinted(p, centered(r, 0.6), symbol, on ? cyan : QColor(150, 155, 165));
            }};
}

// The Record button of a mode: the red ring with the mode's symbol in place of the dot.
Drawing modeRecord(const char *name, const std::function<void(QPainter &, QRectF)> &symbol)
{
    return {name, {64, 64}, [symbol](QPainter &p, QRectF r) {
                // The mode symbol is tinted red and takes the place of the plain red dot of
                // Record.png.
                roundButton(p, r, red, [symbol](QPainter &q, QRectF s) { drawTinted(q, s, symbol, red); });
            }};
}

// The list's row icons and the file list bar: small symbols drawn in one colour.
void pauseBars(QPainter &p, QRectF r)
{
    // Two bars, each 30 percent of the width, in whatever brush is current.
    p.drawRect(QRectF(r.left() + r.width() * 0.1, r.top(), r.width() * 0.3, r.height()));
    p.drawRect(QRectF(r.right() - r.width() * 0.4, r.top(), r.width() * 0.3, r.height()));
}

// The row icon of the recording that plays: pause bars in a cyan ring.
void pauseDisc(QPainter &p, QRectF r)
{
    const QRectF disc = centered(r, 0.86);
    p.setPen(QPen(cyan, r.width() * 0.06));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc);
    p.setPen(Qt::NoPen);
    p.setBrush(cyan);
    pauseBars(p, centered(disc, 0.4));
}

Drawing symbol(const char *name, QSize size, const QColor &color, double scale,
               const std::function<void(QPainter &, QRectF)> &shape)
{
    // The brush is set before the shape runs because shapes such as playTriangle and pauseBars
    // only draw and take the colour from the painter.
    return {name, size, [color, scale, shape](QPainter &p, QRectF r) {
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                shape(p, centered(r, scale));
            }};
}

// An arrow head pointing at angle degrees (0 right, 90 up).
Drawing arrow(const char *name, double angle)
{
    return {name, {32, 32}, [angle](QPainter &p, QRectF r) {
                p.translate(r.center());
                // The polyline points right at angle 0; rotating by minus the angle makes positive
                // angles turn counter-clockwise, so 90 points up and -90 down.
                p.rotate(-angle);
                p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(QPolygonF({QPointF(-6, -10), QPointF(6, 0), QPointF(-6, 10)}));
            }};
}

// A bar button: a rounded face in the colour, with one square corner side when it joins another.
Drawing barButton(const char *name, QSize size, const QColor &color, bool roundLeft, bool roundRight)
{
    return {name, size, [color, roundLeft, roundRight](QPainter &p, QRectF r) {
                const QRectF face = r.adjusted(1, 1, -1, -1);
                QPainterPath path;
                // Winding fill makes the added half rectangles join the rounded one, squaring that
                // side's corners; simplified() turns the overlap into one outline.
                path.setFillRule(Qt::WindingFill);
                path.addRoundedRect(face, 10, 10);
                if (!roundLeft)
                    path.addRect(QRectF(face.left(), face.top(), face.width() / 2, face.height()));
                if (!roundRight)
                    path.addRect(QRectF(face.center().x(), face.top(), face.width() / 2, face.height()));
                QLinearGradient fill(face.topLeft(), face.bottomLeft());
                fill.setColorAt(0, color.lighter(130));
                fill.setColorAt(1, color.darker(120));
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                p.drawPath(path.simplified());
            }};
}

// Two arrows chasing each other round a rounded rectangle.
void loopSymbol(QPainter &p, QRectF r, const QColor &color)
{
    const QRectF loop = centered(r, 0.6).adjusted(0, r.height() * 0.1, 0, -r.height() * 0.1);
    p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(loop, 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // One head on the top edge at 60 percent pointing right (dx 1), one on the bottom edge at 40
    // percent pointing left (dx -1); each tip lies 4 ahead of the point, its base 3 behind.
    for (const auto &[tip, dx] : {std::pair{loop.topLeft() + QPointF(loop.width() * 0.6, 0), 1.0},
                                  std::pair{loop.bottomLeft() + QPointF(loop.width() * 0.4, 0), -1.0}}) {
        QPainterPath head;
        head.moveTo(tip + QPointF(4 * dx, 0));
        head.lineTo(tip + QPointF(-3 * dx, -4.5));
        head.lineTo(tip + QPointF(-3 * dx, 4.5));
        head.closeSubpath();
        p.drawPath(head);
    }
}

const std::vector<Drawing> &drawings()
{
    // Made once on the first call; main writes the images in this order and stops at the first
    // failed save.
    static const std::vector<Drawing> all{
        {"Background.png", {768, 1024},
         [](QPainter &p, QRectF r) {
             QLinearGradient sky(r.topLeft(), r.bottomLeft());
             sky.setColorAt(0, QColor(16, 32, 56));
             sky.setColorAt(0.6, QColor(10, 18, 34));
             sky.setColorAt(1, QColor(4, 6, 12));
             p.fillRect(r, sky);
             // A translucent radial glow whose alpha fades from 70 to 0 at its edge, over the
             // vertical gradient.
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
             // A thin accent line along the top edge only.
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
        toggle("AppOn.png", speakerWaves, true),
        toggle("AppOff.png", speakerWaves, false),
        toggle("MixOn.png", musicNote, true),
        toggle("MixOff.png", musicNote, false),
        toggle("Untimed.png", clock, true),
        toggle("Timed.png", clock, false),
        toggle("SmartOn.png", speechBubble, true),
        toggle("SmartOff.png", speechBubble, false),
        toggle("GainOn.png", gainBars, true),
        toggle("GainOff.png", gainBars, false),
        toggle("Locked.png", [](QPainter &p, QRectF r) { padlock(p, r, true); }, true),
        toggle("Unlocked.png", [](QPainter &p, QRectF r) { padlock(p, r, false); }, false),
        {"text_field.png", {80, 35},
         [](QPainter &p, QRectF r) {
             p.setBrush(QColor(0, 0, 0, 170));
             p.setPen(QPen(QColor(0, 200, 240, 170), 1));
             p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
             p.setPen(QPen(QColor(0, 200, 240, 90), 1));
             // Half-pixel coordinates put a 1-pixel line exactly on one pixel column instead of
             // spreading it over two.
             p.drawLine(QPointF(43.5, 6), QPointF(43.5, r.bottom() - 6));
         }},
        {"round_textfield.png", {30, 30},
         [](QPainter &p, QRectF r) {
             p.setBrush(QColor(0, 0, 0, 170));
             p.setPen(QPen(QColor(0, 200, 240, 170), 1));
             // A radius of half the 29-pixel inset side makes the field a circle.
             p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 14.5, 14.5);
         }},
        {"password_locked.png", {20, 20},
         [](QPainter &p, QRectF r) { drawTinted(p, r, [](QPainter &q, QRectF s) { padlock(q, s, true); }, cyan); }},
        {"password_unlocked.png", {20, 20},
         [](QPainter &p, QRectF r) { drawTinted(p, r, [](QPainter &q, QRectF s) { padlock(q, s, false); }, cyan); }},
        {"Volume.png", {29, 29},
         [](QPainter &p, QRectF r) { drawTinted(p, centered(r, 0.7), speakerWaves, QColor(120, 125, 135)); }},
        toggle("Import.png", importArrow, false),
        toggle("ScreenRotate.png", rotateArrows, false),
        {"SettingsOn.png", {44, 44}, [](QPainter &p, QRectF r) { drawTinted(p, centered(r, 0.6), gear, cyan); }},
        {"SettingsOff.png", {44, 44},
         [](QPainter &p, QRectF r) { drawTinted(p, centered(r, 0.6), gear, QColor(150, 155, 165)); }},
        modeRecord("AppRecord.png", speakerWaves),
        modeRecord("MixRecord.png", musicNote),
        modeRecord("Timing.png", clock),
        {"ShortApp.png", {35, 35}, speakerWaves},
        {"ShortSmart.png", {35, 35}, speechBubble},
        {"ShortGain.png", {35, 35}, gainBars},
        {"ShortTiming.png", {35, 35}, clock},
        {"Checkmark.png", {37, 37}, checkmark},
        {"Cross.png", {37, 37}, cross},
        {"Folder.png", {60, 60}, folder},
        {"SmallPlay.png", {60, 60}, [](QPainter &p, QRectF r) { playDisc(p, r, false); }},
        {"New.png", {60, 60}, [](QPainter &p, QRectF r) { playDisc(p, r, true); }},
        {"Down.png", {60, 60}, downArrow},
        {"ArrowLeftAction.png", {48, 48}, leftChevron},
        {"SmallPause.png", {60, 60}, pauseDisc},
        arrow("ArrowLeft.png", 180),
        arrow("ArrowUp.png", 90),
        arrow("ArrowDown.png", -90),
        barButton("BlueLeft.png", {52, 52}, QColor(0, 122, 200), true, false),
        barButton("BlueRight.png", {80, 52}, QColor(0, 122, 200), false, true),
        barButton("BlueButton.png", {132, 52}, QColor(0, 122, 200), true, true),
        barButton("RedButton.png", {132, 52}, QColor(200, 40, 40), true, true),
        {"Back.png", {40, 40},
         [](QPainter &p, QRectF r) {
             p.translate(r.center());
             p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPolyline(QPolygonF({QPointF(6, -12), QPointF(-6, 0), QPointF(6, 12)}));
         }},
        {"Export.png", {48, 48},
         [](QPainter &p, QRectF r) {
             p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::NoBrush);
             const double w = r.width();
             p.drawPolyline(QPolygonF({QPointF(w * 0.3, w * 0.42), QPointF(w * 0.2, w * 0.42),
                                       QPointF(w * 0.2, w * 0.9), QPointF(w * 0.8, w * 0.9),
                                       QPointF(w * 0.8, w * 0.42), QPointF(w * 0.7, w * 0.42)}));
             p.drawLine(QPointF(w * 0.5, w * 0.08), QPointF(w * 0.5, w * 0.62));
             p.drawPolyline(QPolygonF({QPointF(w * 0.35, w * 0.22), QPointF(w * 0.5, w * 0.08),
                                       QPointF(w * 0.65, w * 0.22)}));
         }},
        symbol("SmallPlayW.png", {44, 44}, Qt::white, 0.9, playTriangle),
        symbol("SmallPauseW.png", {44, 44}, Qt::white, 0.45, pauseBars),
        {"LoopOn.png", {44, 44}, [](QPainter &p, QRectF r) { loopSymbol(p, r, cyan); }},
        {"LoopOff.png", {44, 44}, [](QPainter &p, QRectF r) { loopSymbol(p, r, Qt::white); }},
        {"Outer.png", {20, 9}, [](QPainter &p, QRectF r) { trackBar(p, r, QColor(90, 95, 105)); }},
        {"Inner.png", {20, 9}, [](QPainter &p, QRectF r) { trackBar(p, r, cyan); }},
        {"SliderMiddle.png", {8, 28},
         [](QPainter &p, QRectF r) {
             p.fillRect(r, QColor(255, 200, 40, 40));
             p.fillRect(QRectF(r.left(), r.top(), 1, r.height()), QColor(255, 200, 40, 90));
         }},
        {"Slider.png", {44, 28}, trimHandles},
        {"Current.png", {22, 28}, playingPosition},
        {"voicerec.png", {128, 128},
         [](QPainter &p, QRectF r) {
             QLinearGradient tile(r.topLeft(), r.bottomLeft());
             tile.setColorAt(0, QColor(20, 60, 100));
             tile.setColorAt(1, QColor(6, 14, 28));
             p.setBrush(tile);
             p.setPen(Qt::NoPen);
             p.drawRoundedRect(r, 28, 28);
             // Moves the origin so the microphone, which draws from 0, sits in the middle half of
             // the tile, 10 percent down.
             p.translate(r.width() * 0.25, r.height() * 0.1);
             microphone(p, QRectF(0, 0, r.width() * 0.5, r.height() * 0.8));
         }},
    };
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    // Created before any painting so the QPainter work below runs under a Qt GUI application.
    QGuiApplication app(argc, argv);
    // An optional first argument changes the output folder.
    const QString outputDir = argc > 1 ? argv[1] : "resources/images";
    QDir().mkpath(outputDir);
    for (const auto &drawing : drawings()) {
        QImage image(drawing.size, QImage::Format_ARGB32_Premultiplied);
        // Starts fully transparent so only what the drawing paints shows in the PNG.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Each drawing gets a rectangle the size of its image, starting at the origin.
        drawing.draw(painter, QRectF(QPointF(), drawing.size));
        // Ends painting before the save so everything drawn is in the image that is written.
        painter.end();
        const QString path = outputDir + "/" + drawing.name;
        // A failed write stops the run with status 1, and the images after it are not written.
        if (!image.save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
