/*
 * Drives a scripted walk through the application's windows and records what is on screen. start
 * queues a fixed list of steps, each a callable returning bool, and a 50 ms timer calls tick,
 * which runs the current step and retries it on the next tick while it returns false. The visit
 * methods grab the whole screen and note each widget region of interest (kind, name, global
 * rectangle, and for text its text and resolved font) in pictures_, written as tour.json near the
 * end. Waiting steps share the single deadline waitUntil_, set on their first run and reset to 0
 * on completion, so only one of them may wait at a time. fail keeps the first failure, and the
 * walk carries on past it.
 */
#include "host/Tour.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QWindow>

namespace korbe::host {

namespace {

// A shown window by its component name or its caption.
QWidget* window(const QString& name) {
    // Only visible windows match, so a hidden or closed window reads as gone; awaitClosed and the
    // exit steps rely on this.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if ((w->objectName() == name || w->windowTitle() == name) && w->isVisible())
            return w;
    }
    return nullptr;
}

// The window is looked up again on every call, so steps hold no pointers across ticks. The result
// is null when the window is not shown or it has no descendant with that name.
template <class T> T* child(const QString& window_, const QString& name) {
    QWidget* w = window(window_);
    return w ? w->findChild<T*>(name) : nullptr;
}

// Gives [globalX, globalY, width, height]. For example, local (5, 10, 80×20) in a widget whose
// origin is at global (100, 200) gives [105, 210, 80, 20].
QJsonArray rectJson(const QWidget* w, const QRect& local) {
    const QPoint g = w->mapToGlobal(local.topLeft());
    return {g.x(), g.y(), local.width(), local.height()};
}

QJsonObject region(const QString& kind, const QString& name, const QWidget* w, const QRect& local) {
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("name"), name},
            {QStringLiteral("rect"), rectJson(w, local)}};
}

// The font with the family it resolved to, so that the same text can be drawn elsewhere.
QString fontText(const QFont& font) {
    // The family the font actually matched, so another renderer gets a concrete family, not the
    // requested one.
    QFont resolved(font);
    resolved.setFamily(QFontInfo(font).family());
    return resolved.toString();
}

QJsonObject textRegion(const QString& kind, const QString& name, const QWidget* w,
                       const QRect& local, const QString& text, const QFont& font) {
    QJsonObject o = region(kind, name, w, local);
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("font"), fontText(font));
    return o;
}

// The cells of the rows shown whole, one region each, the header titles and the group-by box
// above them, when the grid has one.
QJsonArray gridRegions(QTableView* view, const QString& grid) {
    QJsonArray out;
    QAbstractItemModel* m = view->model();
    QHeaderView* h = view->horizontalHeader();
    // The titles are drawn in the header's viewport, below the box.
    QWidget* titles = h->viewport();
    // The group-by box is only recorded when the grid has one and it is shown.
    if (auto* box = h->findChild<QWidget*>(QStringLiteral("GroupByBox")); box && box->isVisible())
        out.append(region(QStringLiteral("groupbox"), grid, box, box->rect()));
    const QRect area = view->viewport()->rect();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        const QString caption = m->headerData(c, Qt::Horizontal).toString();
        // In the header viewport's coordinates, at the section's scrolled position, with the
        // viewport's full height.
        const QRect sec(h->sectionViewportPosition(c), 0, h->sectionSize(c), titles->height());
        out.append(textRegion(QStringLiteral("header"), grid, titles, sec, caption, h->font()));
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, c);
            const QRect cell = view->visualRect(i);
            // Cells cut off by the viewport edge are skipped. So is the current row, which is
            // drawn highlighted. Each column's header region comes before that column's cells.
            if (!area.contains(cell) || r == view->currentIndex().row())
                continue;
            out.append(textRegion(QStringLiteral("cell"), caption, view->viewport(), cell,
                                  i.data().toString(), view->font()));
        }
    }
    // The whole viewport comes last, after all headers and cells.
    out.append(region(QStringLiteral("viewport"), grid, view->viewport(), area));
    return out;
}

// A grid's cell editor open on a row, where its text goes: the box, the text field inside it
// (the line of an editable box, else the style's edit field) and the text it shows.
QJsonObject editorRegion(const QString& caption, QComboBox* box) {
    QRect field;
    QString text = box->currentText();
    QFont font = box->font();
    // An editable box draws its text in its line edit, so that child's geometry (in box
    // coordinates) and font are used.
    if (QLineEdit* line = box->lineEdit()) {
        field = line->geometry();
        font = line->font();
    } else {
        // A non-editable box has no line edit; the style is asked where its edit field would be,
        // as if not editable.
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = false;
        opt.frame = box->hasFrame();
        field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                             QStyle::SC_ComboBoxEditField, box);
    }
    QJsonObject o = textRegion(QStringLiteral("editor"), caption, box, box->rect(), text, font);
    // The field rectangle is relative to the box in both branches, so it is mapped through the
    // box.
    o.insert(QStringLiteral("field"), rectJson(box, field));
    return o;
}

// A tool bar button, its caption without the mnemonic's "&".
QJsonObject buttonRegion(QAbstractButton* b) {
    QJsonObject o = textRegion(QStringLiteral("button"), b->objectName(), b, b->rect(),
                               b->text().remove(QLatin1Char('&')), b->font());
    o.insert(QStringLiteral("enabled"), b->isEnabled());
    return o;
}

// Clicks from the event loop: a click that opens a modal window returns only when it closes,
// and the tour's timer does not fire again while one of its own steps runs.
void clickButton(const QString& window_, const QString& name) {
    // Queued on the application, so the click happens on a later event-loop pass, after the
    // current step has returned. The button is looked up at that moment, and nothing happens if it
    // is missing.
    QMetaObject::invokeMethod(
        qApp,
        [window_, name] {
            if (auto* b = child<QAbstractButton>(window_, name))
                b->click();
        },
        Qt::QueuedConnection);
}

} // namespace

Tour::Tour(QString folder) : folder_(std::move(folder)) {
    // The poll interval: each tick runs at most one step from this level.
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &Tour::tick);
}

// Completes once ms have passed since its first run. For wait(300) first run at t, the step
// returns false until t + 300.
void Tour::wait(int ms) {
    add([this, ms] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // 0 means no deadline is pending. It is set only here and in the other waiting steps, and
        // cleared when each completes.
        if (waitUntil_ == 0)
            waitUntil_ = now + ms;
        if (now < waitUntil_)
            return false;
        waitUntil_ = 0;
        return true;
    });
}

void Tour::fail(const QString& why) {
    // Later failures are dropped, so the first one is the one reported.
    if (failure_.isEmpty())
        failure_ = why;
}

void Tour::save(const QString& name, QJsonArray regions) {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window id 0 grabs the whole primary screen, so popups and message boxes over the window are
    // in the picture.
    const QPixmap shot = screen->grabWindow(0);
    if (!shot.save(QDir(folder_).filePath(name)))
        fail(QStringLiteral("could not save %1").arg(name));
    // The regions are recorded even when the picture could not be saved.
    pictures_.append(
        QJsonObject{{QStringLiteral("file"), name}, {QStringLiteral("regions"), regions}});
}

void Tour::start() {
    // Creates the folder and any missing parents before anything is saved into it.
    QDir().mkpath(folder_);
    const QString lots = QStringLiteral("TF_ManutencaoBrincos");

    // The lot list opens on the demo day of the first company, with its warning over it.
    visitLots(QStringLiteral("lots-warning.png"), true);
    // Dismisses the warning only when it is the active modal window; otherwise the step passes.
    add([] {
        if (QWidget* box = QApplication::activeModalWidget();
            box && qobject_cast<QMessageBox*>(box)) {
            static_cast<QMessageBox*>(box)->accept();
        }
        return true;
    });
    wait(300);
    visitLots(QStringLiteral("lots.png"), false);
    add([lots] {
        clickButton(lots, QStringLiteral("B_Altera"));
        return true;
    });
    visitDetail(QStringLiteral("detail.png"), true);

    // The second company: no warning, its own destinations.
    add([lots] {
        // Index 1 is the second company. Without the box, this step and its search are skipped and
        // the next visit checks whatever is shown.
        auto* empresa = child<QComboBox>(lots, QStringLiteral("DBLookupComboBoxEmpresa"));
        if (!empresa)
            return true;
        empresa->setCurrentIndex(1);
        clickButton(lots, QStringLiteral("B_Localiza"));
        return true;
    });
    wait(300);
    visitLots(QStringLiteral("lots-2.png"), false);
    add([lots] {
        clickButton(lots, QStringLiteral("B_Altera"));
        return true;
    });
    visitDetail(QStringLiteral("detail-2.png"), false);

    // The day before, renumbered on the first company: its history has rows.
    add([lots] {
        auto* empresa = child<QComboBox>(lots, QStringLiteral("DBLookupComboBoxEmpresa"));
        auto* data = child<QWidget>(lots, QStringLiteral("cxDateEditDataAbate"));
        QLineEdit* text = data ? data->findChild<QLineEdit*>() : nullptr;
        if (!empresa || !text)
            return true;
        empresa->setCurrentIndex(0);
        // As if typed.
        text->setText(QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy")));
        QMetaObject::invokeMethod(text, "textEdited", Q_ARG(QString, text->text()));
        clickButton(lots, QStringLiteral("B_Localiza"));
        return true;
    });
    wait(500);
    visitHistory();

    // F10 clears the filter.
    add([lots] {
        if (QWidget* w = window(lots)) {
            // Every action bound to F10 is triggered, not just the first.
            for (QAction* a : w->findChildren<QAction*>()) {
                if (a->shortcut() == QKeySequence(Qt::Key_F10))
                    a->trigger();
            }
        }
        return true;
    });
    wait(300);
    visitLots(QStringLiteral("lots-f10.png"), false);
    // Writes every picture with its regions, replacing any earlier tour.json, then marks the walk
    // finished.
    add([this] {
        QFile f(QDir(folder_).filePath(QStringLiteral("tour.json")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("could not write tour.json"));
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("pictures"), pictures_}}).toJson());
        finished_ = true;
        return true;
    });
    // Steps only ever run from the timer; nothing runs before timer_.start().
    closeAll();
    timer_.start();
}

void Tour::visitLots(const QString& picture, bool warning) {
    const QString lots = QStringLiteral("TF_ManutencaoBrincos");
    // Waits up to 10 s for the presence of a message box to match warning. On timeout it records a
    // failure and goes on anyway. With warning true and the box appearing after 2 s, it completes
    // then.
    add([this, warning] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool box = modal && qobject_cast<QMessageBox*>(modal);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (waitUntil_ == 0)
            waitUntil_ = now + 10000;
        if (box != warning && now < waitUntil_)
            return false;
        waitUntil_ = 0;
        if (box != warning)
            fail(warning ? QStringLiteral("no warning over the lot list")
                         : QStringLiteral("a message box is open over the lot list"));
        return true;
    });
    // Time for the list to paint before the grab.
    wait(600);
    add([this, lots, picture] {
        QJsonArray regions;
        if (auto* grid = child<QTableView>(lots, QStringLiteral("cds_brincosDBTableView1")))
            regions = gridRegions(grid, QStringLiteral("cds_brincosDBTableView1"));
        // The reorganise buttons are recorded only while visible.
        for (const char* name : {"b_Reorganizar", "b_DesfazerReorganizacao"}) {
            auto* b = child<QAbstractButton>(lots, QLatin1String(name));
            if (b && b->isVisible())
                regions.append(buttonRegion(b));
        }
        // The warning, when one is still over the list, is recorded with its text.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            regions.append(textRegion(QStringLiteral("message"), QStringLiteral("warning"), box,
                                      box->rect(), box->text(), box->font()));
        save(picture, regions);
        return true;
    });
}

void Tour::visitDetail(const QString& picture, bool popups) {
    const QString detail = QStringLiteral("Consulta de Rastreabilidade Detalhe");
    // No timeout here: the walk stays on this step until the detail window is on screen.
    add([detail] { return window(detail) && window(detail)->windowHandle()->isExposed(); });
    wait(800);
    add([this, detail, picture] {
        QJsonArray regions;
        if (auto* grid = child<QTableView>(detail, QStringLiteral("DTVGta")))
            regions = gridRegions(grid, QStringLiteral("DTVGta"));
        if (auto* e = child<QLineEdit>(detail, QStringLiteral("Edit1"))) {
            QJsonObject o = region(QStringLiteral("edit"), e->objectName(), e, e->rect());
            o.insert(QStringLiteral("shown"), !e->visibleRegion().isEmpty() && e->isVisible());
            regions.append(o);
        }
        if (auto* g = child<QGroupBox>(detail, QStringLiteral("GroupBox1")))
            regions.append(region(QStringLiteral("frame"), g->objectName(), g, g->rect()));
        save(picture, regions);
        return true;
    });
    if (popups) {
        // Each drop-down column of the grid, opened on the second row.
        for (int shown = 0; shown < 16; ++shown) {
            add([detail, shown] {
                auto* grid = child<QTableView>(detail, QStringLiteral("DTVGta"));
                if (!grid || shown >= grid->model()->columnCount())
                    return true;
                const int c = grid->horizontalHeader()->logicalIndex(shown);
                if (grid->isColumnHidden(c))
                    return true;
                // The second row (index 1).
                const QModelIndex i = grid->model()->index(1, c);
                if (!(i.flags() & Qt::ItemIsEditable))
                    return true;
                grid->setCurrentIndex(i);
                grid->edit(i);
                // The cell editor is a child of the viewport; only a visible box has its list
                // opened.
                for (auto* cb : grid->viewport()->findChildren<QComboBox*>()) {
                    if (cb->isVisible())
                        cb->showPopup();
                }
                return true;
            });
            wait(400);
            add([this, detail, shown] {
                auto* grid = child<QTableView>(detail, QStringLiteral("DTVGta"));
                QComboBox* open = nullptr;
                if (grid) {
                    for (auto* cb : grid->viewport()->findChildren<QComboBox*>()) {
                        // A box counts as open only while its list is visible; the last such box
                        // wins.
                        if (cb->isVisible() && cb->view()->isVisible())
                            open = cb;
                    }
                }
                if (!open)
                    return true;
                const int c = grid->horizontalHeader()->logicalIndex(shown);
                const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
                QAbstractItemView* list = open->view();
                QJsonArray regions;
                // The list sits inside a popup window, whose full rectangle is recorded.
                QWidget* popup = list->window();
                regions.append(region(QStringLiteral("popup"), caption, popup, popup->rect()));
                for (int r = 0; r < open->count(); ++r) {
                    const QRect whole = list->visualRect(list->model()->index(r, 0));
                    // Only items shown whole are recorded: the clipped rectangle must keep its
                    // full height.
                    const QRect item = whole & list->viewport()->rect();
                    if (item.height() == whole.height()) {
                        // Drawn in the list's font, or in the box's for an editable box.
                        QJsonObject o =
                            textRegion(QStringLiteral("item"), caption, list->viewport(), item,
                                       open->itemText(r), list->font());
                        o.insert(QStringLiteral("boxFont"), fontText(open->font()));
                        regions.append(o);
                    }
                }
                save(QStringLiteral("popup-%1.png").arg(shown), regions);
                // The list is closed first, then Escape ends the edit.
                open->hidePopup();
                // Escape leaves the cell without storing anything.
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(open, &escape);
                return true;
            });
            wait(100);
        }
        // A message box over the window.
        add([detail] {
            // open() shows the box window-modal and returns at once, so the tour's timer keeps
            // running. WA_DeleteOnClose frees it after accept closes it.
            auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Informação"),
                                        QStringLiteral("Sequência de Abate"), QMessageBox::Ok,
                                        window(detail));
            box->setObjectName(QStringLiteral("TourMessage"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            return true;
        });
        wait(600);
        add([this, detail] {
            // Found by its object name among the detail window's children, since that window is
            // its parent.
            auto* box = window(detail)->findChild<QMessageBox*>(QStringLiteral("TourMessage"));
            if (!box)
                return true;
            save(QStringLiteral("message.png"),
                 {textRegion(QStringLiteral("message"), QStringLiteral("message"), box, box->rect(),
                             box->text(), box->font())});
            box->accept();
            return true;
        });
        visitEditor(QStringLiteral("editor-dia.png"), QStringLiteral("Número DIA"));
        visitEditor(QStringLiteral("editor-destino.png"), QStringLiteral("Destino Banda A"));
        visitGraphics();
    }
    add([detail] {
        clickButton(detail, QStringLiteral("B_Sair"));
        return true;
    });
    // Closing may ask about unsaved data: leave without saving.
    add([] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (QAbstractButton* no = box->button(QMessageBox::No))
                no->click();
        }
        return true;
    });
    // No timeout: the walk stays here until the detail window is gone.
    add([detail] { return window(detail) == nullptr; });
    wait(300);
}

// Polls done on each tick for up to 10 s from the first run. After that it records failure and
// lets the walk continue.
void Tour::waitFor(std::function<bool()> done, const QString& failure) {
    add([this, done = std::move(done), failure] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (waitUntil_ == 0)
            waitUntil_ = now + 10000;
        const bool ok = done();
        if (!ok && now < waitUntil_)
            return false;
        waitUntil_ = 0;
        if (!ok)
            fail(failure);
        return true;
    });
}

void Tour::awaitWindow(const QString& name) {
    waitFor(
        [name] {
            QWidget* w = window(name);
            // Exposed means the window is actually on screen, not just created.
            return w && w->windowHandle() && w->windowHandle()->isExposed();
        },
        QStringLiteral("%1 did not open").arg(name));
}

void Tour::awaitClosed(const QString& name) {
    waitFor([name] { return window(name) == nullptr; },
            QStringLiteral("%1 did not close").arg(name));
}

void Tour::visitEditor(const QString& picture, const QString& caption) {
    const QString detail = QStringLiteral("Consulta de Rastreabilidade Detalhe");
    // The editor opens on the row with the column's longest text, its list closed.
    add([detail, caption] {
        auto* grid = child<QTableView>(detail, QStringLiteral("DTVGta"));
        if (!grid)
            return true;
        const QAbstractItemModel* m = grid->model();
        // Every visible column with this caption gets an editor; with more than one, the last
        // stays open.
        for (int c = 0; c < m->columnCount(); ++c) {
            if (grid->isColumnHidden(c) || m->headerData(c, Qt::Horizontal).toString() != caption)
                continue;
            int row = 0;
            // The row with the longest text; ties keep the earlier row, and row 0 is the default.
            // Lengths [3, 7, 7] pick row 1.
            for (int r = 1; r < m->rowCount(); ++r) {
                if (m->index(r, c).data().toString().size() >
                    m->index(row, c).data().toString().size())
                    row = r;
            }
            const QModelIndex i = m->index(row, c);
            grid->setCurrentIndex(i);
            grid->edit(i);
        }
        return true;
    });
    wait(400);
    add([this, detail, caption, picture] {
        auto* grid = child<QTableView>(detail, QStringLiteral("DTVGta"));
        QComboBox* open = nullptr;
        if (grid) {
            // The last visible box in the viewport is taken as the editor.
            for (auto* cb : grid->viewport()->findChildren<QComboBox*>()) {
                if (cb->isVisible())
                    open = cb;
            }
        }
        // The missing editor is recorded as a failure, and the walk still moves on.
        if (!open) {
            fail(QStringLiteral("no editor opened on %1").arg(caption));
            return true;
        }
        save(picture, {editorRegion(caption, open)});
        // Escape leaves the cell without storing anything.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(open, &escape);
        return true;
    });
    wait(100);
}

void Tour::visitGraphics() {
    const QString detail = QStringLiteral("Consulta de Rastreabilidade Detalhe");
    const QString packages = QStringLiteral("TF_ImpressaoGRF7");
    const QString files = QStringLiteral("TF_ImpressaoGRF7_Enviar");
    add([detail] {
        clickButton(detail, QStringLiteral("B_CarregarGRF"));
        return true;
    });
    awaitWindow(packages);
    wait(600);
    add([this, packages] {
        QJsonArray regions;
        if (auto* grid = child<QTableView>(packages, QStringLiteral("grdGRFDBTV")))
            regions = gridRegions(grid, QStringLiteral("grdGRFDBTV"));
        save(QStringLiteral("grf.png"), regions);
        // The layout's packages are ticked: their files (the port comes from PORT.INI).
        clickButton(packages, QStringLiteral("btnConfirmar"));
        return true;
    });
    awaitWindow(files);
    wait(600);
    add([this, files] {
        QJsonArray regions;
        if (auto* grid = child<QTableView>(files, QStringLiteral("grdArquivos")))
            regions = gridRegions(grid, QStringLiteral("grdArquivos"));
        if (auto* bar = child<QWidget>(files, QStringLiteral("ToolBar1")))
            regions.append(region(QStringLiteral("toolbar"), bar->objectName(), bar, bar->rect()));
        for (const char* name : {"btnConfirmar", "B_Sair"}) {
            if (auto* b = child<QAbstractButton>(files, QLatin1String(name)))
                regions.append(buttonRegion(b));
        }
        save(QStringLiteral("grf-files.png"), regions);
        clickButton(files, QStringLiteral("B_Sair"));
        return true;
    });
    // The file window must be gone before the package window is closed.
    awaitClosed(files);
    add([packages] {
        clickButton(packages, QStringLiteral("B_Sair"));
        return true;
    });
    awaitClosed(packages);
    wait(300);
}

void Tour::visitHistory() {
    const QString lots = QStringLiteral("TF_ManutencaoBrincos");
    const QString history = QStringLiteral("TF_ManutencaoBrincoHistoricoSequencia");
    add([lots] {
        clickButton(lots, QStringLiteral("b_historicoReorganizacao"));
        return true;
    });
    add([history] { return window(history) && window(history)->windowHandle()->isExposed(); });
    wait(600);
    add([this, history] {
        QJsonArray regions;
        if (auto* grid = child<QTableView>(history, QStringLiteral("grdHistorico")))
            regions = gridRegions(grid, QStringLiteral("grdHistorico"));
        save(QStringLiteral("history.png"), regions);
        // The history window is closed by rejecting it when it is a dialog.
        if (auto* d = qobject_cast<QDialog*>(window(history)))
            d->reject();
        return true;
    });
    wait(300);
}

void Tour::closeAll() {
    // Closes one window per run and returns false, so it repeats: the active modal window first,
    // else the first visible top-level window. It completes only once none are left.
    add([this] {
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
            return true;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
        return false;
    });
}

void Tour::tick() {
    // After the last step the timer stops, and the tour ends.
    if (next_ >= steps_.size()) {
        timer_.stop();
        return;
    }
    // A step that opens a modal window returns when it closes; the steps meanwhile run from
    // the timer inside that window's loop.
    const std::size_t step = next_++;
    // next_ moves on before the call, so ticks from a modal loop inside this step run the
    // following steps instead of this one. A step that returns false is set back to run again on
    // the next tick.
    if (!steps_[step]())
        next_ = step; // waiting: steps that wait never open windows
}

} // namespace korbe::host
