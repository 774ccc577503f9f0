#pragma once

#include <span>

class QObject;

namespace korbe::ui {
class DataGrid;
}

namespace korbe::slaughter {

// Which rule of the window's opening shows or hides a column.
enum class VisibilidadeColuna {
    Sempre,
    Nunca,           // keys the rules read, never shown
    ComPermissao,    // the user may edit the traceability data
    PorBanda,        // the company classifies each band on its own
    ComPontoControle // the company records the control point of an anomaly
};

enum class EditorColuna {
    Texto,
    Marca, // check box storing 1 / 0
    Lista, // drop-down of a lookup list's rows
    Opcoes // drop-down of fixed items
};

// One column of a grid of the detail window, as the grid is built from it.
struct ColunaGrade {
    const char* nome;             // the column's component name
    const char* campo;            // the record set's field
    const char* titulo = nullptr; // null: the column has no title of its own
    int largura = 64;
    EditorColuna editor = EditorColuna::Texto;
    // Lista: the component name of the lookup list among the detail's data, its key and shown
    // fields. Opcoes: the items, separated by '|'.
    const char* lista = nullptr;
    const char* chave = nullptr;
    const char* mostrado = nullptr;
    const char* tituloLista = nullptr; // the drop-down list's column title
    bool somenteLeitura = false;
    bool digitavel = false;       // a value may be typed, not only chosen
    bool gravaAoEscolher = false; // the record is posted as soon as a value is chosen
    bool semOrdenacao = false;    // neither sorted nor filtered by its title
    bool maiusculas = false;      // typed text goes in upper case
    bool botaoPesquisa = false;   // a search button (F3) asks for the value
    // The lookup list serves the drop-down only: the cells show the record's own text.
    bool listaSoNaEscolha = false;
    VisibilidadeColuna visibilidade = VisibilidadeColuna::Sempre;
};

// The three grids: the lot's records, the current record's anomalies, its quality occurrences.
extern const std::span<const ColunaGrade> ColunasRegistros;
extern const std::span<const ColunaGrade> ColunasAnomalias;
extern const std::span<const ColunaGrade> ColunasOcorrencias;

// Adds the columns to a grid whose data source is set; lookup lists are found by name among the
// children of `dados`. A list that is not there is a programming error (std::logic_error).
void montaColunas(ui::DataGrid& grade, std::span<const ColunaGrade> colunas, const QObject& dados);
// Shows or hides the columns of a grid that follow one rule.
void mostraColunas(ui::DataGrid& grade, std::span<const ColunaGrade> colunas,
                   VisibilidadeColuna regra, bool visivel);

} // namespace korbe::slaughter
