// The slaughter lot list, its sequence reorganization commands and the history window, on a clone
// of the demo database, offscreen, with the scripted prompter answering and recording.
//
// Demo data used (db/demo.sql): on the demo day (today) company 1 has 12 lots, 11 and 12 still
// being slaughtered; company 2 has 4 closed lots; the day before, company 1 has 6 closed lots,
// reorganized, plus one record advanced within its lot.
#include "session/SessionTestSupport.h"

#include "framework/TkbFiltro.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/data/RecordSetModel.h"
#include "platform/data/Transaction.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LookupComboBox.h"
#include "slaughter/lots/FabricaListaLotes.h"
#include "slaughter/lots/LigacaoDetalhe.h"
#include "slaughter/lots/TF_ManutencaoBrincoHistoricoSequencia.h"
#include "slaughter/lots/TF_ManutencaoBrincos.h"
#include "support/Filho.h"
#include "support/ScriptedPrompter.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <stdexcept>

using namespace korbe;
using korbe::slaughter::TF_ManutencaoBrincoHistoricoSequencia;
using korbe::slaughter::TF_ManutencaoBrincos;
using korbe::test::ScopedPrompter;
using korbe::test::TestDatabase;
using korbe::ui::Answer;
using korbe::ui::PromptKind;

namespace {

QString br(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}
QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

QString reorganizeQuestion(const QDate& d) {
    return QStringLiteral("Deseja reorganizar toda a sequência de abate do dia: ") + br(d) +
           QStringLiteral("?");
}

QString unfinishedWarning(const QDate& d) {
    return QStringLiteral("Ainda não terminou o abate dos animais rastreados nesta data (") +
           br(d) + QStringLiteral(") !");
}

// Both sequence commands shown (they always go together).
bool sequenceShown(const TF_ManutencaoBrincos& w) {
    const bool reorganize = test::filho<QToolButton>(&w, "b_Reorganizar")->isVisibleTo(&w);
    const bool undo = test::filho<QToolButton>(&w, "b_DesfazerReorganizacao")->isVisibleTo(&w);
    if (reorganize != undo)
        throw std::logic_error("the two sequence commands differ in visibility");
    return reorganize;
}

// The texts of a grid column, in the order shown.
QStringList columnTexts(const ui::DataGrid& grid, const QString& columnName) {
    const int col = grid.viewColumnOf(grid.column(columnName));
    QStringList out;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        out << grid.cellText(r, col);
    return out;
}

QStringList captions(const ui::DataGrid& grid) {
    QStringList out;
    for (const ui::GridColumn* c : grid.columns())
        out << QStringLiteral("%1:%2:%3").arg(c->fieldName(), c->caption()).arg(c->width());
    return out;
}

} // namespace

class TstLotList : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TGlobal_Library> lib;
    QDate today;

    QString sql(const QString& text) const {
        return QString::fromStdString(db->exec(text.toStdString()));
    }

    // The data module's connection as a demo user, with that company in the session.
    void login(const QString& user, int company) {
        test::configure(*lib, *db, QString::number(company), user);
        lib->DBXConnection.open();
    }

    // The lot list as the module creates it, shown.
    std::unique_ptr<TF_ManutencaoBrincos> openLots(const QString& user, int company) {
        login(user, company);
        std::unique_ptr<QDialog> created = slaughter::criaJanelaListaLotes();
        auto* w = qobject_cast<TF_ManutencaoBrincos*>(created.get());
        if (!w)
            throw std::logic_error("criaJanelaListaLotes gave another window");
        created.release();
        std::unique_ptr<TF_ManutencaoBrincos> out(w);
        out->show();
        return out;
    }

    static void search(TF_ManutencaoBrincos& w, const QDate& day, int company) {
        test::filho<ui::LookupComboBox>(&w, "DBLookupComboBoxEmpresa")->setKeyValue(company);
        test::filho<ui::DateEdit>(&w, "cxDateEditDataAbate")->setDate(day);
        w.B_Localiza->click();
    }

    // Records of company 2 on the demo day numbered 1..n in lot order.
    bool company2InLotOrder() const {
        return sql(QStringLiteral(
                       "SELECT bool_and(x.seq = x.pos) FROM ("
                       " SELECT r.sequencia_abate seq, row_number() OVER (ORDER BY l.sequencia, "
                       "r.sequencia_abate) pos"
                       " FROM korbe_pec.registro_abate r JOIN korbe_pec.lote_abate l"
                       " ON l.id_lote_abate = r.id_lote_abate"
                       " WHERE r.codigo_empresa = 2 AND l.data = '%1') x")
                       .arg(iso(today))) == QLatin1String("t");
    }

    int historyRows(int company, const QDate& day, int reorganizar) const {
        return sql(QStringLiteral(
                       "SELECT count(*) FROM korbe_pec.historico_seq_registro_abate h"
                       " JOIN korbe_pec.registro_abate r"
                       " ON r.id_registro_abate = h.id_registro_abate"
                       " JOIN korbe_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate"
                       " WHERE l.data = '%1' AND r.codigo_empresa = %2"
                       " AND h.reorganizar_sequencia = %3")
                       .arg(iso(day))
                       .arg(company)
                       .arg(reorganizar))
            .toInt();
    }

private Q_SLOTS:
    void initTestCase() {
        db = std::make_unique<TestDatabase>("lotlist");
        today = QDate::currentDate();
        // The window opens on the workstation's today: the demo day must be that day.
        if (sql(QStringLiteral("SELECT data FROM korbe_demo.dia_demo")) != iso(today))
            db->exec("SELECT korbe_demo.move_dia_demo('" + iso(today).toStdString() + "')");
        // CONSULTA may not edit the traceability data but is given the permission to
        // reorganize: the combination the lot list must not offer the renumbering to.
        db->exec("UPDATE korbe_rh.funcionario SET permite_reorganizar_seq_abate = 1"
                 " WHERE username = 'CONSULTA'");
        lib = std::make_unique<TGlobal_Library>();
        Global_Library = lib.get();
        setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    }

    void cleanupTestCase() {
        Global_Library = nullptr;
        lib.reset();
        db.reset();
    }

    // The window the module opens: the demo day, the session's company, the lots in slaughter
    // order with rancher and property, and the layout of the window.
    void opensOnTheDemoDay() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 1);

        QCOMPARE(w->windowTitle(), QStringLiteral("Consulta de Rastreabilidade"));
        QCOMPARE(w->objectName(), QStringLiteral("TF_ManutencaoBrincos"));
        QCOMPARE(w->dataSelecionada(), today);
        QCOMPARE(test::filho<ui::DateEdit>(w, "cxDateEditDataAbate")->text(), br(today));
        QCOMPARE(w->empresaSelecionada(), QVariant(1.0));
        QCOMPARE(test::filho<ui::LookupComboBox>(w, "DBLookupComboBoxEmpresa")->currentText(),
                 sql(QStringLiteral("SELECT ' 01 - ' || razao_social FROM korbe_fis.empresa"
                                    " WHERE codigo_empresa = 1")));
        QCOMPARE(test::filho<ui::LookupComboBox>(w, "DBLookupComboBoxEmpresa")->count(), 2);
        // The company list's current row is the chosen company.
        QCOMPARE(test::filho<data::RecordSet>(w, "cds_Empresa")
                     ->fieldByName(QStringLiteral("CODIGO_EMPRESA"))
                     .asInteger(),
                 1);

        // Lots with rancher and property, in slaughter order.
        const QStringList ranchers =
            sql(QStringLiteral(
                    "SELECT string_agg(e.nome, '|' ORDER BY l.sequencia) FROM korbe_pec.lote_abate "
                    "l"
                    " JOIN korbe_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = "
                    "l.id_ordem_compra_gado"
                    " JOIN korbe_ven.entidade e ON e.id_entidade = oc.id_entidade_proprietario"
                    " WHERE oc.codigo_empresa = 1 AND l.data = '%1'")
                    .arg(iso(today)))
                .split(u'|');
        const QStringList properties =
            sql(QStringLiteral("SELECT string_agg(p.descricao, '|' ORDER BY l.sequencia) FROM "
                               "korbe_pec.lote_abate l"
                               " JOIN korbe_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = "
                               "l.id_ordem_compra_gado"
                               " JOIN korbe_pec.propriedade_rural p ON p.id_propriedade_rural = "
                               "oc.id_propriedade_rural"
                               " WHERE oc.codigo_empresa = 1 AND l.data = '%1'")
                    .arg(iso(today)))
                .split(u'|');
        QCOMPARE(ranchers.size(), 12);
        const ui::DataGrid& grid = *test::filho<ui::DataGrid>(w, "cds_brincosDBTableView1");
        QCOMPARE(columnTexts(grid, QStringLiteral("cds_brincosDBTableView1PECUARISTA")), ranchers);
        const QStringList shownProperties =
            columnTexts(grid, QStringLiteral("cds_brincosDBTableView1PROPRIEDADE_RURAL"));
        QCOMPARE(shownProperties.size(), properties.size());
        for (int i = 0; i < properties.size(); ++i)
            QVERIFY2(shownProperties[i].startsWith(properties[i] + QStringLiteral(" - ")),
                     qPrintable(shownProperties[i]));
        QStringList order;
        for (int i = 1; i <= 12; ++i)
            order << QString::number(i);
        QCOMPARE(columnTexts(grid, QStringLiteral("cds_brincosDBTableView1SEQUENCIA")), order);

        // The lot row the detail window reads.
        data::RecordSet& lots = w->linhaLote();
        QVERIFY(lots.locate(QStringLiteral("SEQUENCIA"), 11));
        QCOMPARE(lots.fieldByName(QStringLiteral("TOTAL_RECEBIDO")).asInteger(), 60);
        QCOMPARE(lots.fieldByName(QStringLiteral("ABATE_ENCERRADO")).asInteger(), 0);
        QVERIFY(lots.locate(QStringLiteral("SEQUENCIA"), 9)); // lot without a destination
        QVERIFY(lots.fieldByName(QStringLiteral("SIGLA_PROCEDENCIA")).isNull());
        QCOMPARE(lots.fieldByName(QStringLiteral("ABATE_ENCERRADO")).asInteger(), 1);
        QCOMPARE(lots.fieldByName(QStringLiteral("DATA")).asDateTime().date(), today);
        QCOMPARE(lots.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 1);

        // Layout.
        QCOMPARE(captions(grid),
                 (QStringList{QStringLiteral("SEQUENCIA:Sequência:100"),
                              QStringLiteral("PECUARISTA:Pecuarista:318"),
                              QStringLiteral("PROPRIEDADE_RURAL:Propriedade Rural:281"),
                              QStringLiteral("ID_ORDEM_COMPRA_GADO:OC:81")}));
        QVERIFY(!grid.isEditable());
        QVERIFY(!grid.groupByBox()); // no group-by box
        QCOMPARE(w->B_Altera->text(), QStringLiteral("&Detalhe"));
        QVERIFY(w->B_Altera->isEnabled());
        for (QWidget* hidden :
             {static_cast<QWidget*>(w->B_Novo), static_cast<QWidget*>(w->B_Exclui),
              static_cast<QWidget*>(w->B_Print), w->Template_Separator3})
            QVERIFY2(!hidden->isVisibleTo(w.get()), qPrintable(hidden->objectName()));
        const QList<QWidget*> items = w->itensDaBarra();
        const QList<QWidget*> expected{w->Template_Separator1,
                                       w->B_Altera,
                                       w->B_Localiza,
                                       w->Template_Separator2,
                                       w->B_Sair,
                                       test::filho<QWidget>(w, "ToolButton1"),
                                       test::filho<QToolButton>(w, "b_historicoReorganizacao"),
                                       test::filho<QToolButton>(w, "b_Reorganizar"),
                                       test::filho<QToolButton>(w, "b_DesfazerReorganizacao")};
        QCOMPARE(items.mid(0, expected.size()), expected);
        QCOMPARE(test::filho<QToolButton>(w, "b_Reorganizar")->text(),
                 QStringLiteral("&Reorganizar Sequência de Abate"));
        QCOMPARE(test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->text(),
                 QStringLiteral("D&esfazer Reorganização Sequência"));
        QCOMPARE(test::filho<QToolButton>(w, "b_historicoReorganizacao")->text(),
                 QStringLiteral("&Histórico"));
        // At least the classic widths, and wide enough for the caption in the font at hand.
        for (const auto& [button, width] :
             {std::pair{test::filho<QToolButton>(w, "b_Reorganizar"), 195},
              std::pair{test::filho<QToolButton>(w, "b_DesfazerReorganizacao"), 220},
              std::pair{test::filho<QToolButton>(w, "b_historicoReorganizacao"), 65}}) {
            QVERIFY(button->width() >= width);
            QVERIFY2(button->width() >=
                         button->fontMetrics().horizontalAdvance(button->text().remove(u'&')),
                     qPrintable(button->text()));
        }
        QCOMPARE(test::filho<framework::TkbFiltro>(w, "Panel1")->height(), 57);
        // F9 and F10 are the filter panel's.
        QVERIFY(w->Localizar->isVisible());
        QVERIFY(w->LimparFiltro->isVisible());

        // Lots 11 and 12 are still being slaughtered: the one message of the opening.
        QCOMPARE(p->texts(), QStringList{unfinishedWarning(today)});
        QCOMPARE(p->records.first().kind, PromptKind::Warning);
    }

    // Who is offered the day-wide renumbering, right after opening and after a search of a day
    // whose traced slaughter is finished.
    void sequenceCommandsFollowThePermissions_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("company");
        QTest::addColumn<int>("companies");
        QTest::addColumn<bool>("permitido");
        QTest::addColumn<bool>("shownAtOpen");
        QTest::addColumn<bool>("shownOnFinishedDay");
        QTest::newRow("supervisor") << "supervisor" << 2 << 2 << true << true << true;
        QTest::newRow("restrito: edits and reorganizes")
            << "restrito" << 2 << 1 << true << true << true;
        QTest::newRow("operador: no reorganization")
            << "operador" << 1 << 1 << true << false << false;
        // Reorganization granted, editing not: never offered, not even right after opening.
        QTest::newRow("consulta: may not edit") << "consulta" << 2 << 2 << false << false << false;
        QTest::newRow("semcadastro: no staff row")
            << "semcadastro" << 1 << 1 << false << false << false;
        // The opening day's traced slaughter is unfinished: not offered at opening either.
        QTest::newRow("supervisor, unfinished day")
            << "supervisor" << 1 << 2 << true << false << true;
    }

    void sequenceCommandsFollowThePermissions() {
        QFETCH(QString, user);
        QFETCH(int, company);
        QFETCH(int, companies);
        QFETCH(bool, permitido);
        QFETCH(bool, shownAtOpen);
        QFETCH(bool, shownOnFinishedDay);
        ScopedPrompter p;
        auto w = openLots(user, company);

        QCOMPARE(w->permitido(), permitido);
        QCOMPARE(sequenceShown(*w), shownAtOpen);
        QCOMPARE(test::filho<ui::LookupComboBox>(w, "DBLookupComboBoxEmpresa")->count(), companies);
        // Company 1's opening day is unfinished; company 2's is not.
        QCOMPARE(p->texts(), company == 1 ? QStringList{unfinishedWarning(today)} : QStringList{});

        // The permission row stays open for the detail window.
        data::DataSet& row = w->linhaPermissao();
        QVERIFY(row.isActive());
        const QString printing =
            sql(QStringLiteral("SELECT permite_imp_etq_man_brinco FROM korbe_rh.funcionario"
                               " WHERE username = upper('%1')")
                    .arg(user));
        QCOMPARE(row.recordCount(), printing.isEmpty() ? 0 : 1);
        QCOMPARE(row.fieldByName(QStringLiteral("PERMITE_IMP_ETQ_MAN_BRINCO")).asString(),
                 printing);

        p->clear();
        search(*w, company == 1 ? today.addDays(-1) : today, company);
        QVERIFY(w->Main_CDS->recordCount() > 0);
        QCOMPARE(sequenceShown(*w), shownOnFinishedDay);
        QCOMPARE(p->texts(), QStringList{});
    }

    // Traced animals still to slaughter on the listed date: the warning names the date and the
    // sequence commands go, whatever the permissions; another day brings them back.
    void unfinishedTracedSlaughter() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 1);
        QCOMPARE(p->texts(), QStringList{unfinishedWarning(today)});
        QVERIFY(!sequenceShown(*w));

        p->clear();
        search(*w, today.addDays(-1), 1);
        QCOMPARE(p->texts(), QStringList{});
        QVERIFY(sequenceShown(*w));

        p->clear();
        search(*w, today, 1);
        QCOMPARE(p->records.size(), 1);
        QCOMPARE(p->records.first().kind, PromptKind::Warning);
        QCOMPARE(p->records.first().text, unfinishedWarning(today));
        QCOMPARE(p->records.first().buttons, ui::Answers(Answer::Ok));
        QVERIFY(!sequenceShown(*w));
        QCOMPARE(w->Main_CDS->recordCount(), 12); // the list stays shown

        // The filter panel's own search (F9) applies the same rule.
        p->clear();
        test::filho<ui::DateEdit>(w, "cxDateEditDataAbate")->setDate(today.addDays(-1));
        w->Localizar->trigger();
        QCOMPARE(p->texts(), QStringList{});
        QVERIFY(sequenceShown(*w));
        test::filho<ui::DateEdit>(w, "cxDateEditDataAbate")->setDate(today);
        w->Localizar->trigger();
        QCOMPARE(p->texts(), QStringList{unfinishedWarning(today)});
        QVERIFY(!sequenceShown(*w));
    }

    // A date without lots: empty list, "&Detalhe" off, no warning, commands by permission.
    void dateWithoutLots() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 2);
        QVERIFY(w->B_Altera->isEnabled());
        p->clear();
        search(*w, today.addDays(30), 2);
        QVERIFY(w->Main_CDS->isActive());
        QCOMPARE(w->Main_CDS->recordCount(), 0);
        QCOMPARE(test::filho<ui::DataGrid>(w, "cds_brincosDBTableView1")->model()->rowCount(), 0);
        QVERIFY(!w->B_Altera->isEnabled());
        QVERIFY(!w->Altera1->isEnabled());
        QVERIFY(!test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->isEnabled());
        QVERIFY(sequenceShown(*w));
        QCOMPARE(p->texts(), QStringList{});
    }

    // F10 empties the date and the grid and keeps the company; "&Localiza" without a date
    // lists nothing; a double click with no lot listed does nothing; the renumbering and its
    // undo are not offered without a day, nor for a date typed and not yet searched.
    void clearFilterAndSearchWithoutDate() {
        ScopedPrompter p;
        int detailCalls = 0;
        slaughter::TrocaFabricaJanelaDetalhe factory(
            [&](slaughter::ContextoLote&, QWidget* parent, qint64) -> std::unique_ptr<QDialog> {
                ++detailCalls;
                return std::make_unique<QDialog>(parent);
            });
        auto w = openLots(QStringLiteral("supervisor"), 2);
        QVERIFY(w->Main_CDS->recordCount() > 0);
        QWidget* viewport = test::filho<ui::DataGrid>(w, "cds_brincosDBTableView1")->viewport();
        QVERIFY(sequenceShown(*w));

        w->LimparFiltro->trigger();
        QVERIFY(!sequenceShown(*w));
        QVERIFY(test::filho<ui::DateEdit>(w, "cxDateEditDataAbate")->isEmpty());
        QVERIFY(!w->dataSelecionada().isValid());
        QVERIFY(!w->Main_CDS->isActive());
        QCOMPARE(test::filho<ui::DataGrid>(w, "cds_brincosDBTableView1")->model()->rowCount(), 0);
        QCOMPARE(w->empresaSelecionada(), QVariant(2.0));
        // The list is closed: no current lot to open, and no error either.
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(20, 20));
        w->B_Altera->click();
        QCOMPARE(detailCalls, 0);

        w->B_Localiza->click();
        QVERIFY(w->Main_CDS->isActive());
        QCOMPARE(w->Main_CDS->recordCount(), 0);
        QVERIFY(!w->B_Altera->isEnabled());
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(detailCalls, 0);
        QVERIFY(!sequenceShown(*w));

        // A date typed is offered once searched.
        test::filho<ui::DateEdit>(w, "cxDateEditDataAbate")->setDate(today);
        QVERIFY(!sequenceShown(*w));
        w->B_Localiza->click();
        QVERIFY(sequenceShown(*w));
        QCOMPARE(p->modalCount, 0);
        QCOMPARE(p->texts(), QStringList{});
    }

    // "&Detalhe", its menu command and a double click open the detail window modally on the
    // current lot, with the lot list as its context, and release it, also when showing fails.
    void detailOpensOnTheCurrentLot() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 2);
        w->Main_CDS->moveTo(2);
        const qint64 lot = w->Main_CDS->fieldByName(QStringLiteral("ID_LOTE_ABATE")).asInteger();

        QList<qint64> ids;
        QPointer<QDialog> created;
        slaughter::TrocaFabricaJanelaDetalhe factory([&](slaughter::ContextoLote& ctx,
                                                         QWidget* parent,
                                                         qint64 id) -> std::unique_ptr<QDialog> {
            if (&ctx != static_cast<slaughter::ContextoLote*>(w.get()) || parent != w.get())
                throw std::logic_error("detail window created without the lot list");
            ids << id;
            auto d = std::make_unique<QDialog>(parent);
            created = d.get();
            return d;
        });
        QList<qint64> rowWhileOpen;
        p->onModal = [&](QDialog& d) {
            if (&d != created.data())
                throw std::logic_error("another window shown");
            rowWhileOpen << w->linhaLote().fieldByName(QStringLiteral("ID_LOTE_ABATE")).asInteger();
            return int(QDialog::Accepted);
        };

        w->B_Altera->click();
        w->Altera1->trigger();
        QCOMPARE(ids, (QList<qint64>{lot, lot}));
        // A double click on the first row makes it current and opens it (once the grid has
        // taken in the list, as it has by the time a user clicks).
        QCoreApplication::processEvents();
        const qint64 first =
            w->Main_CDS->valueAt(0, w->Main_CDS->fieldIndex(QStringLiteral("ID_LOTE_ABATE")))
                .toLongLong();
        // A user's double click: the first press selects the row, the second is the double click.
        QWidget* viewport = test::filho<ui::DataGrid>(w, "cds_brincosDBTableView1")->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, 5));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(20, 5));
        QCOMPARE(ids, (QList<qint64>{lot, lot, first}));
        QCOMPARE(rowWhileOpen, ids);
        QCOMPARE(p->modalCount, 3);
        QCOMPARE(p->texts(), QStringList{});
        QVERIFY(created.isNull());

        // What the detail window reads through the lot context.
        QCOMPARE(w->empresaSelecionada(), QVariant(2.0));
        QCOMPARE(w->dataSelecionada(), today);
        QVERIFY(w->permitido());

        // Showing fails: the error is shown and the window released all the same.
        p->clear();
        p->onModal = [](QDialog&) -> int { throw std::runtime_error("falha ao exibir"); };
        w->B_Altera->click();
        QCOMPARE(p->texts(), QStringList{QStringLiteral("falha ao exibir")});
        QCOMPARE(p->records.first().kind, PromptKind::Error);
        QVERIFY(created.isNull());
    }

    // The module's own detail window: created over the lot list with the lot's id in its record
    // query, the module-wide reference while it lives, released when it closes.
    void detailOpensTheLotDetailWindow() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 2);
        w->Main_CDS->moveTo(1);
        const qint64 lot = w->Main_CDS->fieldByName(QStringLiteral("ID_LOTE_ABATE")).asInteger();
        QPointer<QDialog> shown;
        QString className, parameter;
        bool parentIsList = false;
        p->onModal = [&](QDialog& d) {
            shown = &d;
            className = QString::fromLatin1(d.metaObject()->className());
            parentIsList = d.parentWidget() == w.get();
            if (auto* q = d.findChild<data::Query*>(QStringLiteral("Q_Brincos")))
                parameter = q->paramByName(QStringLiteral("ID_LOTE_ABATE")).value().toString();
            return int(QDialog::Rejected);
        };
        w->B_Altera->click();
        QCOMPARE(p->modalCount, 1);
        QCOMPARE(className, QStringLiteral("korbe::slaughter::TF_ManutencaoBrincosDetalhe"));
        QVERIFY(parentIsList);
        QCOMPARE(parameter, QString::number(lot));
        QVERIFY(shown.isNull());
    }

    // Undo is enabled exactly on a day with a reorganization.
    void undoEnabledOnAReorganizedDay_data() {
        QTest::addColumn<int>("company");
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("reorganized the day before") << 1 << -1 << true;
        QTest::newRow("demo day, not reorganized") << 1 << 0 << false;
        QTest::newRow("day without lots") << 1 << 30 << false;
    }

    void undoEnabledOnAReorganizedDay() {
        QFETCH(int, company);
        QFETCH(int, dayOffset);
        QFETCH(bool, enabled);
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), company);
        search(*w, today.addDays(dayOffset), company);
        QCOMPARE(test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->isEnabled(), enabled);
    }

    // Reorganize and undo: No executes nothing; Yes renumbers (or restores) and says so; undo
    // is enabled only by the next search; an undo with nothing left is the server's error.
    void reorganizeAndUndo() {
        // Company 2's demo day slaughtered out of order: the first records of lots 1 and 2
        // swapped numbers.
        const QString lotFirst =
            QStringLiteral("SELECT r.id_registro_abate FROM korbe_pec.registro_abate r"
                           " JOIN korbe_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate"
                           " WHERE r.codigo_empresa = 2 AND l.data = '%1' AND l.sequencia = %2"
                           " ORDER BY r.sequencia_abate LIMIT 1");
        const QString a = sql(lotFirst.arg(iso(today)).arg(1));
        const QString b = sql(lotFirst.arg(iso(today)).arg(2));
        const QString seqOf = QStringLiteral(
            "SELECT sequencia_abate FROM korbe_pec.registro_abate WHERE id_registro_abate = %1");
        const QString seqA = sql(seqOf.arg(a));
        const QString seqB = sql(seqOf.arg(b));
        sql(QStringLiteral("UPDATE korbe_pec.registro_abate SET sequencia_abate = CASE"
                           " id_registro_abate WHEN %1 THEN %4 ELSE %3 END"
                           " WHERE id_registro_abate IN (%1, %2)")
                .arg(a, b, seqA, seqB));
        QVERIFY(!company2InLotOrder());

        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 2);
        QVERIFY(sequenceShown(*w));
        QVERIFY(!test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->isEnabled());
        const QString undoQuestion =
            QStringLiteral(
                "Deseja Desfazer a reorganização de toda a sequência do abate do dia: ") +
            br(today) + QStringLiteral("?");

        // No: nothing runs.
        p->clear();
        p->answers = {Answer::No};
        test::filho<QToolButton>(w, "b_Reorganizar")->click();
        QCOMPARE(p->texts(), QStringList{reorganizeQuestion(today)});
        QCOMPARE(p->records.first().kind, PromptKind::Confirmation);
        QCOMPARE(p->records.first().buttons, Answer::Yes | Answer::No);
        QVERIFY(!company2InLotOrder());
        QCOMPARE(historyRows(2, today, 1), 0);

        // Yes: renumbered, with history rows of a day-wide reorganization.
        p->clear();
        p->answers = {Answer::Yes};
        test::filho<QToolButton>(w, "b_Reorganizar")->click();
        QCOMPARE(p->texts(), (QStringList{reorganizeQuestion(today),
                                          QStringLiteral("Sequência organizada com sucesso!")}));
        QCOMPARE(p->records.last().kind, PromptKind::Warning);
        QVERIFY(company2InLotOrder());
        QVERIFY(historyRows(2, today, 1) > 0);

        // Undo waits for the next search; the filter panel's search does not count.
        QVERIFY(!test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->isEnabled());
        w->Localizar->trigger();
        QVERIFY(!test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->isEnabled());
        w->B_Localiza->click();
        QVERIFY(test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->isEnabled());

        p->clear();
        p->answers = {Answer::No};
        test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->click();
        QCOMPARE(p->texts(), QStringList{undoQuestion});
        QVERIFY(company2InLotOrder());

        p->clear();
        p->answers = {Answer::Yes};
        test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->click();
        QCOMPARE(p->texts(), (QStringList{undoQuestion,
                                          QStringLiteral("Reorganização desfeita com Sucesso!")}));
        QVERIFY(!company2InLotOrder());
        QCOMPARE(sql(seqOf.arg(a)), seqB);
        QCOMPARE(sql(seqOf.arg(b)), seqA);

        // Nothing left to undo: the server refuses, the message follows "Erro:".
        p->clear();
        p->answers = {Answer::Yes};
        test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->click();
        QCOMPARE(p->texts(),
                 (QStringList{undoQuestion,
                              QStringLiteral("Erro:Não há reorganização da sequência de abate a "
                                             "desfazer em ") +
                                  br(today)}));
        QCOMPARE(p->records.last().kind, PromptKind::Warning);
        QVERIFY(!company2InLotOrder());
        // The window stays usable.
        w->B_Localiza->click();
        QVERIFY(w->Main_CDS->recordCount() > 0);
    }

    // The server checks the permission itself: a refused reorganization is told with "Erro:"
    // and changes nothing.
    void reorganizeRefusedByTheServer() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("operador"), 1);
        search(*w, today.addDays(-1), 1);
        QVERIFY(!sequenceShown(*w));
        const int before = historyRows(1, today.addDays(-1), 1);
        p->clear();
        p->answers = {Answer::Yes};
        test::filho<QToolButton>(w, "b_Reorganizar")->click();
        QCOMPARE(p->texts(),
                 (QStringList{reorganizeQuestion(today.addDays(-1)),
                              QStringLiteral("Erro:Usuário sem permissão para alterar a sequência "
                                             "de abate")}));
        QCOMPARE(historyRows(1, today.addDays(-1), 1), before);
    }

    // Another session renumbering or moving the day's sequence holds the routine: the
    // renumbering gives up after the routine's wait with the server's own words, which speak of
    // the routine, not of a record in use, and changes nothing.
    void reorganizeBehindAnotherSession() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 2);
        search(*w, today, 2);
        const QString chave = QStringLiteral("sequencia_abate:%1:2").arg(iso(today));
        sql(QStringLiteral("INSERT INTO korbe_seg.trava_rotina VALUES ('%1') ON CONFLICT DO "
                           "NOTHING")
                .arg(chave));
        data::Connection outra;
        outra.setServer(QString::fromStdString(db->adminConninfo()));
        outra.open();
        const QString numeros =
            QStringLiteral(
                "SELECT string_agg(id_registro_abate || ':' || sequencia_abate, ',' ORDER BY "
                "id_registro_abate) FROM korbe_pec.registro_abate WHERE codigo_empresa = 2 AND "
                "data_abate = '%1'")
                .arg(iso(today));
        const QString antes = sql(numeros);
        {
            data::Transaction emUso(outra);
            outra.execute(
                QStringLiteral("SELECT FROM korbe_seg.trava_rotina WHERE chave = '%1' FOR UPDATE")
                    .arg(chave));
            p->clear();
            p->answers = {Answer::Yes};
            test::filho<QToolButton>(w, "b_Reorganizar")->click();
        }
        QCOMPARE(
            p->texts(),
            (QStringList{reorganizeQuestion(today),
                         QStringLiteral("Erro:Rotina em uso por outra sessão: tente novamente em "
                                        "instantes")}));
        QCOMPARE(sql(numeros), antes);
    }

    // Leaving the date selector for another control searches; losing the focus to another
    // window does not.
    void leavingTheDateSearches() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 1);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        p->clear();
        QLineEdit* edit = test::filho<ui::DateEdit>(w, "cxDateEditDataAbate")->lineEdit();
        edit->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        test::filho<ui::DateEdit>(w, "cxDateEditDataAbate")->setDate(today.addDays(-1));
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(!edit->hasFocus());
        QCOMPARE(w->Main_CDS->recordCount(), 6);
        QVERIFY(test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->isEnabled());
        QCOMPARE(p->texts(), QStringList{});

        edit->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        test::filho<ui::DateEdit>(w, "cxDateEditDataAbate")->setDate(today.addDays(30));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(w->Main_CDS->recordCount(), 6);
    }

    // The history window: both tabs, the header texts, the rows of the lot list's day and
    // company, and an empty day.
    void historyWindow() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 1);
        const QDate yesterday = today.addDays(-1);
        search(*w, yesterday, 1);
        const QString company = sql(QStringLiteral(
            "SELECT ' 01 - ' || razao_social FROM korbe_fis.empresa WHERE codigo_empresa = 1"));

        struct Seen {
            QString caption;
            bool global = false;
            QStringList tabs;
            int firstTab = -1;
            QString empresa, data;
            int rows = -1;
            bool ordered = true;
            QStringList users;
            QStringList columns;
            int singleRows = -1;
            QString singleData;
            QSize size;
        };
        QPointer<TF_ManutencaoBrincoHistoricoSequencia> shown;
        auto inspect = [&](Seen& s) {
            return [&](QDialog& d) -> int {
                auto* h = qobject_cast<TF_ManutencaoBrincoHistoricoSequencia*>(&d);
                if (!h)
                    throw std::logic_error("not the history window");
                shown = h;
                h->show();
                s.caption = h->windowTitle();
                s.global = slaughter::F_ManutencaoBrincoHistoricoSequencia == h;
                for (int i = 0; i < h->tabSequencia->count(); ++i)
                    s.tabs << h->tabSequencia->tabText(i);
                s.firstTab = h->tabSequencia->currentIndex();
                s.empresa = h->txtSeqAbate->text();
                s.data = h->txtDataAbate->text();
                s.columns = captions(*h->grdHistorico);
                s.size = h->size();
                data::RecordSet& rs = *h->cds_RegistroAbate;
                s.rows = rs.recordCount();
                QPair<qint64, qint64> last{-1, -1};
                for (int r = 0; r < rs.recordCount(); ++r) {
                    rs.moveTo(r);
                    const QPair<qint64, qint64> key{
                        rs.fieldByName(QStringLiteral("SEQUENCIA_LOTE")).asInteger(),
                        rs.fieldByName(QStringLiteral("SEQUENCIA_ABATE_ATUAL")).asInteger()};
                    s.ordered = s.ordered && !(key < last);
                    last = key;
                    const QString u =
                        rs.fieldByName(QStringLiteral("USUARIO_ALTERACAO")).asString();
                    if (!s.users.contains(u))
                        s.users << u;
                }
                h->tabSequencia->setCurrentIndex(1);
                s.singleRows = rs.recordCount();
                s.singleData = h->txtDataAbate->text();
                return 0;
            };
        };

        Seen day;
        p->onModal = inspect(day);
        p->clear();
        test::filho<QToolButton>(w, "b_historicoReorganizacao")->click();
        QCOMPARE(p->modalCount, 1);
        QCOMPARE(p->texts(), QStringList{});
        QVERIFY(shown.isNull()); // released
        QVERIFY(slaughter::F_ManutencaoBrincoHistoricoSequencia == nullptr);
        QCOMPARE(day.caption, QStringLiteral("Histórico de Reorganização da Sequência de Abate"));
        QVERIFY(day.global);
        QCOMPARE(day.size, QSize(1016, 523));
        QCOMPARE(day.tabs, (QStringList{QStringLiteral("Sequência Organizada em Lote"),
                                        QStringLiteral("Sequência Organizada Individualmente")}));
        QCOMPARE(day.firstTab, 0);
        QCOMPARE(day.empresa, company);
        QCOMPARE(day.data, br(yesterday));
        QCOMPARE(day.rows, historyRows(1, yesterday, 1));
        QVERIFY(day.rows > 0);
        QVERIFY(day.ordered);
        QCOMPARE(day.users, QStringList{QStringLiteral("SUPERVISOR")});
        QCOMPARE(day.singleRows, historyRows(1, yesterday, 0));
        QVERIFY(day.singleRows > 0);
        QCOMPARE(day.singleData, br(yesterday));
        QCOMPARE(day.columns,
                 (QStringList{QStringLiteral("SEQUENCIA_LOTE:Seq.:49"),
                              QStringLiteral("PECUARISTA:Pecuarista:153"),
                              QStringLiteral("PROPRIEDADE:Propriedade Rural:196"),
                              QStringLiteral("SEQUENCIA_ABATE_ATUAL:Seq. Atual:86"),
                              QStringLiteral("SEQUENCIA_ABATE_ANTERIOR:Seq. Anterior:98"),
                              QStringLiteral("ID_DIA:Número DIA:122"),
                              QStringLiteral("NUMERO_BRINCO:Brinco:111"),
                              QStringLiteral("USUARIO_ALTERACAO:Usuário:76"),
                              QStringLiteral("DATA_ALTERACAO:Data:123")}));

        // A day without history: empty grid and date, the company still named.
        search(*w, today.addDays(30), 1);
        Seen empty;
        p->onModal = inspect(empty);
        test::filho<QToolButton>(w, "b_historicoReorganizacao")->click();
        QCOMPARE(empty.rows, 0);
        QCOMPARE(empty.singleRows, 0);
        QCOMPARE(empty.data, QString());
        QCOMPARE(empty.singleData, QString());
        QCOMPARE(empty.empresa, company);
        QCOMPARE(p->records.size(), 0);
    }

    // A date picked in the calendar is searched once: when the box is left, as a typed one.
    void pickedDateSearchesOnce() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 1);
        search(*w, today.addDays(-1), 1);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QLineEdit* edit = test::filho<ui::DateEdit>(w, "cxDateEditDataAbate")->lineEdit();
        edit->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        p->clear();
        test::filho<ui::DateEdit>(w, "cxDateEditDataAbate")->showCalendar();
        QCalendarWidget* calendar = test::filho<ui::DateEdit>(w, "cxDateEditDataAbate")->calendar();
        QTRY_VERIFY(calendar->isVisible());
        calendar->setSelectedDate(today);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!calendar->isVisible());
        QCOMPARE(w->dataSelecionada(), today);
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(!edit->hasFocus());
        QCOMPARE(w->Main_CDS->recordCount(), 12);
        QCOMPARE(p->texts(), QStringList{unfinishedWarning(today)});
    }

    // The pop-up menu offers the window's own commands only: no new or delete (nor Ins or
    // Ctrl+Del), no print.
    void popupMenuOffersNoNewOrDelete() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 2);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QStringList offered;
        for (QAction* a : w->Main_PopupMenu->actions()) {
            if (!a->isSeparator() && a->isVisible())
                offered << a->text() + u'|' + a->shortcut().toString();
        }
        QCOMPARE(
            offered,
            (QStringList{QStringLiteral("&Altera|Alt+Return"), QStringLiteral("Localizar|F9"),
                         QStringLiteral("Limpar Filtro|F10"), QStringLiteral("&Sair|Ctrl+F4")}));
        QSignalSpy novo(w->Novo1, &QAction::triggered);
        QSignalSpy exclui(w->Exclui1, &QAction::triggered);
        test::filho<ui::DataGrid>(w, "cds_brincosDBTableView1")->setFocus();
        QTest::keyClick(test::filho<ui::DataGrid>(w, "cds_brincosDBTableView1"), Qt::Key_Insert);
        QTest::keyClick(test::filho<ui::DataGrid>(w, "cds_brincosDBTableView1"), Qt::Key_Delete,
                        Qt::ControlModifier);
        QCOMPARE(novo.count(), 0);
        QCOMPARE(exclui.count(), 0);
        QVERIFY(w->isVisible());
        QCOMPARE(p->texts(), QStringList{});
    }

    // A query the server refuses: its message in the error box, the window open, nothing of
    // the earlier search still offered (the sequence commands off, undo disabled), and the
    // window usable again once the server answers.
    void failingQueryIsShownAndTheWindowStays_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("reorganizeOffered"); // the day was found finished
        QTest::newRow("lot query") << "korbe_pec.lote_abate"
                                   << "numero_lote" << false << false;
        QTest::newRow("unfinished slaughter check") << "korbe_pec.ordem_compra_gado"
                                                    << "data_abate" << true << false;
        QTest::newRow("reorganized day check") << "korbe_pec.historico_seq_registro_abate"
                                               << "reorganizar_sequencia" << true << true;
    }

    void failingQueryIsShownAndTheWindowStays() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(bool, listed);
        QFETCH(bool, reorganizeOffered);
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 2);
        // The day before (company 1): finished and reorganized, both commands offered.
        search(*w, today.addDays(-1), 1);
        QVERIFY(sequenceShown(*w));
        QVERIFY(test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->isEnabled());

        p->clear();
        const QString rename = QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(table);
        sql(rename.arg(column, column + QStringLiteral("_fora")));
        const auto restore = [&] { sql(rename.arg(column + QStringLiteral("_fora"), column)); };
        auto repair = qScopeGuard(restore);
        search(*w, today, 2);
        QCOMPARE(p->records.size(), 1);
        QCOMPARE(p->records.first().kind, PromptKind::Error);
        QVERIFY2(p->texts().first().contains(column), qPrintable(p->texts().first()));
        QVERIFY(w->isVisible());
        QCOMPARE(w->Main_CDS->isActive(), listed);
        QCOMPARE(sequenceShown(*w), reorganizeOffered);
        QVERIFY(!test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->isEnabled());

        repair.dismiss();
        restore();
        p->clear();
        search(*w, today, 2);
        QCOMPARE(w->Main_CDS->recordCount(), 4);
        QVERIFY(sequenceShown(*w));
        QCOMPARE(p->texts(), QStringList{});
    }

    // The history window's query refused: its message, the window open with the company named
    // and nothing listed; the other tab asks again.
    void failingHistoryQuery() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 1);
        const QDate yesterday = today.addDays(-1);
        search(*w, yesterday, 1);
        const QString company =
            test::filho<ui::LookupComboBox>(w, "DBLookupComboBoxEmpresa")->currentText();
        const QString rename = QStringLiteral(
            "ALTER TABLE korbe_pec.historico_seq_registro_abate RENAME COLUMN %1 TO %2");
        sql(rename.arg(QStringLiteral("data_alteracao"), QStringLiteral("data_alteracao_fora")));
        const auto restore = [&] {
            sql(rename.arg(QStringLiteral("data_alteracao_fora"),
                           QStringLiteral("data_alteracao")));
        };
        auto repair = qScopeGuard(restore);
        p->clear();
        QStringList seen;
        int secondTabRows = -1;
        p->onModal = [&](QDialog& d) -> int {
            auto& h = dynamic_cast<TF_ManutencaoBrincoHistoricoSequencia&>(d);
            h.show();
            seen << p->texts() << QString::number(h.isVisible()) << h.txtSeqAbate->text()
                 << h.txtDataAbate->text() << QString::number(h.grdHistorico->model()->rowCount());
            repair.dismiss();
            restore();
            p->clear();
            h.tabSequencia->setCurrentIndex(1);
            secondTabRows = h.cds_RegistroAbate->recordCount();
            return 0;
        };
        test::filho<QToolButton>(w, "b_historicoReorganizacao")->click();
        QCOMPARE(seen.size(), 5);
        QVERIFY2(seen[0].contains(QStringLiteral("data_alteracao")), qPrintable(seen[0]));
        QCOMPARE(seen.mid(1),
                 (QStringList{QStringLiteral("1"), company, QString(), QStringLiteral("0")}));
        QCOMPARE(secondTabRows, historyRows(1, yesterday, 0));
        QCOMPARE(p->texts(), QStringList{});
    }

    // No company in the session: the selector names none, nothing is listed or checked, the
    // sequence commands are not offered, and the history names no company and lists nothing.
    void noCompany() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 0);
        QVERIFY(w->empresaSelecionada().isNull());
        QCOMPARE(test::filho<ui::LookupComboBox>(w, "DBLookupComboBoxEmpresa")->currentText(),
                 QString());
        QCOMPARE(w->Main_CDS->recordCount(), 0);
        QVERIFY(!w->B_Altera->isEnabled());
        QVERIFY(!sequenceShown(*w));
        // The day before has lots, history and a reorganization for company 1: none of it shows.
        search(*w, today.addDays(-1), 0);
        QCOMPARE(w->Main_CDS->recordCount(), 0);
        QVERIFY(!sequenceShown(*w));
        QVERIFY(!test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->isEnabled());
        QStringList seen;
        p->onModal = [&](QDialog& d) -> int {
            auto& h = dynamic_cast<TF_ManutencaoBrincoHistoricoSequencia&>(d);
            h.show();
            seen << h.txtSeqAbate->text() << h.txtDataAbate->text()
                 << QString::number(h.grdHistorico->model()->rowCount());
            return 0;
        };
        test::filho<QToolButton>(w, "b_historicoReorganizacao")->click();
        QCOMPARE(seen, (QStringList{QString(), QString(), QStringLiteral("0")}));
        QCOMPARE(p->texts(), QStringList{});

        // Choosing a company lists its day.
        search(*w, today.addDays(-1), 1);
        QCOMPARE(w->empresaSelecionada(), QVariant(1.0));
        QCOMPARE(w->Main_CDS->recordCount(), 6);
        QVERIFY(sequenceShown(*w));
    }

    // Reorganizing a day without records of the company: the server renumbers nothing, the
    // window says it is done and nothing changes.
    void reorganizeAnEmptyDay() {
        ScopedPrompter p;
        auto w = openLots(QStringLiteral("supervisor"), 2);
        const QDate empty = today.addDays(30);
        search(*w, empty, 2);
        QVERIFY(sequenceShown(*w));
        // The server's lock of the routine and the run, which changed nothing, are the only rows
        // it may leave.
        const std::string run = "data_abate = '" + iso(empty).toStdString() + "'";
        const std::vector<std::pair<std::string, std::string>> lock{
            {"korbe_seg.trava_rotina", "chave LIKE 'sequencia_abate:%'"},
            {"korbe_pec.reorganizacao_sequencia", run}};
        const std::string before = db->retrato(lock);
        p->clear();
        p->answers = {Answer::Yes};
        test::filho<QToolButton>(w, "b_Reorganizar")->click();
        QCOMPARE(p->texts(), (QStringList{reorganizeQuestion(empty),
                                          QStringLiteral("Sequência organizada com sucesso!")}));
        QCOMPARE(db->retrato(lock), before);
        QCOMPARE(db->exec("SELECT string_agg(registros_alterados || '/' || desfeita, ',') FROM "
                          "korbe_pec.reorganizacao_sequencia WHERE " +
                          run),
                 std::string("0/0"));
        QCOMPARE(w->Main_CDS->recordCount(), 0);
        QVERIFY(!test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->isEnabled());
        w->B_Localiza->click();
        QVERIFY(!test::filho<QToolButton>(w, "b_DesfazerReorganizacao")->isEnabled());
    }
};

QTEST_MAIN(TstLotList)
#include "tst_lotlist.moc"
