#include "labels/LayoutEtiqueta.h"

#include "platform/data/ValueText.h"
#include "platform/print/PrinterPort.h"

namespace korbe::labels {

namespace {

const char* const CamposSql = R"(SELECT /*PRG# 7570*/ R.ORDEM ORDEM_REGISTRO,
       L.ID_LAYOUT_EXP_CAMPO,
       L.ID_LAYOUT_EXP_REGISTRO,
       L.ORDEM,
       L.TIPO,
       L.FORMATO,
       L.TAMANHO,
       L.CONTEUDO,
       L.NOME
  FROM KORBE_VEN.LAYOUT_EXP_CAMPO L
  JOIN KORBE_VEN.LAYOUT_EXP_REGISTRO R ON R.ID_LAYOUT_EXP_REGISTRO = L.ID_LAYOUT_EXP_REGISTRO
 WHERE R.ID_LAYOUT_EXP = :ID_LAYOUT_EXP
 ORDER BY R.ORDEM, L.ORDEM)";

// 'text' with inner quotes doubled. An empty text is Oracle's '' - null - so it is written as
// NULL: TO_CHAR with a null format gives null, as the layouts expect.
QString literal(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("NULL");
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

bool isCharacterColumn(const data::FieldDef& def) {
    // bpchar, varchar, text, name
    return def.kind == data::FieldKind::String &&
           (def.typeOid == 1042 || def.typeOid == 1043 || def.typeOid == 25 || def.typeOid == 19);
}

} // namespace

QString aparaControles(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

LayoutEtiqueta::LayoutEtiqueta(data::Connection& connection, const print::CodePage& codePage)
    : Q_Campos(connection, QString::fromUtf8(CamposSql)), paginaCodigo_(codePage) {
    Q_Campos.setObjectName(QStringLiteral("Q_Campos"));
}

void LayoutEtiqueta::abreCampos(double idLayout) {
    Q_Campos.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setAsFloat(idLayout);
    Q_Campos.open();
}

void LayoutEtiqueta::MontaCampoLayout(const data::DataSet& Q_SQL) {
    const QString C = Q_Campos.fieldByName(QStringLiteral("CONTEUDO")).asString();
    const QString F = literal(Q_Campos.fieldByName(QStringLiteral("FORMATO")).asString());
    const QString W = Q_Campos.fieldByName(QStringLiteral("TAMANHO")).asString();
    const QString N = Q_Campos.fieldByName(QStringLiteral("ORDEM_REGISTRO")).asString();
    const QString alias = QStringLiteral(") AS X") + N;
    const bool primeiro = TempSQL.isEmpty();
    QString inicio = primeiro ? QStringLiteral("SELECT ") : QStringLiteral(", ");

    QString peca;
    if (Q_Campos.fieldByName(QStringLiteral("TIPO")).asString() != QLatin1String("V")) {
        peca = QStringLiteral("RPAD(") + literal(C) + QStringLiteral(", ") + W + alias;
        if (!primeiro)
            inicio.prepend(QChar(13));
    } else {
        // Found regardless of case, written as the server named it (an unquoted alias of the
        // layout's query is lower case there), quotes doubled.
        const data::Field& coluna = Q_SQL.fieldByName(C);
        const QString nome = data::quoteIdentifier(coluna.serverName());
        switch (coluna.kind()) {
        case data::FieldKind::Int32:
        case data::FieldKind::Double:
            peca = QStringLiteral("RPAD(TRIM(TO_CHAR(") + nome + QStringLiteral(", ") + F +
                   QStringLiteral(", 'NLS_NUMERIC_CHARACTERS='',.''')), ") + W + alias;
            break;
        case data::FieldKind::DateTime:
            peca = QStringLiteral("RPAD(TO_CHAR(") + nome + QStringLiteral(" , ") + F +
                   QStringLiteral("), ") + W + alias;
            break;
        default:
            if (isCharacterColumn(coluna.def()))
                peca = QStringLiteral("RPAD(") + nome + QStringLiteral(", ") + W + alias;
            break;
        }
        if (peca.isEmpty())
            return; // a kind the label does not print
    }
    // The statement is kept as the workstation's code page can hold it.
    TempSQL = paginaCodigo_.toUnicode(paginaCodigo_.fromUnicode(TempSQL + inicio + peca));
}

QString LayoutEtiqueta::sqlFinal(const QString& S) const {
    // The server wants a name for the sub-select (ETQ); nothing refers to it.
    if (TempSQL.isEmpty())
        return QStringLiteral("SELECT NULL LINHA FROM (") + S + QStringLiteral(") ETQ");
    return TempSQL + QStringLiteral("   FROM (") + S + QStringLiteral(") ETQ");
}

QStringList LayoutEtiqueta::linhas(const data::DataSet& resultado) {
    QStringList saida;
    if (resultado.fieldCount() == 0)
        return saida;
    // The register of a column: its name up to the first "_".
    auto registro = [](QStringView nome) {
        const qsizetype sublinhado = nome.indexOf(QLatin1Char('_'));
        return sublinhado < 0 ? nome : nome.left(sublinhado);
    };
    QString pendente;
    QStringView chaveAtual = registro(resultado.field(0).name());
    for (int i = 0; i < resultado.fieldCount(); ++i) {
        const data::Field& f = resultado.field(i);
        const QString texto = f.asString();
        const QStringView chave = registro(f.name());
        if (chave != chaveAtual) {
            saida << aparaControles(pendente);
            pendente = texto;
        } else {
            pendente += texto;
        }
        chaveAtual = chave;
    }
    saida << aparaControles(pendente);
    return saida;
}

void LayoutEtiqueta::escreve(print::PrinterPort& porta, const QStringList& linhas) const {
    QString texto;
    for (const QString& l : linhas)
        texto += l + QStringLiteral("\r\n");
    porta.write(paginaCodigo_.fromUnicode(texto));
}

} // namespace korbe::labels
