// 1,000 template labels filled and sent, each on its own connection, to a network printer (a
// listener on 127.0.0.1), and 1,000 classic labels rendered and written to a device file; each
// against the bare floor of the same work: the statements the module sent, sent again through
// libpq with every value read, and the same bytes written through bare sockets or one file.
//
// Usage: bench_etiquetas [runs]   (needs the test cluster: PGHOST/PGPORT, KORBE_TEST_TEMPLATE,
//                                  KORBE_ROLE_PASSWORD_FILE, KORBE_LOGIN_PASSWORD_FILE)
#include "CapturaLibpq.h"
#include "EnvioCru.h"
#include "session/SessionTestSupport.h"
#include "support/OuvinteTcp.h"

#include "framework/SharedRoutines.h"
#include "labels/ImpressaoEtiqueta.h"
#include "labels/LayoutEtiqueta.h"
#include "platform/print/PortTable.h"
#include "platform/print/PrinterPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace korbe;
using bench::captured;
using bench::enviaCru;
using bench::median;
using bench::recording;
using bench::replay;

QString textoDoLayout(int id) {
    return LookupValor(QStringLiteral("KORBE_VEN.LAYOUT_EXP"), QStringLiteral("SQL"),
                       QStringLiteral("ID_LAYOUT_EXP"), QString::number(id),
                       QStringLiteral("ATIVO = 1"))
        .toString();
}

void liga(data::Query& q, const QDate& dia, int empresa) {
    q.paramByName(QStringLiteral("DATA_ABATE")).setAsDate(dia);
    q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(empresa);
}

double escreveCru(const QString& caminho, const QList<QByteArray>& etiquetas) {
    QElapsedTimer t;
    t.start();
    const int fd =
        ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (const QByteArray& e : etiquetas) {
        if (::write(fd, e.constData(), size_t(e.size())) != e.size()) {
            std::perror("bare write");
            std::exit(1);
        }
    }
    ::close(fd);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    test::TestDatabase db("bench_etiquetas");
    const std::string dia = db.exec("SELECT (DATA + 9)::text FROM KORBE_DEMO.DIA_DEMO");
    db.exec("SELECT korbe_demo.gera_dia(DATE '" + dia + "', 1, 1, 170)");
    db.exec("SELECT korbe_demo.gera_dia(DATE '" + dia + "', 2, 1, 170)");
    // The demo layouts over a whole day: 170 carcasses, six labels each, the first 1,000.
    db.exec("UPDATE korbe_ven.layout_exp SET sql = replace(sql, 'AND R.CRACHA = :CRACHA', '') "
            "|| ' LIMIT 1000' WHERE id_layout_exp IN (1, 2)");
    db.exec("ANALYZE");
    const QDate data = QDate::fromString(QString::fromStdString(dia), Qt::ISODate);

    QTemporaryDir dir;
    test::OuvinteTcp impressora;
    {
        QFile f(dir.filePath(QStringLiteral("portas.conf")));
        f.open(QIODevice::WriteOnly);
        f.write("LPT1 = " + impressora.endereco() + "\n");
    }
    qputenv("KORBE_PORTAS", QFile::encodeName(dir.filePath(QStringLiteral("portas.conf"))));
    qputenv("ClientName", "ESTACAO01"); // its scale row: 203 dpi
    print::PortTable::reload();

    TGlobal_Library lib;
    Global_Library = &lib;
    test::configure(lib, db, QStringLiteral("1"));
    lib.DBXConnection.open();
    PGconn* c = lib.DBXConnection.handle();
    const QString modelo = textoDoLayout(2);
    const QString classico = textoDoLayout(1);
    const QString dispositivo = dir.filePath(QStringLiteral("lp0"));

    std::vector<double> zpl, zplCru, cls, clsCru;
    int etiquetasZpl = 0, etiquetasCls = 0;
    for (int run = 0; run <= runs; ++run) { // run 0 warms up
        // Template labels: the label run's query is open; printing it is what is timed.
        data::Query Q_SQL(lib.DBXConnection, modelo);
        liga(Q_SQL, data, 1);
        Q_SQL.open();
        const int antes = int(impressora.conexoes().size());
        captured.clear();
        recording = true;
        QElapsedTimer t;
        t.start();
        labels::ImprimeLayoutEtiqueta(nullptr, Q_SQL, QStringLiteral("LPT1"), modelo, 2);
        const double msZpl = double(t.nsecsElapsed()) / 1e6;
        recording = false;
        impressora.esperaConexoes(antes + Q_SQL.recordCount());
        const QList<QByteArray> enviadas = impressora.conexoes().mid(antes);
        etiquetasZpl = int(enviadas.size());
        const auto sentZpl = captured;
        const double cruZpl = replay(c, sentZpl, true) + enviaCru(impressora, enviadas);

        // Classic labels: from the layout's query to the lines written on the device, a file
        // that the port writes at its end, so each run starts it anew.
        QFile::remove(dispositivo);
        captured.clear();
        recording = true;
        t.start();
        data::Query Q(lib.DBXConnection, classico);
        Q.setObjectName(QStringLiteral("Q_SQL"));
        liga(Q, data, 2);
        Q.open();
        print::PrinterPort porta(dispositivo);
        porta.open();
        labels::LayoutEtiqueta layout(lib.DBXConnection);
        layout.abreCampos(1);
        for (; !layout.Q_Campos.eof(); layout.Q_Campos.next())
            layout.MontaCampoLayout(Q);
        Q.setSql(layout.sqlFinal(classico));
        liga(Q, data, 2);
        Q.open();
        for (; !Q.eof(); Q.next())
            layout.escreve(porta, labels::LayoutEtiqueta::linhas(Q));
        labels::SetarDataUtilizacao(1);
        porta.close();
        layout.limpa();
        const double msCls = double(t.nsecsElapsed()) / 1e6;
        recording = false;
        etiquetasCls = Q.recordCount();
        QFile escrito(dispositivo);
        escrito.open(QIODevice::ReadOnly);
        const QByteArray bytes = escrito.readAll();
        escrito.close();
        const auto sentCls = captured;
        const double cruCls = replay(c, sentCls, true) + escreveCru(dispositivo, {bytes});

        if (run > 0) {
            zpl.push_back(msZpl);
            zplCru.push_back(cruZpl);
            cls.push_back(msCls);
            clsCru.push_back(cruCls);
        }
    }
    std::printf("template labels: %d filled and sent, one connection each (%d runs, medians)\n",
                etiquetasZpl, runs);
    std::printf("  module                 %8.1f ms  %7.1f us per label\n", median(zpl),
                1000.0 * median(zpl) / etiquetasZpl);
    std::printf("  bare statements+sends  %8.1f ms  %7.1f us per label\n", median(zplCru),
                1000.0 * median(zplCru) / etiquetasZpl);
    std::printf("  ratio                  %8.2f   (limit 1.30)\n", median(zpl) / median(zplCru));
    std::printf("classic labels: %d rendered and written (%d runs, medians)\n", etiquetasCls, runs);
    std::printf("  module                 %8.1f ms  %7.1f us per label\n", median(cls),
                1000.0 * median(cls) / etiquetasCls);
    std::printf("  bare statements+write  %8.1f ms  %7.1f us per label\n", median(clsCru),
                1000.0 * median(clsCru) / etiquetasCls);
    std::printf("  ratio                  %8.2f   (limit 1.30)\n", median(cls) / median(clsCru));
    Global_Library = nullptr;
    return 0;
}
