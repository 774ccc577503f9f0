#include "framework/TkbPesquisa.h"

#include "framework/PesquisaGlobal.h"
#include "framework/TF_PesquisaGlobal_kb.h"
#include "platform/data/Query.h"
#include "platform/data/ValueText.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Prompter.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace korbe::framework {

void TValtorna::setReturn(QLineEdit* box) {
    QLineEdit* antigo = return_;
    return_ = box;
    dono_->ligaReturn(antigo, box);
}

TkbPesquisa::TkbPesquisa(QWidget* parent) : QToolButton(parent), opcoes_(this) {
    setAutoRaise(true);
    setIcon(ui::searchGlyph());
    setIconSize(QSize(16, 16));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] { ui::guarded([this] { Click(); }); });
}

TkbPesquisa::~TkbPesquisa() = default;

void TkbPesquisa::ligaReturn(QLineEdit* antigo, QLineEdit* novo) {
    // The box keeps its own handlers: the button only watches its keys and its exit.
    if (antigo)
        antigo->removeEventFilter(this);
    if (novo)
        novo->installEventFilter(this);
}

data::Connection& TkbPesquisa::conexao() const {
    if (!opcoes_.Connection())
        throw std::runtime_error("Propriedade Connection não Informada");
    return *opcoes_.Connection();
}

QString TkbPesquisa::comando() const {
    return opcoes_.SQL().join(QLatin1Char('\n'));
}

void TkbPesquisa::Click() {
    {
        // One dialog per lookup, owned by the button and gone once the choice is read.
        const std::unique_ptr<TF_PesquisaGlobal_kb> dialogo =
            std::make_unique<TF_PesquisaGlobal_kb>(conexao(), this);
        dialogo->resize(opcoes_.Width(), dialogo->height());
        const QVariant valor = dialogo->Open(comando(), opcoes_.Result(), opcoes_.Default(),
                                             int(opcoes_.Operator()) + 1, pgStyle::pgWordSearch,
                                             opcoes_.PacketRecords(), QString());
        if (!valor.isNull()) {
            opcoes_.ultimoValor_ = valor;
            const QStringList& linha = dialogo->LinhaEscolhidaTexto();
            if (QLineEdit* box = opcoes_.Return())
                box->setText(linha.value(opcoes_.Result() - 1));
            // The description of the chosen row itself: no second trip to the database.
            const int desc = opcoes_.ResultDesc() - 1;
            if (QLabel* label = opcoes_.Description(); label && desc >= 0 && desc < linha.size())
                label->setText(linha.at(desc));
            if (QLineEdit* box = opcoes_.Return())
                box->setFocus(Qt::OtherFocusReason);
        }
    }
    if (OnClick)
        OnClick(*this);
}

bool TkbPesquisa::ValidaCodigo() {
    QLineEdit* box = opcoes_.Return();
    if (!box || box->text().isEmpty())
        return true;
    const QString sql = comando();
    data::Query q(conexao());
    // The name the server gives the code column.
    q.setSql(QStringLiteral("SELECT * FROM (") + sql + QStringLiteral("\n) PESQUISA LIMIT 0"));
    q.open();
    const int coluna = opcoes_.Result() - 1;
    if (coluna < 0 || coluna >= q.fieldCount())
        throw std::runtime_error("Propriedade Result inválida");
    const QString nome = q.field(coluna).serverName();
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM (") + sql + QStringLiteral("\n) PESQUISA WHERE ") +
             data::quoteIdentifier(nome) + QStringLiteral(" = :campo"));
    q.paramByName(QStringLiteral("campo")).setAsString(box->text());
    q.open();
    const bool achou = q.recordCount() > 0;
    const int desc = opcoes_.ResultDesc() - 1;
    if (achou) {
        if (QLabel* label = opcoes_.Description(); label && desc >= 0 && desc < q.fieldCount())
            label->setText(q.field(desc).asString());
    }
    q.close();
    if (achou)
        return true;
    ui::prompter().error(opcoes_.MsgNotFound());
    if (QLabel* label = opcoes_.Description())
        label->setText(opcoes_.MsgNotFound());
    // Back into the box once the focus change that left it is over.
    QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
    return false;
}

bool TkbPesquisa::eventFilter(QObject* watched, QEvent* event) {
    // A box being destroyed is no longer a QLineEdit: it is left alone.
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && box == opcoes_.Return() && opcoes_.Active()) {
        if (event->type() == QEvent::KeyPress && !entregandoF3_ &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
            // The box and whatever watched it before the button handle the key first; the
            // lookup runs after them.
            entregandoF3_ = true;
            QCoreApplication::sendEvent(box, event);
            entregandoF3_ = false;
            ui::guarded([this] { Click(); });
            return true;
        }
        if (event->type() == QEvent::FocusOut && !validando_) {
            // The exit: the focus moving to another control of the window (not a dialog or
            // another window coming to the front).
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                validando_ = true;
                ui::guarded([this] { ValidaCodigo(); });
                validando_ = false;
            }
        }
    }
    return QToolButton::eventFilter(watched, event);
}

} // namespace korbe::framework
