#pragma once

// What the fuzz targets share. Each target is one program: built with clang and libFuzzer
// (KORBE_FUZZ=ON) it runs campaigns; in the normal build it is linked with replay.cpp and runs
// every file of its corpus folder once (a CTest test).

#include "platform/data/DataSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace korbe::fuzz {

// A broken invariant: the condition and where it is, then abort() - a crash for libFuzzer (which
// keeps the input) and a failed test for the replay.
[[noreturn]] inline void falha(const char* condicao, const char* arquivo, int linha,
                               const QString& detalhe = {}) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", arquivo, linha, condicao);
    if (!detalhe.isEmpty())
        std::fprintf(stderr, "  %s\n", detalhe.toUtf8().constData());
    std::abort();
}

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::korbe::fuzz::falha(#cond, __FILE__, __LINE__);                                       \
    } while (0)
#define FUZZ_CHECK_EQ(a, b)                                                                        \
    do {                                                                                           \
        if (!((a) == (b)))                                                                         \
            ::korbe::fuzz::falha(#a " == " #b, __FILE__, __LINE__,                                 \
                                 QStringLiteral("[%1] != [%2]")                                    \
                                     .arg(QVariant(a).toString(), QVariant(b).toString()));        \
    } while (0)

// The input cut at each zero byte, every piece read as UTF-8 (a malformed sequence becomes
// U+FFFD, as text typed or read from a file would).
inline QStringList pedacos(const uint8_t* data, size_t size) {
    QStringList out;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& p : bytes.split('\0'))
        out << QString::fromUtf8(p);
    return out;
}

// One row of named text columns, held in memory: what a result row gives the label code.
class LinhaMemoria : public data::DataSet {
public:
    // names and values pair up; a null value is a null column.
    LinhaMemoria(const QStringList& nomes, const QList<QVariant>& valores) : valores_(valores) {
        std::vector<data::FieldDef> defs;
        for (const QString& n : nomes) {
            data::FieldDef d;
            d.name = n;
            d.serverName = n;
            d.kind = data::FieldKind::String;
            d.typeOid = 25; // text
            defs.push_back(d);
        }
        setFieldDefs(defs);
    }
    bool isActive() const override { return true; }
    int recordCount() const override { return 1; }
    bool eof() const override { return false; }
    bool bof() const override { return true; }
    int currentRow() const override { return 0; }
    void first() override {}
    void next() override {}
    void prior() override {}
    void last() override {}
    QVariant value(int i) const override { return valores_.value(i); }
    using DataSet::value;

private:
    QList<QVariant> valores_;
};

} // namespace korbe::fuzz
