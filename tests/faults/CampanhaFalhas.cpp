/*
 * Runs a command once cleanly, then once more for each statement it sends, with the server session
 * ended just before that statement, and checks what each faulted run leaves behind. The clean run
 * records the session settings, the prompts of preparation and execution, the rows before and
 * after, and the statements the injector counted. Each faulted run starts from restored rows and
 * checks the prompts and the rows. It then closes the window and reopens it on the broken
 * connection, and expects the same command to behave exactly as in the clean run on a new session.
 * restaura must come before abre, and the injector is armed before executa and stopped with para
 * after it.
 */
#include "CampanhaFalhas.h"

#include "platform/data/Query.h"
#include "platform/ui/Guard.h"

#include <QtTest>

namespace korbe::test {

QString estadoSessao(data::Connection& conexao) {
    // The fields come out as one '|'-joined text, so a single string compare can check that a new
    // session got the same set-up. concat_ws skips NULL arguments, so a NULL value leaves out its
    // slot rather than leaving it empty.
    data::Query q(conexao,
                  QStringLiteral("SELECT concat_ws('|', pkg_korbe.get_empresa(), current_user, "
                                 "session_user, current_setting('extra_float_digits'), "
                                 "current_setting('IntervalStyle'), current_setting('lc_numeric'), "
                                 "current_setting('TimeZone'))"));
    q.open();
    return q.field(0).asString();
}

bool avisouConexaoPerdida(const ScriptedPrompter& prompter, QString* textos) {
    bool avisou = false;
    for (const ScriptedPrompter::Record& r : prompter.records) {
        // A prompt counts when its text contains the lost-connection phrase. One match is enough,
        // and the other prompts are still scanned.
        if (r.text.contains(QStringLiteral("A conexão com o banco de dados foi perdida")) &&
            !r.text.trimmed().isEmpty())
            avisou = true;
    }
    // textos is filled with every prompt text, whether or not a warning was found, so failure
    // messages can show them.
    if (textos)
        *textos = prompter.texts().join(QStringLiteral(" | "));
    return avisou;
}

namespace {

// A prompt as the user meets it: its kind and its text.
QString mostrado(const ScriptedPrompter::Record& r) {
    // The kind goes in as a number, so the same text shown as an error and as a question compare
    // unequal. For example, kind 2 with text "Salvo" gives "[2] Salvo".
    return QStringLiteral("[%1] %2").arg(int(r.kind)).arg(r.text);
}

QStringList mostrados(const ScriptedPrompter& prompter) {
    QStringList out;
    for (const ScriptedPrompter::Record& r : prompter.records)
        out << mostrado(r);
    return out;
}

// The prompts of a run with a fault that are neither the clean run's nor the message that the
// connection was lost: a check that met the half-done work of the failed command, an error.
QStringList inesperados(const ScriptedPrompter& prompter, const QStringList& limpos) {
    QStringList out;
    for (const ScriptedPrompter::Record& r : prompter.records) {
        // Each record is wrapped in a one-record prompter, so the lost-connection test looks at
        // that prompt alone.
        ScriptedPrompter so;
        so.records = {r};
        if (!limpos.contains(mostrado(r)) && !avisouConexaoPerdida(so))
            out << r.text;
    }
    return out;
}

} // namespace

void campanhaDeFalhas(const QString& nome, const ComandoSobFalha& c, data::Connection& conexao,
                      DerrubaSessao& injetor, ScriptedPrompter& prompter,
                      ResultadoCampanha& resultado) {
    // QVERIFY returns early on failure, so zeroing first leaves only this campaign's partial
    // counts in resultado.
    resultado = {};
    // The clean run.
    c.restaura();
    prompter.clear();
    c.abre(true);
    // Taken right after a fresh open and before prepara, as the reference that every reconnected
    // session must match at the end.
    const QString sessao = estadoSessao(conexao);
    c.prepara();
    const QStringList preparo = mostrados(prompter);
    const QStringList antes = c.retrato();
    // Clearing here keeps prepara's prompts (kept in preparo) out of limpos, which then holds only
    // what executa showed.
    prompter.clear();
    injetor.conta();
    ui::guarded(c.executa);
    injetor.para();
    // n is the number of statements executa sent; textos keeps them in order and is used only to
    // label each fault.
    const int n = injetor.enviados();
    const QByteArrayList enviados = injetor.textos;
    const QStringList depois = c.retrato();
    const QStringList limpos = mostrados(prompter);
    c.fecha();
    // The clean run must show no error-kind prompt and no text starting with "Erro:".
    for (const ScriptedPrompter::Record& r : prompter.records)
        QVERIFY2(r.kind != ui::PromptKind::Error && !r.text.startsWith(QLatin1String("Erro:")),
                 qPrintable(nome + QStringLiteral(": the clean run: ") +
                            prompter.texts().join(QStringLiteral(" | "))));
    // If nothing changed, the "before or after" check below would accept any state.
    QVERIFY2(antes != depois, qPrintable(nome + QStringLiteral(": the clean run wrote nothing: ") +
                                         prompter.texts().join(QStringLiteral(" | "))));
    QVERIFY2(n > 0, qPrintable(nome));
    resultado.comandos = n;

    // Statements are numbered from 1. For n = 3 there are three runs, and k = 1 ends the session
    // before the first statement. value() gives an empty label past the end.
    for (int k = 1; k <= n; ++k) {
        const QString onde =
            QStringLiteral("%1, session ended before statement %2 of %3 (%4)")
                .arg(nome)
                .arg(k)
                .arg(n)
                .arg(QString::fromUtf8(enviados.value(k - 1).simplified().left(120)));
        c.restaura();
        c.abre(true);
        c.prepara();
        // Every faulted run must start from exactly the clean run's rows.
        QVERIFY2(c.retrato() == antes, qPrintable(onde + QStringLiteral(": set-up")));
        // The backend pid is kept, so the reopen can be shown to run on a different session.
        const int sessaoPerdida = conexao.backendPid();
        prompter.clear();
        injetor.derrubaAntesDe(k);
        ui::guarded(c.executa);
        injetor.para();
        QVERIFY2(injetor.derrubou(), qPrintable(onde + QStringLiteral(": not reached")));
        QString textos;
        QVERIFY2(avisouConexaoPerdida(prompter, &textos),
                 qPrintable(onde + QStringLiteral(": messages: ") + textos));
        QVERIFY2(inesperados(prompter, limpos).isEmpty(),
                 qPrintable(onde + QStringLiteral(": unexpected messages: ") + textos));

        // Each unit must equal its before or its after text. Units are independent, so with one
        // unit per record, record 1 after and record 2 before is accepted, while a record that is
        // only partly written is not.
        const QStringList estado = c.retrato();
        QCOMPARE(estado.size(), antes.size());
        for (int u = 0; u < estado.size(); ++u)
            QVERIFY2(estado.at(u) == antes.at(u) || estado.at(u) == depois.at(u),
                     qPrintable(onde + QStringLiteral(": half-written: %1\n  before: %2\n  "
                                                      "after: %3\n  now: %4")
                                           .arg(u)
                                           .arg(antes.at(u), depois.at(u), estado.at(u))));

        // The next commands, on a new session opened by itself.
        c.fecha();
        c.restaura();
        prompter.clear();
        // false reuses the ended connection, so opening the window is itself the first statement
        // to meet the lost session and must reconnect without being told.
        c.abre(false);
        c.prepara();
        // Preparing again must show exactly the clean prompts, with no lingering message about the
        // lost connection.
        QVERIFY2(mostrados(prompter) == preparo,
                 qPrintable(onde + QStringLiteral(": opening anew: ") +
                            prompter.texts().join(QStringLiteral(" | "))));
        prompter.clear();
        ui::guarded(c.executa);
        QVERIFY2(mostrados(prompter) == limpos,
                 qPrintable(onde + QStringLiteral(": the next command: ") +
                            prompter.texts().join(QStringLiteral(" | "))));
        QVERIFY2(c.retrato() == depois, qPrintable(onde + QStringLiteral(": the next command")));
        QVERIFY2(conexao.backendPid() != sessaoPerdida && conexao.backendPid() > 0,
                 qPrintable(onde + QStringLiteral(": no new session")));
        QCOMPARE(estadoSessao(conexao), sessao);
        c.fecha();
        // Reached only when every check of this k held, because a failing QVERIFY returns from the
        // function.
        ++resultado.sobreviventes;
    }
    qInfo("%s: %d faults injected, %d survived", qPrintable(nome), n, resultado.sobreviventes);
}

} // namespace korbe::test
