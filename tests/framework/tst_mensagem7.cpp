// The message dialog used as the label printing prompt: its controls and texts, the alert sound
// (never waited for), the checks of OK, and the choice written to the id-list work table in one
// transaction before the dialog is confirmed.
#include "framework/TF_Mensagem7.h"
#include "platform/data/Query.h"
#include "session/SessionTestSupport.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include <QAudioDevice>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace korbe;
using framework::TF_Mensagem7;

// Each slot is one QtTest case; the database, the session library and the prompter are built once
// and shared by every case, so each case that reads the work table first resets keys 1 and 2
// through escolhaAnterior.
class TstMensagem7 : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db;
    // Installed as Global_Library for the whole run; cleanupTestCase clears that global before
    // destroying this object so no case sees a dangling pointer.
    std::unique_ptr<TGlobal_Library> lib;
    // The cases read its records and beeps counters, which init empties before each case, so every
    // count is per case.
    std::unique_ptr<test::ScopedPrompter> prompter;
    // Holds the alert sound path that initTestCase puts in KORBE_SOM_ALERTA; the file is not
    // created there, so the sound is missing until somDeAlerta writes it.
    QTemporaryDir dir;

    // The values under a key of the session's work table, sorted.
    QString chave(int n) {
        // string_agg joins the rows in text order, and the outer COALESCE turns a key with no rows
        // into an empty string; each row gives CARACTER when set, else NUMERO as text, so a number
        // 2 and a character B under one key read back as "2,B".
        data::Query q(lib->DBXConnection,
                      QStringLiteral("SELECT COALESCE(string_agg(V, ',' ORDER BY V), '') FROM "
                                     "(SELECT COALESCE(CARACTER, CAST(NUMERO AS text)) V FROM "
                                     "KORBE.CLAUSULA_IN WHERE CHAVE = :CHAVE) C"));
        q.paramByName(QStringLiteral("CHAVE")).setAsInteger(n);
        q.open();
        return q.field(0).asString();
    }
    // Keys 1 and 2 as an earlier prompt left them.
    void escolhaAnterior() {
        // Each key is emptied and then given one row, key 1 the number 2 and key 2 the character
        // A, which the checks read back as "2" and "A" whenever a choice is refused or never
        // written.
        data::Query q(lib->DBXConnection, QStringLiteral("CALL KORBE.LIMPA_CLAUSULA_IN(1)"));
        q.execSql();
        q.setSql(QStringLiteral("CALL KORBE.LIMPA_CLAUSULA_IN(2)"));
        q.execSql();
        q.setSql(QStringLiteral("INSERT INTO KORBE.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 2)"));
        q.execSql();
        q.setSql(QStringLiteral("INSERT INTO KORBE.CLAUSULA_IN (CHAVE, CARACTER) VALUES (2, 'A')"));
        q.execSql();
    }
    // The print command's prompt, shown.
    static void prepara(TF_Mensagem7& dlg, QString& porta) {
        dlg.Panel1->setText(QStringLiteral("Selecione a porta da Impressora                 "));
        dlg.ComboBox1->setVisible(true);
        // Label printing mode, which shows the piece and band boxes and makes OK write the choice.
        dlg.p_manutencao = true;
        // The dialog keeps only this pointer, so porta must outlive it; every caller declares its
        // string before the dialog, so the dialog is destroyed first.
        dlg.p_porta = &porta;
        dlg.show();
    }

private Q_SLOTS:
    // The global library is installed before configure and the connection is opened once here, so
    // every case shares one session.
    void initTestCase() {
        db = std::make_unique<test::TestDatabase>("mensagem");
        lib = std::make_unique<TGlobal_Library>();
        Global_Library = lib.get();
        test::configure(*lib, *db, QStringLiteral("1"));
        lib->DBXConnection.open();
        prompter = std::make_unique<test::ScopedPrompter>();
        // TF_Mensagem7::arquivoSomAlerta resolves to this path, as somDeAlerta checks.
        qputenv("KORBE_SOM_ALERTA", QFile::encodeName(dir.filePath(QStringLiteral("Erro.wav"))));
    }
    // Teardown runs in the reverse order of setup.
    void cleanupTestCase() {
        prompter.reset();
        Global_Library = nullptr;
        lib.reset();
        db.reset();
    }
    void init() { (*prompter)->clear(); }

    void componentes() {
        TF_Mensagem7 dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Mensagem"));
        // Exact sizes and fonts are compared, so any layout change must update these values.
        QCOMPARE(dlg.size(), QSize(766, 198));
        QCOMPARE(dlg.Panel1->height(), 110);
        QCOMPARE(dlg.Panel1->font().family(), QStringLiteral("Microsoft Sans Serif"));
        QCOMPARE(dlg.Panel1->font().pointSize(), 20);
        QVERIFY(dlg.Panel1->font().bold());
        QVERIFY(dlg.Panel1->styleSheet().contains(QStringLiteral("#BF0000")));
        QCOMPARE(dlg.ComboBox1->parentWidget(), dlg.Panel1);
        QCOMPARE(dlg.ComboBox1->font().pointSize(), 20);
        QStringList portas;
        for (int i = 0; i < dlg.ComboBox1->count(); ++i)
            portas << dlg.ComboBox1->itemText(i);
        QCOMPARE(portas,
                 QStringList({"PRN", "TSPRN", "LPT1", "LPT2", "LPT3", "COM1", "COM2", "COM3"}));
        // Hidden until a caller shows it; aoMostrar and prepara make it visible before show.
        QVERIFY(dlg.ComboBox1->isHidden());
        QCOMPARE(dlg.pnlParametros->maximumHeight(), 40);
        QCOMPARE(dlg.lblPeca->text(), QStringLiteral("Peça:"));
        QCOMPARE(dlg.Label2->text(), QStringLiteral("Banda:"));
        const QList<std::pair<QCheckBox*, const char*>> caixas = {
            {dlg.chkTraserio, "Traseiro"},
            {dlg.chkPontaAgulha, "Ponta De Agulha"},
            {dlg.chkDianteiro, "Dianteiro"},
            {dlg.chkBandaA, "A"},
            {dlg.chkBandaB, "B"}};
        for (const auto& [caixa, texto] : caixas) {
            QCOMPARE(caixa->text(), QString::fromUtf8(texto));
            // Every box starts checked, so a dialog confirmed without touching them sends all
            // pieces and both bands.
            QVERIFY(caixa->isChecked());
        }
        QCOMPARE(dlg.SpeedButton1->text(), QStringLiteral("&OK"));
        QCOMPARE(dlg.SpeedButton1->size(), QSize(138, 28));
        QCOMPARE(dlg.SpeedButton1->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(dlg.SpeedButton1->font().pointSize(), 14);
        QVERIFY(!dlg.vConfirmado);
        QVERIFY(!dlg.p_manutencao);
    }

    // On show: the first port, the list and the button in their places, the pieces and bands
    // only in label printing mode.
    void aoMostrar_data() {
        QTest::addColumn<bool>("manutencao");
        QTest::newRow("mensagem") << false;
        QTest::newRow("impressao de etiquetas") << true;
    }
    void aoMostrar() {
        QFETCH(bool, manutencao);
        TF_Mensagem7 dlg;
        dlg.ComboBox1->setVisible(true);
        // Index 5 is COM1 in the list checked by componentes; showing the dialog must reset it to
        // index 0, PRN.
        dlg.ComboBox1->setCurrentIndex(5);
        dlg.p_manutencao = manutencao;
        dlg.show();
        QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("PRN"));
        QCOMPARE(dlg.ComboBox1->pos(), QPoint(535, 40));
        // The parameters panel follows p_manutencao: hidden for a plain message, shown for label
        // printing.
        QCOMPARE(dlg.pnlParametros->isVisible(), manutencao);
        QCOMPARE(dlg.SpeedButton1->x(), 296);
    }

    // The alert sound: a missing file or no audio output gives the plain beep; a file that
    // exists is started and never waited for.
    void somDeAlerta() {
        const QString arquivo = TF_Mensagem7::arquivoSomAlerta();
        QCOMPARE(arquivo, dir.filePath(QStringLiteral("Erro.wav")));
        // Removed so the first dialog finds no file and has to fall back to the beep.
        QFile::remove(arquivo);
        {
            // Scoped so this dialog is destroyed before the file is written and the second dialog
            // is shown.
            TF_Mensagem7 dlg;
            dlg.show();
            QVERIFY(dlg.isVisible());
            QCOMPARE((*prompter)->beeps, 1);
        }
        // A short valid WAV file: 8 kHz, 8 bits, mono, one second of silence.
        QByteArray wav;
        const quint32 amostras = 8000;
        // Appends the bytes of v in host byte order.
        auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
        wav += "RIFF";
        // The RIFF size counts everything after this field: 36 header bytes plus 8000 data bytes
        // gives 8036.
        u32(36 + amostras);
        wav += "WAVEfmt ";
        // Comma operators run left to right, so the fields go in order: chunk size 16, PCM format,
        // one channel, 8000 Hz, 8000 bytes per second, block align 1, 8 bits per sample.
        u32(16), u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
        wav += "data";
        u32(amostras);
        // 0x80 is the midpoint of unsigned 8-bit samples, so the data is silence.
        wav += QByteArray(int(amostras), char(0x80));
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(wav);
        f.close();
        (*prompter)->clear();
        QElapsedTimer t;
        t.start();
        TF_Mensagem7 dlg;
        dlg.show();
        QVERIFY(dlg.isVisible());
        // The sound lasts one second, so a show that blocked until playback ended would take at
        // least 1000 ms and fail this 900 ms bound.
        QVERIFY2(t.elapsed() < 900, "the dialog waited for the sound");
        // With no audio output the dialog still beeps; with one it starts the file instead.
        QCOMPARE((*prompter)->beeps, QMediaDevices::audioOutputs().isEmpty() ? 1 : 0);
        QFile::remove(arquivo);
    }

    // The checks of OK: a piece and a band are required (the piece first); a refusal writes
    // nothing, leaves the dialog open and unconfirmed. A valid choice replaces keys 1 and 2.
    void ok_data() {
        // The order matches the caixas list in ok, which applies these flags by index.
        QTest::addColumn<QList<bool>>("marcadas"); // Traseiro, Ponta, Dianteiro, A, B
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("chave1");
        QTest::addColumn<QString>("chave2");
        const QString peca =
            QStringLiteral("É necessário informar uma das peças para realizar a impressão!");
        const QString banda =
            QStringLiteral("É necessário informar uma das bandas para realizar a impressão!");
        // A refused row expects keys 1 and 2 to keep escolhaAnterior's "2" and "A".
        QTest::newRow("sem peça, com bandas")
            << QList<bool>{false, false, false, true, true} << "LPT2" << peca << "2"
            << "A";
        // With nothing checked the piece message wins, which shows the piece is checked before the
        // band.
        QTest::newRow("nada marcado")
            << QList<bool>{false, false, false, false, false} << "LPT2" << peca << "2"
            << "A";
        QTest::newRow("sem banda")
            << QList<bool>{true, false, false, false, false} << "LPT2" << banda << "2"
            << "A";
        // Pieces go to key 1 as 1 to 3 in box order; bands go to key 2 as a number and a letter,
        // so B alone gives "2,B" and both bands give "1,2,A,B".
        QTest::newRow("Dianteiro, banda B, COM2")
            << QList<bool>{false, false, true, false, true} << "COM2" << QString() << "3"
            << "2,B";
        QTest::newRow("tudo, TSPRN")
            << QList<bool>{true, true, true, true, true} << "TSPRN" << QString() << "1,2,3"
            << "1,2,A,B";
    }
    void ok() {
        QFETCH(QList<bool>, marcadas);
        QFETCH(QString, porta);
        QFETCH(QString, mensagem);
        QFETCH(QString, chave1);
        QFETCH(QString, chave2);
        escolhaAnterior();
        QString portaJanela = QStringLiteral("LPT1");
        TF_Mensagem7 dlg;
        prepara(dlg, portaJanela);
        const QList<QCheckBox*> caixas = {dlg.chkTraserio, dlg.chkPontaAgulha, dlg.chkDianteiro,
                                          dlg.chkBandaA, dlg.chkBandaB};
        for (int i = 0; i < caixas.size(); ++i)
            caixas[i]->setChecked(marcadas[i]);
        dlg.ComboBox1->setCurrentText(porta);
        // OK runs the checks, and when they pass it writes both keys before confirming.
        dlg.SpeedButton1->click();
        QCOMPARE(chave(1), chave1);
        QCOMPARE(chave(2), chave2);
        if (mensagem.isEmpty()) {
            QVERIFY((*prompter)->records.isEmpty());
            QVERIFY(dlg.vConfirmado);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(!dlg.isVisible());
            // The chosen port reaches the caller's string only on confirmation; a refusal leaves
            // LPT1.
            QCOMPARE(portaJanela, porta);
        } else {
            QCOMPARE((*prompter)->records.size(), 1);
            const auto& r = (*prompter)->records.first();
            QCOMPARE(r.kind, ui::PromptKind::SystemBox);
            QCOMPARE(r.caption, QStringLiteral("..::Informação::.."));
            QCOMPARE(r.text, mensagem);
            QVERIFY(!dlg.vConfirmado);
            QVERIFY(dlg.isVisible());
            QCOMPARE(portaJanela, QStringLiteral("LPT1"));
        }
    }

    // A database error while writing the choice: the error is shown, the work table and the
    // port keep what they held, and the dialog stays open, unconfirmed, for another try.
    void erroDoBanco() {
        escolhaAnterior();
        QString portaJanela = QStringLiteral("LPT1");
        TF_Mensagem7 dlg;
        prepara(dlg, portaJanela);
        dlg.ComboBox1->setCurrentText(QStringLiteral("COM1"));
        // With insert revoked from the role, writing the choice fails mid-way; keys still reading
        // "2" and "A" afterwards show the earlier clearing was rolled back with it.
        db->exec("REVOKE INSERT ON korbe.clausula_in FROM korbe_leitura");
        dlg.SpeedButton1->click();
        // The grant is restored right after the click, before any check can end the case early, so
        // later cases can still write.
        db->exec("GRANT INSERT ON korbe.clausula_in TO korbe_leitura");
        QCOMPARE((*prompter)->records.size(), 1);
        QCOMPARE((*prompter)->records.first().kind, ui::PromptKind::Error);
        QVERIFY((*prompter)->records.first().text.contains(QStringLiteral("clausula_in")));
        QCOMPARE(chave(1), QStringLiteral("2"));
        QCOMPARE(chave(2), QStringLiteral("A"));
        QCOMPARE(portaJanela, QStringLiteral("LPT1"));
        QVERIFY(!dlg.vConfirmado);
        QVERIFY(dlg.isVisible());
        // The retry keeps the default checked boxes, so key 1 reads "1,2,3".
        dlg.SpeedButton1->click();
        QVERIFY(dlg.vConfirmado);
        QCOMPARE(portaJanela, QStringLiteral("COM1"));
        QCOMPARE(chave(1), QStringLiteral("1,2,3"));
    }

    // Closed without OK: unconfirmed, nothing written.
    void fechado() {
        escolhaAnterior();
        QString portaJanela = QStringLiteral("LPT1");
        TF_Mensagem7 dlg;
        prepara(dlg, portaJanela);
        dlg.ComboBox1->setCurrentText(QStringLiteral("COM3"));
        // Closing without OK rejects the dialog and skips the write.
        dlg.close();
        QVERIFY(!dlg.vConfirmado);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(portaJanela, QStringLiteral("LPT1"));
        QCOMPARE(chave(1), QStringLiteral("2"));
        QCOMPARE(chave(2), QStringLiteral("A"));
    }
};

// QTEST_MAIN builds the application object and runs every slot, calling init before each case.
QTEST_MAIN(TstMensagem7)
#include "tst_mensagem7.moc"
