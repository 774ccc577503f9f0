/*
 * Simulates one plant workstation against the shared slaughter day. The constructor loads company
 * 1's lots of the day and, per lot, the DIA numbers of its GTA that have no slaughter record,
 * opens the lot list only for the renumbering station, then opens the detail window on a random
 * lot. roda draws weighted commands and hands each to executa, which answers questions Yes, sorts
 * the prompts into done, refused or failed, cancels pending edits and reopens a lot after any
 * message or every 25 counted commands. Commands act through the window's buttons and record sets,
 * ticking rows with marca; deletion and labels then run the stress-schema CLAUSULA_IN check, and
 * relata prints the tallies.
 */
#include "EstacaoTrabalho.h"

#include "anomalies/OcorrenciasQualidade.h"
#include "framework/TF_Mensagem7.h"
#include "platform/data/Error.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/print/PortTable.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/LookupComboBox.h"
#include "slaughter/detail/SelecaoRegistros.h"
#include "slaughter/lots/FabricaListaLotes.h"
#include "slaughter/lots/TF_ManutencaoBrincos.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace korbe::bench {

namespace {

// Field names of the anomaly and occurrence record sets; BANDA is used by both.
const QString Ponto = QStringLiteral("PONTO_CONTROLE");
const QString Banda = QStringLiteral("BANDA");
const QString Motivo = QStringLiteral("MOTIVO_DESCLASSIFICACAO");

// One anomaly row as typed: point, band and reason texts, set as strings.
struct AnomaliaDigitada {
    const char* ponto;
    const char* banda;
    const char* motivo;
};
// Rows a user types in the anomaly grid: reasons visible at their point.
const AnomaliaDigitada Anomalias[] = {{"DIF", "A", "HEMATOMA"},
                                      {"FIN", "B", "CONTUSAO"},
                                      {"CAL", "AB", "LESAO VACINAL"},
                                      {"DIF", "B", "ABSCESSO"},
                                      {"FIN", "AB", "CISTICERCOSE"}};

} // namespace

EstacaoTrabalho::EstacaoTrabalho(int numero, const std::string& servidor, const QString& usuario,
                                 const QDate& dia, bool reorganiza, unsigned semente)
    : numero_(numero), dia_(dia), reorganiza_(reorganiza), acaso_(semente),
      bancada_(servidor, usuario) {
    print::PortTable::reload();
    // Every modal the prompter routes here is taken as a TF_Mensagem7; any other dialog type makes
    // the reference dynamic_cast throw std::bad_cast.
    bancada_.prompter->onModal = [](QDialog& d) {
        // The label run's port prompt: the network printer of the port table.
        auto& m = dynamic_cast<framework::TF_Mensagem7&>(d);
        m.show();
        m.ComboBox1->setCurrentText(QStringLiteral("COM1"));
        m.SpeedButton1->click();
        return m.result();
    };
    data::Connection& c = bancada_.lib.DBXConnection;
    // Company 1's lots of the day in sequence order, each with the GTA of the lowest-numbered
    // receipt of its purchase order.
    data::Query lotes(c,
                      QStringLiteral("SELECT L.ID_LOTE_ABATE, G.ID_GTA FROM KORBE_PEC.LOTE_ABATE "
                                     "L JOIN KORBE_PEC.ORDEM_COMPRA_GADO OC USING "
                                     "(ID_ORDEM_COMPRA_GADO) JOIN KORBE_PEC.GTA G ON "
                                     "G.ID_RECEBIMENTO_GADO = (SELECT MIN(R.ID_RECEBIMENTO_GADO) "
                                     "FROM KORBE_PEC.RECEBIMENTO_GADO R WHERE "
                                     "R.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO) WHERE "
                                     "OC.CODIGO_EMPRESA = 1 AND L.DATA = :DIA ORDER BY "
                                     "L.SEQUENCIA"));
    lotes.paramByName(QStringLiteral("DIA")).setAsDate(dia_);
    lotes.open();
    // Prepared once, then closed and reopened with each lot's GTA; yields the DIA numbers of that
    // GTA still unused by any slaughter record.
    data::Query livres(c, QStringLiteral("SELECT D.NUMERO_DIA FROM KORBE_PEC.DIA D WHERE D.ID_GTA "
                                         "= :GTA AND NOT EXISTS (SELECT 1 FROM "
                                         "KORBE_PEC.REGISTRO_ABATE R WHERE R.ID_DIA = D.ID_DIA)"));
    for (; !lotes.eof(); lotes.next()) {
        // Lot ids are kept as doubles from asFloat; numeroDia looks the map up with asFloat of the
        // same field, so the keys match exactly.
        const double lote = lotes.fieldByName(QStringLiteral("ID_LOTE_ABATE")).asFloat();
        lotes_ << lote;
        livres.close();
        livres.paramByName(QStringLiteral("GTA")).setValue(lotes.fieldByName("ID_GTA").value());
        livres.open();
        // A lot whose GTA has no free numbers gets no map entry at all.
        for (; !livres.eof(); livres.next())
            documentosLivres_[lote] << livres.fieldByName(QStringLiteral("NUMERO_DIA")).asString();
    }
    // Thrown here so that abreLote never takes a modulo by a zero lot count.
    if (lotes_.isEmpty())
        throw std::runtime_error("no lots on the stress day");
    // Only the renumbering station opens the lot list; it is filled for company 1 and the day with
    // a search, so reorganizaDia finds it populated.
    if (reorganiza_) {
        std::unique_ptr<QDialog> criada = slaughter::criaJanelaListaLotes();
        listaLotes_.reset(qobject_cast<slaughter::TF_ManutencaoBrincos*>(criada.release()));
        listaLotes_->show();
        listaLotes_->findChild<ui::LookupComboBox*>(QStringLiteral("DBLookupComboBoxEmpresa"))
            ->setKeyValue(1);
        listaLotes_->findChild<ui::DateEdit*>(QStringLiteral("cxDateEditDataAbate"))->setDate(dia_);
        listaLotes_->B_Localiza->click();
    }
    abreLote();
}

// The detail window is released first, then the lot list, reversing the default member destruction
// order; both go before bancada_, which was constructed earlier.
EstacaoTrabalho::~EstacaoTrabalho() {
    janela_.reset();
    listaLotes_.reset();
}

// The old window is closed before the new one opens, so one station never holds two detail
// windows; the counter of commands since opening restarts.
void EstacaoTrabalho::abreLote() {
    janela_.reset();
    // E.g. 8 lots and a draw of 13: 13 % 8 = 5 picks the sixth lot.
    const double lote = lotes_.at(int(acaso_() % unsigned(lotes_.size())));
    janela_ = bancada_.abre(dia_.toString(Qt::ISODate).toStdString(), lote);
    desdeAbertura_ = 0;
}

// Tries up to 30 random rows; moving cds_Brincos is what makes `lista` follow, so its count is
// read after each move. Returns -1 on an empty lot or when no row with list rows turns up.
int EstacaoTrabalho::linhaCom(data::RecordSet& lista) {
    data::RecordSet& rs = janela_->Dados().cds_Brincos();
    for (int tentativa = 0; tentativa < 30; ++tentativa) {
        const int l = linhaAoAcaso();
        if (l < 0)
            return -1;
        rs.moveTo(l);
        if (lista.recordCount() > 0)
            return l;
    }
    return -1;
}

// Processing events lets the tab switch take effect before buttons are checked with oferecido.
void EstacaoTrabalho::mostraAba(QWidget* aba) {
    janela_->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentWidget(aba);
    QCoreApplication::processEvents();
}

// Visible relative to its own top-level window, so the check holds for offscreen windows too.
bool EstacaoTrabalho::oferecido(QAbstractButton* botao) {
    return botao->isEnabled() && botao->isVisibleTo(botao->window());
}

int EstacaoTrabalho::linhaAoAcaso() {
    const int n = janela_->Dados().cds_Brincos().recordCount();
    return n == 0 ? -1 : int(acaso_() % unsigned(n));
}

// Duplicates are dropped, so the list can be shorter than `quantas`; with 0 it is empty.
QList<int> EstacaoTrabalho::linhasAoAcaso(int quantas) {
    QList<int> linhas;
    for (int i = 0; i < quantas; ++i) {
        const int l = linhaAoAcaso();
        if (l >= 0 && !linhas.contains(l))
            linhas << l;
    }
    return linhas;
}

// All ticks are cleared first, so an empty `linhas` leaves nothing ticked. The posts run while a
// MarcacaoEtiquetas object lives over the window's data; it ends at the closing brace, before the
// current row is set.
void EstacaoTrabalho::marca(const QList<int>& linhas, int atual) {
    data::RecordSet& rs = janela_->Dados().cds_Brincos();
    janela_->Selecao().b_DesmarcarTodosClick();
    {
        const slaughter::DetalheLote::MarcacaoEtiquetas marcando(janela_->Dados());
        for (int l : linhas) {
            rs.moveTo(l);
            rs.setFieldValue(QStringLiteral("ETIQUETA"), 1);
            rs.post();
        }
    }
    rs.moveTo(atual);
}

// Anchored at the start: a text is expected when it begins with one of these prefixes, whatever
// follows.
bool EstacaoTrabalho::recusaEsperada(const QString& texto) {
    // Rules of the record and anomaly grids, permissions, and rows other workstations changed
    // or hold.
    static const QRegularExpression esperadas(QStringLiteral(
        "^(Atenção|Idade não permitida|Opreração não Permitida|Esta Anomalia não "
        "pode ser Excluida|Anomalia já informada|Usuário sem permissão|Erro:Usuário "
        "sem permissão|Erro:Não há reorganização|Erro:A reorganização .* não pode ser "
        "desfeita|Erro:A última reorganização .* não alterou|O registro foi alterado|"
        "É necessário selecionar|O DIA .* já existe|Este Motivo já foi Informado)"));
    return esperadas.match(texto).hasMatch();
}

void EstacaoTrabalho::executa(const char* tipo, const std::function<bool()>& comando) {
    test::ScriptedPrompter& p = *bancada_.prompter;
    // Records of the previous command are cleared so only this command's prompts are judged.
    p.clear();
    p.fallback = ui::Answer::Yes; // every question of the commands is answered Yes
    QStringList mensagens;
    bool feito = false;
    QElapsedTimer t;
    t.start();
    try {
        // A false result means the command was not offered: nothing is counted, timed or reread
        // and desdeAbertura_ stays. SilentAbort counts as done with no message; any other
        // exception adds its text.
        feito = comando();
    } catch (const data::SilentAbort&) {
        feito = true;
    } catch (const std::exception& e) {
        feito = true;
        mensagens << data::errorText(e);
    }
    // Time is taken before processEvents, so queued event handling is not charged to the command.
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents();
    if (!feito)
        return;
    // Confirmations, "Deseja" questions and success notices are left out; every other prompt text
    // is a message.
    for (const test::ScriptedPrompter::Record& r : p.records)
        if (r.kind != ui::PromptKind::Confirmation && !r.text.startsWith(QLatin1String("Deseja")) &&
            !r.text.endsWith(QLatin1String("com sucesso!"), Qt::CaseInsensitive) &&
            !r.text.endsWith(QLatin1String("com Sucesso!")))
            mensagens << r.text;
    // Time is added whatever the outcome, so ms covers refused and failed runs too.
    Contagem& c = contagens_[tipo];
    c.ms += ms;
    bool releia = false;
    if (mensagens.isEmpty()) {
        ++c.feitas;
    } else if (std::all_of(mensagens.begin(), mensagens.end(), recusaEsperada)) {
        ++c.recusadas;
        for (const QString& m : mensagens)
            ++recusas_[QString::fromLatin1(tipo) + QStringLiteral(": ") + m];
        releia = true;
    } else {
        ++c.falhas;
        for (const QString& m : mensagens)
            ++falhas_[QString::fromLatin1(tipo) + QStringLiteral(": ") + m];
        releia = true;
    }
    // A refused post stays in edit; the list is read again after a refusal and now and then, as
    // a user does (F5 or reopening), so the window sees the others' work.
    data::RecordSet& rs = janela_->Dados().cds_Brincos();
    // Pending edits in the three record sets are cancelled so the next command starts in Browse.
    if (rs.state() != data::RecordState::Browse)
        rs.cancel();
    if (janela_->Dados().cds_HistoricoAnomalia().state() != data::RecordState::Browse)
        janela_->Dados().cds_HistoricoAnomalia().cancel();
    if (janela_->Dados().cds_OcorrenciaQualidade().state() != data::RecordState::Browse)
        janela_->Dados().cds_OcorrenciaQualidade().cancel();
    // The counter advances only when no reread is due; 25 quiet commands in a row reopen a lot.
    if (releia || ++desdeAbertura_ >= 25)
        abreLote();
}

// The commands -------------------------------------------------------------------------------

bool EstacaoTrabalho::destino() {
    // Returns false only when the lot has no rows.
    const int l = linhaAoAcaso();
    if (l < 0)
        return false;
    data::RecordSet& rs = janela_->Dados().cds_Brincos();
    rs.moveTo(l);
    // One draw picks band A or B with equal odds, a second picks typification 3 to 6.
    static const int destinos[] = {3, 4, 5, 6};
    const bool bandaB = acaso_() % 2 == 1;
    rs.setFieldValue(bandaB ? QStringLiteral("ID_TIPIFICACAO_B") : QStringLiteral("ID_TIPIFICACAO"),
                     destinos[acaso_() % 4]);
    rs.post();
    return true;
}

bool EstacaoTrabalho::idade() {
    const int l = linhaAoAcaso();
    if (l < 0)
        return false;
    data::RecordSet& rs = janela_->Dados().cds_Brincos();
    rs.moveTo(l);
    // Age id drawn from 1 to 5.
    rs.setFieldValue(QStringLiteral("ID_IDADE"), int(1 + acaso_() % 5));
    rs.post();
    return true;
}

bool EstacaoTrabalho::numeroDia() {
    const int l = linhaAoAcaso();
    if (l < 0)
        return false;
    data::RecordSet& rs = janela_->Dados().cds_Brincos();
    rs.moveTo(l);
    // operator[] inserts an empty list for a lot not in the map, which then forces "Sem DIA".
    const QStringList& livres =
        documentosLivres_[rs.fieldByName(QStringLiteral("ID_LOTE_ABATE")).asFloat()];
    // "Sem DIA", or the document of an animal of the lot still in the pens.
    const QString numero = livres.isEmpty() || acaso_() % 2 == 0
                               ? QStringLiteral("Sem DIA")
                               : livres.at(int(acaso_() % unsigned(livres.size())));
    rs.setFieldValue(QStringLiteral("NUMERO_DIA"), numero);
    rs.post();
    return true;
}

bool EstacaoTrabalho::anomalia(bool emLote) {
    mostraAba(janela_->findChild<QWidget*>(QStringLiteral("tabAnomalias")));
    // Batch mode draws 2 to 7 rows (fewer after duplicates) and makes the first current; single
    // mode uses one random row with nothing ticked.
    const QList<int> linhas = linhasAoAcaso(emLote ? 2 + int(acaso_() % 6) : 0);
    const int atual = emLote ? (linhas.isEmpty() ? -1 : linhas.first()) : linhaAoAcaso();
    if (atual < 0 ||
        !oferecido(janela_->findChild<QToolButton*>(QStringLiteral("b_adicionaAnomalia"))))
        return false;
    marca(linhas, atual);
    janela_->findChild<QToolButton*>(QStringLiteral("b_adicionaAnomalia"))->click();
    data::RecordSet& rs = janela_->Dados().cds_HistoricoAnomalia();
    // When the add button leaves no row in Insert, the command still counts as run and executa
    // judges any message it raised.
    if (rs.state() != data::RecordState::Insert)
        return true;
    // One of the five typed rows, chosen uniformly.
    const AnomaliaDigitada& a = Anomalias[acaso_() % std::size(Anomalias)];
    rs.fieldByName(Ponto).setAsString(QString::fromLatin1(a.ponto));
    rs.fieldByName(Banda).setAsString(QString::fromLatin1(a.banda));
    rs.fieldByName(Motivo).setAsString(QString::fromLatin1(a.motivo));
    janela_->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
    return true;
}

bool EstacaoTrabalho::removeAnomalia(bool emLote) {
    return removeDaLista(janela_->findChild<QWidget*>(QStringLiteral("tabAnomalias")),
                         janela_->Dados().cds_HistoricoAnomalia(),
                         janela_->findChild<QToolButton*>(QStringLiteral("b_excluiAnomalia")),
                         emLote);
}

// Removes a row of the tab's list: the current record has one; for the command over the
// ticked records it is one of them, with others at random.
bool EstacaoTrabalho::removeDaLista(QWidget* aba, data::RecordSet& rs, QAbstractButton* exclui,
                                    bool emLote) {
    // The list is read for the current record found by linhaCom, after the tab is shown.
    mostraAba(aba);
    const int atual = linhaCom(rs);
    if (atual < 0)
        return false;
    // Batch mode draws 1 to 6 rows and puts the current one first if missing, so it is always
    // ticked.
    QList<int> linhas = linhasAoAcaso(emLote ? 1 + int(acaso_() % 6) : 0);
    if (emLote && !linhas.contains(atual))
        linhas.prepend(atual);
    marca(linhas, atual);
    // After marca the list follows `atual` again; if it came back empty or the button is not
    // offered, nothing is deleted.
    if (rs.recordCount() == 0 || !oferecido(exclui))
        return false;
    // A random row of the list is made current before the delete button is clicked.
    rs.moveTo(int(acaso_() % unsigned(rs.recordCount())));
    exclui->click();
    return true;
}

bool EstacaoTrabalho::ocorrencia(bool emLote) {
    mostraAba(janela_->findChild<QWidget*>(QStringLiteral("tabOcorrencias")));
    // Same row choice as anomalia: 2 to 7 draws in batch mode, else one row with nothing ticked.
    const QList<int> linhas = linhasAoAcaso(emLote ? 2 + int(acaso_() % 6) : 0);
    const int atual = emLote ? (linhas.isEmpty() ? -1 : linhas.first()) : linhaAoAcaso();
    if (atual < 0 ||
        !oferecido(janela_->findChild<QToolButton*>(QStringLiteral("btnInserirOcorrencias"))))
        return false;
    marca(linhas, atual);
    janela_->findChild<QToolButton*>(QStringLiteral("btnInserirOcorrencias"))->click();
    data::RecordSet& rs = janela_->Dados().cds_OcorrenciaQualidade();
    if (rs.state() != data::RecordState::Insert)
        return true;
    // Band A, B or AB and occurrence id 1 to 4; the value-changed handler is then called directly
    // before the save button is clicked.
    static const char* const bandas[] = {"A", "B", "AB"};
    rs.fieldByName(Banda).setAsString(QString::fromLatin1(bandas[acaso_() % 3]));
    rs.fieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).setValue(int(1 + acaso_() % 4));
    janela_->Ocorrencias().OcorrenciaQualidadeDBTVCODIGOPropertiesEditValueChanged();
    janela_->findChild<QToolButton*>(QStringLiteral("btnSalvarOcorrencia"))->click();
    return true;
}

bool EstacaoTrabalho::removeOcorrencia(bool emLote) {
    return removeDaLista(janela_->findChild<QWidget*>(QStringLiteral("tabOcorrencias")),
                         janela_->Dados().cds_OcorrenciaQualidade(),
                         janela_->findChild<QToolButton*>(QStringLiteral("btnExcluirOcorrencias")),
                         emLote);
}

bool EstacaoTrabalho::exclui() {
    // Records that were not weighed: a weighed one stops the deletion with its message.
    data::RecordSet& rs = janela_->Dados().cds_Brincos();
    QList<int> linhas;
    // Up to 20 draws, stopping at two rows; a null or zero ID_CARCACA_PESAGEM counts as not
    // weighed. valueAt reads without moving the current record.
    for (int tentativa = 0; tentativa < 20 && linhas.size() < 2; ++tentativa) {
        const int l = linhaAoAcaso();
        if (l < 0)
            break;
        const QVariant pesagem = rs.valueAt(l, rs.fieldIndex(QStringLiteral("ID_CARCACA_PESAGEM")));
        if ((pesagem.isNull() || pesagem.toDouble() == 0) && !linhas.contains(l))
            linhas << l;
    }
    if (linhas.isEmpty() ||
        !oferecido(janela_->findChild<QToolButton*>(QStringLiteral("b_Exclui"))))
        return false;
    marca(linhas, linhas.first());
    janela_->findChild<QToolButton*>(QStringLiteral("b_Exclui"))->click();
    // Checked right after the deletion, while this session still holds its CLAUSULA_IN rows.
    confereClausulaIn();
    return true;
}

bool EstacaoTrabalho::moveSequencia() {
    // Direction is drawn before the row, so each command takes two draws even when the lot is
    // empty.
    const bool adianta = acaso_() % 2 == 0;
    QToolButton* botao = adianta ? janela_->findChild<QToolButton*>(QStringLiteral("b_AdiantaSeq"))
                                 : janela_->findChild<QToolButton*>(QStringLiteral("b_RetardaSeq"));
    const int l = linhaAoAcaso();
    if (l < 0)
        return false;
    janela_->Dados().cds_Brincos().moveTo(l);
    if (!oferecido(botao))
        return false;
    botao->click();
    return true;
}

bool EstacaoTrabalho::etiquetas() {
    // One to three draws; the port prompt of the label run is answered by the onModal handler set
    // in the constructor.
    const QList<int> linhas = linhasAoAcaso(1 + int(acaso_() % 3));
    if (linhas.isEmpty() ||
        !oferecido(janela_->findChild<QToolButton*>(QStringLiteral("b_Imprime"))))
        return false;
    marca(linhas, linhas.first());
    janela_->findChild<QToolButton*>(QStringLiteral("b_Imprime"))->click();
    confereClausulaIn();
    return true;
}

bool EstacaoTrabalho::reorganizaDia(bool desfaz) {
    // Reached only when reorganiza_ is set, the only case in which listaLotes_ is created and
    // these kinds are added to roda.
    slaughter::TF_ManutencaoBrincos& w = *listaLotes_;
    QToolButton* botao = desfaz
                             ? w.findChild<QToolButton*>(QStringLiteral("b_DesfazerReorganizacao"))
                             : w.findChild<QToolButton*>(QStringLiteral("b_Reorganizar"));
    w.B_Localiza->click(); // undo is offered after a search that finds a reorganization
    if (!oferecido(botao))
        return false;
    botao->click();
    return true;
}

// Sends the station number and every CLAUSULA_IN row the session sees as "CHAVE:NUMERO"; a null
// NUMERO leaves just the key and colon.
void EstacaoTrabalho::confereClausulaIn() {
    data::Query q(bancada_.lib.DBXConnection,
                  QStringLiteral("SELECT STRESS.CONFERE_CLAUSULA(:ESTACAO, ARRAY(SELECT C.CHAVE || "
                                 "':' || COALESCE(CAST(C.NUMERO AS TEXT), '') FROM "
                                 "KORBE.CLAUSULA_IN C))"));
    q.paramByName(QStringLiteral("ESTACAO")).setAsInteger(numero_);
    q.open();
}

// The run ------------------------------------------------------------------------------------

void EstacaoTrabalho::roda(int segundos) {
    // One command kind: its report name, its weight in the draw and the call that runs it.
    struct Tipo {
        const char* nome;
        int peso;
        std::function<bool()> comando;
    };
    std::vector<Tipo> tipos = {
        {"destino", 14, [this] { return destino(); }},
        {"idade", 6, [this] { return idade(); }},
        {"DIA", 6, [this] { return numeroDia(); }},
        {"anomalia", 10, [this] { return anomalia(false); }},
        {"anomalia removida", 8, [this] { return removeAnomalia(false); }},
        {"anomalias em lote", 4, [this] { return anomalia(true); }},
        {"anomalias removidas em lote", 3, [this] { return removeAnomalia(true); }},
        {"ocorrencia", 6, [this] { return ocorrencia(false); }},
        {"ocorrencia removida", 5, [this] { return removeOcorrencia(false); }},
        {"ocorrencias em lote", 3, [this] { return ocorrencia(true); }},
        {"ocorrencias removidas em lote", 2, [this] { return removeOcorrencia(true); }},
        {"exclusao", 2, [this] { return exclui(); }},
        {"sequencia", 8, [this] { return moveSequencia(); }},
        {"etiquetas", 4, [this] { return etiquetas(); }},
    };
    // Base weights sum to 81; the two reorganization kinds bring the total to 93.
    if (reorganiza_) {
        tipos.push_back({"reorganizacao", 6, [this] { return reorganizaDia(false); }});
        tipos.push_back({"desfazer reorganizacao", 6, [this] { return reorganizaDia(true); }});
    }
    int total = 0;
    for (const Tipo& t : tipos)
        total += t.peso;
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < qint64(segundos) * 1000) {
        // E.g. total 81, draw 22: 22 - 14 (destino) = 8, 8 - 6 (idade) = 2, and 2 < 6 picks DIA.
        // The clock is checked only between commands, so a run can overrun by one command.
        int sorteio = int(acaso_() % unsigned(total));
        for (const Tipo& t : tipos) {
            if (sorteio < t.peso) {
                executa(t.nome, t.comando);
                break;
            }
            sorteio -= t.peso;
        }
    }
}

void EstacaoTrabalho::relata(std::FILE* saida) const {
    // Maps iterate in key order, so kinds and texts print sorted.
    for (const auto& [tipo, c] : contagens_)
        std::fprintf(saida, "CONTA %ld %ld %ld %.1f %s\n", c.feitas, c.recusadas, c.falhas, c.ms,
                     tipo.c_str());
    // Newlines become spaces so each message stays on one report line for the coordinating
    // process.
    auto linha = [](QString texto) { return texto.replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    for (const auto& [texto, n] : recusas_)
        std::fprintf(saida, "RECUSA %d %s\n", n, qPrintable(linha(texto)));
    for (const auto& [texto, n] : falhas_)
        std::fprintf(saida, "FALHA %d %s\n", n, qPrintable(linha(texto)));
    std::fflush(saida);
}

} // namespace korbe::bench
