#pragma once

#include <QObject>
#include <QRegion>
#include <map>

class QWidget;

// Notes every paint event the app's widgets receive while it exists: per widget how many and
// the area painted, in the widget's window's coordinates. Paints are delivered when the event
// loop handles the window's posted update request (QCoreApplication::sendPostedEvents()), so a
// test decides when they happen.
class PaintLog : public QObject {
public:
    PaintLog();
    ~PaintLog() override;

    int count(const QWidget *widget) const;
    // What the given widget painted, in window coordinates.
    QRegion area(const QWidget *widget) const;
    // What every widget but the given ones painted, in window coordinates.
    QRegion areaExcept(std::initializer_list<const QWidget *> widgets) const;
    void clear() { entries_.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        int count = 0;
        QRegion area;
    };
    std::map<const QWidget *, Entry> entries_;
};
