#pragma once

#include <QDateTimeEdit>
#include <QWidget>

class Button;
class Label;

// A time picker panel that slides in where a keyboard would: a toolbar (a confirming button on
// the left, a title in the middle, Cancel on the right) above a time-of-day picker. The picker
// holds a full date and time, so a window may cross midnight. Times are seconds since 1970.
// Main thread.
class TimePicker : public QWidget {
    Q_OBJECT
public:
    TimePicker(const QString &confirmTitle, const QString &title, const QString &cancelTitle, QWidget *parent);

    void setMinimumDate(double seconds);
    void setMaximumDate(double seconds);
    void setDate(double seconds);
    double date() const;
    double minimumDate() const;
    double maximumDate() const;

    Button *confirmButton() const { return confirm_; }
    Button *cancelButton() const { return cancel_; }
    QDateTimeEdit *picker() const { return picker_; }

    static constexpr double toolbarHeight = 44;
    static constexpr double pickerHeight = 162;

signals:
    void confirmed();
    void cancelled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *toolbar_;
    Button *confirm_;
    Label *title_;
    Button *cancel_;
    QDateTimeEdit *picker_;
};
