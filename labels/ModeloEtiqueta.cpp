#include "labels/ModeloEtiqueta.h"

#include "labels/ImpressaoEtiqueta.h"
#include "platform/data/DataSet.h"

#include <QStringList>

namespace korbe::labels {

namespace {

bool temSinal(const QString& s) {
    return s.contains(QLatin1Char('<')) || s.contains(QLatin1Char('>'));
}

// What stands between each "<<" of a text and the next ">>". A name without "<" or ">" is there
// exactly when "<<" + name + ">>" occurs in the text.
QStringList marcadores(const QString& texto) {
    QStringList nomes;
    for (qsizetype i = texto.indexOf(QLatin1String("<<")); i >= 0;
         i = texto.indexOf(QLatin1String("<<"), i + 1)) {
        const qsizetype fim = texto.indexOf(QLatin1String(">>"), i + 2);
        if (fim < 0)
            break;
        nomes << texto.mid(i + 2, fim - i - 2);
    }
    return nomes;
}

// Whether "<<" + nome + ">>" occurs exactly in the text.
bool presente(const QString& texto, const QStringList& presentes, const QString& nome) {
    if (temSinal(nome))
        return texto.contains(QStringLiteral("<<") + nome + QStringLiteral(">>"),
                              Qt::CaseSensitive);
    return presentes.contains(nome);
}

void substitui(QString& texto, QStringList& presentes, const QString& nome, const QString& valor) {
    // Without another spelling of the name in the text, the exact one is all there is to replace.
    bool outraGrafia = temSinal(nome);
    for (const QString& p : std::as_const(presentes))
        outraGrafia = outraGrafia || (p != nome && p.compare(nome, Qt::CaseInsensitive) == 0);
    texto.replace(QStringLiteral("<<") + nome + QStringLiteral(">>"), valor,
                  outraGrafia ? Qt::CaseInsensitive : Qt::CaseSensitive);
    presentes = marcadores(texto);
}

} // namespace

QString preencheModelo(const QString& modelo, const data::DataSet& linha) {
    QString texto = modelo;
    QStringList presentes = marcadores(texto);
    for (int i = 0; i < linha.fieldCount() && !presentes.isEmpty(); ++i) {
        const data::Field& f = linha.field(i);
        if (presente(texto, presentes, f.name()))
            substitui(texto, presentes, f.name(), f.asString());
        const QString unicode = QStringLiteral("UNICODE ") + f.name();
        if (presente(texto, presentes, unicode))
            substitui(texto, presentes, unicode, HexParaTexto(f.asString()));
    }
    return texto;
}

ModeloEtiqueta::ModeloEtiqueta(const QString& modelo) : modelo_(modelo) {
    qsizetype desde = 0;
    for (qsizetype i = modelo.indexOf(QLatin1String("<<")); i >= 0;
         i = modelo.indexOf(QLatin1String("<<"), desde)) {
        const qsizetype fim = modelo.indexOf(QLatin1String(">>"), i + 2);
        if (fim < 0)
            break;
        const QString nome = modelo.mid(i + 2, fim - i - 2);
        // A "<" just before or a ">" just after could join a neighbour into a new placeholder
        // once this one is replaced; a name with "<" or ">" overlaps another placeholder.
        if (temSinal(nome) || (i > 0 && modelo.at(i - 1) == QLatin1Char('<')) ||
            (fim + 2 < modelo.size() && modelo.at(fim + 2) == QLatin1Char('>')))
            direto_ = false;
        partes_.push_back({modelo.mid(desde, i - desde), false});
        partes_.push_back({nome, true});
        desde = fim + 2;
    }
    partes_.push_back({modelo.mid(desde), false});
}

QString ModeloEtiqueta::preenche(const data::DataSet& linha) const {
    if (!direto_)
        return preencheModelo(modelo_, linha);
    // The value each placeholder gets, column by column, as the replacements in turn would give.
    std::vector<const QString*> valor(partes_.size(), nullptr);
    std::vector<QString> valores;
    valores.reserve(size_t(linha.fieldCount()) * 2);
    for (int c = 0; c < linha.fieldCount(); ++c) {
        const data::Field& f = linha.field(c);
        if (temSinal(f.name()))
            return preencheModelo(modelo_, linha);
        for (int unicode = 0; unicode < 2; ++unicode) {
            const QString nome = unicode ? QStringLiteral("UNICODE ") + f.name() : f.name();
            bool exato = false;
            for (size_t p = 0; p < partes_.size() && !exato; ++p)
                exato = partes_[p].marcador && !valor[p] && partes_[p].texto == nome;
            if (!exato)
                continue;
            valores.push_back(unicode ? HexParaTexto(f.asString()) : f.asString());
            if (temSinal(valores.back()))
                return preencheModelo(modelo_, linha);
            for (size_t p = 0; p < partes_.size(); ++p) {
                if (partes_[p].marcador && !valor[p] &&
                    partes_[p].texto.compare(nome, Qt::CaseInsensitive) == 0)
                    valor[p] = &valores.back();
            }
        }
    }
    QString texto;
    texto.reserve(modelo_.size() + 64);
    for (size_t p = 0; p < partes_.size(); ++p) {
        if (!partes_[p].marcador)
            texto += partes_[p].texto;
        else if (valor[p])
            texto += *valor[p];
        else
            texto += QStringLiteral("<<") + partes_[p].texto + QStringLiteral(">>");
    }
    return texto;
}

} // namespace korbe::labels
