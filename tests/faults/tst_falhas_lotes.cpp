// Lost connections in the lot list's sequence commands: reorganizing the day's slaughter
// sequence and undoing it, each one server procedure that commits by itself, with the server
// session ended before each statement in turn (see CampanhaFalhas.h).
#include "CampanhaFalhas.h"

#include "platform/data/Query.h"

#include "session/SessionTestSupport.h"
#include "slaughter/lots/FabricaListaLotes.h"
#include "slaughter/lots/TF_ManutencaoBrincos.h"
#include "support/Filho.h"

#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace korbe;
using korbe::slaughter::TF_ManutencaoBrincos;

// Fixture for the two sequence campaigns. initTestCase sets up the database, the library published
// as Global_Library, the prompter and the session injector, and saves the out-of-order day. Each
// slot then hands one ComandoSobFalha, built by comando, to test::campanhaDeFalhas.
// cleanupTestCase tears the same objects down in reverse order.
class TstFalhasLotes : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db;
    // The library whose DBXConnection the window and the injector share. It is published through
    // Global_Library, so it must outlive the window and be unpublished before it is destroyed.
    std::unique_ptr<TGlobal_Library> lib;
    std::unique_ptr<test::ScopedPrompter> prompter;
    // Created over lib's connection and the test database. Each campaign is given this injector to
    // end the window's server session.
    std::unique_ptr<test::DerrubaSessao> injetor;
    // Filled by abre and emptied by fecha and cleanupTestCase, so each round of a campaign starts
    // with a fresh window.
    std::unique_ptr<TF_ManutencaoBrincos> janela;
    // Today in ISO form, for example "2024-03-15". It is the literal date in every query on
    // company 2's day, so initTestCase sets it before running any of those queries.
    QString hoje;

    // Runs the text through the test database's own exec, not through lib's connection. The
    // queries that snapshot, save and restore the day therefore still work after the injector has
    // ended the window's session.
    QString sql(const QString& text) const {
        return QString::fromStdString(db->exec(text.toStdString()));
    }
    // Company 2's records of the day: their sequence and their history rows; the day's runs.
    QStringList retrato() const {
        // Two strings. The first lists each record of the day as "id:sequence history,history",
        // records joined by "; " and ordered by id; a record with no history keeps an empty tail
        // after the space, and concat_ws drops NULL history columns. The second lists the day's
        // runs as "altered/undone".
        return {
            sql(QStringLiteral(
                    "SELECT string_agg(r.id_registro_abate || ':' || r.sequencia_abate || ' ' || "
                    "COALESCE((SELECT string_agg(concat_ws('/', h.sequencia_abate_atual, "
                    "h.sequencia_abate_anterior, h.usuario_alteracao, h.reorganizar_sequencia, "
                    "h.operacao, h.desfeita), ',' ORDER BY h.id_historico_seq_registro_abate) FROM "
                    "korbe_pec.historico_seq_registro_abate h WHERE h.id_registro_abate = "
                    "r.id_registro_abate), ''), '; ' ORDER BY r.id_registro_abate) FROM "
                    "korbe_pec.registro_abate r JOIN korbe_pec.lote_abate l USING (id_lote_abate) "
                    "WHERE "
                    "r.codigo_empresa = 2 AND l.data = '%1'")
                    .arg(hoje)),
            sql(QStringLiteral("SELECT string_agg(concat_ws('/', "
                               "x.registros_alterados, x.desfeita), '; ' ORDER BY "
                               "x.id_reorganizacao) FROM korbe_pec.reorganizacao_sequencia x "
                               "WHERE x.codigo_empresa = 2 AND x.data_abate = '%1'")
                    .arg(hoje))};
    }
    // Keeps company 2's day (sequences, history and runs) in tables of the owner's.
    void guarda(const QString& nome) const {
        // Drops and recreates public.<nome>_seq, _hist and _run, so saving under the same name
        // again overwrites the earlier copy. _seq keeps only the id and the sequence, so volta can
        // restore no other column of the records.
        sql(QStringLiteral(
                "DROP TABLE IF EXISTS public.%1_seq, public.%1_hist, public.%1_run;"
                "CREATE TABLE public.%1_run AS SELECT * FROM korbe_pec.reorganizacao_sequencia "
                "WHERE codigo_empresa = 2 AND data_abate = '%2';"
                "CREATE TABLE public.%1_seq AS SELECT r.id_registro_abate, r.sequencia_abate FROM "
                "korbe_pec.registro_abate r JOIN korbe_pec.lote_abate l USING (id_lote_abate) "
                "WHERE r.codigo_empresa = 2 AND l.data = '%2';"
                "CREATE TABLE public.%1_hist AS SELECT * FROM "
                "korbe_pec.historico_seq_registro_abate WHERE id_registro_abate IN (SELECT "
                "id_registro_abate FROM public.%1_seq)")
                .arg(nome, hoje));
    }
    // Restores a saved day in one transaction. It deletes the saved records' history and the day's
    // runs, reinserts the saved rows, and puts the sequences back. The day of the runs is read
    // from the saved record with the smallest id; if _seq is empty, the comparison with NULL
    // matches no run. INSERT ... SELECT * needs the column order the tables had when guarda copied
    // them.
    void volta(const QString& nome) const {
        sql(QStringLiteral(
                "BEGIN;"
                "DELETE FROM korbe_pec.historico_seq_registro_abate WHERE id_registro_abate IN "
                "(SELECT id_registro_abate FROM public.%1_seq);"
                "DELETE FROM korbe_pec.reorganizacao_sequencia WHERE codigo_empresa = 2 AND "
                "data_abate = (SELECT data_abate FROM korbe_pec.registro_abate WHERE "
                "id_registro_abate = (SELECT min(id_registro_abate) FROM public.%1_seq));"
                "INSERT INTO korbe_pec.reorganizacao_sequencia SELECT * FROM public.%1_run;"
                "INSERT INTO korbe_pec.historico_seq_registro_abate SELECT * FROM public.%1_hist;"
                "UPDATE korbe_pec.registro_abate r SET sequencia_abate = s.sequencia_abate FROM "
                "public.%1_seq s WHERE s.id_registro_abate = r.id_registro_abate;"
                "COMMIT")
                .arg(nome));
    }

    // botao: the component name of the command's button.
    test::ComandoSobFalha comando(const QString& estado, const char* botao) {
        // Builds the hooks one campaign needs. estado names the saved day to restore, and botao
        // names the button to press.
        test::ComandoSobFalha c;
        // Each round starts from the same saved day, whatever the interrupted command left
        // committed.
        c.restaura = [this, estado] { volta(estado); };
        // Reconfigures the library for company "2" as supervisor and reopens the connection only
        // when conectaDeNovo is set. Otherwise the window is created over the connection that is
        // already open.
        c.abre = [this](bool conectaDeNovo) {
            if (conectaDeNovo) {
                test::configure(*lib, *db, QStringLiteral("2"), QStringLiteral("supervisor"));
                lib->DBXConnection.open();
            }
            std::unique_ptr<QDialog> criada = slaughter::criaJanelaListaLotes();
            // Ownership moves from the factory's unique_ptr into janela.
            janela.reset(qobject_cast<TF_ManutencaoBrincos*>(criada.release()));
            janela->show();
        };
        // A search of the day (it also enables the undo of a reorganized day).
        c.prepara = [this] { janela->B_Localiza->click(); };
        // Clears the prompter's records so only this command's messages are judged, and queues a
        // Yes for the command's confirmation before the click.
        c.executa = [this, botao] {
            (*prompter)->clear();
            (*prompter)->answers = {ui::Answer::Yes};
            test::filho<QToolButton>(janela, botao)->click();
        };
        c.retrato = [this] { return retrato(); };
        c.fecha = [this] { janela.reset(); };
        return c;
    }

private Q_SLOTS:
    // Order matters: the database first, then hoje, then the demo day moved to today if it
    // differs. Every query here filters company 2's records on l.data = hoje.
    void initTestCase() {
        db = std::make_unique<test::TestDatabase>("falhas_lotes");
        hoje = QDate::currentDate().toString(Qt::ISODate);
        if (sql(QStringLiteral("SELECT data FROM korbe_demo.dia_demo")) != hoje)
            sql(QStringLiteral("SELECT korbe_demo.move_dia_demo('%1')").arg(hoje));
        lib = std::make_unique<TGlobal_Library>();
        // Published before the prompter and injector are built. The framework code reached by the
        // window reads the library through this global.
        Global_Library = lib.get();
        setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        prompter = std::make_unique<test::ScopedPrompter>();
        // Built after lib exists, because it holds lib's DBXConnection.
        injetor = std::make_unique<test::DerrubaSessao>(lib->DBXConnection, *db);
        // Company 2's day slaughtered out of order, then the same day reorganized.
        sql(QStringLiteral(
                "UPDATE korbe_pec.registro_abate r SET sequencia_abate = CASE WHEN "
                "r.sequencia_abate = 1 THEN 31 ELSE 1 END FROM korbe_pec.lote_abate l WHERE "
                "l.id_lote_abate = r.id_lote_abate AND r.codigo_empresa = 2 AND l.data = '%1' AND "
                "r.sequencia_abate IN (1, 31)")
                .arg(hoje));
        // The day with sequences 1 and 31 swapped (a record at 1 moves to 31 and the one at 31
        // moves to 1) is saved as "fora_de_ordem". reorganizacao restores it before each round,
        // and desfazer starts from it.
        guarda(QStringLiteral("fora_de_ordem"));
    }
    // Reverse order of creation. The window goes before the injector and library it uses, and
    // Global_Library is cleared before lib is destroyed.
    void cleanupTestCase() {
        janela.reset();
        injetor.reset();
        prompter.reset();
        Global_Library = nullptr;
        lib.reset();
        db.reset();
    }

    // The campaign presses b_Reorganizar with the out-of-order day restored before each round.
    void reorganizacao() {
        test::ResultadoCampanha r;
        test::campanhaDeFalhas(QStringLiteral("reorganização da sequência"),
                               comando(QStringLiteral("fora_de_ordem"), "b_Reorganizar"),
                               lib->DBXConnection, *injetor, **prompter, r);
    }

    // Builds the reorganized state directly, by calling the server procedure for today and company
    // 2 on a freshly opened connection. It is saved as "reorganizado", the state each round of the
    // undo campaign starts from.
    void desfazer() {
        // The day as the reorganization leaves it.
        volta(QStringLiteral("fora_de_ordem"));
        test::configure(*lib, *db, QStringLiteral("2"), QStringLiteral("supervisor"));
        lib->DBXConnection.open();
        {
            // Scoped so the query is released before the day is saved and the campaign reopens the
            // connection.
            data::Query q(lib->DBXConnection,
                          QStringLiteral("CALL pkg_registro_abate.reorganiza_sequencia(:DATA, 2)"));
            q.paramByName(QStringLiteral("DATA")).setAsDate(QDate::currentDate());
            q.execSql();
        }
        guarda(QStringLiteral("reorganizado"));
        test::ResultadoCampanha r;
        test::campanhaDeFalhas(QStringLiteral("desfazer a reorganização"),
                               comando(QStringLiteral("reorganizado"), "b_DesfazerReorganizacao"),
                               lib->DBXConnection, *injetor, **prompter, r);
    }
};

QTEST_MAIN(TstFalhasLotes)
#include "tst_falhas_lotes.moc"
