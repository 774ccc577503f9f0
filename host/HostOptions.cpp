/*
 * Turns the launcher's command line into a HostOptions value and works out the connection
 * parameter text from it. parseHostOptions walks the arguments once, left to right, and throws
 * std::runtime_error through fail on the first bad one. connectionText takes the first source that
 * has text: the --params file, then KORBE_PARAMS, then the NAME=value arguments.
 */
#include "host/HostOptions.h"

#include <QFile>

#include <stdexcept>

namespace korbe::host {

namespace {
// Every error in this file goes through here as std::runtime_error. Being [[noreturn]] lets
// connectionText end on a call to fail with no return statement.
[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}
} // namespace

QString usage() {
    return QStringLiteral(
        "uso: korbe-host [--module BIBLIOTECA] [--params ARQUIVO] [--modal | --non-modal]\n"
        "                [--empresa N] [--screenshot ARQUIVO.png] [--tour PASTA] [NOME=valor ...]\n"
        "  --params ARQUIVO    texto de parâmetros de conexão (\"SERVER NAME=...\", \"USER "
        "NAME=...\",\n"
        "                      \"PASSWORD=...\", \"DEFAULT COMPANY=...\"), um por linha; sem ele, "
        "a\n"
        "                      variável KORBE_PARAMS ou os argumentos NOME=valor\n"
        "  --modal             abre a janela modal (padrão); --non-modal abre e volta ao laço\n"
        "  --empresa N         chama SetEmpresa(N) depois de conectar\n"
        "  --screenshot ARQ    (offscreen) salva a primeira janela mostrada e termina\n"
        "  --tour PASTA        percorre as janelas na tela e salva as imagens em PASTA\n"
        "  --module BIBLIOTECA o módulo (padrão: KORBE_MODULE ou libkorbe_rastreabilidade.so\n"
        "                      junto do programa)\n");
}

HostOptions parseHostOptions(const QStringList& arguments) {
    HostOptions o;
    // Index 0 is the program itself and is skipped.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Takes the argument after a flag as its value and moves i past it, so the loop does not
        // read it again. For ["host", "--module"], i + 1 = 2 is not below the size 2, so it
        // throws, naming the flag.
        auto next = [&]() -> QString {
            if (i + 1 >= arguments.size())
                fail(QStringLiteral("falta o valor de %1").arg(a));
            return arguments[++i];
        };
        if (a == QLatin1String("--module")) {
            o.modulePath = next();
        } else if (a == QLatin1String("--params")) {
            o.paramsFile = next();
        } else if (a == QLatin1String("--modal")) {
            // --modal and --non-modal may both appear; the later one wins.
            o.modal = true;
        } else if (a == QLatin1String("--non-modal")) {
            o.modal = false;
        } else if (a == QLatin1String("--empresa")) {
            const QString v = next();
            bool ok = false;
            // "3" gives 3.0. Text that does not parse throws rather than being stored as 0.
            const double n = v.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("--empresa espera um número: %1").arg(v));
            o.empresa = n;
        } else if (a == QLatin1String("--screenshot")) {
            o.screenshot = next();
        } else if (a == QLatin1String("--tour")) {
            o.tour = next();
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (!a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
            o.paramArgs << a;
        } else {
            fail(QStringLiteral("argumento desconhecido: %1").arg(a));
        }
    }
    return o;
}

QByteArray connectionText(const HostOptions& o) {
    // The file wins even when KORBE_PARAMS is set. An unreadable file throws instead of falling
    // back to another source.
    if (!o.paramsFile.isEmpty()) {
        QFile f(o.paramsFile);
        if (!f.open(QIODevice::ReadOnly))
            fail(QStringLiteral("não foi possível ler %1: %2").arg(o.paramsFile, f.errorString()));
        return f.readAll();
    }
    const QByteArray env = qgetenv("KORBE_PARAMS");
    // A variable that is set but empty counts as absent.
    if (!env.isEmpty())
        return env;
    if (!o.paramArgs.isEmpty())
        return o.paramArgs.join(QStringLiteral("\r\n")).toLocal8Bit();
    fail(QStringLiteral("nenhum parâmetro de conexão: use --params ARQUIVO, KORBE_PARAMS ou "
                        "argumentos NOME=valor"));
}

} // namespace korbe::host
