#pragma once

#include "platform/data/RecordSet.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>

class QToolButton;

namespace korbe::framework {

class TkbFiltro;

// The filter panel's options (`ValtornaOptions`).
class Tvaltorna {
public:
    explicit Tvaltorna(TkbFiltro* owner) : dono_(owner) {}

    // The record set that search reloads and clear closes. Without it the panel offers no
    // clear and its search fails with "Propriedade MainTable não Informada".
    data::RecordSet* MainTable() const { return mainTable_; }
    void setMainTable(data::RecordSet* table);
    // Report an empty search result as an error with the text MsgNotFound.
    bool ShowMessage() const { return showMessage_; }
    void setShowMessage(bool on) { showMessage_ = on; }
    const QString& MsgNotFound() const { return msgNotFound_; }
    void setMsgNotFound(const QString& text) { msgNotFound_ = text; }
    // Hint of the search button; setting it also gives the clear button the hint
    // "Limpar Filtro".
    const QString& HintButton() const { return hintButton_; }
    void setHintButton(const QString& hint);

private:
    TkbFiltro* dono_;
    QPointer<data::RecordSet> mainTable_;
    bool showMessage_ = false;
    QString msgNotFound_ = QStringLiteral("<...>");
    QString hintButton_;
};

// The filter panel a window places above its result grid. The window puts its filter controls
// on it (its own .ui promotes a QFrame to this class); the panel keeps a strip on its right edge
// with the search button (`Button`) and the clear button (`BtnClear`).
class TkbFiltro : public QFrame {
    Q_OBJECT
public:
    static constexpr int LarguraFaixa = 29;

    explicit TkbFiltro(QWidget* parent = nullptr);
    ~TkbFiltro() override;

    Tvaltorna& ValtornaOptions() { return opcoes_; }
    const Tvaltorna& ValtornaOptions() const { return opcoes_; }

    // Raised by the search before the reload (sender = the panel): the window copies its
    // filter values into the query parameters here. May throw to stop the search.
    std::function<void(TkbFiltro& Sender)> OnParam;

    // The search (the click of `Button`): OnParam, then MainTable closed and opened again; an
    // empty result is an error with MsgNotFound when ShowMessage is on. Throws on failure.
    virtual void Param(QObject* Sender);
    // The clear (the click of `BtnClear`): closes MainTable and empties the panel's own plain
    // edit boxes and date edits and puts its plain combo boxes on their first item; other
    // controls (lookup combo boxes, labels...) keep their values. Throws without MainTable.
    void Clear(QObject* Sender);

    // Order in which panels were created in the process (the first panel of a window is the
    // one its menu commands use).
    quint64 ordemCriacao() const { return ordem_; }

    QFrame* Panel;         // the button strip
    QToolButton* Button;   // search
    QToolButton* BtnClear; // clear

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class Tvaltorna;
    void atualizaLimpeza();

    Tvaltorna opcoes_;
    quint64 ordem_;
};

} // namespace korbe::framework
