/*
 * Describes the three detail grids as static tables and builds DataGrid columns from them.
 * montaColunas adds the columns in table order, which becomes the order of the grid's columns. It
 * resolves each lookup list by object name among the children of a data object. mostraColunas
 * later finds columns by the component names montaColunas gave them, so it must run after
 * montaColunas on the same table.
 */
#include "slaughter/detail/ColunasDetalhe.h"

#include "platform/data/RecordSet.h"
#include "platform/data/RecordSetModel.h"
#include "platform/ui/DataGrid.h"

#include <QStringList>

#include <stdexcept>
#include <string>

namespace korbe::slaughter {

namespace {

using E = EditorColuna;
using V = VisibilidadeColuna;

// Columns whose rule is ComPermissao or PorBanda stay visible after montaColunas; only a call to
// mostraColunas with that rule hides them.
const ColunaGrade registros[] = {
    {.nome = "cbEtiquetas",
     .campo = "ETIQUETA",
     .titulo = "",
     .largura = 22,
     .editor = E::Marca,
     .semOrdenacao = true,
     .visibilidade = V::ComPermissao},
    {.nome = "DTVGtaSEQUENCIA_ABATE",
     .campo = "SEQUENCIA_ABATE",
     .titulo = "Seq.",
     .largura = 45,
     .somenteLeitura = true},
    // The candidate lists hold only the numbers still free (and the current record's own), and
    // their key is the text shown.
    {.nome = "DTVGtaNUMERO_DIA",
     .campo = "NUMERO_DIA",
     .titulo = "Número DIA",
     .largura = 115,
     .editor = E::Lista,
     .lista = "cds_Dia",
     .chave = "NUMERO_DIA",
     .mostrado = "NUMERO_DIA",
     .listaSoNaEscolha = true},
    {.nome = "DTVGtaNUMERO_BRINCO",
     .campo = "NUMERO_BRINCO",
     .titulo = "Brinco",
     .largura = 115,
     .editor = E::Lista,
     .lista = "cds_NumeroBrinco",
     .chave = "NUMERO_DIA",
     .mostrado = "NUMERO_DIA",
     .listaSoNaEscolha = true},
    {.nome = "grdTipificacaoA",
     .campo = "ID_TIPIFICACAO",
     .titulo = "Destino Banda A",
     .largura = 140,
     .editor = E::Lista,
     .lista = "CDS_Tipificacao",
     .chave = "ID_TIPIFICACAO_GADO",
     .mostrado = "DESCRICAO_TIPIFICACAO",
     .tituloLista = "Descrição",
     .digitavel = true,
     .gravaAoEscolher = true},
    {.nome = "grdTipificacaoB",
     .campo = "ID_TIPIFICACAO_B",
     .titulo = "Destino Banda B",
     .largura = 140,
     .editor = E::Lista,
     .lista = "CDS_TipificacaoB",
     .chave = "ID_TIPIFICACAO_GADO",
     .mostrado = "DESCRICAO_TIPIFICACAO",
     .tituloLista = "Descrição",
     .digitavel = true,
     .gravaAoEscolher = true,
     .visibilidade = V::PorBanda},
    {.nome = "DTVGtaSITUACAO",
     .campo = "SITUACAO",
     .titulo = "Situação",
     .largura = 85,
     .somenteLeitura = true},
    {.nome = "DTVGtaID_LOTE_ABATE", .campo = "ID_LOTE_ABATE", .visibilidade = V::Nunca},
    {.nome = "DTVGtaID_ORDEM_COMPRA_GADO",
     .campo = "ID_ORDEM_COMPRA_GADO",
     .visibilidade = V::Nunca},
    {.nome = "DTVGtaID_REGISTRO_ABATE", .campo = "ID_REGISTRO_ABATE", .visibilidade = V::Nunca},
    {.nome = "DTVGtaColumn1",
     .campo = "SEXO",
     .titulo = "Sexo",
     .largura = 45,
     .editor = E::Opcoes,
     .lista = "M|F"},
    {.nome = "DTVGtaColumn2",
     .campo = "ID_IDADE",
     .titulo = "Idade",
     .largura = 110,
     .editor = E::Lista,
     .lista = "cdsIdade",
     .chave = "ID_IDADE",
     .mostrado = "DESCRICAO"},
    {.nome = "DTVGtaID_RACA",
     .campo = "ID_RACA",
     .titulo = "Raça",
     .largura = 135,
     .editor = E::Lista,
     .lista = "CDS_Raca",
     .chave = "ID_RACA",
     .mostrado = "DESCRICAO"},
    {.nome = "DTVGtaCRACHA", .campo = "CRACHA", .visibilidade = V::Nunca},
};

// The control point column depends on a company setting, and the band column on per-band
// classification; both are toggled later by mostraColunas.
const ColunaGrade anomalias[] = {
    {.nome = "cxGrid1DBTableView1PontoControle",
     .campo = "PONTO_CONTROLE",
     .titulo = "Ponto Controle",
     .largura = 110,
     .editor = E::Lista,
     .lista = "cdsPontoControle",
     .chave = "PONTO_CONTROLE",
     .mostrado = "DESCRICAO",
     .tituloLista = "Descrição",
     .visibilidade = V::ComPontoControle},
    {.nome = "grdBanda",
     .campo = "BANDA",
     .titulo = "Banda",
     .largura = 50,
     .editor = E::Opcoes,
     .lista = "AB|A|B",
     .digitavel = true,
     .visibilidade = V::PorBanda},
    {.nome = "cxGrid1DBTableView1Column1",
     .campo = "MOTIVO_DESCLASSIFICACAO",
     .titulo = "Motivo Desclassificação",
     .largura = 180,
     .maiusculas = true,
     .botaoPesquisa = true},
    {.nome = "cxGrid1DBTableView1Column2",
     .campo = "RESULTADO_CLASSIFICACAO",
     .titulo = "Resultado Desclassificação",
     .largura = 150,
     .somenteLeitura = true},
    {.nome = "cxGrid1DBTableView1Column3",
     .campo = "PROCEDENCIA",
     .titulo = "Procedência",
     .largura = 220,
     .somenteLeitura = true},
};

// The occurrence column shows the catalogue's code of ID_OCORRENCIA_QUALIDADE.
const ColunaGrade ocorrencias[] = {
    {.nome = "OcorrenciaQualidadeDBTVID_REGISTRO_ABATE_OCORRENCIA",
     .campo = "ID_REGISTRO_ABATE_OCORRENCIA",
     .visibilidade = V::Nunca},
    {.nome = "OcorrenciaQualidadeDBTVID_REGISTRO_ABATE",
     .campo = "ID_REGISTRO_ABATE",
     .visibilidade = V::Nunca},
    {.nome = "OcorrenciaQualidadeDBTVBANDA",
     .campo = "BANDA",
     .titulo = "Banda",
     .largura = 60,
     .editor = E::Opcoes,
     .lista = "A|B|AB",
     .digitavel = true},
    {.nome = "OcorrenciaQualidadeDBTVCODIGO",
     .campo = "ID_OCORRENCIA_QUALIDADE",
     .titulo = "Ocorrência",
     .largura = 300,
     .editor = E::Lista,
     .lista = "cds_Ocorrencia",
     .chave = "ID_OCORRENCIA_QUALIDADE",
     .mostrado = "CODIGO",
     .tituloLista = "Código"},
};

// Titles such as "Número DIA" hold non-ASCII characters, so every table string is decoded as
// UTF-8.
QString texto(const char* s) {
    return QString::fromUtf8(s);
}

// An empty title is a title all the same: the header shows nothing rather than the field name.
QString titulo(const char* s) {
    // A null title gives a null QString, while an empty literal gives an empty but non-null
    // QString, so addColumn can tell "no title of its own" from "blank title".
    if (!s)
        return {};
    return *s ? texto(s) : QStringLiteral("");
}

// findChild searches children recursively by object name; the logic_error names the missing list,
// for example "the detail has no lookup list cds_Dia".
data::RecordSet* listaDe(const QObject& dados, const char* nome) {
    auto* lista = dados.findChild<data::RecordSet*>(texto(nome));
    if (!lista)
        throw std::logic_error(std::string("the detail has no lookup list ") + nome);
    return lista;
}

} // namespace

// Each span covers its whole array, so adding an entry to a table adds a column with no other
// change.
const std::span<const ColunaGrade> ColunasRegistros(registros);
const std::span<const ColunaGrade> ColunasAnomalias(anomalias);
const std::span<const ColunaGrade> ColunasOcorrencias(ocorrencias);

void montaColunas(ui::DataGrid& grade, std::span<const ColunaGrade> colunas, const QObject& dados) {
    // The column is added before its editor is set, so a missing lookup list throws with the
    // column already in the grid.
    for (const ColunaGrade& c : colunas) {
        ui::GridColumn* coluna =
            grade.addColumn(texto(c.nome), texto(c.campo), titulo(c.titulo), c.largura);
        switch (c.editor) {
        case E::Texto:
            break;
        case E::Marca:
            // A checked box stores 1 and an unchecked box stores 0.
            coluna->setCheckBox(1, 0);
            break;
        case E::Lista:
            coluna->setLookup(listaDe(dados, c.lista), texto(c.chave), texto(c.mostrado),
                              c.digitavel);
            break;
        case E::Opcoes:
            // Splitting "AB|A|B" gives the items AB, A and B, in that order in the drop-down.
            coluna->setComboItems(texto(c.lista).split(u'|'), c.digitavel);
            break;
        }
        // This clears the data source's lookup for the field after the column's drop-down got its
        // list, so NUMERO_DIA cells show the record's stored text while the drop-down still offers
        // cds_Dia.
        if (c.listaSoNaEscolha)
            grade.dataSource()->setLookup(texto(c.campo), nullptr, {}, {});
        if (c.tituloLista)
            coluna->setListCaption(texto(c.tituloLista));
        if (c.somenteLeitura)
            coluna->setReadOnly(true);
        if (c.gravaAoEscolher)
            coluna->setPostOnChoice(true);
        if (c.semOrdenacao) {
            coluna->setSortable(false);
            coluna->setFilterable(false);
        }
        // Upper case and the search button are set on every column, false included, so each column
        // gets the table's value.
        coluna->setUpperCase(c.maiusculas);
        coluna->setSearchButton(c.botaoPesquisa);
        // Only Nunca columns are hidden here; every other rule starts visible.
        if (c.visibilidade == V::Nunca)
            coluna->setVisible(false);
    }
}

// Only columns whose rule equals `regra` are touched: hiding PorBanda in ColunasAnomalias hides
// grdBanda and nothing else.
void mostraColunas(ui::DataGrid& grade, std::span<const ColunaGrade> colunas,
                   VisibilidadeColuna regra, bool visivel) {
    for (const ColunaGrade& c : colunas)
        if (c.visibilidade == regra)
            grade.column(texto(c.nome))->setVisible(visivel);
}

} // namespace korbe::slaughter
