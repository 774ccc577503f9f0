// The search dialog: the captions taken from a lookup statement, and the WHERE and ORDER BY it
// adds around that statement from what the user picks and types.
#include "Fuzz.h"

#include "framework/PesquisaGlobal.h"
#include "platform/data/Query.h"
#include "platform/data/ValueText.h"

using namespace korbe;
using namespace korbe::framework;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList partes = fuzz::pedacos(data, size);
    const QString sql = partes.value(0);
    const QString digitado = partes.value(1);
    const unsigned escolha = size > 0 ? data[size - 1] : 0u;

    // Captions: each once, none with a double quote; removing them never adds text.
    const CamposPesquisa c = ExtraiCampos(sql);
    for (int i = 0; i < c.Campos.size(); ++i) {
        FUZZ_CHECK(!c.Campos[i].contains(QLatin1Char('"')));
        FUZZ_CHECK_EQ(c.Campos.indexOf(c.Campos[i]), i);
    }
    FUZZ_CHECK(c.Select.size() <= sql.size());
    if (!sql.contains(QLatin1Char('"'))) {
        FUZZ_CHECK(c.Campos.isEmpty());
        FUZZ_CHECK_EQ(c.Select, sql);
    }

    // What the dialog adds to a statement: the search value only ever as the parameter
    // VALOR, every caption as one quoted identifier, whatever the captions and the text hold.
    QStringList captions = c.Campos;
    if (captions.isEmpty())
        captions << partes.value(2);
    const QString coluna = captions.at(int(escolha % unsigned(captions.size())));
    const QString operador =
        OperadoresPesquisa().at(int(escolha % unsigned(OperadoresPesquisa().size())));
    const auto caixa = CaixaPesquisa(escolha / 16 % 3);

    ComandoPesquisa comando(QStringLiteral("SELECT 1 \"X\""), partes.value(3));
    comando.defineFiltro(coluna, caixa, operador, digitado);
    QList<QPair<QString, Qt::SortOrder>> ordem;
    for (const QString& n : std::as_const(captions))
        ordem.append({n, ordem.size() % 2 ? Qt::DescendingOrder : Qt::AscendingOrder});
    comando.defineOrdenacao(ordem);

    const QString texto = comando.texto();
    QStringList nomes;
    const QByteArray preparado = data::translateNamedParams(texto, &nomes);
    FUZZ_CHECK(nomes == QStringList{QStringLiteral("VALOR")});
    FUZZ_CHECK(preparado.contains(data::quoteIdentifier(coluna).toUtf8()));
    const Comparacao p = Predicado(operador, digitado);
    FUZZ_CHECK_EQ(comando.valor().toString(), p.valor);
    // A statement kept in memory, sorted by a caption of the user's grid.
    const QString emMemoria = ComandoEmMemoria(c.Select, coluna);
    if (!coluna.trimmed().isEmpty())
        FUZZ_CHECK(emMemoria.endsWith(NomeDeOrdenacao(coluna)));
    return 0;
}
