// The record rules and the anomaly history driven without the detail window, on the demo
// database: the lot detail's data opened through a fake of the window's controls that records
// what the rules ask of it, and answers the reason lookup with a chosen code.
#include "DetalheDemo.h"

#include "anomalies/EdicaoAnomalia.h"
#include "anomalies/HistoricoAnomalia.h"
#include "lotdata/DetalheLote.h"
#include "platform/data/Error.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "slaughter/detail/RegrasRegistro.h"
#include "slaughter/detail/VerificacaoIdentificacao.h"

#include <QtTest>

#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace korbe;

namespace {

// The window's controls as the rules see them: every request is noted, in order; the record
// grid shows the records in the record set's order; the reason lookup puts the chosen code in
// Edit1 (which keeps its text when nothing is chosen) and answers as the window's lookup does
// when its dialog closes.
class VistaFalsa : public slaughter::VistaDetalhe {
public:
    QStringList pedidos;
    QString codigoEscolhido; // empty: the user closes the lookup without choosing
    QString sqlPesquisado;
    std::function<void()> aoFecharPesquisa;
    const data::RecordSet* registros = nullptr;

    void desabilitaEdit1() override { pedidos << QStringLiteral("desabilitaEdit1"); }
    void mostraOcorrencias(bool visivel) override { nota("mostraOcorrencias", visivel); }
    void aplicaPermissao(bool permitido, bool reorganiza) override {
        nota("aplicaPermissao", permitido, reorganiza);
    }
    void ativaAnomalias() override { pedidos << QStringLiteral("ativaAnomalias"); }
    void mostraPontoControle(bool visivel) override { nota("mostraPontoControle", visivel); }
    void mostraBandas(bool porBanda) override { nota("mostraBandas", porBanda); }
    QList<int> ordemExibicao() const override {
        QList<int> linhas;
        for (int r = 0; r < registros->recordCount(); ++r)
            linhas << r;
        return linhas;
    }
    void focaGrade(bool primeiraLinha) override { nota("focaGrade", primeiraLinha); }
    void habilitaRegistros(bool habilitado, bool comBotoes) override {
        nota("habilitaRegistros", habilitado, comBotoes);
    }
    void pesquisaMotivo(const QString& sql) override {
        pedidos << QStringLiteral("pesquisaMotivo");
        sqlPesquisado = sql;
        if (!codigoEscolhido.isEmpty())
            edit1_ = codigoEscolhido;
        if (aoFecharPesquisa)
            aoFecharPesquisa();
    }
    QString textoEdit1() const override { return edit1_; }
    void mostraProgresso(const QString& texto, int maximo) override {
        pedidos << QStringLiteral("mostraProgresso %1 %2").arg(texto).arg(maximo);
    }
    void avancaProgresso() override { pedidos << QStringLiteral("avancaProgresso"); }
    void escondeProgresso() override { pedidos << QStringLiteral("escondeProgresso"); }
    void aberturaInterrompida() override { pedidos << QStringLiteral("aberturaInterrompida"); }
    QWidget* janela() override { return nullptr; }

private:
    void nota(const char* pedido, bool a) {
        pedidos << QStringLiteral("%1 %2").arg(QLatin1String(pedido)).arg(int(a));
    }
    void nota(const char* pedido, bool a, bool b) {
        pedidos << QStringLiteral("%1 %2 %3").arg(QLatin1String(pedido)).arg(int(a)).arg(int(b));
    }

    QString edit1_ = QStringLiteral("."); // the window's Edit1 starts with "."
};

// The lot detail's data and its rule classes as the window builds them, over the fake view.
// Members go in the reverse order of their declaration: the rules before the data they use.
struct SemJanela {
    std::unique_ptr<test::LoteDemo> lote;
    VistaFalsa vista;
    std::unique_ptr<slaughter::DetalheLote> dados;
    std::unique_ptr<anomalies::HistoricoAnomalia> historico;
    std::unique_ptr<slaughter::RegrasRegistro> regras;
    std::unique_ptr<slaughter::VerificacaoIdentificacao> verificacao;
    std::unique_ptr<anomalies::EdicaoAnomalia> edicao;

    data::RecordSet& registros() const { return dados->cds_Brincos(); }
    data::RecordSet& anomalias() const { return dados->cds_HistoricoAnomalia(); }
};

} // namespace

class TstVistaDetalhe : public QObject, private test::DetalheDemo {
    Q_OBJECT

    // Opens the lot's records as the window's show does, with the record `id` current and the
    // requests and prompts noted from there on.
    std::unique_ptr<SemJanela> abre(int empresa, double idLote, const QString& id) {
        entra(QStringLiteral("supervisor"), empresa);
        auto s = std::make_unique<SemJanela>();
        s->lote = std::make_unique<test::LoteDemo>(conn());
        s->lote->abre(empresa, diaDemo, idLote);
        s->lote->carregaPermissao();
        s->dados = std::make_unique<slaughter::DetalheLote>(conn(), *s->lote);
        s->dados->defineVista(&s->vista);
        s->vista.registros = &s->registros();
        s->historico = std::make_unique<anomalies::HistoricoAnomalia>(*s->dados);
        s->regras = std::make_unique<slaughter::RegrasRegistro>(*s->dados, *s->historico);
        s->verificacao = std::make_unique<slaughter::VerificacaoIdentificacao>(
            *s->dados, *s->regras, *s->historico);
        s->edicao = std::make_unique<anomalies::EdicaoAnomalia>(*s->dados, *s->historico);
        s->dados->Q_Brincos()
            .paramByName(QStringLiteral("ID_LOTE_ABATE"))
            .setAsInteger(qint64(idLote));
        s->dados->FormShow(s->vista);
        if (!s->registros().locate(QStringLiteral("ID_REGISTRO_ABATE"), id.toDouble()))
            throw std::runtime_error("record not listed");
        s->vista.pedidos.clear();
        (*prompter)->clear();
        return s;
    }

    // The record's stored anomalies, "REASON POINT BAND", by reason.
    QString guardadas(const QString& id) {
        return valor(QStringLiteral("SELECT COALESCE(string_agg(MOTIVO_DESCLASSIFICACAO || ' ' || "
                                    "COALESCE(PONTO_CONTROLE, '-') || ' ' || BANDA, ',' ORDER BY "
                                    "MOTIVO_DESCLASSIFICACAO), '') FROM "
                                    "KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1")
                         .arg(id));
    }

    // The reasons the anomaly list shows, in its order.
    static QStringList motivos(const data::RecordSet& lista) {
        QStringList m;
        const int coluna = lista.fieldIndex(QStringLiteral("MOTIVO_DESCLASSIFICACAO"));
        for (int r = 0; r < lista.recordCount(); ++r)
            m << lista.valueAt(r, coluna).toString();
        return m;
    }

    double lote11() { return lote(1, QStringLiteral("L.SEQUENCIA = 11")); }

private Q_SLOTS:
    void initTestCase() { iniciaDemo("vista"); }
    void cleanupTestCase() { encerraDemo(); }

    // A relevant post that changes a destination to a condemning one goes through the record
    // rules without the window: the record and its new anomaly are stored in one commit, the
    // records are read again back on the same record, whose anomaly list shows the new row.
    void trocaDeDestinoGravada() {
        const double idLote = lote11();
        const QString id = registro(idLote, 5);
        poeAnomalias(id, {});
        auto s = abre(1, idLote, id);
        data::RecordSet& rs = s->registros();
        rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO"), 6);
        rs.post();
        QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
        QCOMPARE(rs.state(), data::RecordState::Browse);
        QCOMPARE(rs.fieldByName("ID_REGISTRO_ABATE").asString(), id);
        QCOMPARE(valor(QStringLiteral("SELECT ID_TIPIFICACAO FROM KORBE_PEC.REGISTRO_ABATE "
                                      "WHERE ID_REGISTRO_ABATE = %1")
                           .arg(id)),
                 QStringLiteral("6"));
        QCOMPARE(guardadas(id), QStringLiteral("CONDENACAO FIN A"));
        QCOMPARE(motivos(s->anomalias()), QStringList{QStringLiteral("CONDENACAO")});
        QCOMPARE(PQtransactionStatus(conn().rawHandle()), PQTRANS_IDLE);
        // The rules ask nothing of the controls on a post.
        QCOMPARE(s->vista.pedidos, QStringList());
    }

    // A post the age check refuses after the destination and identification checks have
    // written: the statements roll back, and so does the window state those checks wrote (the
    // last control point, the record's main reason and control point); the edit stays.
    void recusadaDepoisDasVerificacoes() {
        // Lot 12 goes to a destination where an ear tag that is not the animal's document
        // declassifies ("B#D.I.A."): the identification checks add that anomaly at "CAL".
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 12"));
        const QString id = registro(idLote, 20);
        poeAnomalias(id, {});
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ID_ESPECIE = 1, ID_IDADE = 2, "
                           "ULTIMO_PONTO_ATUALIZADO = 'DIF' WHERE ID_REGISTRO_ABATE = %1")
                .arg(id));
        auto s = abre(1, idLote, id);
        data::RecordSet& rs = s->registros();
        slaughter::DetalheLote& d = *s->dados;
        d.anotaPontoControle(QStringLiteral("FIN"));
        const QString antes = retrato(id);
        const QString motivoAntes = rs.fieldByName("MOTIVO_DESCLASSIFICACAO").asString();
        rs.setFieldValue(QStringLiteral("NUMERO_BRINCO"), QStringLiteral("VISTA-1"));
        rs.setFieldValue(QStringLiteral("ID_TIPIFICACAO"), 6);
        rs.setFieldValue(QStringLiteral("ID_IDADE"), 1);
        QVERIFY_THROWS_EXCEPTION(data::SilentAbort, rs.post());
        QCOMPARE((*prompter)->texts(), QStringList{"Idade não permitida para o gênero informado"});
        QCOMPARE(retrato(id), antes);
        QCOMPARE(PQtransactionStatus(conn().rawHandle()), PQTRANS_IDLE);
        QCOMPARE(d.vUltimoPontoControle(), QStringLiteral("FIN"));
        QCOMPARE(rs.state(), data::RecordState::Edit);
        QCOMPARE(rs.fieldByName("NUMERO_BRINCO").asString(), QStringLiteral("VISTA-1"));
        QCOMPARE(rs.fieldByName("ID_IDADE").asInteger(), qint64(1));
        QCOMPARE(rs.fieldByName("MOTIVO_DESCLASSIFICACAO").asString(), motivoAntes);
        QCOMPARE(rs.fieldByName("ULTIMO_PONTO_ATUALIZADO").asString(), QStringLiteral("DIF"));
        rs.cancel();

        // The same checks with an age the genus allows go through: the anomaly they add is kept.
        rs.setFieldValue(QStringLiteral("NUMERO_BRINCO"), QStringLiteral("VISTA-1"));
        rs.post();
        QVERIFY2(guardadas(id).contains(QStringLiteral("B#D.I.A. CAL AB")),
                 qPrintable(guardadas(id)));
    }

    // Moving to a record shows its stored anomalies (band A and both bands first, then band B)
    // and takes its last control point; a record without anomalies shows none.
    void anomaliasDoRegistro() {
        const double idLote = lote11();
        const QString com = registro(idLote, 7), sem = registro(idLote, 8);
        poeAnomalias(com, {QStringLiteral("CONTUSAO FIN B"), QStringLiteral("HEMATOMA DIF A"),
                           QStringLiteral("MAT.FECAL CUR AB")});
        poeAnomalias(sem, {});
        sql(QStringLiteral("UPDATE KORBE_PEC.REGISTRO_ABATE SET ULTIMO_PONTO_ATUALIZADO = 'PH' "
                           "WHERE ID_REGISTRO_ABATE = %1")
                .arg(com));
        auto s = abre(1, idLote, sem);
        QCOMPARE(motivos(s->anomalias()), QStringList());
        s->registros().locate(QStringLiteral("ID_REGISTRO_ABATE"), com.toDouble());
        QStringList lista = motivos(s->anomalias());
        QCOMPARE(lista.size(), 3);
        QCOMPARE(lista.last(), QStringLiteral("CONTUSAO"));
        lista.sort();
        QCOMPARE(lista, (QStringList{"CONTUSAO", "HEMATOMA", "MAT.FECAL"}));
        QCOMPARE(s->dados->vUltimoPontoControle(), QStringLiteral("PH"));
        s->registros().locate(QStringLiteral("ID_REGISTRO_ABATE"), sem.toDouble());
        QCOMPARE(motivos(s->anomalias()), QStringList());
    }

    // A new anomaly row through the reason lookup: the row starts at the last control point with
    // the record grid closed, the lookup offers the reasons visible there, the chosen reason's
    // result and destination at the lot's destination fill the row, and its save stores it and
    // opens the grid again. Closing the lookup without a choice leaves the row without a reason,
    // whose save is refused.
    void anomaliaPelaPesquisa_data() {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QString>("procedencia");
        // Lot 11 goes to "Exportação Geral", one step above "Mercado Interno".
        QTest::newRow("desclassifica e rebaixa") << "ABSCESSO"
                                                 << "DC"
                                                 << "Mercado Interno";
        QTest::newRow("não desclassifica") << "HEMATOMA"
                                           << "EX"
                                           << "Exportação Geral";
        QTest::newRow("nada escolhido") << ""
                                        << ""
                                        << "";
    }
    void anomaliaPelaPesquisa() {
        QFETCH(QString, codigo);
        QFETCH(QString, resultado);
        QFETCH(QString, procedencia);
        const double idLote = lote11();
        const QString id = registro(idLote, 9);
        poeAnomalias(id, {});
        auto s = abre(1, idLote, id);
        s->dados->anotaPontoControle(QStringLiteral("DIF"));
        s->vista.codigoEscolhido = codigo;
        s->vista.aoFecharPesquisa = [&s] { s->edicao->kbPesquisa2Click(); };
        data::RecordSet& linha = s->anomalias();

        s->edicao->b_adicionaAnomaliaClick();
        QCOMPARE(linha.state(), data::RecordState::Insert);
        QCOMPARE(linha.fieldByName("PONTO_CONTROLE").asString(), QStringLiteral("DIF"));
        s->edicao->cxGrid1DBTableView1Column1PropertiesButtonClick();
        QCOMPARE(s->vista.pedidos, (QStringList{"habilitaRegistros 0 1", "pesquisaMotivo"}));
        QVERIFY(s->vista.sqlPesquisado.contains(QStringLiteral("COALESCE(VISIB_DIF, 0) = 1")));
        QCOMPARE(linha.fieldByName("MOTIVO_DESCLASSIFICACAO").asString(), codigo);
        QCOMPARE(linha.fieldByName("RESULTADO_CLASSIFICACAO").asString(), resultado);
        QCOMPARE(linha.fieldByName("PROCEDENCIA").asString(), procedencia);

        if (codigo.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(data::SilentAbort, linha.post());
            QCOMPARE((*prompter)->texts(), QStringList{"Informe um Motivo!"});
            QCOMPARE(linha.state(), data::RecordState::Browse);
            QCOMPARE(guardadas(id), QString());
        } else {
            linha.post();
            QVERIFY2((*prompter)->records.isEmpty(), qPrintable((*prompter)->texts().join('|')));
            QCOMPARE(guardadas(id), codigo + QStringLiteral(" DIF AB"));
            QCOMPARE(motivos(linha), QStringList{codigo});
        }
        // Saved or refused, the record grid takes input again.
        QCOMPARE(s->vista.pedidos.last(), QStringLiteral("habilitaRegistros 1 1"));
    }

    // Removing the current anomaly: after the question, the row goes from the database, the
    // grid takes input again without its buttons, and the lists are read again back on the same
    // record, which is no longer remembered. No to the question removes nothing.
    void remocao_data() {
        QTest::addColumn<bool>("confirma");
        QTest::newRow("sim") << true;
        QTest::newRow("não") << false;
    }
    void remocao() {
        QFETCH(bool, confirma);
        const double idLote = lote11();
        const QString id = registro(idLote, 10);
        poeAnomalias(id, {QStringLiteral("CONTUSAO FIN B"), QStringLiteral("HEMATOMA DIF A")});
        auto s = abre(1, idLote, id);
        data::RecordSet& linha = s->anomalias();
        QVERIFY(
            linha.locate(QStringLiteral("MOTIVO_DESCLASSIFICACAO"), QStringLiteral("HEMATOMA")));
        (*prompter)->answers = {confirma ? ui::Answer::Yes : ui::Answer::No};
        s->edicao->b_ExcluiAnomaliaClick();
        QCOMPARE((*prompter)->texts(), QStringList{"Deseja excluir esta Anomalia?"});
        if (!confirma) {
            QCOMPARE(guardadas(id), QStringLiteral("CONTUSAO FIN B,HEMATOMA DIF A"));
            QCOMPARE(s->vista.pedidos, QStringList());
            return;
        }
        QCOMPARE(guardadas(id), QStringLiteral("CONTUSAO FIN B"));
        QCOMPARE(s->vista.pedidos, QStringList{"habilitaRegistros 1 0"});
        QCOMPARE(motivos(linha), QStringList{"CONTUSAO"});
        QCOMPARE(s->registros().fieldByName("ID_REGISTRO_ABATE").asString(), id);
        QCOMPARE(s->dados->id_registro_abate(), 0.0);
    }
};

QTEST_MAIN(TstVistaDetalhe)
#include "tst_vista_detalhe.moc"
