/*
 * Helpers shared by the detail-window tests. iniciaDemo builds the suite's database, library and
 * prompter and reads the demo day, which every lot lookup and opening then relies on; encerraDemo
 * tears them down in reverse order. All SQL passes through sql(), which logs the failing statement
 * and rethrows. abre logs in, positions a LoteDemo on the lot, creates the detail window over it,
 * binds the lot id to the window's record query and shows it. The other helpers pick lots and
 * records, reseed anomalies, and turn rows or id lists into strings that tests can compare.
 */
#include "DetalheDemo.h"

#include "session/SessionTestSupport.h"

#include "framework/TCF_Global_Form7.h"
#include "platform/data/RecordSet.h"

#include <QCoreApplication>

#include <algorithm>
#include <stdexcept>

namespace korbe::test {

// Every value that sql() returns goes through this, since the tests compare QStrings.
QString std2q(const std::string& s) {
    return QString::fromStdString(s);
}

// Must run before any other helper, since they all dereference db, lib or prompter. The library
// exists before Global_Library is pointed at it, and the demo day is read last, once the database
// is up.
void DetalheDemo::iniciaDemo(const char* prefixo) {
    db = std::make_unique<TestDatabase>(prefixo);
    lib = std::make_unique<TGlobal_Library>();
    Global_Library = lib.get();
    prompter = std::make_unique<ScopedPrompter>();
    // The day is stored as ISO text. Anything unparsable gives an invalid QDate, and the throw
    // below stops the suite before a test runs against an unset day.
    diaDemo =
        QDate::fromString(std2q(db->exec("SELECT DATA FROM KORBE_DEMO.DIA_DEMO")), Qt::ISODate);
    if (!diaDemo.isValid())
        throw std::runtime_error("the demo day is not set");
}

// Reverse of iniciaDemo: the global pointer is cleared before the library it points to is
// destroyed, and the library goes before the database it was configured on.
void DetalheDemo::encerraDemo() {
    prompter.reset();
    Global_Library = nullptr;
    lib.reset();
    db.reset();
}

// Every helper query and each test's set-up or restore statement ends up here.
std::string DetalheDemo::sql(const std::string& text) {
    try {
        return db->exec(text);
    } catch (const std::exception& e) {
        // Logs the statement text with the server's message so a failing test shows which SQL
        // broke; the bare throw rethrows the original exception object unchanged.
        qWarning("%s\n  in: %s", e.what(), text.c_str());
        throw;
    }
}

// Close, configure, open: the session company and user are applied on a fresh session.
// empresaSessao is passed to configure as text.
void DetalheDemo::entra(const QString& usuario, int empresaSessao) {
    conn().close();
    configure(*lib, *db, QString::number(empresaSessao), usuario);
    conn().open();
}

// condicao is spliced in as raw SQL against alias L, inside parentheses so an OR in it cannot
// escape the company and demo-day filters. ORDER BY SEQUENCIA with LIMIT 1 picks the earliest
// matching lot of the day.
double DetalheDemo::lote(int empresa, const QString& condicao) {
    const std::string id =
        sql(QStringLiteral("SELECT L.ID_LOTE_ABATE FROM KORBE_PEC.LOTE_ABATE L "
                           "JOIN KORBE_PEC.ORDEM_COMPRA_GADO OC ON OC.ID_ORDEM_COMPRA_GADO = "
                           "L.ID_ORDEM_COMPRA_GADO "
                           "WHERE OC.CODIGO_EMPRESA = %1 AND L.DATA = (SELECT DATA FROM "
                           "KORBE_DEMO.DIA_DEMO) AND (%2) "
                           "ORDER BY L.SEQUENCIA LIMIT 1")
                .arg(empresa)
                .arg(condicao));
    // An empty result means no lot matched, and the test stops here rather than opening nothing.
    if (id.empty())
        throw std::runtime_error("no demo lot for that condition");
    // The id comes back as text and is parsed to double, the type in which LoteDemo and abre take
    // lot ids.
    return std::stod(id);
}

// Aberta declares lote before janela, so on destruction the window goes first and never outlives
// the lot context it was built on.
Aberta DetalheDemo::abre(const QString& usuario, int empresaSessao, int empresaSelecionada,
                         double idLote, bool entrando) {
    if (entrando)
        entra(usuario, empresaSessao);
    Aberta a;
    // The lot context is created on the module's connection, so it sees the session set up by
    // entra.
    a.lote = std::make_unique<LoteDemo>(conn());
    a.lote->abre(empresaSelecionada, diaDemo, idLote);
    // Permissions are loaded before the window is created, so the permission row is already open
    // when the window is built on the lot.
    a.lote->carregaPermissao();
    a.janela.reset(framework::criaJanela<slaughter::TF_ManutencaoBrincosDetalhe>(*a.lote));
    // The lot id is bound to the record query's parameter after construction but before show, the
    // order in which the lot list opens the window.
    a.janela->Dados()
        .Q_Brincos()
        .paramByName(QStringLiteral("ID_LOTE_ABATE"))
        .setAsInteger(qint64(idLote));
    a.janela->show();
    // Lets the work queued by the opening run before the caller inspects the window.
    QCoreApplication::processEvents();
    return a;
}

Aberta DetalheDemo::abreEm(const QString& usuario, int empresa, double idLote, const QString& id,
                           bool entrando) {
    // The session company and the selected company are the same here.
    Aberta a = abre(usuario, empresa, empresa, idLote, entrando);
    // locate also makes the record current in the grid's record set. Prompts raised by the opening
    // or the move are cleared afterwards so they don't count against the test.
    if (!a.janela->Dados().cds_Brincos().locate(QStringLiteral("ID_REGISTRO_ABATE"), id.toDouble()))
        throw std::runtime_error("record not listed");
    (*prompter)->clear();
    return a;
}

// n is 1-based. OFFSET n-1 skips that many, so n = 1 gives OFFSET 0, the first record by
// SEQUENCIA_ABATE, and n = 41 the forty-first.
QString DetalheDemo::registro(double idLote, int n) {
    return valor(QStringLiteral("SELECT ID_REGISTRO_ABATE FROM KORBE_PEC.REGISTRO_ABATE "
                                "WHERE ID_LOTE_ABATE = %1 ORDER BY SEQUENCIA_ABATE "
                                "OFFSET %2 LIMIT 1")
                     .arg(idLote)
                     .arg(n - 1));
}

// One script, sent in a single sql call: a DELETE of the record's anomalies, then one INSERT per
// line. An empty list only clears them.
void DetalheDemo::poeAnomalias(const QString& id, const QStringList& linhas) {
    QString s =
        QStringLiteral("DELETE FROM KORBE_PEC.HISTORICO_ANOMALIA WHERE ID_REGISTRO_ABATE = %1;")
            .arg(id);
    auto literal = [](const QString& v) {
        // The word NULL passes through unquoted so it becomes SQL NULL; every other value is
        // wrapped in single quotes.
        return v == QLatin1String("NULL") ? v : QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    for (const QString& linha : linhas) {
        // The reason may hold blanks: the point and the band are the last two words.
        QStringList p = linha.split(QLatin1Char(' '));
        // For example "MOTIVO X CUR AB" gives banda "AB" and ponto "CUR", and the remaining words
        // rejoin as reason "MOTIVO X".
        const QString banda = p.takeLast();
        const QString ponto = p.takeLast();
        s += QStringLiteral("INSERT INTO KORBE_PEC.HISTORICO_ANOMALIA (ID_REGISTRO_ABATE, "
                            "MOTIVO_DESCLASSIFICACAO, RESULTADO_CLASSIFICACAO, PONTO_CONTROLE, "
                            "BANDA, MANUAL) VALUES (%1, %2, 'DC', %3, %4, 0);")
                 .arg(id, literal(p.join(QLatin1Char(' '))), literal(ponto), literal(banda));
    }
    // No rows are read back; a failing insert surfaces through sql's log and rethrow.
    sql(s);
}

// Three parts joined by '|': the record row as JSON, its anomaly rows, then its weighing rows,
// each list joined with ';' in id order. COALESCE turns an empty list into an empty part, so a
// before/after comparison still works.
QString DetalheDemo::retrato(const QString& id) {
    return valor(
        QStringLiteral("SELECT (SELECT row_to_json(r)::text FROM KORBE_PEC.REGISTRO_ABATE r "
                       "         WHERE r.ID_REGISTRO_ABATE = %1) || '|' ||"
                       "       COALESCE((SELECT string_agg(row_to_json(h)::text, ';' ORDER BY "
                       "                        h.ID_HISTORICO_ANOMALIA) FROM "
                       "                        KORBE_PEC.HISTORICO_ANOMALIA h"
                       "                  WHERE h.ID_REGISTRO_ABATE = %1), '') || '|' ||"
                       "       COALESCE((SELECT string_agg(row_to_json(p)::text, ';' ORDER BY "
                       "                        p.ID_CARCACA_PESAGEM) FROM "
                       "                        KORBE_PEC.CARCACA_PESAGEM p"
                       "                  WHERE p.ID_REGISTRO_ABATE = %1), '')")
            .arg(id));
}

// Positions are 1-based, so n maps to row n-1.
void DetalheDemo::marca(Aberta& a, const QList<int>& marcados, int atual) {
    data::RecordSet& rs = a.janela->Dados().cds_Brincos();
    {
        // The MarcacaoEtiquetas object lives only in this block: the ticks are posted while it is
        // held, and voltaAoRegistro runs after it is released.
        const slaughter::DetalheLote::MarcacaoEtiquetas marcando(a.dados());
        for (int n : marcados) {
            rs.moveTo(n - 1);
            rs.setFieldValue(QStringLiteral("ETIQUETA"), 1);
            rs.post();
        }
    }
    // The tabs show the rows of the record left current, as after a user's last click.
    a.dados().voltaAoRegistro(rs.valueAt(atual - 1, rs.fieldIndex("ID_REGISTRO_ABATE")));
}

// consulta becomes a subquery whose single column is named x, and the values are aggregated with
// commas in ascending order. An empty result gives '' rather than NULL. Ordering by x follows the
// column's type, so numeric ids sort numerically, as ids() does.
QString DetalheDemo::lista(const QString& consulta) {
    return std2q(sql("SELECT COALESCE(string_agg(x::text, ',' ORDER BY x), '') FROM (" +
                     consulta.toStdString() + ") s(x)"));
}

QString DetalheDemo::ids(data::RecordSet& rs, const QString& campo) {
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.valueAt(r, rs.fieldIndex(campo)).toString();
    std::sort(out.begin(), out.end(),
              [](const QString& a, const QString& b) { return a.toDouble() < b.toDouble(); });
    return out.join(QLatin1Char(','));
}

} // namespace korbe::test
