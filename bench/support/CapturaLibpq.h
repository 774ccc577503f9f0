#pragma once

#include <libpq-fe.h>

#include <QtGlobal>

#include <optional>
#include <string>
#include <vector>

// Statements captured where they leave the process: a benchmark linking this provides its own
// PQexec, PQexecParams and PQsendQueryParams, which, while `recording` is on, note the text and
// parameter values and the time spent inside libpq, and hand every call on to libpq's (the wait
// for the answer of a statement sent ahead is not counted as time inside libpq). The captured
// statements can then be sent again, bare, on the same connection.
namespace korbe::bench {

struct Statement {
    std::string sql;
    std::vector<Oid> types;
    std::vector<std::optional<std::string>> values;
    bool simple = false; // PQexec
};

extern bool recording;
extern std::vector<Statement> captured;
extern qint64 insideLibpqNs; // time spent in libpq's calls while recording

double median(std::vector<double> v);

// The statements again, bare: each sent (and, with readValues, every value of its result read
// with PQgetvalue) and its result released; milliseconds. Exits on a failure.
double replay(PGconn* c, const std::vector<Statement>& statements, bool readValues = false);

} // namespace korbe::bench
