#include "labels/EmissaoEtiquetas.h"

#include "anomalies/HistoricoAnomalia.h"
#include "framework/SharedRoutines.h"
#include "framework/TF_Mensagem7.h"
#include "labels/ImpressaoEtiqueta.h"
#include "lotdata/ContextoLote.h"
#include "lotdata/DetalheLote.h"
#include "lotdata/OperacaoEmLote.h"
#include "platform/data/Error.h"
#include "platform/data/RecordSet.h"
#include "platform/print/PrinterPort.h"
#include "platform/ui/Prompter.h"
#include "session/GlobalLibrary.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QWidget>

namespace korbe::labels {

using slaughter::DetalheLote;
using slaughter::OperacaoEmLote;

void MarcaImpressao(const QString& Cracha, int Reimpressao, double Empresa,
                    const QDate& DataAbate) {
    data::Query q(mainConnection(),
                  QStringLiteral("CALL /*PRG# 7570*/ pkg_registro_abate.marca_impressao(:CRACHA, "
                                 ":REIMPRESSAO, :CODIGO_EMPRESA, :DATA_ABATE)"));
    q.paramByName(QStringLiteral("CRACHA")).setAsString(Cracha);
    q.paramByName(QStringLiteral("REIMPRESSAO")).setAsInteger(Reimpressao);
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(Empresa);
    q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(DataAbate);
    q.execSql();
}

QString filtroBandaOrigem(const QString& S, const data::DataSet& Q_SQL) {
    const data::Field* banda = Q_SQL.findField(QStringLiteral("BANDA"));
    if (!banda)
        return S;
    const data::Field* origem = Q_SQL.findField(QStringLiteral("ORIGEM"));
    const bool temLinha = !Q_SQL.isEmpty();
    const bool porBanda = temLinha && !banda->isNull();
    const bool porOrigem = temLinha && origem && !origem->isNull();
    if (!porBanda && !porOrigem)
        return S;
    const QChar cr = QLatin1Char('\r');
    QString sql = QStringLiteral("SELECT T.*").leftJustified(74) + cr +
                  (QStringLiteral("  FROM (") + S + QStringLiteral(" ) T")).leftJustified(48) + cr +
                  QStringLiteral(" WHERE 1 = 1 ") + cr;
    if (porBanda)
        sql += QStringLiteral(" AND to_char(BANDA)  IN (SELECT CARACTER FROM KORBE.CLAUSULA_IN "
                              "WHERE CHAVE = 2) ") +
               cr;
    if (porOrigem)
        sql += QStringLiteral(
            " AND ORIGEM IN (SELECT NUMERO FROM KORBE.CLAUSULA_IN WHERE CHAVE = 1)   ");
    return sql;
}

EmissaoEtiquetas::EmissaoEtiquetas(DetalheLote& dados, anomalies::HistoricoAnomalia& historico,
                                   QString& porta)
    : Q_SQL(dados.connection()), layout(dados.connection()), dados_(&dados), historico_(&historico),
      porta_(&porta) {
    Q_SQL.setObjectName(QStringLiteral("Q_SQL"));
    // The layouts' queries were written for parameters of their types (a date in TO_CHAR, a
    // parameter alone in the select list): each is bound as the type it is set as below.
    Q_SQL.setTypedParams(true);
}

void EmissaoEtiquetas::b_ImprimeClick() {
    DetalheLote& d = *dados_;
    // Only a user the lot's permissions allow prints labels by hand.
    const data::DataSet& permissao = d.listaLotes().linhaPermissao();
    if (permissao.isEmpty() ||
        permissao.fieldByName(QStringLiteral("PERMITE_IMP_ETQ_MAN_BRINCO")).asInteger() == 0) {
        ui::prompter().messageBox(
            QStringLiteral("Atenção"),
            QStringLiteral("Atenção! Usuário sem permissão para imprimir Etiquetas através deste "
                           "programa!\rVerifique as permissões do Usuário no Cadastro de "
                           "Entidades Aba \"Permissões\" - \"Produção\""),
            ui::PromptIcon::Warning);
        return;
    }
    // The user confirms the printing of the ticked records.
    if (ui::prompter().confirm(
            QStringLiteral("Deseja imprimir a(s) etiqueta(s) do(s) registro(s) selecionado(s)?")) !=
        ui::Answer::Yes)
        return;
    // The prompt belongs to the window (modal over it); once it is gone the window is drawn
    // again at once. A prompt closed without OK ends the command: nothing is printed or marked.
    bool confirmado = false;
    {
        framework::TF_Mensagem7 F_Mensagem7(d.vista().janela());
        F_Mensagem7.Panel1->setText(
            QStringLiteral("Selecione a porta da Impressora                 "));
        F_Mensagem7.ComboBox1->setVisible(true);
        F_Mensagem7.p_manutencao = true;
        F_Mensagem7.p_porta = porta_;
        ui::prompter().execModal(F_Mensagem7);
        confirmado = F_Mensagem7.vConfirmado;
    }
    d.vista().janela()->repaint();
    if (!confirmado)
        return;
    // Each ticked row is made current before its run, so the run reads that row's record.
    int contador = 0;
    QVariantList impressos; // the records printed and marked, by id
    // Reading the list again clears every tick; the printed records are ticked again, so the
    // grid shows what the command printed.
    const auto recarrega = [this, &impressos] {
        historico_->AtualizaHistoricoAnomalia();
        marcaImpressos(impressos);
    };
    try {
        OperacaoEmLote operacao(d, QStringLiteral("Gerando Etiquetas"));
        operacao.percorre([&](const QVariant& idRegistro) {
            ++contador;
            if (GeraEtiquetaCracha(
                    d.cds_Brincos().fieldByName(QStringLiteral("CRACHA")).asString()))
                impressos << idRegistro;
        });
    } catch (...) {
        // The marks of the runs already done are shown with the error of the one that failed.
        if (contador > 0) {
            try {
                recarrega();
            } catch (const std::exception&) {
                // the run's error is the one the user sees
            }
        }
        throw;
    }
    // A command with no ticked row asks for one and ends.
    if (contador == 0) {
        ui::prompter().error(QStringLiteral(
            "É necessário selecionar o(s) registro(s) que deseja imprimir as etiquetas."));
        d.vista().focaGrade(false);
        throw data::SilentAbort();
    }
    // Then the command says what it printed.
    recarrega();
    if (impressos.isEmpty())
        ui::prompter().warning(QStringLiteral("Nenhuma carcaça foi impressa!"));
    else if (impressos.size() == 1)
        ui::prompter().information(QStringLiteral("1 carcaça impressa com sucesso!"));
    else
        ui::prompter().information(
            QStringLiteral("%1 carcaças impressas com sucesso!").arg(impressos.size()));
}

void EmissaoEtiquetas::marcaImpressos(const QVariantList& Impressos) {
    data::RecordSet& rs = dados_->cds_Brincos();
    // As the selection commands tick: each post changes no watched column, so nothing is
    // written to the database.
    dados_->marcaSemRecarga([&] {
        for (const QVariant& id : Impressos) {
            if (!rs.locate(QStringLiteral("ID_REGISTRO_ABATE"), id))
                continue;
            rs.setFieldValue(QStringLiteral("ETIQUETA"), 1);
            rs.post();
        }
    });
}

void EmissaoEtiquetas::ligaParametros(const QString& Cracha) {
    const DetalheLote& d = *dados_;
    Q_SQL.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(d.listaLotes().dataSelecionada());
    const auto numero = [](data::Param& p, const QVariant& v) {
        p.setDataType(QMetaType::fromType<double>()); // also when null
        p.setValue(v.isNull() ? QVariant() : QVariant(v.toDouble()));
    };
    if (data::Param* p = Q_SQL.findParam(QStringLiteral("EMPRESA")))
        numero(*p, d.listaLotes().empresaSelecionada());
    if (data::Param* p = Q_SQL.findParam(QStringLiteral("BANDA")))
        p->setAsString(QStringLiteral("AB"));
    if (data::Param* p = Q_SQL.findParam(QStringLiteral("CRACHA")))
        p->setAsString(Cracha);
    if (data::Param* p = Q_SQL.findParam(QStringLiteral("ID_CARCACA_PESAGEM"))) {
        const data::Field& pesagem =
            d.cds_Brincos().fieldByName(QStringLiteral("ID_CARCACA_PESAGEM"));
        numero(*p, pesagem.isNull() ? QVariant() : QVariant(pesagem.asFloat()));
    }
}

bool EmissaoEtiquetas::GeraEtiquetaCracha(const QString& Cracha) {
    DetalheLote& d = *dados_;
    // The progress is the command's: label and bar shown for the whole walk, the window
    // repainted before the first row and after each.
    const auto limpa = qScopeGuard([this] { layout.limpa(); });
    // The company's label parameters name the layout and the copies; none, no printing.
    d.AbreParametros(d.listaLotes().empresaSelecionada());
    data::Query& parametros = d.Q_Parametros();
    if (parametros.isEmpty()) {
        ui::prompter().warning(
            QStringLiteral("É necessário informar o layout e quantidade de etiquetas a ser "
                           "impressa no programa \"Parâmetros Compra de Gado\" !"));
        throw data::SilentAbort();
    }
    // A layout made inactive in the purchase parameters is refused before anything is sent.
    const int copias =
        int(parametros.fieldByName(QStringLiteral("QUANTIDADE_ETIQUETAS")).asInteger());
    const data::Field& layoutId =
        parametros.fieldByName(QStringLiteral("LAYOUT_ETIQUETA_CLASSIFICACAO"));
    const double idLayout = layoutId.asFloat();
    const data::Field& ativo = parametros.fieldByName(QStringLiteral("LAYOUT_ATIVO"));
    if (ativo.isNull() || ativo.asInteger() == 0) {
        ui::prompter().warning(QStringLiteral("O Layout (") + layoutId.asString() +
                               QStringLiteral(") parametrizado nos Parâmetros de Compra Gado, "
                                              "encontrasse \"Inativo\", alterar o Layout no "
                                              "cadastro de Parâmetros de Compra Gado!"));
        throw data::SilentAbort();
    }
    // The layout's own query gives the label's data.
    QString S = LookupValor(QStringLiteral("KORBE_VEN.LAYOUT_EXP"), QStringLiteral("SQL"),
                            QStringLiteral("ID_LAYOUT_EXP"), layoutId.asString(),
                            QStringLiteral("ATIVO = 1"))
                    .toString();
    // It runs for this record's badge.
    Q_SQL.close();
    Q_SQL.setSql(S);
    ligaParametros(Cracha);
    Q_SQL.open();
    // A layout whose rows carry a band or an origin prints only the rows the lists allow.
    S = filtroBandaOrigem(S, Q_SQL);
    // A template layout is printed by its own route.
    if (parametros.fieldByName(QStringLiteral("NOVO_LAYOUT")).asInteger() == 1) {
        // One label per row of S; the copies do not apply. Nothing is marked unless every label
        // was sent.
        if (!ImprimeLayoutEtiqueta(nullptr, Q_SQL, *porta_, S, idLayout))
            return false;
    } else {
        imprimeClassico(idLayout, S, copias, Cracha);
    }
    // The ticked row being printed gives the reprint flag.
    MarcaImpressao(
        Cracha.trimmed(), int(d.cds_Brincos().fieldByName(QStringLiteral("IMPRIMIU")).asInteger()),
        d.listaLotes().empresaSelecionada().toDouble(), d.listaLotes().dataSelecionada());
    return true;
}

void EmissaoEtiquetas::imprimeClassico(double LayoutId, const QString& S, int Copias,
                                       const QString& Cracha) {
    // A failure from here on closes the port (PrinterPort's destructor) before the error
    // reaches the user.
    print::PrinterPort saida(*porta_);
    saida.open();
    // The layout's fields make up the label's lines.
    layout.abreCampos(LayoutId);
    for (layout.Q_Campos.first(); !layout.Q_Campos.eof(); layout.Q_Campos.next())
        layout.MontaCampoLayout(Q_SQL);
    // The final query, with the fields' columns, gives one label per row.
    Q_SQL.close();
    Q_SQL.setSql(layout.sqlFinal(S));
    ligaParametros(Cracha);
    Q_SQL.open();
    // A long run lets the window repaint as it goes, about once a frame.
    QElapsedTimer desdePintura;
    desdePintura.start();
    for (int copia = 0; copia < Copias; ++copia) {
        for (Q_SQL.first(); !Q_SQL.eof(); Q_SQL.next()) {
            layout.escreve(saida, LayoutEtiqueta::linhas(Q_SQL));
            if (desdePintura.elapsed() >= 20) {
                OperacaoEmLote::processaPendentes();
                desdePintura.restart();
            }
        }
    }
    // The server keeps the date the layout was last used.
    SetarDataUtilizacao(LayoutId);
    saida.close();
}

} // namespace korbe::labels
