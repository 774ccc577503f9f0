#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace korbe::test {

// A CUPS server of the test's own: cupsd in a temporary folder, listening only on a unix socket
// there, started here and stopped when the object goes. It points this process's CUPS client
// (CUPS_SERVER, CUPS_SERVERROOT) at itself, so the code under test reaches it through the
// ordinary libcups calls. Its queues are raw and send what they receive to a device URI, for
// example a socket:// listener of the test on 127.0.0.1.
class CupsPrivado {
public:
    CupsPrivado();
    ~CupsPrivado();
    CupsPrivado(const CupsPrivado&) = delete;
    CupsPrivado& operator=(const CupsPrivado&) = delete;

    // Throws std::runtime_error with cupsd's log when it does not come up.
    void inicia();
    QString socket() const { return dir_.filePath(QStringLiteral("cups.sock")); }

    // A raw queue to deviceUri, enabled and accepting; the default destination when asked.
    void criaFila(const QString& nome, const QString& deviceUri, bool padrao = false);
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
