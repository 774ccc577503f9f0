#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace korbe::data {
class RecordSet;
}

namespace korbe::slaughter {

class DetalheLote;

// One command over the records ticked in the record grid (copying or removing an anomaly or an
// occurrence, printing labels): the progress label and bar are shown, the record list (and the
// anomaly and occurrence lists that follow it) stop repainting, and the grid's rows are walked
// in display order, the bar advancing once per row.
// Between rows the window repaints, but the user's clicks and keys wait until the command ends
// (and closing the window is refused meanwhile). At the end, also after an error, the record
// that was current at the start is current again and everything is as before.
class OperacaoEmLote {
public:
    OperacaoEmLote(DetalheLote& dados, const QString& texto);
    ~OperacaoEmLote();
    OperacaoEmLote(const OperacaoEmLote&) = delete;
    OperacaoEmLote& operator=(const OperacaoEmLote&) = delete;

    // Calls paraSelecionado with the id of each ticked row's record, made current first;
    // advances the bar for every row, then makes the starting record current again. An
    // exception ends the walk (the starting record is made current again quietly).
    void percorre(const std::function<void(const QVariant& idRegistro)>& paraSelecionado);

    // The id of the record that was current at the start.
    const QVariant& idInicial() const { return idInicial_; }

    // The events a command lets through between two rows (repainting, timers; no input).
    static void processaPendentes();

private:
    std::vector<data::RecordSet*> listas() const;
    // Makes the record that was current at the start current again (its lists are read again).
    void voltaAoInicial();

    DetalheLote* dados_;
    QVariant idInicial_;
    bool voltou_ = false;
};

} // namespace korbe::slaughter
