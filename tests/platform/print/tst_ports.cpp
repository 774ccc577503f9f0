// Printer ports against real targets: files, FIFOs, a TCP listener on 127.0.0.1 as a network
// label printer, and a private CUPS server (started here) whose queues send to such a listener.
#include "platform/print/CodePage.h"
#include "platform/print/PortTable.h"
#include "platform/print/PrinterPort.h"
#include "support/CupsPrivado.h"
#include "support/OuvinteTcp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>

using namespace korbe::print;
using korbe::test::CupsPrivado;
using korbe::test::OuvinteTcp;

Q_DECLARE_METATYPE(PortTarget::Kind)

namespace {

// Sends chunks through one open/write.../close of a port; the failure's message, or "". The
// text the failure shows (what()) goes to `mostrado` when given.
QString envia(PrinterPort& porta, const QList<QByteArray>& partes, QString* mostrado = nullptr) {
    try {
        porta.open();
        for (const QByteArray& p : partes)
            porta.write(p);
        porta.close();
    } catch (const PortError& e) {
        if (mostrado)
            *mostrado = QString::fromUtf8(e.what());
        return e.message();
    }
    return {};
}

// The module's text and, after a blank line, the system's reason.
QString comMotivo(const QString& mensagem, int erro) {
    return mensagem + QStringLiteral("\n\n") + QString::fromLocal8Bit(std::strerror(erro));
}

PortTable tabela(const QTemporaryDir& dir, const QByteArray& texto) {
    const QString caminho = dir.filePath(QStringLiteral("portas.conf"));
    QFile f(caminho);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(texto);
    f.close();
    return PortTable::fromFile(caminho);
}

QByteArray leArquivo(const QString& caminho) {
    QFile f(caminho);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

class TstPorts : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    CupsPrivado cups;
    OuvinteTcp impressoraCups;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir.isValid());
        try {
            cups.inicia();
            // the default destination and a named queue, both raw, and a queue with a driver,
            // all sending to the listener
            const QString uri = QStringLiteral("socket://%1/?waiteof=false")
                                    .arg(QString::fromLatin1(impressoraCups.endereco()));
            cups.criaFila(QStringLiteral("etiquetas"), uri, true);
            cups.criaFila(QStringLiteral("zebra_expedicao"), uri);
            // a text printer's queue: its driver filters text jobs
            cups.criaFila(QStringLiteral("texto"), uri, false,
                          QString::fromLatin1(CupsPrivado::TextoGenerico));
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    void tabelaDePortas_data() {
        QTest::addColumn<QByteArray>("arquivo");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<PortTarget::Kind>("tipo");
        QTest::addColumn<QString>("destino");
        using K = PortTarget::Kind;
        QTest::newRow("PRN padrão") << QByteArray() << "PRN" << K::File << "/dev/lp0";
        QTest::newRow("LPT4 padrão") << QByteArray() << "LPT4" << K::File << "/dev/lp3";
        QTest::newRow("COM1 padrão") << QByteArray() << "COM1" << K::File << "/dev/ttyS0";
        QTest::newRow("nome sem distinção de caixa")
            << QByteArray() << "lpt2" << K::File << "/dev/lp1";
        QTest::newRow("TSPRN é o destino padrão do CUPS")
            << QByteArray() << "TSPRN" << K::CupsDefault << "";
        QTest::newRow("outro texto é caminho")
            << QByteArray() << "saida/etiqueta.txt" << K::File << "saida/etiqueta.txt";
        QTest::newRow("dispositivo trocado")
            << QByteArray("# balança 2\n\nLPT1 = /dev/usb/lp0   # USB\n") << "LPT1" << K::File
            << "/dev/usb/lp0";
        QTest::newRow("impressora de rede") << QByteArray("COM2=192.168.10.7:9100\n") << "COM2"
                                            << K::Network << "192.168.10.7:9100";
        QTest::newRow("impressora de rede IPv6")
            << QByteArray("PRN = [::1]:9100\n") << "PRN" << K::Network << "::1:9100";
        QTest::newRow("fila do CUPS") << QByteArray("COM3 = cups:Zebra_Desossa\n") << "COM3"
                                      << K::CupsQueue << "Zebra_Desossa";
        QTest::newRow("nome novo")
            << QByteArray("EXPEDICAO = cups:exp\n") << "expedicao" << K::CupsQueue << "exp";
        QTest::newRow("os outros ficam no padrão")
            << QByteArray("LPT1 = cups:x\n") << "LPT2" << K::File << "/dev/lp1";
    }
    void tabelaDePortas() {
        QFETCH(QByteArray, arquivo);
        QFETCH(QString, porta);
        QFETCH(PortTarget::Kind, tipo);
        QFETCH(QString, destino);
        const PortTable t = arquivo.isNull() ? PortTable() : tabela(dir, arquivo);
        const PortTarget alvo = t.resolve(porta);
        QCOMPARE(alvo.kind, tipo);
        const QString obtido = tipo == PortTarget::Kind::Network
                                   ? alvo.host + QLatin1Char(':') + QString::number(alvo.port)
                                   : alvo.path + alvo.queue;
        QCOMPARE(obtido, destino);
    }

    void tabelaInvalida_data() {
        QTest::addColumn<QByteArray>("arquivo");
        QTest::newRow("sem igual") << QByteArray("LPT1 /dev/lp0\n");
        QTest::newRow("destino desconhecido") << QByteArray("LPT1 = impressora\n");
        QTest::newRow("porta TCP fora da faixa") << QByteArray("LPT1 = 127.0.0.1:70000\n");
        QTest::newRow("TSPRN não se troca") << QByteArray("TSPRN = /dev/lp0\n");
        QTest::newRow("tempo não numérico") << QByteArray("CONNECT_TIMEOUT_MS = logo\n");
    }
    void tabelaInvalida() {
        QFETCH(QByteArray, arquivo);
        try {
            tabela(dir, arquivo);
            QFAIL("accepted");
        } catch (const std::runtime_error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("portas.conf:")), e.what());
        }
    }

    // A regular file is created by the first opening; each later one writes after what is there
    // (the same port object opened again, too), so the labels of a run all stay.
    void arquivoCriadoEAcrescido() {
        const QString caminho = dir.filePath(QStringLiteral("etiqueta.prn"));
        PrinterPort a(caminho, PortTable());
        QCOMPARE(envia(a, {"primeira linha e mais texto\r\n", "segunda\r\n"}), QString());
        QCOMPARE(leArquivo(caminho), QByteArray("primeira linha e mais texto\r\nsegunda\r\n"));
        PrinterPort b(caminho, PortTable());
        QCOMPARE(envia(b, {"outra\r\n"}), QString());
        QCOMPARE(envia(a, {"mais uma\r\n"}), QString());
        QCOMPARE(leArquivo(caminho),
                 QByteArray("primeira linha e mais texto\r\nsegunda\r\noutra\r\nmais uma\r\n"));
    }

    void dispositivoDaTabela() {
        // LPT1 leads to a device path given by the table; here a FIFO with a reader, as a
        // printer device reads what it is sent.
        const QString fifo = dir.filePath(QStringLiteral("lp0"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const PortTable t = tabela(dir, "LPT1 = " + QFile::encodeName(fifo) + "\n");
        QByteArray lido;
        std::thread leitor([&] {
            QFile f(fifo);
            if (f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                lido = f.readAll();
        });
        PrinterPort porta(QStringLiteral("LPT1"), t);
        QString erro;
        for (int tentativa = 0; tentativa < 200; ++tentativa) { // until the reader has opened it
            erro = envia(porta, {"^XA^FDetiqueta^FS^XZ\r\n"});
            if (erro.isEmpty())
                break;
            QThread::msleep(10);
        }
        leitor.join();
        QCOMPARE(erro, QString());
        QCOMPARE(lido, QByteArray("^XA^FDetiqueta^FS^XZ\r\n"));
    }

    // The module's text, and the system's reason after it in the text shown.
    void portaQueNaoAbre_data() {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<int>("erro");
        QTest::newRow("pasta inexistente")
            << dir.filePath(QStringLiteral("nao/existe/etiqueta.prn")) << ENOENT;
        QTest::newRow("é uma pasta") << dir.path() << EISDIR;
        QTest::newRow("FIFO sem leitor")
            << dir.filePath(QStringLiteral("fifo_sem_leitor")) << ENXIO;
        QTest::newRow("dispositivo ausente")
            << QStringLiteral("/dev/korbe_sem_impressora/lp9") << ENOENT;
    }
    void portaQueNaoAbre() {
        QFETCH(QString, caminho);
        QFETCH(int, erro);
        if (caminho.endsWith(QLatin1String("fifo_sem_leitor")))
            QCOMPARE(::mkfifo(QFile::encodeName(caminho).constData(), 0600), 0);
        PrinterPort porta(caminho, PortTable());
        QElapsedTimer relogio;
        relogio.start();
        QString mostrado;
        const QString mensagem = QStringLiteral("Problemas ao abrir a porta ") + caminho +
                                 QStringLiteral(" da impressora !");
        QCOMPARE(envia(porta, {"x"}, &mostrado), mensagem);
        QCOMPARE(mostrado, comMotivo(mensagem, erro));
        QVERIFY(relogio.elapsed() < 2000);
        QVERIFY(!porta.isOpen());
    }

    // A device that takes nothing (/dev/full): the send message, whether the bytes fail when
    // written or when the port closes and sends what it kept.
    void dispositivoCheio_data() {
        QTest::addColumn<int>("tamanho");
        QTest::newRow("falha ao fechar") << 10;
        QTest::newRow("falha ao escrever") << int(PrinterPort::BufferSize) + 1;
    }
    void dispositivoCheio() {
        QFETCH(int, tamanho);
        PrinterPort porta(QStringLiteral("/dev/full"), PortTable());
        QString mostrado;
        QCOMPARE(envia(porta, {QByteArray(tamanho, 'x')}, &mostrado),
                 QStringLiteral("Problemas ao enviar dados para a impressora !"));
        QCOMPARE(mostrado, comMotivo(mensagemEnviarDados(), ENOSPC));
        QVERIFY(!porta.isOpen());
    }

    void impressoraDeRede() {
        OuvinteTcp impressora;
        const PortTable t = tabela(dir, "LPT2 = " + impressora.endereco() + "\n");
        for (int i = 0; i < 2; ++i) {
            PrinterPort porta(QStringLiteral("LPT2"), t);
            QCOMPARE(envia(porta, {"^XA", "^FDetiqueta " + QByteArray::number(i) + "^FS^XZ\r\n"}),
                     QString());
        }
        QVERIFY(impressora.esperaConexoes(2));
        QCOMPARE(impressora.conexoes(),
                 (QList<QByteArray>{"^XA^FDetiqueta 0^FS^XZ\r\n", "^XA^FDetiqueta 1^FS^XZ\r\n"}));
    }

    void impressoraDeRedeDesligada() {
        const QByteArray fechada = korbe::test::portaFechada();
        const PortTable t = tabela(dir, "CONNECT_TIMEOUT_MS = 1500\nCOM1 = " + fechada + "\n");
        PrinterPort porta(QStringLiteral("COM1"), t);
        QElapsedTimer relogio;
        relogio.start();
        QString mostrado;
        QCOMPARE(envia(porta, {"x"}, &mostrado),
                 QStringLiteral("Problemas ao abrir conexão com a porta COM1 da impressora !"));
        QVERIFY(relogio.elapsed() < 1500);
        QCOMPARE(mostrado, comMotivo(mensagemAbrirConexao(QStringLiteral("COM1")), ECONNREFUSED));
    }

    void impressoraDeRedeQueNaoLe() {
        // The printer accepts and then reads nothing: the write gives up after the timeout.
        OuvinteTcp impressora(true);
        const PortTable t =
            tabela(dir, "WRITE_TIMEOUT_MS = 300\nCOM1 = " + impressora.endereco() + "\n");
        PrinterPort porta(QStringLiteral("COM1"), t);
        QElapsedTimer relogio;
        relogio.start();
        QCOMPARE(envia(porta, {QByteArray(64 << 20, 'Z')}),
                 QStringLiteral("Problemas ao enviar dados para a impressora !"));
        QVERIFY2(relogio.elapsed() < 5000, QByteArray::number(relogio.elapsed()));
        QVERIFY(!porta.isOpen());
    }

    // TSPRN and a named queue: one raw job, so the queue's device gets the bytes exactly as
    // written (a classic label's code-page accents, a ZPL label in UTF-8), also where the queue
    // has a driver whose text filter would read them as UTF-8 and reflow the lines.
    void filaRecebeOsBytesEscritos_data() {
        QTest::addColumn<QString>("fila");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QList<QByteArray>>("partes");
        const CodePage ansi(QStringLiteral("WINDOWS-1252"));
        const QList<QByteArray> classica{
            ansi.fromUnicode(QStringLiteral("PEÇA: Ponta De Agulha\r\n")),
            ansi.fromUnicode(QStringLiteral("DESTINO: União Europeia\r\n")), QByteArray("\r\n")};
        const QList<QByteArray> zpl{"^XA^CI28^FDJos\xC3\xA9", "^FS^XZ\r\n"};
        QTest::newRow("TSPRN, fila crua") << "etiquetas"
                                          << "TSPRN" << classica;
        QTest::newRow("TSPRN, fila com driver de texto") << "texto"
                                                         << "TSPRN" << classica;
        QTest::newRow("TSPRN, fila com driver de texto, ZPL") << "texto"
                                                              << "TSPRN" << zpl;
        QTest::newRow("fila nomeada com driver de texto") << "texto"
                                                          << "COM2" << classica;
    }
    void filaRecebeOsBytesEscritos() {
        QFETCH(QString, fila);
        QFETCH(QString, porta);
        QFETCH(QList<QByteArray>, partes);
        // TSPRN reaches the queue as the default destination, another name through the table.
        const auto voltaPadrao =
            qScopeGuard([this] { cups.definePadrao(QStringLiteral("etiquetas")); });
        const bool padrao = porta == QLatin1String("TSPRN");
        if (padrao)
            cups.definePadrao(fila);
        const PortTable t =
            padrao ? PortTable() : tabela(dir, porta.toLatin1() + " = cups:" + fila.toLatin1());
        const int antes = impressoraCups.conexoes().size();
        const int trabalhos = cups.trabalhos(fila);
        PrinterPort saida(porta, t);
        QCOMPARE(envia(saida, partes), QString());
        QVERIFY2(impressoraCups.esperaConexoes(antes + 1), qPrintable(cups.log()));
        QCOMPARE(impressoraCups.conexoes().value(antes), partes.join());
        QTRY_COMPARE(cups.trabalhos(fila), trabalhos + 1);
    }

    void filaDoCups() {
        const int antes = impressoraCups.conexoes().size();
        const PortTable t = tabela(dir, "COM4 = cups:zebra_expedicao\nCOM3 = cups:nao_existe\n");
        PrinterPort porta(QStringLiteral("COM4"), t);
        QCOMPARE(envia(porta, {"^XA^FDJos\xC3\xA9^FS^XZ\r\n"}), QString());
        QVERIFY(impressoraCups.esperaConexoes(antes + 1));
        QCOMPARE(impressoraCups.conexoes().value(antes), QByteArray("^XA^FDJos\xC3\xA9^FS^XZ\r\n"));

        PrinterPort ausente(QStringLiteral("COM3"), t);
        QString mostrado;
        QCOMPARE(envia(ausente, {"x"}, &mostrado),
                 QStringLiteral("Problemas ao abrir conexão com a porta COM3 da impressora !"));
        // the CUPS server's reason after the module's text
        const QString inicio = mensagemAbrirConexao(QStringLiteral("COM3")) + "\n\n";
        QVERIFY2(mostrado.startsWith(inicio) && mostrado.size() > inicio.size() + 3,
                 qPrintable(mostrado));
    }

    // Last of the CUPS tests: without a default destination TSPRN cannot be reached.
    void semDestinoPadrao() {
        cups.removeFila(QStringLiteral("etiquetas"));
        PrinterPort porta(QStringLiteral("TSPRN"), PortTable());
        QCOMPARE(envia(porta, {"x"}),
                 QStringLiteral("Problemas ao abrir conexão com a porta TSPRN da impressora !"));
    }

    void paginaDeCodigo_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("acentos") << "Traseiro – Ação, Araguaína"
                                 << QByteArray("Traseiro \x96 A\xE7\xE3o, Aragua\xEDna");
        QTest::newRow("euro") << "€ 12,50" << QByteArray("\x80 12,50");
        QTest::newRow("fora da página vira ?") << "Boi 牛 ok" << QByteArray("Boi ? ok");
        QTest::newRow("fora do plano básico") << "a\U0001F402b" << QByteArray("a?b");
    }
    void paginaDeCodigo() {
        QFETCH(QString, texto);
        QFETCH(QByteArray, bytes);
        const CodePage ansi(QStringLiteral("WINDOWS-1252"));
        QCOMPARE(ansi.fromUnicode(texto), bytes);
        if (!bytes.contains('?'))
            QCOMPARE(ansi.toUnicode(bytes), texto);
    }

    // Plain ASCII skips iconv only where the code page writes ASCII as ASCII.
    void paginaDeCodigoQueNaoEAscii() {
        const CodePage utf16(QStringLiteral("UTF-16LE"));
        QCOMPARE(utf16.fromUnicode(QStringLiteral("Ab")), QByteArray("A\0b\0", 4));
        QCOMPARE(utf16.toUnicode(QByteArray("A\0b\0", 4)), QStringLiteral("Ab"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 CodePage(QStringLiteral("NAO-EXISTE")).fromUnicode("x"));
    }
};

QTEST_GUILESS_MAIN(TstPorts)
#include "tst_ports.moc"
