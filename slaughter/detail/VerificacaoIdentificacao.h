#pragma once

#include <QString>
#include <QVariant>

namespace korbe::data {
class Query;
class RecordSet;
} // namespace korbe::data

namespace korbe::anomalies {
class HistoricoAnomalia;
}

namespace korbe::slaughter {

class DetalheLote;
class RegrasRegistro;

// What the last checks decided: which divergences a post checks, which it found, their results.
struct DecisoesIdentificacao {
    bool validaAnomaliaDIA = false, validaAnomaliaSEXO = false;
    bool validaAnomaliaIDADE = false, validaAnomaliaRACA = false;
    bool desclassificaDIA = false, desclassificaSEXO = false;
    bool desclassificaIDADE = false, desclassificaRACA = false;
    QString resultadoDesclassificacaoDIA, resultadoDesclassificacaoSexo;
    QString resultadoDesclassificacaoIdade, resultadoDesclassificacaoRaca;
    QString formaClassificacao;
};

// The identification of the animal of a slaughter record: its DIA document and ear tag, chosen
// from the candidate lists, and the checks of a post with traceability version 2 — no other
// record of the date may carry the same document or ear tag, and a record that disagrees with
// its document (ear tag, sex, age band, breed) gets the divergence anomaly the lot's
// destination gives it, or loses it when it agrees again.
//
// The checks run inside the post's transaction (RegrasRegistro hooks them in): a post they
// abandon leaves no anomaly behind, and its rollback puts their decisions back as they were.
class VerificacaoIdentificacao : public DecisoesIdentificacao {
public:
    VerificacaoIdentificacao(DetalheLote& dados, RegrasRegistro& regras,
                             anomalies::HistoricoAnomalia& historico);
    ~VerificacaoIdentificacao();
    VerificacaoIdentificacao(const VerificacaoIdentificacao&) = delete;
    VerificacaoIdentificacao& operator=(const VerificacaoIdentificacao&) = delete;

    // The DIA or ear-tag drop-down is about to open: both candidate lists are read again for
    // the current record.
    void DTVGtaNUMERO_DIAPropertiesInitPopup();
    void DTVGtaNUMERO_BRINCOPropertiesInitPopup();

    // Which divergences this post checks, with their result texts.
    void PreparaValidacaoDIA(data::RecordSet& registro);
    // Duplicate checks (may abandon the post), the divergences, their anomalies and the
    // record's main reason.
    void GeraAnomaliasDIA(data::RecordSet& registro);
    // The record would make the lot's count of its sex exceed what the lot's GTAs declare
    // (only "SEXO" is counted).
    bool ExcedeQuantidadeGTA(const QString& atributo, data::RecordSet& registro);

    data::Query* Q_VerificaDia;
    data::Query* Q_RegistroAbate;
    data::Query* Q_PsqIdade;
    data::Query* Q_Gta;
    data::Query* Q_FaixaAnimaisAbatidos;

private:
    // Looks the lot destination's effect of a reason up: true when it has one.
    bool efeito(const QString& motivo, bool& valida, QString& resultado);
    // Another record of the date carries the document (tipo "DIA") or the ear tag ("BRINCO").
    bool duplicado(const QString& tipo, data::RecordSet& registro, const QVariant& idDia);
    // The insertion or removal of one divergence anomaly.
    void aplica(data::RecordSet& registro, const QString& motivo, bool valida, bool diverge,
                const QString& resultado);
    void reabreDesclassificacao(const QVariant& idRegistro);

    DetalheLote* dados_;
    RegrasRegistro* regras_;
    anomalies::HistoricoAnomalia* historico_;
};

} // namespace korbe::slaughter
