#pragma once

#include "framework/PesquisaGlobal.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>

#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;

namespace korbe::data {
class Connection;
class Provider;
class Query;
class RecordSet;
class RecordSetModel;
} // namespace korbe::data

namespace korbe::ui {
class DataGrid;
}

namespace Ui {
class TF_PesquisaGlobal_kb;
}

namespace korbe::framework {

// The search dialog: the rows of a caller's SELECT in a grid, narrowed by a field, an operator
// and a search text, sorted by the grid's headers; OK returns one value of the chosen row.
//
// With PacketRecord = -1 every row is fetched once and searched and sorted in memory (the
// filter follows the typing); any other value makes every search and sort ask the database
// again (the WHERE and ORDER BY of ComandoPesquisa), searching on Enter or "&Localizar".
class TF_PesquisaGlobal_kb : public QDialog {
    Q_OBJECT
public:
    TF_PesquisaGlobal_kb(data::Connection& connection, QWidget* parent = nullptr);
    ~TF_PesquisaGlobal_kb() override;

    // Shows the dialog modally on SQL and returns the value of the result field (1-based) of
    // the chosen row, or a null QVariant when the user cancels. DefaultField and
    // DefaultOperator are 1-based positions in the field and operator lists; OrderField names
    // a column to sort by at the start (empty for none). A statement the database refuses is
    // shown in the error box and the dialog opens with an empty grid.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style, int PacketRecord, const QString& OrderField);

    // Every value of the row chosen by the last OK (empty after a cancel).
    const QVariantList& LinhaEscolhida() const { return linhaEscolhida_; }
    // The same values as texts, as the grid shows them (numbers in digits).
    const QStringList& LinhaEscolhidaTexto() const { return textoEscolhido_; }

    // Dialog state.
    QStringList Campos; // the statement's captions
    QString Select;     // the statement without them
    int Tag = 0;        // 1 with the search panel shown
    bool emMemoria() const { return packetRecord_ == -1; }

    // Components.
    QFrame* Panel1;
    QLineEdit* Word_Search;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;
    ui::DataGrid* cxGrid1DBTableView1;
    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QToolButton* B_Localiza;
    QToolButton* B_Tabela;
    QAction* Localizar1; // "&Localizar" F3
    QAction* OK1;        // "OK" Enter
    QAction* Cancela1;   // "Cancela" Esc
    QMenu* PopupMenu1;   // the window's menu
    QAction* Pesquisar1; // "Localizar" (Enter in the search box)
    QMenu* PopupMenu2;   // the search box's menu

    data::Query* qryPesquisa;
    data::Provider* dsp;
    data::RecordSet* cdsPesquisa;
    data::RecordSetModel* dtsPesquisa;

    // Handlers.
    void B_OKClick();
    void B_CancelaClick();
    void B_LocalizaClick();
    void Pesquisar1Click();
    void OK1Click() { B_OKClick(); }
    void Cancela1Click() { B_CancelaClick(); }
    void Localizar1Click() { B_LocalizaClick(); }
    void Word_SearchChange();
    void Word_SearchKeyDown(int Key);
    void cxGrid1DBTableView1DataControllerSortingChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void FormShow();
    virtual void FormClose();

private:
    CaixaPesquisa caixa() const;
    void reabre();
    void criaColunas();

    std::unique_ptr<Ui::TF_PesquisaGlobal_kb> ui_;
    ComandoPesquisa comandoBanco_;
    int packetRecord_ = -1;
    QVariantList linhaEscolhida_;
    QStringList textoEscolhido_;
    int resultField_ = 1;
};

} // namespace korbe::framework
