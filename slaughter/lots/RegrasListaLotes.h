#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

class QObject;

namespace korbe::data {
class Connection;
class Param;
class Query;
} // namespace korbe::data

namespace korbe::slaughter {

// The lot list's statements and the rules of the day-wide slaughter sequence: who may renumber
// a day, when a day may be renumbered, whether it has a renumbering to undo, and the renumbering
// and its undo themselves. No window: the lot list passes its selected date and company, shows
// the commands as these rules say and asks the questions.
class RegrasListaLotes {
public:
    // The lot query; EMPRESA (float) and DATA (date) come from the selectors.
    static const char* const LotesSql;
    // Companies the user may choose (KORBE.PERMISSAO_EMPRESA = 1).
    static const char* const EmpresaSql;
    // Lots of a date (DATA_ABATE) and company (EMPRESA) that still have traced animals to
    // slaughter.
    static const char* const VerificaAbateSql;
    // The user's (USUARIO) permission row.
    static const char* const VerificaPermissaoSql;
    // One row per record of the date and company changed by a day-wide reorganization.
    static const char* const VerificaSequenciaOrganizadaSql;
    static const char* const ReorganizaSeqSql;
    static const char* const DesfazerReorganizacaoSql;

    // The statements run on `conexao`; their queries are children of `dono`.
    RegrasListaLotes(data::Connection& conexao, QObject* dono);

    // A company as the statements bind it: a float, or null when none is chosen.
    static void ligaEmpresa(data::Param& p, const QVariant& empresa);

    // Reads the user's permission row, which stays open for the detail window.
    void lePermissao(const QString& usuario);
    data::Query& linhaPermissao() const { return *Q_VerificaPermissao; }
    // The user may edit the traceability data (VISUALIZA_RASTREABILIDADE = 1).
    bool permitido() const { return permitido_; }

    // Nothing checked about a day stands (a search starts, the date or the company changed).
    void esqueceDia() { abateTerminado_ = false; }
    // Checks whether the traced slaughter of the listed date has finished for the company (no
    // lot there still has traced animals to slaughter) and remembers the answer.
    bool verificaAbate(const QDate& listada, const QVariant& empresa);
    // The day has a day-wide reorganization that can be undone.
    bool possuiReorganizacao(const QDate& dia, const QVariant& empresa);
    // The two sequence commands are offered: a date and a company selected, the last check of
    // the day found its traced slaughter finished, and the user may edit and holds
    // PERMITE_REORGANIZAR_SEQ_ABATE.
    bool ofereceSequencia(const QDate& dia, const QVariant& empresa) const;

    // The server's day-wide renumbering of the slaughter sequence and its undo; each commits by
    // itself. The server's refusal propagates as the data layer's error.
    void reorganiza(const QDate& dia, const QVariant& empresa);
    void desfazReorganizacao(const QDate& dia, const QVariant& empresa);

private:
    void executa(data::Query& comando, const QDate& dia, const QVariant& empresa);

    data::Query* Q_VerificaAbate;
    data::Query* Q_VerificaPermissao;
    data::Query* Q_VerificaSequenciaOrganizada;
    data::Query* Q_ReorganizaSeq;
    data::Query* Q_DesfazerReorganizacaoSequencia;
    bool permitido_ = false;
    // The last check of the listed date found its traced slaughter finished (false while a
    // search has not answered, after a failed one, without a company).
    bool abateTerminado_ = false;
};

} // namespace korbe::slaughter
