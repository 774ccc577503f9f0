#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace korbe::test {

// A CUPS server of the test's own: cupsd in a temporary folder, listening only on a unix socket
// there, started here and stopped when the object goes. It points this process's CUPS client
// (CUPS_SERVER, CUPS_SERVERROOT) at itself, so the code under test reaches it through the
// ordinary libcups calls. Its queues send what they print to a device URI, for example a
// socket:// listener of the test on 127.0.0.1: a raw queue as it receives it, a queue with a
// driver after its filters (a text printer's reflows and re-encodes text jobs).
class CupsPrivado {
public:
    CupsPrivado();
    ~CupsPrivado();
    CupsPrivado(const CupsPrivado&) = delete;
    CupsPrivado& operator=(const CupsPrivado&) = delete;

    // Throws std::runtime_error with cupsd's log when it does not come up.
    void inicia();
    QString socket() const { return dir_.filePath(QStringLiteral("cups.sock")); }

    // A queue to deviceUri, enabled and accepting; the default destination when asked. Raw
    // without a driver; with one (lpadmin -m, e.g. TextoGenerico) its filters run on the jobs
    // that need them.
    void criaFila(const QString& nome, const QString& deviceUri, bool padrao = false,
                  const QString& driver = {});
    void definePadrao(const QString& nome);
    // The generic text-only printer of cups-filters: text/plain jobs go through texttotext.
    static constexpr const char* TextoGenerico = "drv:///cupsfilters.drv/textonly.ppd";
    void removeFila(const QString& nome);
    // Number of jobs of a queue in the given state ("completed", "not-completed").
    int trabalhos(const QString& fila, const char* estado = "completed") const;
    QString log() const;

private:
    void lpadmin(const QStringList& args);

    QTemporaryDir dir_;
    QProcess cupsd_;
};

} // namespace korbe::test
