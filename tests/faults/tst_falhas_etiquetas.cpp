// Lost connections in the label commands of the lot detail window: the label run over the
// ticked records (to a network label printer) and the printer graphics upload with its send
// (to a file port), with the server session ended before each statement in turn (see
// CampanhaFalhas.h).
#include "FalhasDetalhe.h"

#include "LabelTestSupport.h"
#include "framework/TF_Mensagem7.h"
#include "labels/ImpressaoGRF.h"
#include "labels/TF_ImpressaoGRF7.h"
#include "labels/TF_ImpressaoGRF7_Enviar.h"
#include "support/OuvinteTcp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace korbe;
using test::Aberta;

class TstFalhasEtiquetas : public QObject, private test::FalhasDetalhe {
    Q_OBJECT

    QTemporaryDir dir;
    test::OuvinteTcp impressora; // COM1
    std::unique_ptr<test::EnvGuard> pastaIni;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir.isValid());
        iniciaFalhas("falhas_etiquetas");
        test::usaTabelaDePortas(dir, "COM1 = " + impressora.endereco() + "\n");
        qputenv("ClientName", "ESTACAO01");
        pastaIni =
            std::make_unique<test::EnvGuard>("KORBE_PORTA_INI_DIR", QFile::encodeName(dir.path()));
    }
    void cleanupTestCase() {
        (*prompter)->onModal = nullptr;
        encerraFalhas();
    }

    // The label run: the prompt's work-table rows in one transaction, then per ticked record
    // its labels and its print mark (one statement); a record is marked only once its labels
    // were sent.
    void emissao() {
        const double idLote = lote(1, QStringLiteral("L.SEQUENCIA = 11"));
        sql(QStringLiteral("UPDATE KORBE_PEC.PARAMETROS SET LAYOUT_ETIQUETA_CLASSIFICACAO = 1, "
                           "QUANTIDADE_ETIQUETAS = 1 WHERE CODIGO_EMPRESA = 1;"
                           "UPDATE KORBE_PEC.REGISTRO_ABATE SET IMPRIMIU = 0, SEGUNDA_VIA = 0 "
                           "WHERE ID_LOTE_ABATE = %1")
                .arg(idLote));
        const test::FotoRegistros foto(*db, {registro(idLote, 2), registro(idLote, 4)},
                                       "etiquetas");
        (*prompter)->onModal = [](QDialog& d) {
            auto& m = dynamic_cast<framework::TF_Mensagem7&>(d);
            m.show();
            m.ComboBox1->setCurrentText(QStringLiteral("COM1"));
            m.SpeedButton1->click();
            return m.result();
        };
        campanha(QStringLiteral("emissão de etiquetas"),
                 comando(
                     foto, idLote, 1, {4, 2}, [](Aberta&) {},
                     [this](Aberta& a) {
                         (*prompter)->answers = {ui::Answer::Yes};
                         test::filho<QToolButton>(a.janela, "b_Imprime")->click();
                     }));
        (*prompter)->onModal = nullptr;
    }

    // "&Carregar GRF": the layout's key in the work table, the package window, its files into
    // the work table, the file window, and the send of every file with its log row (one
    // statement each). A lost session ends the send at its file.
    void envioGrf() {
        const QString saida = dir.filePath(QStringLiteral("saida.grf"));
        const double idLote = lote(1);
        auto registros = [this] {
            return QStringList{valor(
                QStringLiteral("SELECT COALESCE(string_agg(concat_ws('|', id_arquivos_grf, "
                               "descricao_pacote, nome_arquivo, usuario_impressao, "
                               "estacao_trabalho, porta_impressao, data_impressao IS NOT NULL), "
                               "';' ORDER BY id_arquivos_grf), '') FROM "
                               "korbe_pcp.arquivos_grf_impressao"))};
        };
        (*prompter)->onModal = [saida](QDialog& d) {
            d.show();
            QCoreApplication::processEvents();
            if (auto* p = qobject_cast<labels::TF_ImpressaoGRF7*>(&d)) {
                labels::GravaPortaIni(saida);
                p->btnConfirmar->click();
            } else if (auto* a = qobject_cast<labels::TF_ImpressaoGRF7_Enviar*>(&d)) {
                a->btnConfirmar->click();
            }
            d.hide();
            return 0;
        };
        test::ComandoSobFalha c;
        c.restaura = [this] { sql(std::string("DELETE FROM korbe_pcp.arquivos_grf_impressao")); };
        c.abre = [this, idLote](bool conectaDeNovo) {
            janela = abre(QStringLiteral("supervisor"), 1, 1, idLote, conectaDeNovo);
        };
        c.prepara = [] {};
        c.executa = [this] {
            (*prompter)->clear();
            test::filho<QToolButton>(janela->janela, "B_CarregarGRF")->click();
        };
        // Each file's log row is a unit of its own.
        c.retrato = [registros] {
            QStringList linhas = registros().first().split(QLatin1Char(';'));
            QStringList porArquivo;
            for (const QString& id :
                 {QStringLiteral("1|"), QStringLiteral("2|"), QStringLiteral("3|")}) {
                QString linha;
                for (const QString& l : linhas)
                    if (l.startsWith(id))
                        linha += l;
                porArquivo << linha;
            }
            return porArquivo;
        };
        c.fecha = [this] { janela.reset(); };
        campanha(QStringLiteral("envio de gráficos"), c);
        (*prompter)->onModal = nullptr;
    }
};

QTEST_MAIN(TstFalhasEtiquetas)
#include "tst_falhas_etiquetas.moc"
