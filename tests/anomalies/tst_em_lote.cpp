// Anomalies and quality occurrences over the ticked records, and the occurrence tab, against
// the demo database: copies and removals record by record, refusals, the record current again,
// the window waiting for the command, and what the occurrence rows store.
#include "DetalheDemo.h"

#include "anomalies/AnomaliasEmLote.h"
#include "anomalies/EdicaoAnomalia.h"
#include "anomalies/OcorrenciasQualidade.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/DataGrid.h"
#include "support/DerrubaSessao.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace korbe;
using test::Aberta;

class TstEmLote : public QObject, private test::DetalheDemo {
    Q_OBJECT

    double lote11 = 0;

    QString registro(int n) { return DetalheDemo::registro(lote11, n); }
    QString guardadas(const QString& id, const QString& motivo) {
        return valor(QStringLiteral("SELECT COALESCE(string_agg(PONTO_CONTROLE || ' ' || BANDA || "
                                    "' ' || MANUAL, ',' ORDER BY BANDA), '') FROM "
                                    "KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1 AND "
                                    "MOTIVO_DESCLASSIFICACAO = '%2'")
                         .arg(id, motivo));
    }
    QString ocorrencias(const QString& id) {
        return valor(
            QStringLiteral("SELECT COALESCE(string_agg(ID_OCORRENCIA_QUALIDADE || ' ' || "
                           "BANDA, ',' ORDER BY ID_OCORRENCIA_QUALIDADE, BANDA), '') FROM "
                           "KORBE_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
    }
    // Clears the record's occurrences and replaces its anomalies by rows "REASON POINT BAND".
    void limpa(const QString& id, const QStringList& linhas = {}) {
        sql(QStringLiteral("DELETE FROM KORBE_PEC.REGISTRO_ABATE_OCORRENCIA WHERE "
                           "ID_REGISTRO_ABATE = %1")
                .arg(id));
        poeAnomalias(id, linhas);
    }
    // Opens lot 11 on record n and ticks the records given.
    Aberta abreMarcando(int atual, const QList<int>& marcados) {
        Aberta a = abre(QStringLiteral("supervisor"), 1, 1, lote11);
        marca(a, marcados, atual);
        (*prompter)->clear();
        return a;
    }
    static void preencheAnomalia(Aberta& a, const QString& ponto, const QString& banda,
                                 const QString& motivo) {
        data::RecordSet& rs = a.dados().cds_HistoricoAnomalia();
        rs.fieldByName("PONTO_CONTROLE").setAsString(ponto);
        rs.fieldByName("BANDA").setAsString(banda);
        rs.fieldByName("MOTIVO_DESCLASSIFICACAO").setAsString(motivo);
    }

private Q_SLOTS:
    void initTestCase() {
        iniciaDemo("emlote");
        lote11 = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
    }
    void cleanupTestCase() { encerraDemo(); }
    void init() { (*prompter)->clear(); }

    // A new anomaly for the ticked records: each receives it through the save of one row, the
    // record that already has it at CAL is passed over in silence, and the record that was
    // current is current again with the progress hidden.
    void copia() {
        for (int n : {1, 2, 3, 4})
            limpa(registro(n));
        limpa(registro(3), {QStringLiteral("LESAO VACINAL CAL AB")});
        Aberta a = abreMarcando(1, {2, 3, 4});
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "b_adicionaAnomalia")->click();
        preencheAnomalia(a, QStringLiteral("CAL"), QStringLiteral("AB"),
                         QStringLiteral("LESAO VACINAL"));
        test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        QCOMPARE((*prompter)->texts(),
                 QStringList{"Deseja gerar esta anomalia para todos os resgistros selecionados ?"});
        QCOMPARE(guardadas(registro(1), "LESAO VACINAL"), QStringLiteral("CAL AB 1"));
        QCOMPARE(guardadas(registro(2), "LESAO VACINAL"), QStringLiteral("CAL AB 1"));
        QCOMPARE(guardadas(registro(3), "LESAO VACINAL"), QStringLiteral("CAL AB 0"));
        QCOMPARE(guardadas(registro(4), "LESAO VACINAL"), QStringLiteral("CAL AB 1"));
        // Each copy wrote its record's main reason.
        QCOMPARE(
            valor(QStringLiteral("SELECT MOTIVO_DESCLASSIFICACAO FROM KORBE_PEC.REGISTRO_ABATE "
                                 "WHERE ID_REGISTRO_ABATE = %1")
                      .arg(registro(4))),
            QStringLiteral("LESAO VACINAL"));
        QCOMPARE(a.janela->Dados().cds_Brincos().fieldByName("ID_REGISTRO_ABATE").asString(),
                 registro(1));
        QVERIFY(test::filho<QLabel>(a.janela, "lblEtiquetas")->isHidden());
        QVERIFY(test::filho<QProgressBar>(a.janela, "Gauge1")->isHidden());
        QVERIFY(!a.janela->EdicaoAnomalias().vInserindoEmMultiplosRegistrosAnomalias());
        QVERIFY(!a.dados().vInserindoVariasAnomalia());
        QVERIFY(!a.janela->AnomaliasSelecionados().MotivoDesclassificacao());
        QVERIFY(!a.dados().vOperacaoEmLote());
        QVERIFY(!a.janela->Dados().cds_Brincos().controlsDisabled());
    }

    // A pen anomaly: the animal-level entry of each document comes with a copy that was saved
    // only; a record that refused the copy leaves its document as it was.
    void copiaNoCurral() {
        for (int n : {5, 6, 7})
            limpa(registro(n));
        limpa(registro(7), {QStringLiteral("GTA CAL AB")}); // refuses: already informed
        auto documento = [this](int n) {
            return valor(QStringLiteral("SELECT count(*) FROM KORBE_PEC.HISTORICO_ANOMALIA_DIA H "
                                        "JOIN KORBE_PEC.REGISTRO_ABATE R USING (ID_DIA) WHERE "
                                        "R.ID_REGISTRO_ABATE = %1 AND H.MOTIVO_DESCLASSIFICACAO = "
                                        "'GTA'")
                             .arg(registro(n)));
        };
        Aberta a = abreMarcando(5, {6, 7});
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "b_adicionaAnomalia")->click();
        preencheAnomalia(a, QStringLiteral("CUR"), QStringLiteral("AB"), QStringLiteral("GTA"));
        test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        QCOMPARE(documento(5), QStringLiteral("1"));
        QCOMPARE(documento(6), QStringLiteral("1"));
        QCOMPARE(documento(7), QStringLiteral("0"));
    }

    // One ticked record: the single path, no question.
    void umMarcado() {
        limpa(registro(8));
        Aberta a = abreMarcando(8, {9});
        test::filho<QToolButton>(a.janela, "b_adicionaAnomalia")->click();
        preencheAnomalia(a, QStringLiteral("DIF"), QStringLiteral("A"), QStringLiteral("HEMATOMA"));
        test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        QVERIFY((*prompter)->records.isEmpty());
        QCOMPARE(guardadas(registro(8), "HEMATOMA"), QStringLiteral("DIF A 1"));
        QCOMPARE(guardadas(registro(9), "HEMATOMA"), QString());
    }

    // Removing a reason from the ticked records: on each, the first row with it goes (another
    // band stays); a record without it is passed over; the current record comes back.
    void remocao() {
        limpa(registro(10), {QStringLiteral("HEMATOMA FIN A")});
        limpa(registro(11), {QStringLiteral("HEMATOMA FIN A"), QStringLiteral("HEMATOMA FIN B")});
        limpa(registro(12));
        Aberta a = abreMarcando(10, {10, 11, 12});
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "b_excluiAnomalia")->click();
        QCOMPARE(
            (*prompter)->texts(),
            QStringList{"Deseja excluir esta anomalia para todos os resgistros selecionados?"});
        QCOMPARE(guardadas(registro(10), "HEMATOMA"), QString());
        QCOMPARE(guardadas(registro(11), "HEMATOMA"), QStringLiteral("FIN B 0"));
        QCOMPARE(a.janela->Dados().cds_Brincos().fieldByName("ID_REGISTRO_ABATE").asString(),
                 registro(10));
        QVERIFY(test::filho<QProgressBar>(a.janela, "Gauge1")->isHidden());
    }

    // The current record ticked last: the walk ends on it, and its anomaly tab shows what is
    // stored after the removal (a calha anomaly goes from every band at the server), as the
    // other records' do when they become current.
    void remocaoTerminaNoAtual() {
        const QStringList calha{QStringLiteral("HEMATOMA CAL A"), QStringLiteral("HEMATOMA CAL B")};
        limpa(registro(16), calha);
        limpa(registro(17), calha);
        Aberta a = abreMarcando(17, {16, 17});
        data::RecordSet& anomalias = a.dados().cds_HistoricoAnomalia();
        QCOMPARE(anomalias.recordCount(), 2);
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "b_excluiAnomalia")->click();
        QCOMPARE(guardadas(registro(16), "HEMATOMA"), QString());
        QCOMPARE(guardadas(registro(17), "HEMATOMA"), QString());
        QCOMPARE(a.janela->Dados().cds_Brincos().fieldByName("ID_REGISTRO_ABATE").asString(),
                 registro(17));
        QCOMPARE(anomalias.recordCount(), 0);
        QCOMPARE(test::filho<ui::DataGrid>(a.janela, "cxGrid1DBTableView1")->model()->rowCount(),
                 0);
    }

    // A pen anomaly removed from the ticked records with band use on: the reason leaves each
    // record on every band at the server, and each document loses it, its summary recomputed
    // from the reasons it keeps (none left: not declassified).
    void remocaoNoCurral() {
        const QString comOutro = registro(40);
        const QString soEle = registro(41);
        limpa(comOutro, {QStringLiteral("GTA CUR AB"), QStringLiteral("GTA CUR B")});
        limpa(soEle, {QStringLiteral("GTA CUR AB")});
        auto documento = [this](const QString& id) {
            return valor(
                QStringLiteral(
                    "SELECT D.DESCLASSIFICADO || ' ' || COALESCE(D.MOTIVO_DESCLASSIFICACAO, "
                    "'-') || ' ' || COALESCE((SELECT string_agg(H.MOTIVO_DESCLASSIFICACAO, "
                    "',' ORDER BY H.ID_HISTORICO_ANOMALIA_DIA) FROM "
                    "KORBE_PEC.HISTORICO_ANOMALIA_DIA H WHERE H.ID_DIA = "
                    "D.ID_DIA), '-') FROM KORBE_PEC.DIA D JOIN KORBE_PEC.REGISTRO_ABATE R "
                    "USING (ID_DIA) WHERE R.ID_REGISTRO_ABATE = %1")
                    .arg(id));
        };
        for (const QString& id : {comOutro, soEle}) {
            const QString dia = valor(
                QStringLiteral(
                    "SELECT ID_DIA FROM KORBE_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                    .arg(id));
            sql(QStringLiteral("DELETE FROM KORBE_PEC.HISTORICO_ANOMALIA_DIA WHERE ID_DIA = %1;"
                               "UPDATE KORBE_PEC.DIA SET DESCLASSIFICADO = 0, "
                               "MOTIVO_DESCLASSIFICACAO = NULL WHERE ID_DIA = %1;%2"
                               "CALL PKG_HISTORICO_ANOMALIA.INSERE_ANOMALIA_DIA(%1, 'GTA', 'DC')")
                    .arg(dia, id == comOutro ? QStringLiteral("CALL PKG_HISTORICO_ANOMALIA."
                                                              "INSERE_ANOMALIA_DIA(%1, "
                                                              "'HEMATOMA', 'DC');")
                                                   .arg(dia)
                                             : QString()));
        }
        QCOMPARE(documento(comOutro), QStringLiteral("1 GTA HEMATOMA,GTA"));
        Aberta a = abreMarcando(40, {40, 41});
        QCOMPARE(
            a.dados().cds_HistoricoAnomalia().fieldByName("MOTIVO_DESCLASSIFICACAO").asString(),
            QStringLiteral("GTA"));
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "b_excluiAnomalia")->click();
        QCOMPARE(
            (*prompter)->texts(),
            QStringList{"Deseja excluir esta anomalia para todos os resgistros selecionados?"});
        QCOMPARE(guardadas(comOutro, "GTA"), QString());
        QCOMPARE(guardadas(soEle, "GTA"), QString());
        QCOMPARE(documento(comOutro), QStringLiteral("1 HEMATOMA HEMATOMA"));
        QCOMPARE(documento(soEle), QStringLiteral("0 - -"));
    }

    // A record whose removal is refused ends the command there, changing nothing of it; the
    // records before keep their removal, those after keep the reason.
    void remocaoRecusada() {
        limpa(registro(13), {QStringLiteral("CONDENACAO FIN AB")});
        limpa(registro(14), {QStringLiteral("CONDENACAO FIN AB")});
        limpa(registro(15), {QStringLiteral("CONDENACAO FIN AB")});
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_TIPIFICACAO = CASE WHEN "
                           "ID_REGISTRO_ABATE = %2 THEN 6 ELSE 3 END WHERE ID_REGISTRO_ABATE IN "
                           "(%1, %2, %3)")
                .arg(registro(13), registro(14), registro(15)));
        Aberta a = abreMarcando(13, {13, 14, 15});
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "b_excluiAnomalia")->click();
        QCOMPARE((*prompter)->texts(),
                 QStringList({"Deseja excluir esta anomalia para todos os resgistros selecionados?",
                              "Esta Anomalia não pode ser Excluida!  \n Altere a Tipificação"}));
        QCOMPARE(guardadas(registro(13), "CONDENACAO"), QString());
        QCOMPARE(guardadas(registro(14), "CONDENACAO"), QStringLiteral("FIN AB 0"));
        QCOMPARE(guardadas(registro(15), "CONDENACAO"), QStringLiteral("FIN AB 0"));
        QCOMPARE(a.janela->Dados().cds_Brincos().fieldByName("ID_REGISTRO_ABATE").asString(),
                 registro(13));
        QVERIFY(test::filho<QLabel>(a.janela, "lblEtiquetas")->isHidden());
    }

    // While a command runs the window repaints and shows its progress, but what is sent to it
    // does not start anything and closing is refused; afterwards input reaches it again.
    void janelaEspera() {
        for (int n : {16, 17, 18})
            limpa(registro(n));
        Aberta a = abreMarcando(16, {17, 18});
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "b_adicionaAnomalia")->click();
        preencheAnomalia(a, QStringLiteral("DIF"), QStringLiteral("A"), QStringLiteral("CONTUSAO"));
        bool fechou = true;
        bool progressoVisivel = false;
        QString texto;
        int teclasDurante = 0;
        int teclasDepois = 0;
        struct Contador : QObject {
            std::function<void()> aoTeclar;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::KeyPress)
                    aoTeclar();
                return false;
            }
        } contador;
        contador.aoTeclar = [&] { (a.dados().vOperacaoEmLote() ? teclasDurante : teclasDepois)++; };
        a.janela->installEventFilter(&contador);
        // Between two rows of the copy: the user presses a key and tries to close the window.
        const data::EventToken entre =
            a.dados().cds_Brincos().afterScroll.connect([&](data::RecordSet&) {
                if (a.dados().vOperacaoEmLote() && texto.isEmpty()) {
                    texto = test::filho<QLabel>(a.janela, "lblEtiquetas")->text();
                    progressoVisivel = test::filho<QProgressBar>(a.janela, "Gauge1")->isVisible();
                    QCoreApplication::postEvent(
                        a.janela.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
                    fechou = a.janela->close();
                }
            });
        test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        QCOMPARE(texto, QStringLiteral("Gerando Anomalias"));
        QVERIFY(progressoVisivel);
        QVERIFY(!fechou);
        QVERIFY(a.janela->isVisible());
        QCOMPARE(teclasDurante, 0);
        QTest::keyClick(a.janela.get(), Qt::Key_B);
        QCOMPARE(teclasDepois, 1);
        QCOMPARE(guardadas(registro(18), "CONTUSAO"), QStringLiteral("DIF A 1"));
        a.janela->removeEventFilter(&contador);
    }

    // Each command over the ticked records shows its own progress text, and the bar, while it
    // walks them; both are hidden again at the end.
    void textoDoProgresso_data() {
        QTest::addColumn<bool>("ocorrencia");
        QTest::addColumn<bool>("exclusao");
        QTest::addColumn<QString>("texto");
        QTest::newRow("cópia de anomalia") << false << false << "Gerando Anomalias";
        QTest::newRow("remoção de anomalia") << false << true << "Apagando Anomalias";
        QTest::newRow("cópia de ocorrência") << true << false << "Gerando Ocorrências";
        QTest::newRow("remoção de ocorrência") << true << true << "Apagando Ocorrências";
    }
    void textoDoProgresso() {
        QFETCH(bool, ocorrencia);
        QFETCH(bool, exclusao);
        QFETCH(QString, texto);
        static int vez = 0;
        const int primeiro = 27 + 3 * vez++;
        const QList<int> marcados{primeiro, primeiro + 1, primeiro + 2};
        for (int n : marcados) {
            limpa(registro(n),
                  exclusao && !ocorrencia ? QStringList{"HEMATOMA FIN A"} : QStringList{});
            if (exclusao && ocorrencia)
                sql(QStringLiteral("INSERT INTO KORBE_PEC.REGISTRO_ABATE_OCORRENCIA "
                                   "(ID_REGISTRO_ABATE, ID_OCORRENCIA_QUALIDADE, BANDA) VALUES "
                                   "(%1, 2, 'A')")
                        .arg(registro(n)));
        }
        Aberta a = abreMarcando(primeiro, exclusao ? marcados : marcados.mid(1));
        // What the window shows each time the walk makes a record current.
        QStringList mostrado;
        const QLabel* lblEtiquetas = test::filho<QLabel>(a.janela, "lblEtiquetas");
        const QProgressBar* Gauge1 = test::filho<QProgressBar>(a.janela, "Gauge1");
        const auto progresso = [=] {
            return lblEtiquetas->isVisible() && Gauge1->isVisible() ? lblEtiquetas->text()
                                                                    : QStringLiteral("(oculto)");
        };
        const data::EventToken aCadaRegistro =
            a.dados().cds_Brincos().afterScroll.connect([&](data::RecordSet&) {
                if (a.dados().vOperacaoEmLote())
                    mostrado << progresso();
            });
        (*prompter)->answers = {ui::Answer::Yes, ui::Answer::Yes};
        if (ocorrencia) {
            if (exclusao) {
                test::filho<QToolButton>(a.janela, "btnExcluirOcorrencias")->click();
            } else {
                test::filho<QToolButton>(a.janela, "btnInserirOcorrencias")->click();
                data::RecordSet& rs = a.dados().cds_OcorrenciaQualidade();
                rs.fieldByName("BANDA").setAsString(QStringLiteral("A"));
                rs.fieldByName("ID_OCORRENCIA_QUALIDADE").setValue(2);
                test::filho<QToolButton>(a.janela, "btnSalvarOcorrencia")->click();
            }
        } else if (exclusao) {
            test::filho<QToolButton>(a.janela, "b_excluiAnomalia")->click();
        } else {
            test::filho<QToolButton>(a.janela, "b_adicionaAnomalia")->click();
            preencheAnomalia(a, QStringLiteral("FIN"), QStringLiteral("A"),
                             QStringLiteral("HEMATOMA"));
            test::filho<QToolButton>(a.janela, "SpeedButton1")->click();
        }
        QVERIFY2(!mostrado.isEmpty(), qPrintable((*prompter)->texts().join(QLatin1Char('|'))));
        QCOMPARE(mostrado, QStringList(mostrado.size(), texto));
        QVERIFY(test::filho<QLabel>(a.janela, "lblEtiquetas")->isHidden());
        QVERIFY(test::filho<QProgressBar>(a.janela, "Gauge1")->isHidden());
        // The command did its work on the last ticked record.
        QCOMPARE(ocorrencia ? ocorrencias(registro(primeiro + 2))
                            : guardadas(registro(primeiro + 2), "HEMATOMA"),
                 exclusao ? QString()
                          : (ocorrencia ? QStringLiteral("2 A") : QStringLiteral("FIN A 1")));
    }

    // A copy of an occurrence cut off by a lost session, with the server still out of reach
    // when the command ends: the row the session may or may not have stored is not kept for a
    // later save, which stores only its own rows.
    void ocorrenciaCopiaSemConexao() {
        for (int n : {19, 20, 21})
            limpa(registro(n));
        Aberta a = abreMarcando(19, {20, 21});
        data::RecordSet& rs = a.dados().cds_OcorrenciaQualidade();
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "btnInserirOcorrencias")->click();
        rs.fieldByName("BANDA").setAsString(QStringLiteral("A"));
        rs.fieldByName("ID_OCORRENCIA_QUALIDADE").setValue(2);
        a.janela->Ocorrencias().OcorrenciaQualidadeDBTVCODIGOPropertiesEditValueChanged();
        // The copy's first row reaches a dead session, and no new session opens until the
        // command is over.
        test::DerrubaSessao derruba(conn(), *db);
        int insercoes = 0;
        bool fora = false;
        conn().beforeStatement = [&](const QByteArray& sql) {
            if (sql.contains("INSERT INTO KORBE_PEC.REGISTRO_ABATE_OCORRENCIA") && ++insercoes == 2)
                fora = true;
            if (fora)
                derruba.derrubaAgora();
        };
        test::filho<QToolButton>(a.janela, "btnSalvarOcorrencia")->click();
        conn().beforeStatement = nullptr;
        QVERIFY(fora);
        QCOMPARE(ocorrencias(registro(19)), QStringLiteral("2 A"));
        QCOMPARE(ocorrencias(registro(20)), QString());
        QCOMPARE(rs.changeCount(), 0);

        // Back on line: the same occurrence on the other band, copied again.
        (*prompter)->clear();
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "btnInserirOcorrencias")->click();
        rs.fieldByName("BANDA").setAsString(QStringLiteral("B"));
        rs.fieldByName("ID_OCORRENCIA_QUALIDADE").setValue(2);
        a.janela->Ocorrencias().OcorrenciaQualidadeDBTVCODIGOPropertiesEditValueChanged();
        test::filho<QToolButton>(a.janela, "btnSalvarOcorrencia")->click();
        QCOMPARE(
            (*prompter)->texts(),
            QStringList{"Deseja gerar esta ocorrência para todos os resgistros selecionados ?"});
        QCOMPARE(ocorrencias(registro(19)), QStringLiteral("2 A,2 B"));
        QCOMPARE(ocorrencias(registro(20)), QStringLiteral("2 B"));
        QCOMPARE(ocorrencias(registro(21)), QStringLiteral("2 B"));
    }

    // Occurrences: a copy to the ticked records skips a record that has the occurrence on the
    // same band (another band gets it too); declining the question adds nothing; the code
    // follows the chosen occurrence.
    void ocorrenciaCopia() {
        for (int n : {19, 20, 21, 22})
            limpa(registro(n));
        sql(QStringLiteral("INSERT INTO KORBE_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE, "
                           "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (%1, 2, 'A'), (%2, 2, 'B')")
                .arg(registro(20), registro(21)));
        Aberta a = abreMarcando(19, {20, 21, 22});
        data::RecordSet& rs = a.dados().cds_OcorrenciaQualidade();

        (*prompter)->answers = {ui::Answer::No};
        test::filho<QToolButton>(a.janela, "btnInserirOcorrencias")->click();
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QVERIFY(test::filho<QFrame>(a.janela, "cxGridGTA")->isEnabled());

        (*prompter)->clear();
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "btnInserirOcorrencias")->click();
        QCOMPARE(
            (*prompter)->texts(),
            QStringList{"Deseja gerar esta ocorrência para todos os resgistros selecionados ?"});
        QVERIFY(!test::filho<QFrame>(a.janela, "cxGridGTA")->isEnabled());
        rs.fieldByName("BANDA").setAsString(QStringLiteral("A"));
        rs.fieldByName("ID_OCORRENCIA_QUALIDADE").setValue(2);
        a.janela->Ocorrencias().OcorrenciaQualidadeDBTVCODIGOPropertiesEditValueChanged();
        QCOMPARE(rs.fieldByName("CODIGO").asString(),
                 valor(QStringLiteral("SELECT CODIGO FROM KORBE_PEC.OCORRENCIA_QUALIDADE WHERE "
                                      "ID_OCORRENCIA_QUALIDADE = 2")));
        test::filho<QToolButton>(a.janela, "btnSalvarOcorrencia")->click();
        QCOMPARE(ocorrencias(registro(19)), QStringLiteral("2 A"));
        QCOMPARE(ocorrencias(registro(20)), QStringLiteral("2 A"));
        QCOMPARE(ocorrencias(registro(21)), QStringLiteral("2 A,2 B"));
        QCOMPARE(ocorrencias(registro(22)), QStringLiteral("2 A"));
        QCOMPARE(a.janela->Dados().cds_Brincos().fieldByName("ID_REGISTRO_ABATE").asString(),
                 registro(19));
        QVERIFY(test::filho<QFrame>(a.janela, "cxGridGTA")->isEnabled());
        QVERIFY(!a.janela->Ocorrencias().vInserindoEmMultiplosRegistrosOcorrencia());

        // Removed from the ticked records; the one that lacks it is passed over.
        sql(QStringLiteral("DELETE FROM KORBE_PEC.REGISTRO_ABATE_OCORRENCIA WHERE "
                           "ID_REGISTRO_ABATE = %1")
                .arg(registro(22)));
        (*prompter)->clear();
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "btnExcluirOcorrencias")->click();
        QCOMPARE(
            (*prompter)->texts(),
            QStringList{"Deseja excluir esta Ocorrência para todos os resgistros selecionados?"});
        QCOMPARE(ocorrencias(registro(19)), QStringLiteral("2 A"));
        QCOMPARE(ocorrencias(registro(20)), QString());
        QCOMPARE(ocorrencias(registro(21)), QStringLiteral("2 B"));
    }

    // A single occurrence: a changed band is updated in place, a removal is asked first, and a
    // row outside the catalogue is not listed after the list is read again.
    void ocorrenciaUnica() {
        limpa(registro(23));
        sql(QStringLiteral("INSERT INTO KORBE_PEC.REGISTRO_ABATE_OCORRENCIA (ID_REGISTRO_ABATE, "
                           "ID_OCORRENCIA_QUALIDADE, BANDA) VALUES (%1, 3, 'A'), (%1, 999, 'A')")
                .arg(registro(23)));
        Aberta a = abreMarcando(23, {});
        data::RecordSet& rs = a.dados().cds_OcorrenciaQualidade();
        QCOMPARE(rs.recordCount(), 1); // 999 is no occurrence of the catalogue
        const QString id = rs.fieldByName("ID_REGISTRO_ABATE_OCORRENCIA").asString();
        rs.setFieldValue(QStringLiteral("BANDA"), QStringLiteral("AB"));
        test::filho<QToolButton>(a.janela, "btnSalvarOcorrencia")->click();
        QVERIFY((*prompter)->records.isEmpty());
        QCOMPARE(valor(QStringLiteral("SELECT BANDA FROM KORBE_PEC.REGISTRO_ABATE_OCORRENCIA WHERE "
                                      "ID_REGISTRO_ABATE_OCORRENCIA = %1")
                           .arg(id)),
                 QStringLiteral("AB"));
        (*prompter)->answers = {ui::Answer::No};
        test::filho<QToolButton>(a.janela, "btnExcluirOcorrencias")->click();
        QCOMPARE(ocorrencias(registro(23)), QStringLiteral("3 AB,999 A"));
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "btnExcluirOcorrencias")->click();
        QCOMPARE((*prompter)->texts(), QStringList({"Deseja excluir esta Ocorrência Qualidade?",
                                                    "Deseja excluir esta Ocorrência Qualidade?"}));
        QCOMPARE(ocorrencias(registro(23)), QStringLiteral("999 A"));
        QVERIFY(test::filho<QFrame>(a.janela, "cxGridGTA")->isEnabled());
    }

    // Occurrence rows the database refuses: the message and the list as stored; during a copy
    // the records that did not receive it are counted and reported once.
    void ocorrenciaRecusada() {
        for (int n : {24, 25, 26})
            limpa(registro(n));
        sql(QStringLiteral(R"(
CREATE FUNCTION KORBE_PEC.TESTE_RECUSA() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN RAISE EXCEPTION 'ocorrência recusada pelo teste'; END $$;
CREATE TRIGGER TESTE_RECUSA BEFORE INSERT ON KORBE_PEC.REGISTRO_ABATE_OCORRENCIA
   FOR EACH ROW WHEN (NEW.ID_REGISTRO_ABATE IN (%1, %2)) EXECUTE FUNCTION KORBE_PEC.TESTE_RECUSA();)")
                .arg(registro(24), registro(26)));
        auto restaura = qScopeGuard([&] {
            sql(std::string("DROP TRIGGER TESTE_RECUSA ON KORBE_PEC.REGISTRO_ABATE_OCORRENCIA;"
                            "DROP FUNCTION KORBE_PEC.TESTE_RECUSA()"));
        });
        {
            Aberta a = abreMarcando(24, {});
            test::filho<QToolButton>(a.janela, "btnInserirOcorrencias")->click();
            data::RecordSet& rs = a.dados().cds_OcorrenciaQualidade();
            rs.fieldByName("BANDA").setAsString(QStringLiteral("A"));
            rs.fieldByName("ID_OCORRENCIA_QUALIDADE").setValue(4);
            test::filho<QToolButton>(a.janela, "btnSalvarOcorrencia")->click();
            QCOMPARE((*prompter)->texts(), QStringList{"ocorrência recusada pelo teste"});
            QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::Error);
            QCOMPARE(rs.recordCount(), 0);
            QVERIFY(test::filho<QFrame>(a.janela, "cxGridGTA")->isEnabled());
        }
        (*prompter)->clear();
        Aberta a = abreMarcando(25, {25, 26});
        (*prompter)->answers = {ui::Answer::Yes};
        test::filho<QToolButton>(a.janela, "btnInserirOcorrencias")->click();
        data::RecordSet& rs = a.dados().cds_OcorrenciaQualidade();
        rs.fieldByName("BANDA").setAsString(QStringLiteral("B"));
        rs.fieldByName("ID_OCORRENCIA_QUALIDADE").setValue(4);
        test::filho<QToolButton>(a.janela, "btnSalvarOcorrencia")->click();
        QCOMPARE((*prompter)->texts().last(),
                 QStringLiteral("A ocorrência não foi gravada em 1 registro(s): ocorrência "
                                "recusada pelo teste"));
        QCOMPARE(ocorrencias(registro(25)), QStringLiteral("4 B"));
        QCOMPARE(ocorrencias(registro(26)), QString());
    }
};

QTEST_MAIN(TstEmLote)
#include "tst_em_lote.moc"
