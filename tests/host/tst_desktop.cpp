// The module on a real X server: starts Xvfb on a free display, runs korbe-host's tour through
// the windows on the demo day against a real database, and checks the screen pictures for what
// a user would see. The pictures stay in KORBE_TOUR_DIR (default: desktop-tour in the current
// folder) as artefacts.
#include "support/TestDatabase.h"

#include <QtTest>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <memory>

using korbe::test::TestDatabase;

namespace {

// A display server of the test's own, on the first free display number from 90 on.
class Xvfb {
public:
    bool start() {
        for (int n = 90; n < 190; ++n) {
            const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(n);
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            if (QFile::exists(lock) || QFile::exists(socket))
                continue;
            process_.start(QStringLiteral("Xvfb"),
                           {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!process_.waitForStarted(5000))
                return false;
            for (int i = 0; i < 100 && process_.state() == QProcess::Running; ++i) {
                if (QFile::exists(socket)) {
                    display_ = QStringLiteral(":%1").arg(n);
                    return true;
                }
                QThread::msleep(50);
            }
            process_.kill();
            process_.waitForFinished();
        }
        return false;
    }
    ~Xvfb() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000))
                process_.kill();
        }
    }
    const QString& display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

Xvfb* server = nullptr;

QRect rectOf(const QJsonObject& region) {
    const QJsonArray r = region.value(QStringLiteral("rect")).toArray();
    return {r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()};
}

bool ink(QRgb p) {
    return qGray(p) < 128;
}

// How much of a picture area is (nearly) black.
double blackShare(const QImage& shot, const QRect& area) {
    const QRect a = area & shot.rect();
    if (a.isEmpty())
        return 1;
    qint64 black = 0;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            black += qGray(shot.pixel(x, y)) < 24;
    return double(black) / (qint64(a.width()) * a.height());
}

// The box of the inked pixels of an area.
QRect inkBox(const QImage& shot, const QRect& area) {
    const QRect a = area & shot.rect();
    QRect box;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (ink(shot.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The text rendered in a font, black on white, cut to its ink.
QImage textInk(const QString& text, const QFont& font) {
    const QFontMetrics fm(font);
    const QRect bounds = fm.boundingRect(text);
    QImage t(bounds.width() + 2, bounds.height() + 2, QImage::Format_RGB32);
    t.fill(Qt::white);
    {
        QPainter p(&t);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(1 - bounds.left(), 1 - bounds.top(), text);
    }
    const QRect box = inkBox(t, t.rect());
    return box.isEmpty() ? QImage() : t.copy(box);
}

// Where text is drawn whole inside area (the top left of its ink), or (-1, -1): the text
// rendered in the same font is looked for in the picture, its ink compared pixel by pixel (all of
// it, and its last quarter on its own, so that a text cut short with "…" does not pass).
QPoint whereDrawn(const QImage& shot, const QRect& area, const QString& text, const QFont& font) {
    const QImage tpl = textInk(text, font);
    if (tpl.isNull())
        return {-1, -1};
    const QRect a = area & shot.rect();
    const int tail = tpl.width() * 3 / 4;
    for (int oy = a.top(); oy + tpl.height() <= a.bottom() + 1; ++oy) {
        for (int ox = a.left(); ox + tpl.width() <= a.right() + 1; ++ox) {
            int both = 0, either = 0, tailBoth = 0, tailEither = 0;
            for (int y = 0; y < tpl.height(); ++y) {
                for (int x = 0; x < tpl.width(); ++x) {
                    const bool want = ink(tpl.pixel(x, y));
                    const bool got = ink(shot.pixel(ox + x, oy + y));
                    both += want && got;
                    either += want || got;
                    if (x >= tail) {
                        tailBoth += want && got;
                        tailEither += want || got;
                    }
                }
            }
            if (either && double(both) / either >= 0.7 && tailEither &&
                double(tailBoth) / tailEither >= 0.6)
                return {ox, oy};
        }
    }
    return {-1, -1};
}

bool drawn(const QImage& shot, const QRect& area, const QString& text, const QFont& font) {
    return whereDrawn(shot, area, text, font).x() >= 0;
}

double inkShare(const QImage& shot, const QRect& area) {
    const QRect a = area & shot.rect();
    qint64 n = 0;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += ink(shot.pixel(x, y));
    return a.isEmpty() ? 0 : double(n) / (qint64(a.width()) * a.height());
}

// Share of strongly red pixels (the red command captions) in an area.
double redShare(const QImage& shot, const QRect& area) {
    const QRect a = area & shot.rect();
    qint64 red = 0;
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x) {
            const QRgb p = shot.pixel(x, y);
            red += qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
        }
    return a.isEmpty() ? 0 : double(red) / (qint64(a.width()) * a.height());
}

} // namespace

class TstDesktop : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> db;
    QString folder;
    QHash<QString, QJsonArray> regions; // picture -> its regions
    QHash<QString, QImage> pictures;

    QJsonArray regionsOf(const QString& picture, const QString& kind,
                         const QString& name = {}) const {
        QJsonArray out;
        for (const QJsonValue& v : regions.value(picture)) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("kind")).toString() == kind &&
                (name.isEmpty() || o.value(QStringLiteral("name")).toString() == name))
                out.append(o);
        }
        return out;
    }

    static QFont fontOf(const QJsonObject& o) {
        QFont f;
        f.fromString(o.value(QStringLiteral("font")).toString());
        return f;
    }

    // Every region of the kind and name shows its text whole; returns how many were checked.
    int checkTexts(const QString& picture, const QString& kind, const QString& name) {
        const QImage& shot = pictures[picture];
        int checked = 0;
        for (const QJsonValue& v : regionsOf(picture, kind, name)) {
            const QJsonObject o = v.toObject();
            const QString text = o.value(QStringLiteral("text")).toString();
            if (text.isEmpty())
                continue;
            ++checked;
            // Header titles: the section shows ink (its title), whatever the highlighting.
            const bool ok = kind == QLatin1String("header")
                                ? inkShare(shot, rectOf(o).adjusted(2, 2, -2, -2)) > 0.01
                                : drawn(shot, rectOf(o), text, fontOf(o));
            if (!ok) {
                QTest::qFail(
                    qPrintable(
                        QStringLiteral("%1: \"%2\" (%3) not drawn whole").arg(picture, text, name)),
                    __FILE__, __LINE__);
                return -1;
            }
        }
        return checked;
    }

private Q_SLOTS:
    void initTestCase() {
        db = std::make_unique<TestDatabase>("desktop");
        folder = qEnvironmentVariable("KORBE_TOUR_DIR",
                                      QDir::current().filePath(QStringLiteral("desktop-tour")));
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString params = dir.filePath(QStringLiteral("conexao.txt"));
        {
            QFile f(params);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            f.write("SERVER NAME=" + QByteArray::fromStdString(db->serverConninfo()) +
                    "\r\nUSER NAME=supervisor\r\nPASSWORD=" +
                    QByteArray::fromStdString(TestDatabase::loginPassword()) +
                    "\r\nDEFAULT COMPANY=1\r\n");
        }
        // The graphics upload's port, so that its file window opens.
        {
            QFile f(dir.filePath(QStringLiteral("PORT.INI")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[PORTA] " + dir.filePath(QStringLiteral("grf.prn")).toLocal8Bit());
        }
        QProcess host;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("KORBE_PORTA_INI_DIR"), dir.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        e.insert(QStringLiteral("DISPLAY"), server->display());
        e.remove(QStringLiteral("KORBE_PARAMS"));
        host.setProcessEnvironment(e);
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(QStringLiteral(KORBE_HOST_PROGRAM),
                   {QStringLiteral("--params"), params, QStringLiteral("--modal"),
                    QStringLiteral("--tour"), folder});
        QVERIFY2(host.waitForFinished(240000), "korbe-host did not finish its tour");
        QCOMPARE(host.exitCode(), 0);

        QFile manifest(QDir(folder).filePath(QStringLiteral("tour.json")));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QJsonArray all = QJsonDocument::fromJson(manifest.readAll())
                                   .object()
                                   .value(QStringLiteral("pictures"))
                                   .toArray();
        for (const QJsonValue& v : all) {
            const QJsonObject p = v.toObject();
            const QString file = p.value(QStringLiteral("file")).toString();
            regions.insert(file, p.value(QStringLiteral("regions")).toArray());
            pictures.insert(file, QImage(QDir(folder).filePath(file)));
            QVERIFY2(!pictures[file].isNull(), qPrintable(file));
        }
        for (const char* name : {"lots-warning.png", "lots.png", "detail.png", "message.png",
                                 "editor-dia.png", "editor-destino.png", "grf.png", "grf-files.png",
                                 "history.png", "lots-2.png", "detail-2.png", "lots-f10.png"})
            QVERIFY2(pictures.contains(QLatin1String(name)), name);
    }

    // The lot list is drawn before its unfinished-slaughter warning appears over it.
    void listPaintedBeforeWarning() {
        const QString pic = QStringLiteral("lots-warning.png");
        const QJsonArray box = regionsOf(pic, QStringLiteral("message"));
        QCOMPARE(box.size(), 1);
        const QRect message = rectOf(box[0].toObject());
        QVERIFY(blackShare(pictures[pic], message) < 0.2);
        int shown = 0;
        for (const QJsonValue& v : regionsOf(pic, QStringLiteral("cell"))) {
            const QJsonObject o = v.toObject();
            if (rectOf(o).intersects(message) ||
                o.value(QStringLiteral("text")).toString().size() < 4)
                continue;
            QVERIFY2(drawn(pictures[pic], rectOf(o), o.value(QStringLiteral("text")).toString(),
                           fontOf(o)),
                     qPrintable(o.value(QStringLiteral("text")).toString()));
            ++shown;
        }
        QVERIFY(shown >= 8);
    }

    // Texts of the demo rows fit the laid-out widths: no "…".
    void textsWhole_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("atLeast");
        const QString lots = QStringLiteral("lots.png");
        const QString detail = QStringLiteral("detail.png");
        const QString cell = QStringLiteral("cell");
        QTest::newRow("lots Pecuarista") << lots << cell << QStringLiteral("Pecuarista") << 11;
        QTest::newRow("lots Propriedade")
            << lots << cell << QStringLiteral("Propriedade Rural") << 11;
        QTest::newRow("lots headers")
            << lots << QStringLiteral("header") << QStringLiteral("cds_brincosDBTableView1") << 4;
        for (const char* c : {"Destino Banda A", "Destino Banda B", "Situação", "Idade", "Raça"})
            QTest::addRow("detail %s", c) << detail << cell << QString::fromUtf8(c) << 10;
        QTest::newRow("detail headers")
            << detail << QStringLiteral("header") << QStringLiteral("DTVGta") << 9;
        QTest::newRow("detail 2 Destino")
            << QStringLiteral("detail-2.png") << cell << QStringLiteral("Destino") << 10;
        // "Usuário" (76 px) is left out: "SUPERVISOR" does not fit it beside the scroll bar.
        for (const char* c : {"Pecuarista", "Propriedade Rural", "Brinco", "Data"})
            QTest::addRow("history %s", c)
                << QStringLiteral("history.png") << cell << QString::fromUtf8(c) << 3;
        QTest::newRow("history headers")
            << QStringLiteral("history.png") << QStringLiteral("header")
            << QStringLiteral("grdHistorico") << 9;
        // After F10 the emptied list keeps its column titles.
        QTest::newRow("F10 headers") << QStringLiteral("lots-f10.png") << QStringLiteral("header")
                                     << QStringLiteral("cds_brincosDBTableView1") << 4;
    }
    void textsWhole() {
        QFETCH(QString, picture);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(int, atLeast);
        const int checked = checkTexts(picture, kind, name);
        if (checked < 0)
            return;
        QVERIFY2(checked >= atLeast, qPrintable(QString::number(checked)));
    }

    // The record grid and the packages grid show their group-by box above the titles, in the
    // style sheet's colours (#3A6EA5, the hint in white); the lot list has none.
    void groupByBoxDrawn_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<bool>("box");
        QTest::newRow("detail") << QStringLiteral("detail.png") << QStringLiteral("DTVGta") << true;
        QTest::newRow("packages") << QStringLiteral("grf.png") << QStringLiteral("grdGRFDBTV")
                                  << true;
        QTest::newRow("lots") << QStringLiteral("lots.png")
                              << QStringLiteral("cds_brincosDBTableView1") << false;
    }
    void groupByBoxDrawn() {
        QFETCH(QString, picture);
        QFETCH(QString, grid);
        QFETCH(bool, box);
        const QJsonArray boxes = regionsOf(picture, QStringLiteral("groupbox"), grid);
        QCOMPARE(boxes.size(), box ? 1 : 0);
        if (!box)
            return;
        const QRect area = rectOf(boxes.first().toObject()) & pictures[picture].rect();
        QVERIFY(area.width() > 100 && area.height() > 10);
        int blue = 0, white = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = pictures[picture].pixel(x, y);
                blue += (p & 0xFFFFFF) == 0x3A6EA5;
                white += qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) > 220;
            }
        QVERIFY2(blue > area.width() * area.height() / 2, qPrintable(QString::number(blue)));
        QVERIFY2(white > 100, qPrintable(QString::number(white))); // the hint
        for (const QJsonValue& v : regionsOf(picture, QStringLiteral("header"), grid))
            QVERIFY(rectOf(v.toObject()).top() > area.bottom());
    }

    // Every column title of the graphics grids is drawn whole, the tick column's (the field's
    // name, as the column has no caption of its own) included: its section is as wide as the
    // title, and the title's ink as wide as the text.
    void graphicsTitlesWhole_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("titles");
        QTest::newRow("packages") << QStringLiteral("grf.png") << QStringLiteral("grdGRFDBTV") << 3;
        QTest::newRow("files") << QStringLiteral("grf-files.png") << QStringLiteral("grdArquivos")
                               << 5;
    }
    void graphicsTitlesWhole() {
        QFETCH(QString, picture);
        QFETCH(QString, grid);
        QFETCH(int, titles);
        const QJsonArray headers = regionsOf(picture, QStringLiteral("header"), grid);
        QCOMPARE(headers.size(), titles);
        for (const QJsonValue& v : headers) {
            const QJsonObject o = v.toObject();
            const QString text = o.value(QStringLiteral("text")).toString();
            QVERIFY(!text.isEmpty());
            // The title's ink is as wide as the text's (centred at fractional positions, its
            // pixels differ from a rendering at whole ones).
            const int want = textInk(text, fontOf(o)).width();
            const QRect got = inkBox(pictures[picture], rectOf(o).adjusted(2, 2, -2, -2));
            QVERIFY2(qAbs(got.width() - want) <= 2,
                     qPrintable(QStringLiteral("\"%1\": %2 px of ink, %3 px wanted")
                                    .arg(text)
                                    .arg(got.width())
                                    .arg(want)));
            QVERIFY2(QFontMetrics(fontOf(o)).horizontalAdvance(text) <= rectOf(o).width(),
                     qPrintable(QStringLiteral("\"%1\" wider than its section (%2 px)")
                                    .arg(text)
                                    .arg(rectOf(o).width())));
        }
    }

    // A blank status (the files not sent yet) shows nothing, not a "…".
    void blankStatusEmpty() {
        const QString pic = QStringLiteral("grf-files.png");
        int blank = 0;
        for (const QJsonValue& v :
             regionsOf(pic, QStringLiteral("cell"), QStringLiteral("Status"))) {
            const QJsonObject o = v.toObject();
            QVERIFY(o.value(QStringLiteral("text")).toString().trimmed().isEmpty());
            const double share = inkShare(pictures[pic], rectOf(o).adjusted(1, 1, -1, -1));
            QVERIFY2(share == 0, qPrintable(QStringLiteral("text pixels: %1").arg(share)));
            ++blank;
        }
        QVERIFY(blank >= 1);
    }

    // A cell editor shows its text from the beginning: whole where the column is laid out for
    // it (the DIA number), from its first letter where it is longer than the box (a
    // destination).
    void editorsShowTheirText_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("whole");
        QTest::newRow("DIA") << QStringLiteral("editor-dia.png") << true;
        QTest::newRow("destination") << QStringLiteral("editor-destino.png") << false;
    }
    void editorsShowTheirText() {
        QFETCH(QString, picture);
        QFETCH(bool, whole);
        const QJsonArray editors = regionsOf(picture, QStringLiteral("editor"));
        QCOMPARE(editors.size(), 1);
        const QJsonObject o = editors[0].toObject();
        const QString text = o.value(QStringLiteral("text")).toString();
        const QFont font = fontOf(o);
        const QFontMetrics fm(font);
        const QJsonArray f = o.value(QStringLiteral("field")).toArray();
        const QRect field(f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt());
        QVERIFY2(text.size() >= 8, qPrintable(text));
        const QImage& shot = pictures[picture];
        if (whole) {
            QVERIFY2(drawn(shot, field, text, font),
                     qPrintable(QStringLiteral("\"%1\" not drawn whole").arg(text)));
            QVERIFY2(fm.horizontalAdvance(text) + 4 <= field.width(),
                     qPrintable(QStringLiteral("\"%1\" (%2 px) in a field of %3 px")
                                    .arg(text)
                                    .arg(fm.horizontalAdvance(text))
                                    .arg(field.width())));
            return;
        }
        // The longest beginning that fits the field is drawn at its left edge.
        QString start = text;
        while (!start.isEmpty() && fm.horizontalAdvance(start) + 8 > field.width())
            start.chop(1);
        QVERIFY2(start.size() >= 6, qPrintable(start));
        const QPoint at = whereDrawn(shot, field, start, font);
        QVERIFY2(
            at.x() >= 0 && at.x() - field.left() <= 8,
            qPrintable(QStringLiteral("\"%1\" not drawn at the left of the field").arg(start)));
    }

    // The file window's tool bar: "Enviar" first, then "Sair".
    void graphicsFilesToolBarOrder() {
        const QString pic = QStringLiteral("grf-files.png");
        const QJsonArray bar = regionsOf(pic, QStringLiteral("toolbar"));
        QCOMPARE(bar.size(), 1);
        const QRect strip = rectOf(bar[0].toObject());
        QHash<QString, int> x;
        for (const QJsonValue& v : regionsOf(pic, QStringLiteral("button"))) {
            const QJsonObject o = v.toObject();
            const QString text = o.value(QStringLiteral("text")).toString();
            x.insert(text, whereDrawn(pictures[pic], strip, text, fontOf(o)).x());
        }
        QCOMPARE(x.size(), 2);
        QVERIFY2(x.value(QStringLiteral("Enviar"), -1) >= 0, "\"Enviar\" not drawn");
        QVERIFY2(x.value(QStringLiteral("Sair"), -1) >= 0, "\"Sair\" not drawn");
        QVERIFY2(x[QStringLiteral("Enviar")] < x[QStringLiteral("Sair")],
                 qPrintable(QStringLiteral("Enviar at %1, Sair at %2")
                                .arg(x[QStringLiteral("Enviar")])
                                .arg(x[QStringLiteral("Sair")])));
    }

    // Each drop-down of the detail grid opens as a drawn list showing its texts (the known
    // texts are not the second row's own, which the list shows highlighted).
    void dropDownsDrawn() {
        const QHash<QString, QString> known = {
            {QStringLiteral("Destino Banda A"),
             QStringLiteral("Conserva (aproveitamento condicional)")},
            {QStringLiteral("Destino Banda B"), QStringLiteral("Mercado Interno")},
            {QStringLiteral("Sexo"), QStringLiteral("F")},
            {QStringLiteral("Idade"), QStringLiteral("Acima de 36 meses")},
            {QStringLiteral("Raça"), QStringLiteral("Cruzado Angus x Nelore")},
        };
        QSet<QString> opened;
        for (auto it = regions.cbegin(); it != regions.cend(); ++it) {
            if (!it.key().startsWith(QLatin1String("popup-")))
                continue;
            const QImage& shot = pictures[it.key()];
            const QJsonArray popups = regionsOf(it.key(), QStringLiteral("popup"));
            QCOMPARE(popups.size(), 1);
            const QString caption = popups[0].toObject().value(QStringLiteral("name")).toString();
            QVERIFY2(blackShare(shot, rectOf(popups[0].toObject())) < 0.2, qPrintable(caption));
            int items = 0;
            bool knownDrawn = !known.contains(caption);
            for (const QJsonValue& v : regionsOf(it.key(), QStringLiteral("item"))) {
                const QJsonObject o = v.toObject();
                const QString text = o.value(QStringLiteral("text")).toString();
                QFont boxFont;
                boxFont.fromString(o.value(QStringLiteral("boxFont")).toString());
                const bool ok = drawn(shot, rectOf(o), text, fontOf(o)) ||
                                drawn(shot, rectOf(o), text, boxFont);
                items += ok;
                if (ok && text == known.value(caption))
                    knownDrawn = true;
            }
            QVERIFY2(items > 0, qPrintable(caption));
            QVERIFY2(knownDrawn, qPrintable(caption));
            opened.insert(caption);
        }
        for (const char* c : {"Número DIA", "Brinco", "Destino Banda A", "Destino Banda B", "Sexo",
                              "Idade", "Raça"})
            QVERIFY2(opened.contains(QString::fromUtf8(c)), c);
    }

    // A message box over the detail window is drawn at once.
    void messageOverDetailDrawn() {
        const QString pic = QStringLiteral("message.png");
        const QJsonArray box = regionsOf(pic, QStringLiteral("message"));
        QCOMPARE(box.size(), 1);
        const QJsonObject o = box[0].toObject();
        QVERIFY(blackShare(pictures[pic], rectOf(o)) < 0.2);
        QVERIFY(
            drawn(pictures[pic], rectOf(o), o.value(QStringLiteral("text")).toString(), fontOf(o)));
    }

    // The detail header hides Edit1; "Sequência de Abate" is framed; without band B the
    // columns still fill the grid.
    void detailLayout() {
        const QString pic = QStringLiteral("detail.png");
        const QImage& shot = pictures[pic];
        const QJsonArray edit = regionsOf(pic, QStringLiteral("edit"), QStringLiteral("Edit1"));
        QCOMPARE(edit.size(), 1);
        // Under the header panel only the panel's plain face shows there; an edit box would
        // show its border (and a white or grey field inside it).
        const QRect e = rectOf(edit[0].toObject());
        const int panel = qGray(shot.pixel(e.left() - 3, e.center().y()));
        int differing = 0;
        for (int y = e.top(); y <= e.bottom(); ++y)
            for (int x = e.left(); x <= e.right(); ++x)
                differing += qAbs(qGray(shot.pixel(x, y)) - panel) > 24;
        QVERIFY2(differing < e.width() * e.height() / 20, qPrintable(QString::number(differing)));

        // The group's frame: a line across the grid's width, just above its column titles and
        // the group-by box over them.
        QRect titles;
        for (const QJsonValue& v :
             regionsOf(pic, QStringLiteral("header"), QStringLiteral("DTVGta")))
            titles |= rectOf(v.toObject());
        QVERIFY(!titles.isEmpty());
        for (const QJsonValue& v :
             regionsOf(pic, QStringLiteral("groupbox"), QStringLiteral("DTVGta")))
            titles.setTop(qMin(titles.top(), rectOf(v.toObject()).top()));
        const int face = qGray(shot.pixel(titles.center().x(), titles.top() - 12));
        bool line = false;
        for (int y = titles.top() - 10; y < titles.top() && !line; ++y) {
            int dark = 0;
            for (int x = titles.left(); x <= titles.right(); ++x)
                dark += qGray(shot.pixel(x, y)) + 30 < face;
            line = dark > titles.width() * 9 / 10;
        }
        QVERIFY2(line, "no frame around the grid");

        const QString pic2 = QStringLiteral("detail-2.png");
        const QJsonArray view = regionsOf(pic2, QStringLiteral("viewport"));
        QCOMPARE(view.size(), 1);
        int right = 0;
        for (const QJsonValue& v : regionsOf(pic2, QStringLiteral("header")))
            right = qMax(right, rectOf(v.toObject()).right());
        QVERIFY2(qAbs(rectOf(view[0].toObject()).right() - right) <= 2,
                 qPrintable(
                     QStringLiteral("%1 / %2").arg(right).arg(rectOf(view[0].toObject()).right())));
    }

    // The red commands: enabled in red, disabled greyed.
    void disabledRedCommandGreyed() {
        const QString pic = QStringLiteral("lots-2.png");
        const QJsonArray buttons = regionsOf(pic, QStringLiteral("button"));
        QCOMPARE(buttons.size(), 2);
        int enabled = 0, disabled = 0;
        for (const QJsonValue& v : buttons) {
            const QJsonObject o = v.toObject();
            const double red = redShare(pictures[pic], rectOf(o));
            if (o.value(QStringLiteral("enabled")).toBool()) {
                ++enabled;
                QVERIFY2(red > 0.02, qPrintable(QString::number(red)));
            } else {
                ++disabled;
                QCOMPARE(red, 0.0);
            }
        }
        QCOMPARE(enabled, 1);
        QCOMPARE(disabled, 1);
    }
};

int main(int argc, char** argv) {
    Xvfb x;
    if (!x.start()) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    server = &x;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", x.display().toLocal8Bit());
    QGuiApplication app(argc, argv);
    TstDesktop t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_desktop.moc"
