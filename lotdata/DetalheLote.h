#pragma once

#include "platform/data/Connection.h"
#include "platform/data/Provider.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/data/RecordSetModel.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

namespace korbe::slaughter {

class ContextoLote;

// The texts that stand in the ear-tag column, instead of a tag number, for an animal that is
// not traced (NR), has no ear tag but is exportable (SB_EX) or has no ear tag (SB). A code the
// lot's destination does not have is empty.
struct TSiglaRastreabilidade {
    QString NR;
    QString SB_EX;
    QString SB;

    // Whether an ear tag is one of the codes above; no ear tag, not even an empty one, is a
    // code the destination does not have.
    static bool eh(const QString& brinco, const QString& codigo) {
        return !codigo.isEmpty() && brinco == codigo;
    }
};

// What the opening sequence asks of the window's controls.
class VistaDetalhe {
public:
    virtual ~VistaDetalhe() = default;
    // The lookup's return field starts disabled.
    virtual void desabilitaEdit1() = 0;
    // The occurrences tab is shown or hidden.
    virtual void mostraOcorrencias(bool visivel) = 0;
    // Editing, deletion, selection column, width and command buttons.
    virtual void aplicaPermissao(bool permitido, bool reorganizaSequencia) = 0;
    // The anomalies tab becomes the active page.
    virtual void ativaAnomalias() = 0;
    // The control-point column of the anomaly grid.
    virtual void mostraPontoControle(bool visivel) = 0;
    // Per-band layout (both destination columns and the band column) or one
    // destination column captioned "Destino".
    virtual void mostraBandas(bool porBanda) = 0;
    // The rows of the record set (positions as RecordSet::moveTo takes them) in the order the
    // record grid shows them, after its sorting and filtering and in the order of its groups
    // (the records of collapsed groups included).
    virtual QList<int> ordemExibicao() const = 0;
    // The record grid takes the focus (when asked, with every group expanded, on the first
    // record it shows).
    virtual void focaGrade(bool primeiraLinha) = 0;
    // The record grid (and, with it, its button column) takes input or not: while an anomaly
    // row is open the current record cannot change.
    virtual void habilitaRegistros(bool habilitado, bool comBotoes = true) = 0;
    // Runs the reason lookup over a statement: the code chosen lands in the lookup's return
    // field (Edit1), which keeps its last text when nothing is chosen.
    virtual void pesquisaMotivo(const QString& sql) = 0;
    virtual QString textoEdit1() const = 0;
    // The progress of a command over the ticked records: a text and a bar from 0 to maximo.
    virtual void mostraProgresso(const QString& texto, int maximo) = 0;
    virtual void avancaProgresso() = 0;
    virtual void escondeProgresso() = 0;
    // The opening stopped on an error that has been shown: the window goes away.
    virtual void aberturaInterrompida() = 0;
    // The window itself: the owner of the dialogs a command shows over it.
    virtual QWidget* janela() = 0;
};

// The anomaly being copied to, or removed from, several records.
struct TMotivoDesclassificacao {
    QString SIGLA;
    QString RESULTADO;
    QString PONTO_CONTROLE;
    QString BANDA;
};

// The data and the loading rules of the lot detail window: the slaughter records of one lot
// with their anomalies and quality occurrences, the reference and candidate lists, the
// parameters row, the configuration values and the traceability abbreviations. Everything
// taken from the lot list is read from it at the moment of use.
//
// Who handles which event of the chains (each hooks in its constructor and keeps the tokens, so
// its handlers go with it):
//   chain                    event                                        handled by
//   Q_Brincos                AfterOpen                                    DetalheLote
//   dsp_Brincos              GetTableName                                 DetalheLote
//   cds_Brincos              AfterScroll, BeforeClose                     DetalheLote
//   cds_Brincos              AfterInsert, BeforePost, AfterPost,          RegrasRegistro (the
//                            BeforeDelete, AfterDelete, ReconcileError    post: GravacaoRegistro)
//   Q_HistoricoAnomalia      AfterOpen                                    DetalheLote
//   cds_HistoricoAnomalia    AfterInsert, BeforePost, AfterPost,          EdicaoAnomalia
//                            AfterCancel, BeforeDelete, AfterDelete,
//                            ReconcileError
//   Q_OcorrenciaQualidade    AfterOpen                                    DetalheLote
//   cds_OcorrenciaQualidade  AfterInsert, BeforePost, AfterPost,          OcorrenciasQualidade
//                            AfterDelete, AfterCancel
// The other chains have no handlers. A record post runs BeforePost (checks, inside the post's
// transaction), the store on the client, then AfterPost (write, reclassification, commit).
class DetalheLote : public QObject {
    Q_OBJECT
public:
    DetalheLote(data::Connection& connection, ContextoLote& listaLotes, QObject* parent = nullptr);
    ~DetalheLote() override;

    ContextoLote& listaLotes() const { return *listaLotes_; }
    data::Connection& connection() const { return *conn_; }
    // The window's controls as the rules see them (set by the window).
    VistaDetalhe& vista() const { return *vista_; }
    void setVista(VistaDetalhe* vista) { vista_ = vista; }

    // ---- the slaughter records of the lot (the lot list sets ID_LOTE_ABATE of Q_Brincos)
    data::Query* Q_Brincos;
    data::Provider* dsp_Brincos;
    data::RecordSet* cds_Brincos;
    data::RecordSetModel* ds_Brincos;

    // ---- anomalies and quality occurrences of the current record, occurrence catalogue
    data::Query* Q_HistoricoAnomalia;
    data::Provider* Dsp_HistoricoAnomalia;
    data::RecordSet* cds_HistoricoAnomalia;
    data::RecordSetModel* ds_HistoricoAnomalia;
    data::Query* Q_OcorrenciaQualidade;
    data::Provider* dsp_OcorrenciaQualidade;
    data::RecordSet* cds_OcorrenciaQualidade;
    data::RecordSetModel* ds_OcorrenciaQualidade;
    data::Query* Q_Ocorrencia;
    data::Provider* dsp_Ocorrencia;
    data::RecordSet* cds_Ocorrencia;
    data::RecordSetModel* ds_Ocorrencia;

    // ---- candidate lists of the DIA and ear-tag columns
    data::Query* Q_Dia;
    data::Provider* dsp_Dia;
    data::RecordSet* cds_Dia;
    data::RecordSetModel* ds_Dia;
    data::Query* Q_NumeroBrinco;
    data::Provider* Dsp_NumeroBrinco;
    data::RecordSet* cds_NumeroBrinco;
    data::RecordSetModel* ds_NumeroBrinco;

    // ---- reference lists
    data::Query* Q_Idade;
    data::Provider* dsp_Idade;
    data::RecordSet* cdsIdade;
    data::Query* Q_Raca;
    data::Provider* dsp_Raca;
    data::RecordSet* CDS_Raca;
    data::Query* Q_Tipificacao;
    data::Provider* dsp_Tipificacao;
    data::RecordSet* CDS_Tipificacao;
    data::Query* Q_TipificacaoB;
    data::Provider* dsp_TipificacaoB;
    data::RecordSet* CDS_TipificacaoB;
    data::Query* Q_PontoControle;
    data::Provider* dspPontoControle;
    data::RecordSet* cdsPontoControle;

    // ---- single-row queries
    data::Query* Q_Parametros;
    data::Query* Q_ParametrosCompraGado;
    data::Query* Q_SiglaRastreabilidade;

    // ---- state
    int vVersaoRastreabilidade = 0;
    QString vTipoSequenciaAbate;
    bool vAtualizarHistoricoAnomalia = true;
    bool p_MarcouEtiqueta = false;
    TSiglaRastreabilidade SiglaRastreabilidade;
    double id_registro_abate = 0;
    QString vUltimoPontoControle;
    bool vInserindoVariasAnomalia = false;
    bool vInserindoEmMultiplosRegistrosAnomalias = false;
    bool vInserindoEmMultiplosRegistrosOcorrencia = false;
    bool vModoInsert = false;
    // A command over the ticked records is running (the window waits for it).
    bool vOperacaoEmLote = false;
    // The identification checks of a record in edit state (traceability version 2): may set its
    // main reason and vUltimoPontoControle, may refuse it (SilentAbort); they run inside the
    // transaction of the command that calls them (a record post, an anomaly save).
    std::function<void(data::RecordSet&)> verificaIdentificacao;
    // The anomaly of a bulk command, while one runs.
    std::unique_ptr<TMotivoDesclassificacao> MotivoDesclassificacao;

    // A part of the window state that the rules of a command write, kept by another object (the
    // identification checks' decisions): called, it takes a picture of the part and gives back
    // what puts the part as it was.
    using RetratoEstado = std::function<std::function<void()>()>;
    // A part joins the state that a command's rollback puts back (TransacaoJanela) for as long
    // as its owner lives; the owner removes it when it goes.
    void registraEstado(const void* dono, RetratoEstado retrato);
    void removeEstado(const void* dono);
    // A picture of the state commands write: vUltimoPontoControle, the values of the record
    // being edited, and the registered parts. Calling the result puts them back (the record's
    // values only while that record is still being edited).
    std::function<void()> retratoEstado();

    // The opening sequence (the window's show).
    void FormShow(VistaDetalhe& vista);

    // Loads SiglaRastreabilidade for a destination (null: no destination).
    void CarregaSiglasRastreabilidade(const QVariant& idDestinoAbate);

    // The record at a row of cds_Brincos is ticked in the selection column (it shows "1").
    bool linhaMarcada(int linha) const;

    // A named statement of the window on its connection, owned by this object.
    data::Query* consulta(const QString& nome, const QString& sql);
    data::Query* consulta(const char* nome, const char* sql) {
        return consulta(QString::fromLatin1(nome), QString::fromUtf8(sql));
    }

    // A column of the parameters row; null when it holds none or the row is missing.
    QVariant parametro(const QString& coluna) const;
    // A flag of the parameters row: on only when it holds 1 (a missing row: every flag off).
    bool parametroLigado(const QString& coluna) const;

    // Opens the parameters row for a company.
    void AbreParametros(const QVariant& empresa);

    // Reopens the anomaly list for the current record.
    void ReabreHistoricoAnomalia();
    // Makes the record current and shows its anomalies and occurrences, read again also when
    // it was current already (a command that went through the records changed them). A record
    // no longer listed leaves the current one, its lists read again.
    void voltaAoRegistro(const QVariant& idRegistro);
    // Runs `marcas`, which moves from record to record setting the selection column, with
    // p_MarcouEtiqueta on: nothing is reloaded on the way, and it ends back on the record current
    // before, whose anomalies and occurrences the tabs still show (also when `marcas` fails).
    void marcaSemRecarga(const std::function<void()>& marcas);
    // Reopens the occurrences of the current record and the catalogue.
    void AtualizaOcorrenciaQualidade();
    // Reopens both candidate lists for the current record, the selected company and date.
    void ReabreCandidatos();
    // Closes a candidate list and sets its parameters for the current record.
    void preparaCandidatos(data::RecordSet& lista);

    // The occurrences tab became the active page: catalogue and list read again.
    void OcorrenciasAtivadas();
    // Posts the pending edits of the anomaly set, the record set and the occurrence set.
    void PostaPendentes();

    // Record set events.
    void Q_BrincosAfterOpen(data::Query& query);
    QString dsp_BrincosGetTableName() const;
    void cds_BrincosAfterScroll(data::RecordSet& dataSet);
    void cds_BrincosBeforeClose(data::RecordSet& dataSet);
    void Q_HistoricoAnomaliaAfterOpen(data::Query& query);
    void Q_OcorrenciaQualidadeAfterOpen(data::Query& query);

    // Statements of the window.
    static const char* const BrincosSql;
    static QString historicoAnomaliaSql();
    static const char* const OcorrenciaQualidadeSql;
    static const char* const DiaSql;
    static const char* const NumeroBrincoSql;
    static const char* const ParametrosSql;

private:
    void reabreOcorrencias();
    static void reabre(data::RecordSet& recordSet);
    static void postaSeEditando(data::RecordSet& recordSet);

    data::Connection* conn_;
    ContextoLote* listaLotes_;
    VistaDetalhe* vista_ = nullptr;
    std::vector<std::pair<const void*, RetratoEstado>> estados_;
    // The hooks of this object's handlers on its chains.
    std::vector<data::EventToken> eventos_;
};

// A configuration value converted to an integer or a text; a null value fails the conversion
// with the error the opening stops with.
int configuracaoInteira(const QVariant& valor);
QString configuracaoTexto(const QVariant& valor);

} // namespace korbe::slaughter
