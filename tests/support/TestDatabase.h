#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korbe::test {

// A database of its own for one test program, cloned from the template that the test command
// loads (schema, routines and demo data), and dropped again when the object goes.
// The cluster comes from PGHOST/PGPORT; a missing server is a failure, never a skip.
class TestDatabase {
public:
    explicit TestDatabase(const std::string& prefix = "t");
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& name() const { return name_; }

    // libpq connection text for the cluster owner on this database.
    std::string adminConninfo() const;
    // libpq connection text ("host=... port=... dbname=...") without user or password.
    std::string serverConninfo() const;

    // Runs SQL as the cluster owner on this database; throws std::runtime_error with the
    // server's message on failure. Returns the first column of the first row, or "".
    std::string exec(const std::string& sql) const;

    // Every table of the database's own schemas, one line each in name order:
    // "schema.table rows md5-of-its-rows". `excluidas` leaves rows out of a table's line: pairs
    // of "schema.table" (lower case) and a condition on its columns. Two snapshots that compare
    // equal saw the same data outside the rows left out. Like the sequences' values, the keys the
    // server has handed out and not yet seen used (korbe_seg.id_entregue) are not data here: a
    // window takes one as soon as a row is being inserted.
    std::string
    retrato(const std::vector<std::pair<std::string, std::string>>& excluidas = {}) const;

    // The local cluster's role password and the demo users' login password (settings files).
    static std::string rolePassword();
    static std::string loginPassword();

private:
    std::string name_;
};

} // namespace korbe::test
