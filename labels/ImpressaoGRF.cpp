/*
 * Sends GRF graphics files stored in the database to a printer port and logs each send. The
 * windows' grids come from the statements below; their SELECIONADO column is the state that
 * marking and sending share. MarcaPacotesDoLayout and MarcaLinhas set that column.
 * EnviaArquivosGRF then sends each ticked row: it resolves the port through DestinoGRF, reads
 * ARQUIVO with ArqGrfSql, writes it, records STATUS on the row and inserts a log row. PORT.INI
 * keeps the port chosen on the workstation between runs.
 */
#include "labels/ImpressaoGRF.h"

#include "labels/ImpressaoEtiqueta.h"
#include "platform/data/Error.h"
#include "platform/data/Query.h"
#include "platform/data/RecordSet.h"
#include "platform/print/CodePage.h"
#include "platform/print/PrinterPort.h"
#include "platform/ui/Prompter.h"
#include "session/GlobalLibrary.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>

#include <stdexcept>

namespace korbe::labels {

// SELECIONADO starts at 0 for every package. The ID_PACOTE_GRF order is what
// MarcaPacotesDoLayout's single walk relies on.
const char* const GrfSql = "SELECT 0 SELECIONADO,\n"
                           "       P.*\n"
                           "FROM KORBE_PCP.PACOTE_GRF P\n"
                           "ORDER BY P.ID_PACOTE_GRF";

// Only layouts whose ids are listed in KORBE.CLAUSULA_IN under this key are returned.
const char* const LayoutSql = "SELECT ID_LAYOUT_EXP, DESCRICAO\n"
                              "  FROM KORBE_VEN.LAYOUT_EXP\n"
                              " WHERE ID_LAYOUT_EXP IN (SELECT NUMERO\n"
                              "                           FROM KORBE.CLAUSULA_IN\n"
                              "                          WHERE CHAVE = 99)\n"
                              " ORDER BY ID_LAYOUT_EXP";

// Ordered by ID_PACOTE_GRF like GrfSql, so the two can be walked together.
const char* const ExpGrfSql = "SELECT ID_PACOTE_GRF\n"
                              "  FROM KORBE_VEN.LAYOUT_EXP_GRF\n"
                              " WHERE ID_LAYOUT_EXP IN (SELECT NUMERO\n"
                              "                           FROM KORBE.CLAUSULA_IN\n"
                              "                          WHERE CHAVE = 99)\n"
                              " ORDER BY ID_PACOTE_GRF";

// Files start ticked (1), and STATUS starts as 254 blanks.
const char* const GrfItemSql =
    "SELECT 1 SELECIONADO, G.ID_ARQUIVOS_GRF, g.nome_arquivo, lpad(' ', 254) status\n"
    "      ,P.DESCRICAO DESCRICAO_PACOTE\n"
    "  FROM KORBE_PCP.ARQUIVOS_GRF G\n"
    "      ,KORBE_PCP.PACOTE_GRF   P\n"
    " WHERE P.ID_PACOTE_GRF = G.ID_PACOTE_GRF\n"
    "   AND G.ID_PACOTE_GRF  IN (SELECT NUMERO\n"
    "                             FROM KORBE.CLAUSULA_IN\n"
    "                            WHERE CHAVE = 1)\n"
    "ORDER BY P.ID_PACOTE_GRF";

// The content of one file, by the id that enviaArquivo binds.
const char* const ArqGrfSql = "SELECT ARQUIVO\n"
                              "FROM KORBE_PCP.ARQUIVOS_GRF \n"
                              "WHERE ID_ARQUIVOS_GRF = :ID_ARQUIVOS_GRF";

// The server fills the key, who sent the package and when (DATA_IMPRESSAO, USUARIO_IMPRESSAO).
const char* const LogEnvioSql =
    "INSERT INTO korbe_pcp.arquivos_grf_impressao\n"
    "       (id_arquivos_grf, descricao_pacote, nome_arquivo, estacao_trabalho, porta_impressao)\n"
    "VALUES (:id_arquivos_grf, :descricao_pacote, :nome_arquivo, :estacao_trabalho,\n"
    "        :porta_impressao)";

namespace {

const QString Selecionado = QStringLiteral("SELECIONADO");

} // namespace

QString ArquivoPortaIni() {
    const QString pasta = qEnvironmentVariable("KORBE_PORTA_INI_DIR");
    // When the variable is unset or empty, the process's current folder is used.
    return QDir(pasta.isEmpty() ? QDir::currentPath() : pasta).filePath(QStringLiteral("PORT.INI"));
}

bool ExistePortaIni() {
    return QFile::exists(ArquivoPortaIni());
}

QString LePortaIni() {
    QFile f(ArquivoPortaIni());
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()).toStdString());
    // Only the first line counts, cut at LF and then at CR, so CRLF files read the same. For
    // example, "[PORTA] LPT1" loses 7 characters to " LPT1" and trims to "LPT1".
    QByteArray linha = f.readAll();
    const qsizetype fim = linha.indexOf('\n');
    if (fim >= 0)
        linha.truncate(fim);
    const qsizetype cr = linha.indexOf('\r');
    if (cr >= 0)
        linha.truncate(cr);
    return print::CodePage().toUnicode(linha).mid(7).trimmed();
}

void GravaPortaIni(const QString& Porta) {
    // QSaveFile replaces the file only on commit, so a failed write leaves the previous file in
    // place. No line break is written.
    QSaveFile f(ArquivoPortaIni());
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(print::CodePage().fromUnicode(QStringLiteral("[PORTA] ") + Porta)) < 0 ||
        !f.commit())
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()).toStdString());
}

print::PortTarget DestinoGRF(const QString& Porta) {
    // These two names are matched exactly, untrimmed, before any parsing.
    if (Porta == QLatin1String("TSPRN") || Porta == QLatin1String("PRN")) {
        print::PortTarget t;
        t.kind = print::PortTarget::Kind::CupsDefault;
        return t;
    }
    try {
        // Only a network address is taken from the parse. Any other kind, or text that does not
        // parse, goes on to the port table with Porta untrimmed.
        const print::PortTarget t = print::PortTable::parseTarget(Porta.trimmed());
        if (t.kind == print::PortTarget::Kind::Network)
            return t;
    } catch (const std::runtime_error&) {
        // Not an address: a name of the port table or a path.
    }
    return print::PortTable::current().resolve(Porta);
}

void MarcaPacotesDoLayout(data::RecordSet& Q_Grf, data::Query& Q_ExpGRF) {
    const QString id = QStringLiteral("ID_PACOTE_GRF");
    Q_Grf.disableControls();
    // Controls come back on, and Q_Grf returns to its first row, on every exit, including an
    // exception from edit or post.
    const auto retoma = qScopeGuard([&Q_Grf] {
        Q_Grf.enableControls();
        Q_Grf.first();
    });
    Q_Grf.first();
    Q_ExpGRF.first();
    // Q_ExpGRF moves on only after a match, with ids compared as strings. For example, Q_Grf 1,2,3
    // with Q_ExpGRF 2,3 ticks rows 2 and 3.
    while (!Q_Grf.eof()) {
        if (!Q_ExpGRF.eof() &&
            Q_Grf.fieldByName(id).asString() == Q_ExpGRF.fieldByName(id).asString()) {
            Q_Grf.edit();
            Q_Grf.setFieldValue(Selecionado, 1);
            Q_Grf.post();
            Q_ExpGRF.next();
        }
        Q_Grf.next();
    }
}

void MarcaLinhas(data::RecordSet& RecordSet, const QList<int>& Linhas, Marcacao Como) {
    // The field index is looked up once; each row in Linhas is a record set position.
    const int campo = RecordSet.fieldIndex(Selecionado);
    for (int linha : Linhas) {
        RecordSet.moveTo(linha);
        RecordSet.edit();
        const bool marcado = RecordSet.value(campo).toInt() == 1;
        // With Inverte, 1 becomes 0 and any other value, 0 or null, becomes 1.
        const int valor = Como == Marcacao::Todos    ? 1
                          : Como == Marcacao::Nenhum ? 0
                                                     : (marcado ? 0 : 1);
        RecordSet.setValue(campo, valor);
        RecordSet.post();
    }
}

namespace {

// An invalid QVariant leaves SELECIONADO as it was and writes only the status.
void marcaLinha(data::RecordSet& itens, const QVariant& selecionado, const QString& status) {
    itens.edit();
    if (selecionado.isValid())
        itens.setFieldValue(Selecionado, selecionado);
    itens.setFieldValue(QStringLiteral("STATUS"), status);
    itens.post();
}

// Sends one file; false when the output cannot be created (nothing was sent).
bool enviaArquivo(data::Query& Q_ArqGRF, double id, const QString& sPorta) {
    // If the port cannot be opened, the function returns before Q_ArqGRF is bound or opened.
    print::PrinterPort porta(sPorta, DestinoGRF(sPorta));
    try {
        porta.open();
    } catch (const print::PortError&) {
        return false;
    }
    Q_ArqGRF.paramByName(QStringLiteral("ID_ARQUIVOS_GRF")).setAsFloat(id);
    Q_ArqGRF.open();
    // The whole ARQUIVO column is read as text and written as UTF-8 bytes.
    porta.write(Q_ArqGRF.fieldByName(QStringLiteral("ARQUIVO")).asString().toUtf8());
    porta.close();
    return true;
}

void registraEnvio(const data::RecordSet& itens, const QString& estacao, const QString& sPorta) {
    // Each send is logged through its own statement on the main connection.
    data::Query log(mainConnection(), QString::fromLatin1(LogEnvioSql));
    log.paramByName(QStringLiteral("id_arquivos_grf"))
        .setAsFloat(itens.fieldByName(QStringLiteral("ID_ARQUIVOS_GRF")).asFloat());
    log.paramByName(QStringLiteral("descricao_pacote"))
        .setAsString(itens.fieldByName(QStringLiteral("DESCRICAO_PACOTE")).asString());
    log.paramByName(QStringLiteral("nome_arquivo"))
        .setAsString(itens.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString());
    log.paramByName(QStringLiteral("estacao_trabalho")).setAsString(estacao);
    log.paramByName(QStringLiteral("porta_impressao")).setAsString(sPorta);
    log.execSql();
}

} // namespace

int EnviaArquivosGRF(data::RecordSet& Q_GrfItem, data::Query& Q_ArqGRF, const QString& sPorta,
                     const std::function<void(const QString&)>& Memo) {
    // Only ticked files are sent; with none the command ends before the port is touched.
    const int campo = Q_GrfItem.fieldIndex(Selecionado);
    QList<int> marcadas;
    // Ticks are read from every row before any row is edited, so unticking during the loop does
    // not change which rows are sent.
    for (int r = 0; r < Q_GrfItem.recordCount(); ++r)
        if (Q_GrfItem.valueAt(r, campo).toInt() == 1)
            marcadas << r;
    if (marcadas.isEmpty()) {
        ui::prompter().warning(QStringLiteral("É Necessário selecionar ao menos um arquivo!"));
        // After the warning, the command ends without a further error message.
        throw data::SilentAbort();
    }
    // The workstation's name goes into each file's send log.
    const QString estacao = NomeEstacaoValidado();
    int falhas = 0;
    // Each file goes on its own: a failed one is reported and left ticked, the rest still go.
    for (int r : marcadas) {
        Q_GrfItem.moveTo(r);
        const QString nome = Q_GrfItem.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString();
        // Q_ArqGRF is closed at the end of every row, also on continue or throw, so the next row
        // binds its own id.
        const auto fechaArquivo = qScopeGuard([&Q_ArqGRF] { Q_ArqGRF.close(); });
        try {
            // This check runs inside each row's guard, so each ticked row reports it and counts as
            // one failure.
            if (sPorta == QLatin1String("GENERIC")) {
                const QString texto = QStringLiteral("Porta inválida! (") + sPorta + u')';
                ui::prompter().error(texto);
                throw std::runtime_error(texto.toStdString());
            }
            const double id = Q_GrfItem.fieldByName(QStringLiteral("ID_ARQUIVOS_GRF")).asFloat();
            // A port that will not open leaves the row ticked and marks it "Falhou"; no log row is
            // written.
            if (!enviaArquivo(Q_ArqGRF, id, sPorta)) {
                Memo(QStringLiteral("FALHA: Acesso Negado. Arquivo ") + nome);
                marcaLinha(Q_GrfItem, QVariant(), QStringLiteral("Falhou"));
                ++falhas;
                continue;
            }
            Memo(QStringLiteral("SUCESSO: Arquivo ") + nome + QStringLiteral(" OK!"));
            // The row is unticked before the log insert. If the insert throws, the handler below
            // ticks the row again.
            marcaLinha(Q_GrfItem, 0, QStringLiteral("Enviado com sucesso!"));
            registraEnvio(Q_GrfItem, estacao, sPorta);
        } catch (const data::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            // A pending edit is cancelled first so that marcaLinha starts a fresh edit.
            if (Q_GrfItem.isEditing())
                Q_GrfItem.cancel();
            Memo(QStringLiteral("FALHA: ") + data::errorText(e) + QStringLiteral(". Arquivo ") +
                 nome);
            // Ticked again, so that sending once more retries it (also when only the log
            // failed: the file is sent again and logged).
            marcaLinha(Q_GrfItem, 1, QStringLiteral("Falhou"));
            ++falhas;
            // A lost session ends the send here: the files after it stay ticked for the next
            // send, which runs on a new session.
            if (auto* db = dynamic_cast<const data::DbError*>(&e); db && db->connectionLost())
                throw;
        }
    }
    // The list ends on its first row, and the user learns whether every file went.
    Q_GrfItem.first();
    // The final message depends only on the count of failed rows, which is also returned.
    if (falhas > 0)
        ui::prompter().warning(QStringLiteral(
            "Procedimento de Envio concluído com falhas, verifique e tente novamente!"));
    else
        ui::prompter().information(QStringLiteral("Procedimento de Envio concluído!"));
    return falhas;
}

} // namespace korbe::labels
