/*
 * Prints label-layout templates: it finds the workstation's printer resolution, loads the layout's
 * query and the template for that resolution, then runs the query with the caller's parameters and
 * sends one filled template per row to the port. The parameter list does two jobs. It owns the
 * records, and GetParam matches them by name without regard to case, both to check the query's
 * parameters and to bind them. Layout lookups, parameter checks and the run itself all raise
 * ErroRotina or pass on data errors; none of them returns false.
 */
#include "labels/ParametrosEtiqueta.h"

#include "framework/SharedRoutines.h"
#include "labels/ImpressaoEtiqueta.h"
#include "labels/LayoutEtiqueta.h"
#include "labels/ModeloEtiqueta.h"
#include "platform/data/Query.h"
#include "platform/data/ValueText.h"
#include "session/GlobalLibrary.h"

#include <QProgressBar>

namespace korbe::labels {

namespace {

// At most the current company's row for this workstation is expected; when there is none, the
// resolution code stays "1".
const char* const ResolucaoSql = " select B.RESOLUCAO_IMPRESSORA_ZEBRA \n"
                                 "   from korbe_pcp.parametro_balanca b \n"
                                 "  where b.codigo_empresa = pkg_korbe.get_empresa() \n"
                                 "    and b.estacao = :estacao ";

// Only layouts flagged NOVO_LAYOUT = 1 are found. Column 0 is the query, and columns 1 to 3 are
// the templates for resolution codes "1" to "3".
const char* const ModeloSql =
    "SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi \n"
    "  FROM KORBE_VEN.LAYOUT_EXP L \n"
    " WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP \n"
    "   AND L.NOVO_LAYOUT = 1 ";

QString vazio(const QString& id, const QString& campo) {
    return QStringLiteral("O campo ") + campo + QStringLiteral(" do Layout Etiqueta (") + id +
           QStringLiteral(") está vazio. Por favor verifique.");
}

} // namespace

// The returned index is the record's position, so the first Add returns 0 and the third returns 2.
int TParametrosEtiquetaList::Add(std::unique_ptr<TParametrosEtiqueta> Value) {
    itens_.push_back(std::move(Value));
    return int(itens_.size()) - 1;
}

// Both sides are upper-cased, so "lote" finds a record named "Lote". With duplicate names, the
// earliest added record wins.
TParametrosEtiqueta* TParametrosEtiquetaList::GetParam(const QString& ParamName) const {
    const QString procurado = ParamName.toUpper();
    for (const auto& p : itens_) {
        if (p->nome.toUpper() == procurado)
            return p.get();
    }
    return nullptr;
}

bool TParametrosEtiquetaList::ImprimeEtiquetas(const QString& Porta, const QString& SQL,
                                               QProgressBar* Gauge, double LayoutId) const {
    data::Connection& conexao = mainConnection();
    const QString id = QString::fromLatin1(data::shortestDouble(LayoutId));

    QString codigo = QStringLiteral("1");
    {
        data::Query q(conexao, QString::fromLatin1(ResolucaoSql));
        q.paramByName(QStringLiteral("estacao")).setAsString(NomeEstacao());
        q.open();
        if (!q.isEmpty())
            codigo = q.field(0).asString();
    }

    QString textoSql;
    QString modelo;
    {
        data::Query q(conexao, QString::fromLatin1(ModeloSql));
        q.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setAsFloat(LayoutId);
        q.open();
        if (q.isEmpty())
            throw ErroRotina(QStringLiteral("Layout Etiqueta (") + id +
                             QStringLiteral(") não localizado. Por favor verifique."));
        textoSql = q.field(0).asString();
        // The stored query must hold more than control characters even when the caller supplies
        // SQL, because the override is applied only after this check.
        if (aparaControles(textoSql).isEmpty())
            throw ErroRotina(vazio(id, QStringLiteral("Comando SQL")));
        static const char* const dpi[] = {"203 dpi", "300 dpi", "600 dpi"};
        // The resolution code picks the template column. For example, code "2" matches i = 1,
        // reads field 2 (the 300 dpi column), and an empty value is reported as "Código ZPL 300
        // dpi".
        for (int i = 0; i < 3; ++i) {
            if (codigo != QString::number(i + 1))
                continue;
            modelo = q.field(i + 1).asString();
            if (aparaControles(modelo).isEmpty())
                throw ErroRotina(vazio(id, QStringLiteral("Código ZPL ") + QLatin1String(dpi[i])));
        }
        if (!SQL.isEmpty())
            textoSql = SQL;
    }

    // From here on the layout's use is recorded and the gauge hidden, whatever happens.
    const auto termina = [&] {
        SetarDataUtilizacao(LayoutId);
        if (Gauge)
            Gauge->hide();
    };
    try {
        data::Query consulta(conexao, textoSql);
        // Bound as the caller declared them, as the layouts' queries were written.
        consulta.setTypedParams(true);
        // Every parameter is checked before any is bound, so an unknown name fails before the
        // query gets any value.
        for (int i = 0; i < consulta.paramCount(); ++i) {
            const QString nome = consulta.param(i).name();
            if (!GetParam(nome))
                throw ErroRotina(QStringLiteral("Parâmetro (") + nome +
                                 QStringLiteral(") informado no SQL do Layout de Etiqueta (") + id +
                                 QStringLiteral(") não previsto na Rotina de Impressão"));
        }
        // GetParam cannot return null here, because the loop above has already rejected every
        // unmatched name.
        for (int i = 0; i < consulta.paramCount(); ++i) {
            data::Param& p = consulta.param(i);
            const TParametrosEtiqueta* registro = GetParam(p.name());
            p.setDataType(registro->tipoDados);
            p.setValue(registro->valor);
        }

        consulta.open();
        // The template is split once and then reused for every row.
        const ModeloEtiqueta etiqueta(modelo);
        if (Gauge) {
            Gauge->show();
            Gauge->setMaximum(1);
            Gauge->setValue(0);
        }
        // Each row is filled from the query's current record and sent on its own, so a failure
        // partway through leaves the earlier labels already sent.
        for (; !consulta.eof(); consulta.next()) {
            EnviaImpressora(etiqueta.preenche(consulta), Porta);
            if (Gauge)
                Gauge->setValue(Gauge->value() + 1);
        }
    } catch (...) {
        // The use date is still recorded and the gauge hidden when printing fails. A
        // std::exception raised while doing so is dropped, so the original error is the one
        // rethrown.
        try {
            termina();
        } catch (const std::exception&) {
            // the first failure is the one the user must see
        }
        throw;
    }
    // On success, termina runs exactly once, here, outside the try.
    termina();
    return true;
}

} // namespace korbe::labels
