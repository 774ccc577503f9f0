// korbe-host: loads the module with dlopen and drives it the way the business application does:
// DBSyncXE, SetEmpresa (when asked), Ex_F_ManutencaoBrincos, LibExit. Any failure ends the
// program with a message on stderr and a non-zero status:
//   1 command line, 2 the module cannot be loaded, 3 an export reported an error,
//   4 the screenshot was not saved.
#include "host/HostOptions.h"
#include "host/Tour.h"
#include "module/Exports.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <dlfcn.h>

namespace {

using DBSyncXE_t = decltype(&DBSyncXE);
using SetEmpresa_t = decltype(&SetEmpresa);
using Ex_F_ManutencaoBrincos_t = decltype(&Ex_F_ManutencaoBrincos);
using LibExit_t = decltype(&LibExit);
using KorbeLastError_t = decltype(&KorbeLastError);

void say(const QString& text) {
    std::fprintf(stderr, "korbe-host: %s\n", text.toLocal8Bit().constData());
}

QString findModule(const QString& given) {
    if (!given.isEmpty())
        return given;
    const QByteArray env = qgetenv("KORBE_MODULE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QDir dir(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("libkorbe_rastreabilidade.so");
    for (const QString& candidate :
         {dir.filePath(QStringLiteral("../module/") + name), dir.filePath(name),
          dir.filePath(QStringLiteral("../lib/") + name)}) {
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return dir.filePath(QStringLiteral("../module/") + name);
}

// Saves the first window the module shows, then closes every window of the module (message
// boxes the window opened over itself first), so that a modal call returns.
class Screenshot : public QObject {
public:
    explicit Screenshot(QString file) : file_(std::move(file)) {
        closer_.setInterval(100);
        QObject::connect(&closer_, &QTimer::timeout, this, &Screenshot::closeNext);
    }
    bool saved = false;
    bool taken = false;
    void stop() { closer_.stop(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!taken && event->type() == QEvent::Show) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->isWindow()) {
                taken = true;
                QPointer<QWidget> target(w);
                // Let the window finish showing and loading before it is drawn.
                QTimer::singleShot(300, this, [this, target] {
                    if (target)
                        saved = target->grab().save(file_);
                    closer_.start();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void closeNext() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->isVisible()) {
                    w = top;
                    break;
                }
            }
        }
        if (!w)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }

    QString file_;
    QTimer closer_;
};

bool anyWindowVisible() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    korbe::host::HostOptions options;
    {
        QStringList args;
        for (int i = 0; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        try {
            options = korbe::host::parseHostOptions(args);
        } catch (const std::exception& e) {
            say(QString::fromUtf8(e.what()));
            std::fputs(korbe::host::usage().toLocal8Bit().constData(), stderr);
            return 1;
        }
    }
    if (options.help) {
        std::fputs(korbe::host::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!options.screenshot.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The host's own application object: the module uses it instead of creating one.
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    QByteArray text;
    try {
        text = korbe::host::connectionText(options);
    } catch (const std::exception& e) {
        say(QString::fromUtf8(e.what()));
        return 1;
    }

    const QString modulePath = findModule(options.modulePath);
    void* lib = dlopen(QFile::encodeName(modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        say(QStringLiteral("não foi possível carregar o módulo %1: %2")
                .arg(modulePath, QString::fromLocal8Bit(dlerror())));
        return 2;
    }
    auto dbSync = reinterpret_cast<DBSyncXE_t>(dlsym(lib, "DBSyncXE"));
    auto setEmpresa = reinterpret_cast<SetEmpresa_t>(dlsym(lib, "SetEmpresa"));
    auto open = reinterpret_cast<Ex_F_ManutencaoBrincos_t>(dlsym(lib, "Ex_F_ManutencaoBrincos"));
    auto libExit = reinterpret_cast<LibExit_t>(dlsym(lib, "LibExit"));
    auto lastError = reinterpret_cast<KorbeLastError_t>(dlsym(lib, "KorbeLastError"));
    if (!dbSync || !setEmpresa || !open || !libExit) {
        say(QStringLiteral("o módulo %1 não exporta DBSyncXE, SetEmpresa, Ex_F_ManutencaoBrincos "
                           "e LibExit")
                .arg(modulePath));
        return 2;
    }

    // The text of the call that just failed, or an empty text.
    auto failure = [&]() -> QString {
        const char* e = lastError ? lastError() : "";
        return QString::fromUtf8(e ? e : "");
    };
    auto failed = [&](const char* call) {
        const QString e = failure();
        if (e.isEmpty())
            return false;
        say(QStringLiteral("%1 falhou: %2").arg(QLatin1String(call), e));
        return true;
    };

    Screenshot shot(options.screenshot);
    if (!options.screenshot.isEmpty())
        app.installEventFilter(&shot);

    korbe::host::Tour tour(options.tour);
    if (!options.tour.isEmpty())
        tour.start();

    dbSync(0, 0, text.constData());
    text.fill('\0');
    if (failed("DBSyncXE")) {
        libExit();
        return 3;
    }
    if (options.empresa) {
        setEmpresa(*options.empresa);
        if (failed("SetEmpresa")) {
            libExit();
            return 3;
        }
    }
    open(0, options.modal ? 1 : 0);
    if (failed("Ex_F_ManutencaoBrincos")) {
        libExit();
        return 3;
    }

    if (!options.modal) {
        // The module's window is shown; the host's loop runs until no window is left visible
        // (closing the lot list only hides it) or the screenshot is taken.
        if (!(shot.taken && !anyWindowVisible())) {
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &app, [&] {
                if (!anyWindowVisible())
                    QCoreApplication::quit();
            });
            poll.start(250);
            QApplication::exec();
        }
    }

    shot.stop();
    app.removeEventFilter(&shot);
    libExit();
    if (failed("LibExit"))
        return 3;
    if (!options.tour.isEmpty() && (!tour.finished() || !tour.failure().isEmpty())) {
        say(QStringLiteral("o percurso não terminou: %1").arg(tour.failure()));
        return 4;
    }
    if (!options.screenshot.isEmpty()) {
        if (!shot.saved) {
            say(QStringLiteral("nenhuma janela salva em %1").arg(options.screenshot));
            return 4;
        }
        std::printf("korbe-host: janela salva em %s\n",
                    options.screenshot.toLocal8Bit().constData());
    }
    return 0;
}
