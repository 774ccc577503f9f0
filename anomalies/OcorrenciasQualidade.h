#pragma once

#include "platform/data/Event.h"

#include <vector>

namespace korbe::data {
class DbError;
class RecordSet;
} // namespace korbe::data

namespace korbe::slaughter {
class DetalheLote;
}

namespace korbe::anomalies {

class HistoricoAnomalia;

// The quality occurrences of the current slaughter record: a new row (for the record alone or,
// with several records ticked, for all of them), saving and changing rows, and removing one
// occurrence from the record or from every ticked record. A row the database refuses shows the
// server's message and the list shows what is stored; during a copy the refusals are counted
// and reported at the end.
class OcorrenciasQualidade {
public:
    OcorrenciasQualidade(slaughter::DetalheLote& dados, HistoricoAnomalia& historico);
    OcorrenciasQualidade(const OcorrenciasQualidade&) = delete;
    OcorrenciasQualidade& operator=(const OcorrenciasQualidade&) = delete;

    // Commands of the tab.
    void btnInserirOcorrenciasClick();
    void btnSalvarOcorrenciaClick();
    void btnExcluirOcorrenciasClick();
    // An occurrence was chosen in the row: its code follows at once.
    void OcorrenciaQualidadeDBTVCODIGOPropertiesEditValueChanged();

    // A new row is for every ticked record (the user said so): its save copies it to them.
    bool vInserindoEmMultiplosRegistrosOcorrencia() const {
        return vInserindoEmMultiplosRegistrosOcorrencia_;
    }

    // Record set events of the occurrence list.
    void cds_OcorrenciaQualidadeAfterInsert(data::RecordSet& DataSet);
    void cds_OcorrenciaQualidadeBeforePost(data::RecordSet& DataSet);
    void cds_OcorrenciaQualidadeAfterPost(data::RecordSet& DataSet);
    void cds_OcorrenciaQualidadeAfterDelete(data::RecordSet& DataSet);
    void cds_OcorrenciaQualidadeAfterCancel(data::RecordSet& DataSet);

private:
    void copiaParaSelecionados();
    void excluiDosSelecionados();

    slaughter::DetalheLote* dados_;
    HistoricoAnomalia* historico_;
    bool vModoInsert_ = false; // the row being saved is a new one
    bool vInserindoEmMultiplosRegistrosOcorrencia_ = false;
    // The hooks of the handlers above on cds_OcorrenciaQualidade.
    std::vector<data::EventToken> eventos_;
};

} // namespace korbe::anomalies
