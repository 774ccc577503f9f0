#pragma once

#include "platform/data/Transaction.h"

#include <functional>

namespace korbe::slaughter {

class DetalheLote;

// The transaction of one command of the lot detail window (a record post, an anomaly save or
// removal, one record of a copy to the ticked records) together with the window state its rules
// write besides the database: the last control point, the values the rules put in the record
// being posted, and the parts the rule classes add (DetalheLote::registraEstado). When the
// command rolls back (a check abandoned it, the database refused a write, the connection
// dropped) that state goes back to what it was at the start along with the statements, so that a
// later command does not store what was undone. Opened inside another command's transaction it
// is a savepoint and puts back only what changed since it began.
class TransacaoJanela {
public:
    explicit TransacaoJanela(DetalheLote& dados);
    ~TransacaoJanela();
    TransacaoJanela(const TransacaoJanela&) = delete;
    TransacaoJanela& operator=(const TransacaoJanela&) = delete;

    // The statements take effect and the state stays as the command left it. Throws DbError
    // when the server refuses the commit; the command is then rolled back, state included.
    void commit();
    // Undoes the statements and puts the state back. Does nothing once committed or rolled back.
    void rollback() noexcept;

private:
    data::Transaction transacao_;
    std::function<void()> restaura_;
};

} // namespace korbe::slaughter
