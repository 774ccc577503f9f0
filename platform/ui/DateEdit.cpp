/*
 * Builds a date box from a masked line edit and a drop-down button. It keeps the committed date in
 * date_, apart from the raw text. Typing changes date_ as soon as the text parses as a full date.
 * commitText handles every other text when the edit loses focus or Enter is pressed: it empties
 * the date or falls back to the last valid one. The calendar pop-up is created on first use, and
 * dateChanged is emitted only when date_ really changes.
 */
#include "platform/ui/DateEdit.h"

#include "platform/data/ShortDate.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace korbe::ui {

DateEdit::DateEdit(QWidget* parent) : QWidget(parent) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edit"));
    edit_->setInputMask(QStringLiteral("99/99/9999;_"));
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("calendarButton"));
    button_->setArrowType(Qt::DownArrow);
    // Clicking the button leaves the focus in the line edit, so the click by itself causes no
    // focus-out commit.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolTip(QStringLiteral("Calendário"));
    lay->addWidget(edit_, 1);
    lay->addWidget(button_);
    // A focus given to the widget goes to the line edit, and the event filter on that edit sees
    // its focus-outs and key presses.
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);
    edit_->installEventFilter(this);

    connect(button_, &QToolButton::clicked, this, &DateEdit::showCalendar);
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        // A complete, valid date counts at once; anything else when the box is left.
        const QDate d = parse();
        // A text such as "31/02/2024" does not parse, so date_ keeps its value until the box is
        // left.
        if (d.isValid() && d != date_) {
            date_ = d;
            Q_EMIT dateChanged(date_);
        }
    });
}

QSize DateEdit::sizeHint() const {
    const QSize e = edit_->sizeHint();
    // The width is measured on a sample one digit longer than the mask, plus 12 px and the
    // button's width; the height follows the line edit.
    return {edit_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12 +
                button_->sizeHint().width(),
            e.height()};
}

QDate DateEdit::parse() const {
    return QDate::fromString(edit_->text(), shortDateFormat());
}

// The mask's separators do not count, so a box that shows nothing but its slashes is empty.
bool DateEdit::isEmpty() const {
    QString t = edit_->text();
    t.remove(QLatin1Char('/'));
    return t.trimmed().isEmpty();
}

QDate DateEdit::date() const {
    return date_;
}

QString DateEdit::text() const {
    return date_.isValid() ? date_.toString(shortDateFormat()) : QString();
}

void DateEdit::setDate(const QDate& date) {
    // Any invalid date is treated as no date, which clears the box.
    const QDate d = date.isValid() ? date : QDate();
    if (d.isValid())
        edit_->setText(d.toString(shortDateFormat()));
    else
        edit_->clear();
    // setText does not raise textEdited, so setting the text here does not rerun the typing
    // handler; the signal fires only on a real change.
    if (d != date_) {
        date_ = d;
        Q_EMIT dateChanged(date_);
    }
}

void DateEdit::commitText() {
    if (isEmpty()) {
        setDate(QDate());
        return;
    }
    const QDate d = parse();
    // A text that is not a date puts the last valid date back in the box, or empties the box when
    // there was none.
    setDate(d.isValid() ? d : date_); // not a date: back to the last valid one
}

bool DateEdit::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the box (not for its own calendar) or Enter ends the edit, also when the text is
    // incomplete (the line edit itself only reports acceptable input).
    if (watched == edit_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        commitText();
        Q_EMIT editingFinished();
    }
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Enter is committed but not consumed, so the key still reaches the line edit and whatever
        // handles it after.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            commitText();
            Q_EMIT editingFinished();
        }
        // Alt+Down and F4 open the calendar and are consumed.
        if ((ke->key() == Qt::Key_Down && (ke->modifiers() & Qt::AltModifier)) ||
            ke->key() == Qt::Key_F4) {
            showCalendar();
            return true;
        }
    }
    // However the pop-up closes (a pick, a click outside, Esc), the focus comes back to the line
    // edit, so a later focus-out commits once.
    if (watched == popup_ && event->type() == QEvent::Hide)
        edit_->setFocus();
    return QWidget::eventFilter(watched, event);
}

void DateEdit::showCalendar() {
    if (!popup_) {
        // The pop-up is parented to this widget, so it is destroyed with it; it is built only on
        // the first call.
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setObjectName(QStringLiteral("calendarPopup"));
        popup_->setFrameShape(QFrame::Box);
        auto* lay = new QVBoxLayout(popup_);
        lay->setContentsMargins(1, 1, 1, 1);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setObjectName(QStringLiteral("calendar"));
        calendar_->setGridVisible(true);
        lay->addWidget(calendar_);
        popup_->installEventFilter(this);
        // A picked date goes in the box, which gets the focus back: the edit ends when the box
        // is left, once, as for a typed date.
        for (auto signal : {&QCalendarWidget::clicked, &QCalendarWidget::activated}) {
            connect(calendar_, signal, this, [this](const QDate& d) {
                setDate(d);
                hideCalendar();
            });
        }
    }
    // A typed text is committed first, so the calendar opens on it; with no date it opens on
    // today.
    commitText();
    calendar_->setSelectedDate(date_.isValid() ? date_ : QDate::currentDate());
    popup_->adjustSize();
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // When the pop-up would pass the bottom of the screen, it opens above the widget instead;
        // x is then clamped so its right edge stays on screen, and qMax keeps the left edge when
        // the pop-up is wider than the screen.
        if (pos.y() + popup_->height() > avail.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        pos.setX(
            qBound(avail.left(), pos.x(), qMax(avail.left(), avail.right() - popup_->width())));
    }
    popup_->move(pos);
    popup_->show();
    calendar_->setFocus();
}

void DateEdit::hideCalendar() {
    if (popup_)
        popup_->hide();
}

} // namespace korbe::ui
