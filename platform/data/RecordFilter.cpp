/*
 * Parses a one-field filter expression into a RecordFilter and tests field values against it.
 * parse reads a field name, then a symbolic or word operator, then a quoted text, a number or
 * NULL. It resolves the field through the data set and converts the value to the field's kind
 * once, so matches only has to compare. compareValues gives the three-way order for numbers,
 * date-times, booleans and texts. A LIKE value becomes an anchored regular expression, matched
 * against a value's display text.
 */
#include "platform/data/RecordFilter.h"

#include "platform/data/DataSet.h"
#include "platform/data/Error.h"

namespace korbe::data {

namespace {

// Prefixes the message with the data set's who(); [[noreturn]] lets callers carry on as if it
// returned nothing.
[[noreturn]] void fail(const DataSet& rs, const QString& text) {
    throw DataError(rs.who() + text);
}

bool isNullValue(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// Builds an anchored pattern: '%' becomes ".*", '_' becomes '.', and every other character is
// escaped. For example, "A_%" becomes \AA..*\z, which matches "AB" and "ABC" but not "A". \A and
// \z anchor the whole text rather than a line, and DotMatchesEverything lets '%' and '_' cover
// line breaks too.
QRegularExpression likePattern(const QString& pattern, bool caseInsensitive) {
    QString rx = QStringLiteral("\\A");
    for (QChar c : pattern) {
        if (c == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    rx += QStringLiteral("\\z");
    QRegularExpression::PatternOptions opts = QRegularExpression::DotMatchesEverythingOption;
    if (caseInsensitive)
        opts |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(rx, opts);
}

} // namespace

// -1 / 0 / 1, for two non-null values of a field's kind.
int compareValues(FieldKind kind, const QVariant& a, const QVariant& b, bool caseInsensitive) {
    // Numeric kinds compare as doubles, so an integer 3 equals 3.0.
    if (isNumeric(kind)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (kind == FieldKind::DateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (kind == FieldKind::Boolean)
        return int(a.toBool()) - int(b.toBool());
    // Every other kind compares as text; QString::compare's sign is reduced to -1/0/1.
    const int c = a.toString().compare(b.toString(),
                                       caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

RecordFilter RecordFilter::parse(const DataSet& rs, const QString& text, bool caseInsensitive) {
    RecordFilter f;
    // An empty or blank text returns the default filter, which is inactive and lets every value
    // pass.
    const QString s = text.trimmed();
    if (s.isEmpty())
        return f;
    auto invalid = [&](const QString& why) -> void {
        fail(rs, QStringLiteral("Invalid filter expression '%1': %2").arg(text, why));
    };
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto skipBlanks = [&] {
        while (i < n && s[i].isSpace())
            ++i;
    };
    // field name: NAME, [NAME] or "NAME"
    QString name;
    // A bracketed or quoted name runs to the first closing character, with no escape for it, so
    // "[A B] = 1" names the field "A B".
    if (s[0] == QLatin1Char('[') || s[0] == QLatin1Char('"')) {
        const QChar close = s[0] == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
        const qsizetype j = s.indexOf(close, 1);
        if (j < 0)
            invalid(QStringLiteral("unterminated field name"));
        name = s.mid(1, j - 1);
        i = j + 1;
    } else {
        // A bare name stops at the first other character, so "QTY>5" reads "QTY" with no blank
        // needed before the operator.
        while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') ||
                         s[i] == QLatin1Char('$') || s[i] == QLatin1Char('#')))
            ++i;
        name = s.left(i);
    }
    if (name.isEmpty())
        invalid(QStringLiteral("field name expected"));
    const Field& field = rs.fieldByName(name);
    f.field_ = field.index();
    skipBlanks();
    // operator
    const QString rest = s.mid(i);
    struct OpText {
        const char* text;
        Op op;
    };
    // Two-character operators come before their one-character prefixes, so "<=" is not read as "<"
    // followed by a value "=5".
    static const OpText ops[] = {{"<=", Op::Le}, {">=", Op::Ge}, {"<>", Op::Ne}, {"!=", Op::Ne},
                                 {"=", Op::Eq},  {"<", Op::Lt},  {">", Op::Gt}};
    bool found = false;
    for (const OpText& o : ops) {
        if (rest.startsWith(QLatin1String(o.text))) {
            f.op_ = o.op;
            i += qsizetype(qstrlen(o.text));
            found = true;
            break;
        }
    }
    // The \b word boundary keeps "LIKEX" from reading as LIKE.
    if (!found) {
        static const QRegularExpression word(
            QStringLiteral("\\A(LIKE|IS\\s+NOT\\s+NULL|IS\\s+NULL)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        const auto m = word.match(rest);
        if (!m.hasMatch())
            invalid(QStringLiteral("operator expected"));
        // simplified() collapses inner blanks, so "is   not null" compares as "IS NOT NULL".
        const QString w = m.captured(1).toUpper().simplified();
        f.op_ = w == QLatin1String("LIKE")      ? Op::Like
                : w == QLatin1String("IS NULL") ? Op::IsNull
                                                : Op::NotNull;
        i += m.capturedLength(0);
    }
    skipBlanks();
    f.active_ = true;
    if (f.op_ == Op::IsNull || f.op_ == Op::NotNull) {
        if (i != n)
            invalid(QStringLiteral("unexpected text after the expression"));
        return f;
    }
    // value: 'text', a number or NULL
    QString literal;
    bool quoted = false;
    // Inside a quoted value a doubled quote stands for one: 'O''Brien' gives O'Brien. Afterwards i
    // points just past the closing quote.
    if (i < n && s[i] == QLatin1Char('\'')) {
        quoted = true;
        qsizetype j = i + 1;
        bool closed = false;
        while (j < n) {
            if (s[j] == QLatin1Char('\'')) {
                if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) {
                    literal += QLatin1Char('\'');
                    j += 2;
                    continue;
                }
                closed = true;
                break;
            }
            literal += s[j++];
        }
        if (!closed)
            invalid(QStringLiteral("unterminated string"));
        i = j + 1;
    } else {
        // An unquoted value takes the whole rest of the text. The keyword NULL, in any case, turns
        // = into IS NULL and <> or != into IS NOT NULL; any other operator is refused.
        literal = s.mid(i).trimmed();
        i = n;
        if (literal.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
            if (f.op_ == Op::Eq)
                f.op_ = Op::IsNull;
            else if (f.op_ == Op::Ne)
                f.op_ = Op::NotNull;
            else
                invalid(QStringLiteral("NULL compares only with = or <>"));
            return f;
        }
        // An unquoted value other than NULL must be a number: "12", "-3.", ".5" and "1e3" pass,
        // while "abc" or "1 2" fails.
        static const QRegularExpression number(
            QStringLiteral("\\A[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\z"));
        if (!number.match(literal).hasMatch())
            fail(rs, QStringLiteral("Type mismatch in expression"));
    }
    skipBlanks();
    if (i != n)
        invalid(QStringLiteral("unexpected text after the value"));
    if (f.op_ == Op::Like) {
        f.like_ = likePattern(literal, caseInsensitive);
        return f;
    }
    // String and Bytes fields keep the literal as text, so "CODE = 5" on a text field compares
    // with the text "5".
    if (field.kind() == FieldKind::String || field.kind() == FieldKind::Bytes) {
        f.value_ = literal;
        return f;
    }
    // Other non-numeric kinds need a quoted value. A conversion that throws, or that yields a null
    // value, is reported as a type mismatch.
    if (!quoted && !isNumeric(field.kind()))
        fail(rs, QStringLiteral("Type mismatch in expression"));
    try {
        f.value_ = convertTo(field.kind(), literal);
    } catch (const DataError&) {
        fail(rs, QStringLiteral("Type mismatch in expression"));
    }
    if (isNullValue(f.value_))
        fail(rs, QStringLiteral("Type mismatch in expression"));
    return f;
}

bool RecordFilter::matches(FieldKind kind, const QVariant& v, bool caseInsensitive) const {
    if (!active_)
        return true;
    // Apart from IS NULL and IS NOT NULL, every operator rejects a null value, so "QTY <> 5" does
    // not let null rows through.
    const bool null = isNullValue(v);
    if (op_ == Op::IsNull)
        return null;
    if (op_ == Op::NotNull)
        return !null;
    if (null)
        return false;
    if (op_ == Op::Like)
        return like_.match(displayText(kind, v)).hasMatch();
    // This caseInsensitive applies to text comparisons. The LIKE pattern got its case option
    // earlier, in parse.
    const int c = compareValues(kind, v, value_, caseInsensitive);
    switch (op_) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Le:
        return c <= 0;
    case Op::Gt:
        return c > 0;
    case Op::Ge:
        return c >= 0;
    default:
        return false;
    }
}

} // namespace korbe::data
