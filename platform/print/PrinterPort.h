#pragma once

#include "platform/print/PortTable.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace korbe::print {

// A port that failed, with the label commands' own text; detail() holds the system's reason
// ("No such file or directory", "Connection refused", the CUPS server's message...). The text
// the user sees (what()) is both, as a lost connection shows its cause: the message, a blank
// line, the reason.
class PortError : public std::runtime_error {
public:
    PortError(const QString& message, const QString& detail)
        : std::runtime_error(texto(message, detail).toStdString()), message_(message),
          detail_(detail) {}
    const QString& message() const { return message_; }
    const QString& detail() const { return detail_; }

private:
    static QString texto(const QString& message, const QString& detail) {
        return detail.isEmpty() ? message : message + QStringLiteral("\n\n") + detail;
    }

    QString message_;
    QString detail_;
};

// The texts of a port that fails at each step.
QString mensagemAbrirConexao(const QString& porta); // the target cannot be reached
QString mensagemAbrirPorta(const QString& porta);   // it cannot be created or opened
QString mensagemEnviarDados();
QString mensagemFecharConexao();

// One printer port, opened, written and closed: the one way the label commands reach a printer.
//
//   open()   resolves the name through the port table and opens the target:
//            a file or device is opened for writing, a regular file created when missing and
//            written at its end, so every opening adds to what the earlier ones left (a FIFO
//            without a reader, a missing device or a path that cannot be written fails here,
//            never blocks);
//            a network printer is connected within the table's connect timeout;
//            a CUPS queue or the default destination ("TSPRN") starts one raw job (document
//            format application/vnd.cups-raw): the queue hands the bytes to its device as they
//            are, whatever driver it has, since a label is already in the printer's language.
//            Failing to reach the target throws mensagemAbrirConexao; failing to create or
//            open it throws mensagemAbrirPorta.
//   write()  sends bytes as they are (the caller encodes); a write that fails or does not
//            finish within the table's write timeout throws mensagemEnviarDados. Files,
//            devices and network printers get the bytes in blocks of BufferSize (as a text file
//            is written), the rest when the port closes; a CUPS job takes each write at once.
//   close()  sends what write() kept (a failure throws mensagemEnviarDados), then finishes the
//            job or closes the file or socket; a failure throws mensagemFecharConexao. After a
//            failed write the port is closed quietly (a CUPS job is cancelled) and close() does
//            nothing.
// The destructor closes an open port quietly (a CUPS job still open is cancelled).
class PrinterPort {
public:
    explicit PrinterPort(const QString& porta, const PortTable& table = PortTable::current());
    // A port whose target the caller chose (the table gives only the timeouts).
    PrinterPort(const QString& porta, const PortTarget& target,
                const PortTable& table = PortTable::current());
    ~PrinterPort();
    PrinterPort(const PrinterPort&) = delete;
    PrinterPort& operator=(const PrinterPort&) = delete;

    const QString& porta() const { return porta_; }
    const PortTarget& target() const { return target_; }
    bool isOpen() const { return fd_ >= 0 || jobId_ > 0; }

    void open();
    void write(const QByteArray& bytes);
    void close();

    static constexpr qsizetype BufferSize = 4096;

private:
    void openFile();
    void openNetwork();
    void openCups();
    void abandon();
    void flush();

    QString porta_;
    PortTarget target_;
    int connectTimeoutMs_;
    int writeTimeoutMs_;
    int fd_ = -1;
    int jobId_ = 0;
    QByteArray pending_;
    QByteArray cupsDest_;
};

} // namespace korbe::print
