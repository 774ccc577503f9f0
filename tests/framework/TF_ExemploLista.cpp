/*
 * Builds the example list window over forms_demo.animal. The constructor places the generated form
 * in the client area and gives the main query an optionally filtered statement and its write-back
 * flags. It also loads the breed list that both the breed filter and the grid's lookup column
 * read, and sets up the grid and its printout. A search through Panel1 calls Panel1Param to fill
 * the four parameters before the main table is opened. paramCount and afterOpenCount count those
 * hooks, and every post is applied to the database at once.
 */
#include "TF_ExemploLista.h"

#include "framework/TkbFiltro.h"
#include "platform/data/DataChain.h"
#include "platform/data/RecordSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GridPrinter.h"
#include "platform/ui/LookupComboBox.h"
#include "platform/ui/StyleSheet.h"
#include "ui_TF_ExemploLista.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

using namespace korbe;

TF_ExemploLista::TF_ExemploLista(data::Connection& connection, QWidget* parent)
    : TCF_EntryGrid7(connection, parent), ui_(std::make_unique<Ui::TF_ExemploLista>()) {
    ui_->setupUi(ClientArea);
    setWindowTitle(QStringLiteral("Animais Abatidos"));
    defineTamanhoCliente(640, 380);
    Panel1 = ui_->Panel1;
    cbRaca = ui_->cbRaca;
    edDataAbate = ui_->edDataAbate;
    edCracha = ui_->edCracha;
    cbSexo = ui_->cbSexo;
    gridAnimais = ui_->gridAnimais;

    // Each filter is optional: a NULL parameter makes its clause true, and the CAST gives the
    // parameter a type even when it is NULL. CRACHA is a prefix, so "B" matches B-01 and B-02.
    Main_QRY->setSql(QStringLiteral(
        "SELECT a.id_animal, a.cracha, a.sexo, a.id_raca, r.descricao descricao_raca, "
        "a.data_abate, a.etiqueta, a.peso "
        "FROM forms_demo.animal a LEFT JOIN forms_demo.raca r ON r.id_raca = a.id_raca "
        "WHERE (CAST(:ID_RACA AS numeric) IS NULL OR a.id_raca = :ID_RACA) "
        "AND (CAST(:DATA AS date) IS NULL OR a.data_abate = :DATA) "
        "AND (CAST(:CRACHA AS text) IS NULL OR a.cracha LIKE :CRACHA || '%') "
        "AND (CAST(:SEXO AS text) IS NULL OR a.sexo = :SEXO) "
        "ORDER BY a.id_animal"));
    // The token keeps the handler connected after each open. ID_ANIMAL becomes the key, and
    // DESCRICAO_RACA, which comes from the join, loses its provider flags and is not written back.
    chaves_ = Main_QRY->afterOpen.connect([](data::Query& q) {
        SetFlagKey(q, {QStringLiteral("ID_ANIMAL")});
        SetFlagField(q, {QStringLiteral("DESCRICAO_RACA")}, {});
    });
    // Posts are written to this table only; the joined raca table is never updated.
    Main_DSP->setTableName(QStringLiteral("forms_demo.animal"));

    // The breed list: the provider keeps no name, and no model is needed.
    data::DataChain(connection, this,
                    QStringLiteral("SELECT id_raca, descricao FROM forms_demo.raca "
                                   "ORDER BY descricao"),
                    {QStringLiteral("Q_Raca"), {}, QStringLiteral("cds_Raca"), {}})
        .assignTo(Q_Raca, dsp_Raca, cds_Raca);
    // The combo shows the breed's DESCRICAO and keeps its ID_RACA as the key value that
    // Panel1Param reads.
    cbRaca->setListSource(cds_Raca, QStringLiteral("ID_RACA"), QStringLiteral("DESCRICAO"));

    Panel1->ValtornaOptions().setMainTable(Main_CDS);
    Panel1->ValtornaOptions().setHintButton(QStringLiteral("Localiza os animais"));
    // The panel's search calls this hook first, so the parameters are set before Main_CDS opens.
    Panel1->OnParam = [this](framework::TkbFiltro&) { Panel1Param(); };

    auto* g = gridAnimais;
    auto* chk = g->addColumn(QStringLiteral("cbEtiqueta"), QStringLiteral("ETIQUETA"),
                             QStringLiteral(""), 24);
    // A check box column whose checked value is 1 and unchecked value is 0.
    chk->setCheckBox(1, 0);
    chk->setSortable(false);
    chk->setFilterable(false);
    g->addColumn(QStringLiteral("gridAnimaisID_ANIMAL"), QStringLiteral("ID_ANIMAL"),
                 QStringLiteral("Código"), 60)
        ->setReadOnly(true);
    g->addColumn(QStringLiteral("gridAnimaisCRACHA"), QStringLiteral("CRACHA"),
                 QStringLiteral("Crachá"), 80);
    g->addColumn(QStringLiteral("gridAnimaisSEXO"), QStringLiteral("SEXO"), QStringLiteral("Sexo"),
                 50)
        ->setComboItems({QStringLiteral("M"), QStringLiteral("F")});
    auto* raca = g->addColumn(QStringLiteral("gridAnimaisID_RACA"), QStringLiteral("ID_RACA"),
                              QStringLiteral("Raça"), 140);
    // The cell holds ID_RACA and shows the description. Because setPostOnChoice posts as soon as a
    // breed is chosen, and Main_CDSAfterPost applies updates, the choice reaches the table
    // immediately.
    raca->setLookup(cds_Raca, QStringLiteral("ID_RACA"), QStringLiteral("DESCRICAO"), true);
    raca->setPostOnChoice(true);
    g->addColumn(QStringLiteral("gridAnimaisDATA_ABATE"), QStringLiteral("DATA_ABATE"),
                 QStringLiteral("Data do Abate"), 100)
        ->setDateEditor();
    g->addColumn(QStringLiteral("gridAnimaisPESO"), QStringLiteral("PESO"), QStringLiteral("Peso"),
                 70);
    // Hidden, so it appears neither in the grid nor in the PrintGrid report.
    g->addColumn(QStringLiteral("gridAnimaisDESCRICAO_RACA"), QStringLiteral("DESCRICAO_RACA"),
                 QStringLiteral("Descrição"), 100)
        ->setVisible(false);
    g->setColumnsFillWidth(true);
    g->setDataSource(Main_DTS);

    PrintGrid->setGrid(g);
    PrintGrid->setTitle(QStringLiteral("Animais Abatidos"));
    // B_Localiza forwards to the panel's button, so the tool bar and the panel run the same
    // search.
    connect(B_Localiza, &QToolButton::clicked, Panel1->Button, &QToolButton::click);
}

TF_ExemploLista::~TF_ExemploLista() = default;

// The base runs first; the grid's style and the breed list are set up after it.
void TF_ExemploLista::FormCreate() {
    TCF_EntryGrid7::FormCreate();
    gridAnimais->applyStyleSheet(ui::StyleSheet::standard());
    cds_Raca->open();
}

// cbSexo's index 0 stands for any sex and becomes a null string, so the SEXO clause is skipped. A
// date edit with no date passes a null date.
void TF_ExemploLista::Panel1Param() {
    ++paramCount;
    Main_QRY->paramByName(QStringLiteral("ID_RACA")).setValue(cbRaca->keyValue());
    Main_QRY->paramByName(QStringLiteral("DATA")).setValue(edDataAbate->date());
    Main_QRY->paramByName(QStringLiteral("CRACHA")).setAsString(edCracha->text());
    Main_QRY->paramByName(QStringLiteral("SEXO"))
        .setAsString(cbSexo->currentIndex() > 0 ? cbSexo->currentText() : QString());
}

// The base's handler runs before the count, so afterOpenCount only counts opens that reached this
// point.
void TF_ExemploLista::Main_CDSAfterOpen(data::RecordSet& DataSet) {
    TCF_EntryGrid7::Main_CDSAfterOpen(DataSet);
    ++afterOpenCount;
}

void TF_ExemploLista::Main_CDSAfterPost(data::RecordSet& DataSet) {
    TCF_EntryGrid7::Main_CDSAfterPost(DataSet);
    // Applied after every post, so each edited row is sent to the database at once and changeCount
    // falls back to zero. A write the server refuses is handed to the reconcile dialog.
    Main_CDS->applyUpdates();
}
