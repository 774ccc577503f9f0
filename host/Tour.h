#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;

namespace korbe::host {

// A walk through the module's windows as a user would take it on the screen the host runs on,
// saving what the screen shows (the X server's own pixels, popups and message boxes included)
// and, in tour.json, where each control of interest lies with its texts and fonts:
//   lots-warning.png  the lot list with its unfinished-slaughter warning over it
//   lots.png          the lot list of the demo day
//   detail.png        the lot detail window on the first lot
//   popup-N.png       each drop-down of the detail grid open (one per drop-down column)
//   message.png       a message box over the detail window
//   editor-dia.png, editor-destino.png  the DIA and band A destination cell editors open
//   grf.png, grf-files.png  the graphics package window and its file window
//   lots-2.png, detail-2.png  the same on the second company
//   history.png       the history window on the day before (renumbered in the demo data)
//   lots-f10.png      the lot list after F10
// Every window is closed at the end, so the modal call returns.
class Tour : public QObject {
public:
    explicit Tour(QString folder);

    // Starts when the first window of the module is shown.
    void start();
    bool finished() const { return finished_; }
    const QString& failure() const { return failure_; }

private:
    using Step = std::function<bool()>; // true: done, go to the next step
    void tick();
    void add(Step step) { steps_.push_back(std::move(step)); }
    void wait(int ms);
    void fail(const QString& why);
    void save(const QString& name, QJsonArray regions);

    void visitLots(const QString& picture, bool warning);
    void visitDetail(const QString& picture, bool popups);
    void visitEditor(const QString& picture, const QString& caption);
    void visitGraphics();
    void visitHistory();
    // Steps that wait up to 10 s for done(), then fail; for a window to show or to go.
    void waitFor(std::function<bool()> done, const QString& failure);
    void awaitWindow(const QString& name);
    void awaitClosed(const QString& name);
    void closeAll();

    QString folder_;
    QTimer timer_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    qint64 waitUntil_ = 0;
    QJsonArray pictures_;
    bool finished_ = false;
    QString failure_;
};

} // namespace korbe::host
