#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

namespace korbe::ui {

// A date edit that can be empty: masked "dd/mm/yyyy" typing plus a calendar pop-up.
// date() is null while the box is empty (or holds no valid date); clear() empties it.
// A text that is not a date when the box loses focus goes back to the last valid date.
class DateEdit : public QWidget {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    QDate date() const;
    void setDate(const QDate& date); // a null date empties the box
    void clear() { setDate(QDate()); }
    bool isEmpty() const;
    QString text() const; // "dd/mm/yyyy", or "" when empty

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* calendarButton() const { return button_; }
    // The calendar pop-up (created on first use); null until then.
    QCalendarWidget* calendar() const { return calendar_; }

    void showCalendar();
    void hideCalendar();

    QSize sizeHint() const override;

Q_SIGNALS:
    // The date changed (typed, picked or set).
    void dateChanged(const QDate& date);
    // Focus left the box or Enter was pressed in it (the "OnExit" of the filters). Picking a
    // date in the calendar does not end the edit: the box has the focus again.
    void editingFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitText();
    QDate parse() const;

    QLineEdit* edit_;
    QToolButton* button_;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QDate date_;
};

} // namespace korbe::ui
