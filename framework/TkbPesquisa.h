#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QVariant>

#include <functional>

namespace korbe::data {
class Connection;
}

namespace korbe::framework {

// The search operator the dialog starts with (1-based position = the dialog's operator).
enum class TOperador {
    Iniciado,
    Finalizado,
    Contendo,
    Igual,
    Menor,
    MenorIgual,
    Maior,
    MaiorIgual,
    Diferente
};

class TkbPesquisa;

// The lookup button's definition (`ValtornaOptions`).
class TValtorna {
public:
    explicit TValtorna(TkbPesquisa* owner) : dono_(owner) {}

    // The connection the statement runs on.
    data::Connection* Connection() const { return connection_; }
    void setConnection(data::Connection* connection) { connection_ = connection; }
    // The lookup statement; its column aliases in double quotes are the dialog's captions.
    const QStringList& SQL() const { return sql_; }
    void setSQL(const QStringList& lines) { sql_ = lines; }
    void setSQL(const QString& text) { sql_ = text.split(QLatin1Char('\n')); }
    // 1-based positions of the code and description columns.
    int Result() const { return result_; }
    void setResult(int position) { result_ = position; }
    int ResultDesc() const { return resultDesc_; }
    void setResultDesc(int position) { resultDesc_ = position; }
    // The edit box that receives the chosen code and whose exit checks it (F3 in it looks up).
    // Cleared when the box is destroyed.
    QLineEdit* Return() const { return return_; }
    void setReturn(QLineEdit* box);
    // Optional label showing the description of the code in Return.
    QLabel* Description() const { return description_; }
    void setDescription(QLabel* label) { description_ = label; }
    // -1: the dialog fetches every row and searches among them; another value: the dialog asks
    // the database at every search and sort.
    int PacketRecords() const { return packetRecords_; }
    void setPacketRecords(int packet) { packetRecords_ = packet; }
    // Error text of a typed code the statement does not list.
    const QString& MsgNotFound() const { return msgNotFound_; }
    void setMsgNotFound(const QString& text) { msgNotFound_ = text; }
    // Search column (1-based) and operator the dialog starts with; the dialog's width.
    int Default() const { return default_; }
    void setDefault(int position) { default_ = position; }
    TOperador Operator() const { return operator_; }
    void setOperator(TOperador op) { operator_ = op; }
    int Width() const { return width_; }
    void setWidth(int width) { width_ = width; }
    // The button looks after its Return box (F3 looks up, leaving it checks the code). Off:
    // the box is only written by a choice.
    bool Active() const { return active_; }
    void setActive(bool on) { active_ = on; }

    // The last code chosen in the dialog (null before any choice).
    const QVariant& UltimoValor() const { return ultimoValor_; }

private:
    friend class TkbPesquisa;
    TkbPesquisa* dono_;
    data::Connection* connection_ = nullptr;
    QStringList sql_;
    int result_ = 0;
    int resultDesc_ = 0;
    QPointer<QLineEdit> return_;
    QPointer<QLabel> description_;
    int packetRecords_ = -1;
    QString msgNotFound_ = QStringLiteral("...Não Encontrado");
    int default_ = 1;
    TOperador operator_ = TOperador::Contendo;
    int width_ = 468;
    bool active_ = true;
    QVariant ultimoValor_;
};

// A flat speed button that lets the user pick a code from its statement's rows in the search
// dialog and writes it into its Return box; F3 in that box looks up too, and leaving the box
// checks the typed code against the statement.
class TkbPesquisa : public QToolButton {
    Q_OBJECT
public:
    explicit TkbPesquisa(QWidget* parent = nullptr);
    ~TkbPesquisa() override;

    TValtorna& ValtornaOptions() { return opcoes_; }
    const TValtorna& ValtornaOptions() const { return opcoes_; }

    // The lookup (also the button's click): the search dialog on SQL; a chosen code goes into
    // Return, its description into Description, and the focus to Return. OnClick is raised
    // afterwards in every case, chosen or cancelled. Throws on failure.
    void Click();
    // The check of the code typed in Return (its exit): not listed -> MsgNotFound in the
    // error dialog and in Description, and the focus back in Return. Returns whether found.
    bool ValidaCodigo();

    std::function<void(TkbPesquisa& Sender)> OnClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TValtorna;
    void ligaReturn(QLineEdit* antigo, QLineEdit* novo);
    data::Connection& conexao() const;
    QString comando() const;

    TValtorna opcoes_;
    bool validando_ = false;
    bool entregandoF3_ = false;
};

} // namespace korbe::framework
