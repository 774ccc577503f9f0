// Runs a fuzz target once over every file of the folders (or files) named on the command line:
// the corpus kept in tests/fuzz/corpus/<target>/. A broken invariant aborts; an empty corpus is
// a failure too, so that a lost folder cannot pass unnoticed.
#include "Fuzz.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

int main(int argc, char** argv) {
    int arquivos = 0;
    for (int a = 1; a < argc; ++a) {
        QStringList caminhos;
        const QString arg = QString::fromLocal8Bit(argv[a]);
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                caminhos << it.next();
            caminhos.sort();
        } else {
            caminhos << arg;
        }
        for (const QString& caminho : std::as_const(caminhos)) {
            QFile f(caminho);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(caminho), qPrintable(f.errorString()));
                return 2;
            }
            const QByteArray bytes = f.readAll();
            std::fprintf(stderr, "%s\n", qPrintable(caminho));
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   size_t(bytes.size()));
            ++arquivos;
        }
    }
    std::fprintf(stderr, "%d inputs replayed\n", arquivos);
    return arquivos > 0 ? 0 : 1;
}
