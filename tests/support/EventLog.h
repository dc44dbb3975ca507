#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

namespace test {

// While it exists, calls noted each time watched receives an event of the given type (before
// watched handles it).
class EventLog : public QObject {
public:
    EventLog(QObject *watched, QEvent::Type type, std::function<void()> noted)
        : type_(type), noted_(std::move(noted))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type_)
            noted_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> noted_;
};

} // namespace test
