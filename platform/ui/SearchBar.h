#pragma once

#include <QString>
#include <QWidget>

class Button;
class QLineEdit;

// What a search bar tells its delegate. Every operation does nothing unless overridden.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void searchBarTextDidBeginEditing() {}
    virtual void searchBarTextDidEndEditing() {}
    // Return pressed in the field.
    virtual void searchBarSearchButtonClicked() {}
    virtual void searchBarCancelButtonClicked() {}
};

// A one-line search field with a placeholder and a Cancel button that the owner shows while
// the field is being edited (setShowsCancelButton). Taking the keyboard (focus) begins
// editing, losing it ends editing. Main thread.
class SearchBar : public QWidget {
    Q_OBJECT
public:
    explicit SearchBar(QWidget *parent = nullptr);

    void setDelegate(SearchBarDelegate *delegate) { delegate_ = delegate; }
    void setPlaceholder(const QString &placeholder);
    QString placeholder() const;
    QString text() const;
    void setText(const QString &text);
    void setShowsCancelButton(bool shows);
    bool showsCancelButton() const { return showsCancel_; }
    Button *cancelButton() const { return cancel_; }
    QLineEdit *field() const { return field_; }

    bool isFirstResponder() const;
    void resignFirstResponder();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layOut();

    SearchBarDelegate *delegate_ = nullptr;
    QLineEdit *field_;
    Button *cancel_;
    bool showsCancel_ = false;
};
