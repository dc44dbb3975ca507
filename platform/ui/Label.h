#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

// A text, one line unless word wrap is on. With shrink-to-fit on, a one-line text too wide for
// the view is drawn in a smaller font (down to the minimum scale) instead of being cut.
class Label : public QWidget {
    Q_OBJECT
public:
    explicit Label(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return text_; }
    void setTextColor(const QColor &color);
    QColor textColor() const { return color_; }
    void setFont(const QFont &font);
    QFont font() const { return font_; }
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return background_; }
    void setWordWrap(bool wraps);
    // The height the text needs at the given width.
    double heightForWidth(double width) const;

    // The font the text is drawn in at the current width.
    QFont fittedFont() const;
    // Shared with the buttons' titles: the font, shrunk until text fits width or the factor is hit.
    static QFont fitted(const QFont &font, const QString &text, double width, double minimumScale);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Schedules the repaint a new text needs: the whole view here.
    virtual void textDidChange(const QString &previous);

private:
    QString text_;
    QColor color_ = Qt::black;
    QColor background_ = Qt::transparent;
    QFont font_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool shrinks_ = false;
    bool wraps_ = false;
    // A text that shrinks to fit keeps at least this share of its font size.
    static constexpr double minimumScaleFactor = 0.25;
};
