// The date edit that can be empty, the lookup combo box and the reconcile-error dialog.
#include "platform/data/Connection.h"
#include "platform/data/Provider.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LookupComboBox.h"
#include "platform/ui/ReconcileErrorDialog.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace korbe;

// Qt Test fixture for the editor widgets. initTestCase builds one database and connection for the
// whole run, and of the slots shown only the lookup-combo test reads them.
class TestEditors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void dateEditStartsEmpty();
    void dateEditTyping_data();
    void dateEditTyping();
    void dateEditClearAndCalendar();
    void lookupComboKeepsKeyAcrossReload();
    void reconcileDialogReturnsChoice();

private:
    std::unique_ptr<test::TestDatabase> db_;
    std::unique_ptr<data::Connection> conn_;
};

void TestEditors::initTestCase() {
    db_ = std::make_unique<test::TestDatabase>("editors");
    // Sorted by descricao the rows come back as Angus (2), Brahman (3), Nelore (1), so no key
    // equals its row index (0, 1, 2). A test that finds the right text after setting a key
    // therefore proves the key, not a position, was matched.
    db_->exec(
        "CREATE SCHEMA grid_demo;"
        "CREATE TABLE grid_demo.raca (id_raca numeric(10) PRIMARY KEY, descricao varchar(60));"
        "INSERT INTO grid_demo.raca VALUES (1,'Nelore'),(2,'Angus'),(3,'Brahman');");
    conn_ = std::make_unique<data::Connection>();
    // The connection logs in with the admin connection text because the schema is created without
    // grants to any other role.
    conn_->setServer(QString::fromStdString(db_->adminConninfo()));
    conn_->open();
}

void TestEditors::dateEditStartsEmpty() {
    ui::DateEdit e;
    QVERIFY(e.isEmpty());
    QVERIFY(e.date().isNull());
    QCOMPARE(e.text(), QString());
    // With '_' as the blank character the mask "99/99/9999" displays as "__/__/____" while text()
    // stays empty, which is how an empty date looks to the user.
    QCOMPARE(e.lineEdit()->inputMask(), QStringLiteral("99/99/9999;_"));
    QCOMPARE(e.lineEdit()->displayText(), QStringLiteral("__/__/____"));
}

void TestEditors::dateEditTyping_data() {
    QTest::addColumn<QDate>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("after");
    // The mask supplies the slashes, so the digits "15032024" read as 15/03/2024. "31022024" is no
    // real date and "1503" leaves blanks, so both fall back to the starting date, while an emptied
    // field commits a null date.
    QTest::newRow("valid date") << QDate() << "15032024" << QDate(2024, 3, 15);
    QTest::newRow("not a date goes back") << QDate(2024, 1, 2) << "31022024" << QDate(2024, 1, 2);
    QTest::newRow("incomplete goes back") << QDate(2024, 1, 2) << "1503" << QDate(2024, 1, 2);
    QTest::newRow("emptied") << QDate(2024, 1, 2) << "" << QDate();
}

void TestEditors::dateEditTyping() {
    QFETCH(QDate, before);
    QFETCH(QString, typed);
    QFETCH(QDate, after);
    QWidget host;
    auto* e = new ui::DateEdit(&host);
    auto* other = new QLineEdit(&host);
    host.show();
    // Focus changes only deliver focus-out events to an active window, and the commit under test
    // depends on that event.
    QVERIFY(QTest::qWaitForWindowActive(&host));
    e->setDate(before);
    e->setFocus();
    e->lineEdit()->selectAll();
    // Selecting all and deleting clears the masked text, so the typed digits start at the first
    // position whatever date was set before.
    QTest::keyClick(e->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(e->lineEdit(), typed);
    // The spy is attached after typing, so it counts only what the focus change emits; exactly one
    // editingFinished is expected.
    QSignalSpy finished(e, &ui::DateEdit::editingFinished);
    other->setFocus(); // leaving the box commits the text
    QCOMPARE(finished.count(), 1);
    QCOMPARE(e->date(), after);
    QCOMPARE(e->isEmpty(), after.isNull());
}

void TestEditors::dateEditClearAndCalendar() {
    QWidget host;
    auto* e = new ui::DateEdit(&host);
    auto* other = new QLineEdit(&host);
    host.show();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    e->setDate(QDate(2023, 12, 31));
    QSignalSpy changed(e, &ui::DateEdit::dateChanged);
    e->clear();
    // Clearing a set date counts as one change and leaves both date() null and isEmpty() true.
    QCOMPARE(changed.count(), 1);
    QVERIFY(e->date().isNull());
    QVERIFY(e->isEmpty());

    e->showCalendar();
    QVERIFY(e->calendar());
    QVERIFY(e->calendar()->isVisible());
    QCOMPARE(e->calendar()->selectedDate(), QDate::currentDate()); // empty: today offered
    QSignalSpy finished(e, &ui::DateEdit::editingFinished);
    // Emitting clicked directly stands in for picking a day without locating its cell in the grid.
    // The leap day 29/02/2024 also checks the dd/MM/yyyy text written back into the mask.
    Q_EMIT e->calendar()->clicked(QDate(2024, 2, 29));
    QCOMPARE(e->date(), QDate(2024, 2, 29));
    QCOMPARE(e->lineEdit()->text(), QStringLiteral("29/02/2024"));
    QVERIFY(!e->calendar()->isVisible());
    // A picked date does not end the edit; leaving the box does, once.
    QCOMPARE(finished.count(), 0);
    // QTRY_VERIFY polls because focus may only come back to the line edit after pending events are
    // processed once the popup hides.
    QTRY_VERIFY(e->lineEdit()->hasFocus());
    other->setFocus();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(e->date(), QDate(2024, 2, 29));
}

void TestEditors::lookupComboKeepsKeyAcrossReload() {
    data::Query q(*conn_, QStringLiteral("SELECT id_raca, descricao FROM grid_demo.raca "
                                         "ORDER BY descricao"));
    data::Provider p(q);
    data::RecordSet rs;
    rs.setObjectName(QStringLiteral("cds_Raca"));
    // The record set takes its rows from the provider's query, and opening it is what fills the
    // combo, which is bound to it below.
    rs.setProvider(&p);

    ui::LookupComboBox cb;
    cb.setListSource(&rs, QStringLiteral("ID_RACA"), QStringLiteral("DESCRICAO"));
    // A key set while the list is empty is held: count() is 0 yet keyValue() still reports 3, and
    // opening the list then selects Brahman, the row with key 3.
    cb.setKeyValue(3.0); // before the list is open: kept
    QCOMPARE(cb.count(), 0);
    QCOMPARE(cb.keyValue().toDouble(), 3.0);
    rs.open();
    QCOMPARE(cb.count(), 3);
    QCOMPARE(cb.currentText(), QStringLiteral("Brahman"));

    QSignalSpy changed(&cb, &ui::LookupComboBox::keyValueChanged);
    // A choice made through the index emits keyValueChanged once and reports the row's key, 2, not
    // its text.
    cb.setCurrentIndex(cb.findText(QStringLiteral("Angus")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(cb.keyValue().toInt(), 2); // the key, not the text
    rs.close();
    // Reopening reloads the rows; the combo reselects Angus by its key and emits nothing, so
    // listeners see only real choices.
    rs.open();
    QCOMPARE(cb.currentText(), QStringLiteral("Angus"));
    QCOMPARE(changed.count(), 1); // reloading is not a choice
    // sameKey treats the number 2 and the text "2" as equal, but an invalid value never equals 0,
    // so an unset key cannot match a zero key.
    QVERIFY(ui::LookupComboBox::sameKey(QVariant(2), QVariant(QStringLiteral("2"))));
    QVERIFY(!ui::LookupComboBox::sameKey(QVariant(), QVariant(0)));
}

void TestEditors::reconcileDialogReturnsChoice() {
    // The scoped prompter intercepts modal dialogs; onModal plays the user and returns the
    // dialog's result code.
    test::ScopedPrompter prompter;
    const data::DbError err(QStringLiteral("new row violates check constraint \"ck\""),
                            QStringLiteral("23514"));
    QString shown;
    // The handler records the message the dialog shows, picks Cancel and accepts, so ask must
    // return the action chosen in the dialog.
    prompter->onModal = [&](QDialog& d) {
        auto& dlg = dynamic_cast<ui::ReconcileErrorDialog&>(d);
        shown = dlg.message();
        dlg.setAction(data::ReconcileAction::Cancel);
        return int(QDialog::Accepted);
    };
    QCOMPARE(ui::ReconcileErrorDialog::ask(err, data::UpdateKind::Modify),
             data::ReconcileAction::Cancel);
    QCOMPARE(shown, err.message());
    // Rejecting the dialog yields Abort whatever action the dialog held.
    prompter->onModal = [](QDialog&) { return int(QDialog::Rejected); };
    QCOMPARE(ui::ReconcileErrorDialog::ask(err, data::UpdateKind::Insert),
             data::ReconcileAction::Abort);
    // Each ask call shows exactly one modal dialog.
    QCOMPARE(prompter->modalCount, 2);
}

QTEST_MAIN(TestEditors)
#include "tst_editors.moc"
