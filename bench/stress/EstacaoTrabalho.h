#pragma once

#include "BancadaDetalhe.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace korbe::slaughter {
class TF_ManutencaoBrincos;
}

class QAbstractButton;
class QWidget;

namespace korbe::data {
class RecordSet;
}

namespace korbe::bench {

// One workstation of the plant in a process of its own: the module's data module logged in as a
// demo user on its own connection, the lot detail window of a lot of the day (offscreen, its
// questions answered by a scripted prompter) and, for the station that renumbers the day, the
// lot list. For a fixed time it runs the commands a user runs, chosen at random, and counts each
// kind: done, refused with the system's message (a rule, a permission, a row that another
// workstation changed) or failed.
class EstacaoTrabalho {
public:
    struct Contagem {
        long feitas = 0;
        long recusadas = 0;
        long falhas = 0;
        double ms = 0; // time spent in the commands of the kind
    };

    EstacaoTrabalho(int numero, const std::string& servidor, const QString& usuario,
                    const QDate& dia, bool reorganiza, unsigned semente);
    ~EstacaoTrabalho();
    EstacaoTrabalho(const EstacaoTrabalho&) = delete;
    EstacaoTrabalho& operator=(const EstacaoTrabalho&) = delete;

    void roda(int segundos);
    // One line per kind ("CONTA kind done refused failed ms") and per message ("RECUSA n text",
    // "FALHA n text"), for the coordinating process.
    void relata(std::FILE* saida) const;

    // Whether a message (or an error's text) is one of the refusals a workstation meets when
    // others work on the same day.
    static bool recusaEsperada(const QString& texto);

private:
    // Runs one command, with the answers given to its questions, and counts it; false when the
    // window does not offer it now (nothing counted).
    void executa(const char* tipo, const std::function<bool()>& comando);
    // Opens the detail window on a lot of the day, at random.
    void abreLote();
    int linhaAoAcaso();
    // Ticks the rows (0-based) and makes `atual` current, as the selection column does.
    void marca(const QList<int>& linhas, int atual);
    QList<int> linhasAoAcaso(int quantas);
    // A row (made current) whose record has rows in a list that follows the current record.
    int linhaCom(data::RecordSet& lista);
    void mostraAba(QWidget* aba);
    static bool oferecido(QAbstractButton* botao);
    bool removeDaLista(QWidget* aba, data::RecordSet& rs, QAbstractButton* exclui, bool emLote);

    // The commands.
    bool destino();
    bool idade();
    bool numeroDia();
    bool anomalia(bool emLote);
    bool removeAnomalia(bool emLote);
    bool ocorrencia(bool emLote);
    bool removeOcorrencia(bool emLote);
    bool exclui();
    bool moveSequencia();
    bool etiquetas();
    bool reorganizaDia(bool desfaz);
    // The CLAUSULA_IN rows this session sees against the rows kept for it (stress schema).
    void confereClausulaIn();

    int numero_;
    QDate dia_;
    bool reorganiza_;
    std::mt19937 acaso_;
    BancadaDetalhe bancada_;
    QList<double> lotes_;
    std::map<double, QStringList> documentosLivres_; // DIA numbers of animals still in the pens
    std::unique_ptr<slaughter::TF_ManutencaoBrincosDetalhe> janela_;
    std::unique_ptr<slaughter::TF_ManutencaoBrincos> listaLotes_;
    int desdeAbertura_ = 0;
    std::map<std::string, Contagem> contagens_;
    std::map<QString, int> recusas_;
    std::map<QString, int> falhas_;
};

} // namespace korbe::bench
