#include "DetalheDemo.h"

#include "session/SessionTestSupport.h"

#include "framework/TCF_Global_Form7.h"
#include "platform/data/RecordSet.h"

#include <QCoreApplication>

#include <algorithm>
#include <stdexcept>

namespace korbe::test {

QString std2q(const std::string& s) {
    return QString::fromStdString(s);
}

void DetalheDemo::iniciaDemo(const char* prefixo) {
    db = std::make_unique<TestDatabase>(prefixo);
    lib = std::make_unique<TGlobal_Library>();
    Global_Library = lib.get();
    prompter = std::make_unique<ScopedPrompter>();
    diaDemo =
        QDate::fromString(std2q(db->exec("SELECT DATA FROM KORBE_DEMO.DIA_DEMO")), Qt::ISODate);
    if (!diaDemo.isValid())
        throw std::runtime_error("the demo day is not set");
}

void DetalheDemo::encerraDemo() {
    prompter.reset();
    Global_Library = nullptr;
    lib.reset();
    db.reset();
}

std::string DetalheDemo::sql(const std::string& text) {
    try {
        return db->exec(text);
    } catch (const std::exception& e) {
        qWarning("%s\n  in: %s", e.what(), text.c_str());
        throw;
    }
}

void DetalheDemo::entra(const QString& usuario, int empresaSessao) {
    conn().close();
    configure(*lib, *db, QString::number(empresaSessao), usuario);
    conn().open();
}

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
    if (id.empty())
        throw std::runtime_error("no demo lot for that condition");
    return std::stod(id);
}

Aberta DetalheDemo::abre(const QString& usuario, int empresaSessao, int empresaSelecionada,
                         double idLote) {
    entra(usuario, empresaSessao);
    Aberta a;
    a.lote = std::make_unique<LoteDemo>(conn());
    a.lote->abre(empresaSelecionada, diaDemo, idLote);
    a.lote->carregaPermissao();
    a.janela.reset(framework::createForm<slaughter::TF_ManutencaoBrincosDetalhe>(*a.lote));
    a.janela->Q_Brincos->paramByName(QStringLiteral("ID_LOTE_ABATE")).setAsInteger(qint64(idLote));
    a.janela->show();
    QCoreApplication::processEvents();
    return a;
}

void DetalheDemo::marca(Aberta& a, const QList<int>& marcados, int atual) {
    data::RecordSet& rs = *a.janela->cds_Brincos;
    a.dados().p_MarcouEtiqueta = true;
    for (int n : marcados) {
        rs.moveTo(n - 1);
        rs.setFieldValue(QStringLiteral("ETIQUETA"), 1);
        rs.post();
    }
    a.dados().p_MarcouEtiqueta = false;
    rs.moveTo(atual - 1);
}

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
