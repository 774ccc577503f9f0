#pragma once

#include "platform/data/Connection.h"
#include "platform/data/DataChain.h"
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

// The data and the loading rules of the lot detail window: the slaughter records of one lot
// with their anomalies and quality occurrences, the reference and candidate lists, the
// parameters row, the configuration values and the traceability abbreviations. Everything
// taken from the lot list is read from it at the moment of use.
//
// The lists are reached through accessors named after them; the state the commands share is
// read through getters and changed only through the operations and guards below, each named
// after what the command is doing.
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
    void defineVista(VistaDetalhe* vista) { vista_ = vista; }

    // ---- the slaughter records of the lot (the lot list sets ID_LOTE_ABATE of Q_Brincos)
    data::Query& Q_Brincos() const { return *elos(Cadeia::Brincos).query; }
    data::Provider& dsp_Brincos() const { return *elos(Cadeia::Brincos).provider; }
    data::RecordSet& cds_Brincos() const { return *elos(Cadeia::Brincos).recordSet; }
    data::RecordSetModel& ds_Brincos() const { return *elos(Cadeia::Brincos).model; }

    // ---- anomalies and quality occurrences of the current record, occurrence catalogue
    data::Query& Q_HistoricoAnomalia() const { return *elos(Cadeia::HistoricoAnomalia).query; }
    data::RecordSet& cds_HistoricoAnomalia() const {
        return *elos(Cadeia::HistoricoAnomalia).recordSet;
    }
    data::RecordSetModel& ds_HistoricoAnomalia() const {
        return *elos(Cadeia::HistoricoAnomalia).model;
    }
    data::Query& Q_OcorrenciaQualidade() const { return *elos(Cadeia::OcorrenciaQualidade).query; }
    data::RecordSet& cds_OcorrenciaQualidade() const {
        return *elos(Cadeia::OcorrenciaQualidade).recordSet;
    }
    data::RecordSetModel& ds_OcorrenciaQualidade() const {
        return *elos(Cadeia::OcorrenciaQualidade).model;
    }
    data::RecordSet& cds_Ocorrencia() const { return *elos(Cadeia::Ocorrencia).recordSet; }

    // ---- candidate lists of the DIA and ear-tag columns
    data::RecordSet& cds_Dia() const { return *elos(Cadeia::Dia).recordSet; }
    data::RecordSet& cds_NumeroBrinco() const { return *elos(Cadeia::NumeroBrinco).recordSet; }

    // ---- reference lists of the grids' columns
    data::RecordSet& cdsIdade() const { return *elos(Cadeia::Idade).recordSet; }
    data::RecordSet& CDS_Raca() const { return *elos(Cadeia::Raca).recordSet; }
    data::RecordSet& CDS_Tipificacao() const { return *elos(Cadeia::Tipificacao).recordSet; }
    data::RecordSet& CDS_TipificacaoB() const { return *elos(Cadeia::TipificacaoB).recordSet; }
    data::RecordSet& cdsPontoControle() const { return *elos(Cadeia::PontoControle).recordSet; }

    // ---- single-row readings
    data::Query& Q_Parametros() const { return *Q_Parametros_; }
    data::Query& Q_ParametrosCompraGado() const { return *Q_ParametrosCompraGado_; }

    // ---- configuration read at the opening
    int vVersaoRastreabilidade() const { return vVersaoRastreabilidade_; }
    const QString& vTipoSequenciaAbate() const { return vTipoSequenciaAbate_; }
    const TSiglaRastreabilidade& SiglaRastreabilidade() const { return SiglaRastreabilidade_; }

    // ---- the state the commands share
    // The control point of the last anomaly entered or computed (a new anomaly row starts at
    // it); the current record's stored one after a move. A command's rollback puts it back.
    const QString& vUltimoPontoControle() const { return vUltimoPontoControle_; }
    void anotaPontoControle(const QString& ponto) { vUltimoPontoControle_ = ponto; }

    // The record a reading of the record list returns to; the closing of the list remembers
    // its current record, a command may name another one (0: none).
    double id_registro_abate() const { return id_registro_abate_; }
    void lembraRegistro(double idRegistro) { id_registro_abate_ = idRegistro; }

    // Moving from record to record reads the record's lists again (off while the opening reads
    // the records, and between the checks and the end of a post that changes nothing relevant).
    bool vAtualizarHistoricoAnomalia() const { return vAtualizarHistoricoAnomalia_; }
    // A post that changes nothing relevant: its end reads nothing again.
    void adiaAtualizacaoHistorico() { vAtualizarHistoricoAnomalia_ = false; }
    // The end of a post: true when it was one that changed nothing relevant (the reading is on
    // again, and the post ends there).
    bool retomaAtualizacaoHistorico();

    // The selection column is being marked: moving from record to record reloads nothing and a
    // post keeps the records as they are.
    bool p_MarcouEtiqueta() const { return p_MarcouEtiqueta_; }
    // The record list was read again: a marking that was going on is over.
    void encerraMarcacao() { p_MarcouEtiqueta_ = false; }

    // A copy of one row (anomaly or occurrence) to one of the ticked records is being saved:
    // the rules of a single row skip the questions and the copies of their own.
    bool vInserindoVariasAnomalia() const { return vInserindoVariasAnomalia_; }

    // A command over the ticked records is running (the window waits for it; OperacaoEmLote
    // sets it for its lifetime).
    bool vOperacaoEmLote() const { return vOperacaoEmLote_; }

    // Scoped guards of the flags above: each sets its flag for its own lifetime and puts back
    // what it found.
    class Bandeira {
    public:
        Bandeira(const Bandeira&) = delete;
        Bandeira& operator=(const Bandeira&) = delete;
        ~Bandeira() { *bandeira_ = antes_; }

    protected:
        Bandeira(bool& bandeira, bool valor) : bandeira_(&bandeira), antes_(bandeira) {
            bandeira = valor;
        }

    private:
        bool* bandeira_;
        bool antes_;
    };
    // The selection column being marked (p_MarcouEtiqueta).
    class MarcacaoEtiquetas : public Bandeira {
    public:
        explicit MarcacaoEtiquetas(DetalheLote& d) : Bandeira(d.p_MarcouEtiqueta_, true) {}
    };
    // The record list read without reading each record's lists (vAtualizarHistoricoAnomalia off).
    class LeituraSemHistorico : public Bandeira {
    public:
        explicit LeituraSemHistorico(DetalheLote& d)
            : Bandeira(d.vAtualizarHistoricoAnomalia_, false) {}
    };
    // One row of a bulk copy being saved on one record (vInserindoVariasAnomalia).
    class CopiaDeLinha : public Bandeira {
    public:
        explicit CopiaDeLinha(DetalheLote& d) : Bandeira(d.vInserindoVariasAnomalia_, true) {}
    };

    // The identification checks of a record in edit state (traceability version 2): may set its
    // main reason and vUltimoPontoControle, may refuse it (SilentAbort); they run inside the
    // transaction of the command that calls them (a record post, an anomaly save). The checks'
    // owner hooks them in for its lifetime (an empty function unhooks them).
    void defineVerificacaoIdentificacao(std::function<void(data::RecordSet&)> verificacao) {
        verificaIdentificacao_ = std::move(verificacao);
    }
    // Runs the checks on a record, when the traceability version has them and they are hooked.
    void verificaIdentificacao(data::RecordSet& registro);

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

private:
    friend class OperacaoEmLote; // sets vOperacaoEmLote for its lifetime

    // The query -> provider -> record set (-> model) chains of the window, in the order of the
    // table that builds them.
    enum class Cadeia {
        Brincos,
        HistoricoAnomalia,
        OcorrenciaQualidade,
        Ocorrencia,
        Dia,
        NumeroBrinco,
        Idade,
        Raca,
        Tipificacao,
        TipificacaoB,
        PontoControle,
    };
    const data::DataChain& elos(Cadeia cadeia) const { return cadeias_[size_t(cadeia)]; }
    void montaCadeias();

    void reabreOcorrencias();
    static void reabre(data::RecordSet& recordSet);
    static void postaSeEditando(data::RecordSet& recordSet);

    data::Connection* conn_;
    ContextoLote* listaLotes_;
    VistaDetalhe* vista_ = nullptr;
    std::vector<data::DataChain> cadeias_;
    data::Query* Q_Parametros_ = nullptr;
    data::Query* Q_ParametrosCompraGado_ = nullptr;
    data::Query* Q_SiglaRastreabilidade_ = nullptr;

    int vVersaoRastreabilidade_ = 0;
    QString vTipoSequenciaAbate_;
    TSiglaRastreabilidade SiglaRastreabilidade_;
    QString vUltimoPontoControle_;
    double id_registro_abate_ = 0;
    bool vAtualizarHistoricoAnomalia_ = true;
    bool p_MarcouEtiqueta_ = false;
    bool vInserindoVariasAnomalia_ = false;
    bool vOperacaoEmLote_ = false;
    std::function<void(data::RecordSet&)> verificaIdentificacao_;
    std::vector<std::pair<const void*, RetratoEstado>> estados_;
    // The hooks of this object's handlers on its chains.
    std::vector<data::EventToken> eventos_;
};

// A configuration value converted to an integer or a text; a null value fails the conversion
// with the error the opening stops with.
int configuracaoInteira(const QVariant& valor);
QString configuracaoTexto(const QVariant& valor);

} // namespace korbe::slaughter
