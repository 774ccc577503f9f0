/*
 * Intercepts libpq by defining PQexec, PQexecParams and PQsendQueryParams in the benchmark itself.
 * Each of these finds libpq's own function once through `dlsym(RTLD_NEXT)` and forwards the call
 * to it. While `recording` is set, every call is appended to `captured` and its time is added to
 * `insideLibpqNs`. PQexecParams sets a thread-local flag so that the PQsendQueryParams it calls
 * inside is neither noted nor timed a second time. `replay` later calls libpq's functions
 * directly, so what it sends is never captured.
 */
#include "CapturaLibpq.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace korbe::bench {

bool recording = false;
std::vector<Statement> captured;
qint64 insideLibpqNs = 0;

using ExecParamsFn = PGresult* (*)(PGconn*, const char*, int, const Oid*, const char* const*,
                                   const int*, const int*, int);
using ExecFn = PGresult* (*)(PGconn*, const char*);
using SendParamsFn = int (*)(PGconn*, const char*, int, const Oid*, const char* const*, const int*,
                             const int*, int);

ExecParamsFn realExecParams() {
    // The static local resolves the symbol on the first call only; RTLD_NEXT skips this object's
    // own definition and finds libpq's.
    static auto fn = reinterpret_cast<ExecParamsFn>(dlsym(RTLD_NEXT, "PQexecParams"));
    return fn;
}

SendParamsFn realSendParams() {
    static auto fn = reinterpret_cast<SendParamsFn>(dlsym(RTLD_NEXT, "PQsendQueryParams"));
    return fn;
}

ExecFn realExec() {
    static auto fn = reinterpret_cast<ExecFn>(dlsym(RTLD_NEXT, "PQexec"));
    return fn;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // On a sorted copy: 5 values give index 2, the middle one; 4 values give index 2, the upper of
    // the two middle ones.
    return v[v.size() / 2];
}

double replay(PGconn* c, const std::vector<Statement>& statements, bool readValues) {
    QElapsedTimer t;
    t.start();
    size_t bytes = 0;
    for (const Statement& s : statements) {
        PGresult* r;
        if (s.simple) {
            // The real functions are called directly, so a replay made while `recording` is on is
            // not captured again.
            r = realExec()(c, s.sql.c_str());
        } else {
            std::vector<const char*> values;
            for (const auto& v : s.values)
                values.push_back(v ? v->c_str() : nullptr);
            // Lengths and formats are null, so every parameter is text; the last argument asks for
            // a text result.
            r = realExecParams()(c, s.sql.c_str(), int(values.size()), s.types.data(),
                                 values.data(), nullptr, nullptr, 0);
        }
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "replay: %s", PQresultErrorMessage(r));
            std::exit(1);
        }
        if (readValues) {
            for (int row = 0; row < PQntuples(r); ++row) {
                for (int col = 0; col < PQnfields(r); ++col)
                    bytes += std::char_traits<char>::length(PQgetvalue(r, row, col));
            }
        }
        PQclear(r);
    }
    if (readValues && bytes == 0 && !statements.empty())
        std::fprintf(stderr, "replay: no values read\n");
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace korbe::bench

using korbe::bench::captured;
using korbe::bench::insideLibpqNs;
using korbe::bench::recording;
using korbe::bench::Statement;

namespace {

// libpq's PQexecParams sends through PQsendQueryParams: that inner call is not a statement of
// its own.
thread_local bool insideExecParams = false;

void note(const char* command, int nParams, const Oid* paramTypes, const char* const* paramValues) {
    Statement s;
    s.sql = command;
    for (int i = 0; i < nParams; ++i) {
        // A null type array becomes type 0 for each parameter, which lets the server infer it.
        s.types.push_back(paramTypes ? paramTypes[i] : 0);
        s.values.push_back(paramValues && paramValues[i]
                               ? std::optional<std::string>(paramValues[i])
                               : std::nullopt);
    }
    captured.push_back(std::move(s));
}

// Runs a libpq call; its time counts as time inside libpq when counted.
template <typename Call> auto timed(bool counted, Call call) {
    QElapsedTimer t;
    t.start();
    auto r = call();
    if (counted)
        insideLibpqNs += t.nsecsElapsed();
    return r;
}

} // namespace

extern "C" PGresult* PQexecParams(PGconn* conn, const char* command, int nParams,
                                  const Oid* paramTypes, const char* const* paramValues,
                                  const int* paramLengths, const int* paramFormats,
                                  int resultFormat) {
    if (recording)
        note(command, nParams, paramTypes, paramValues);
    // The flag stays set across the real call, so the PQsendQueryParams that libpq makes inside it
    // sees the flag and stays silent.
    insideExecParams = true;
    PGresult* r = timed(recording, [&] {
        return korbe::bench::realExecParams()(conn, command, nParams, paramTypes, paramValues,
                                              paramLengths, paramFormats, resultFormat);
    });
    insideExecParams = false;
    return r;
}

// A statement sent ahead counts as any other: the bare replay runs it and waits for it.
extern "C" int PQsendQueryParams(PGconn* conn, const char* command, int nParams,
                                 const Oid* paramTypes, const char* const* paramValues,
                                 const int* paramLengths, const int* paramFormats,
                                 int resultFormat) {
    // Only a call made from outside PQexecParams is noted and timed.
    const bool own = recording && !insideExecParams;
    if (own)
        note(command, nParams, paramTypes, paramValues);
    return timed(own, [&] {
        return korbe::bench::realSendParams()(conn, command, nParams, paramTypes, paramValues,
                                              paramLengths, paramFormats, resultFormat);
    });
}

extern "C" PGresult* PQexec(PGconn* conn, const char* query) {
    if (recording)
        captured.push_back(Statement{query, {}, {}, true});
    return timed(recording, [&] { return korbe::bench::realExec()(conn, query); });
}
