#pragma once

#include "CampanhaFalhas.h"
#include "DetalheDemo.h"
#include "FotoRegistros.h"

#include <functional>
#include <memory>
#include <optional>

namespace korbe::test {

// The fault campaign of a command of the lot detail window: the demo database, the window
// opened on a lot with a current record and ticked records, and the records the command writes.
class FalhasDetalhe : protected DetalheDemo {
protected:
    std::optional<Aberta> janela;
    std::unique_ptr<DerrubaSessao> injetor;
    int totalInjetadas = 0;
    int totalSobreviventes = 0;

    void iniciaFalhas(const char* prefixo) {
        iniciaDemo(prefixo);
        injetor = std::make_unique<DerrubaSessao>(conn(), *db);
    }
    void encerraFalhas() {
        qInfo("fault campaign: %d faults injected, %d survived", totalInjetadas,
              totalSobreviventes);
        janela.reset();
        injetor.reset();
        encerraDemo();
    }

    // The command on lot `idLote` of company 1 as the supervisor: the record at grid position
    // `atual` current, the positions `marcados` ticked, then `prepara` and `executa` on the
    // open window; the records of `foto` are what it writes.
    ComandoSobFalha comando(const FotoRegistros& foto, double idLote, int atual,
                            const QList<int>& marcados, std::function<void(Aberta&)> prepara,
                            std::function<void(Aberta&)> executa) {
        ComandoSobFalha c;
        c.restaura = [&foto] { foto.restaura(); };
        c.abre = [this, idLote, atual, marcados](bool conectaDeNovo) {
            janela = abre(QStringLiteral("supervisor"), 1, 1, idLote, conectaDeNovo);
            marca(*janela, marcados, atual);
        };
        c.prepara = [this, prepara] { prepara(*janela); };
        c.executa = [this, executa] {
            (*prompter)->clear();
            executa(*janela);
        };
        c.retrato = [&foto] { return foto.retrato(); };
        c.fecha = [this] { janela.reset(); };
        return c;
    }

    void campanha(const QString& nome, const ComandoSobFalha& c) {
        ResultadoCampanha r;
        campanhaDeFalhas(nome, c, conn(), *injetor, **prompter, r);
        totalInjetadas += r.comandos;
        totalSobreviventes += r.sobreviventes;
    }
};

} // namespace korbe::test
