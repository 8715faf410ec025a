#pragma once
// Shared helpers of the data-layer tests: a small ERP-like schema on a fresh database and a
// text rendering of result sets (tab-separated values, NULL as empty, numbers in shortest
// decimal, dates dd/mm/yyyy [hh:nn:ss]) so that cases compare plain strings.
#include "oradb/oradb.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cmath>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace oradbtest {

// Day number (days since 1899-12-30) computed here, independent of the library's own helpers.
inline double dayNum(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))) + (hh * 3600 + mi * 60 + ss) / 86400.0;
}

inline QString numText(double v)
{
    if (v == 0) return QStringLiteral("0");
    if (std::fabs(v) < 1e15 && v == std::floor(v)) return QString::number(qint64(v));
    // 15 significant digits: what a decimal NUMBER shows for values a double carries.
    QString s = QString::number(v, 'g', 15);
    return s;
}

inline QString dateText(double days)
{
    double whole = std::floor(days);
    qint64 secs = std::llround((days - whole) * 86400.0);
    if (secs >= 86400) { whole += 1; secs -= 86400; }
    QDate d = QDate(1899, 12, 30).addDays(qint64(whole));
    QString s = d.toString(QStringLiteral("dd/MM/yyyy"));
    if (secs != 0)
        s += QStringLiteral(" %1:%2:%3")
                 .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                 .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
                 .arg(secs % 60, 2, 10, QLatin1Char('0'));
    return s;
}

inline QString valueText(const oradb::Variant& v)
{
    switch (v.kind()) {
    case oradb::Variant::Null: return QString();
    case oradb::Variant::Int: return QString::number(v.toInt());
    case oradb::Variant::Double: return numText(v.toDouble());
    case oradb::Variant::Text: return v.toString();
    case oradb::Variant::Date: return dateText(v.toDateTime());
    case oradb::Variant::Blob: return QStringLiteral("<blob %1>").arg(v.toBlob().size());
    }
    return QString();
}

// All rows of an open query, rows joined by '\n', values by '\t'; "<no rows>" when empty.
inline QString rowsText(oradb::Query& q)
{
    if (q.rowCount() == 0) return QStringLiteral("<no rows>");
    QStringList rows;
    for (int r = 0; r < q.rowCount(); ++r) {
        QStringList vals;
        for (int c = 0; c < q.FieldCount(); ++c) vals << valueText(q.cell(r, c));
        rows << vals.join(QLatin1Char('\t'));
    }
    return rows.join(QLatin1Char('\n'));
}

inline QString columnsText(oradb::Query& q)
{
    QStringList names;
    for (int c = 0; c < q.FieldCount(); ++c) names << q.Fields(c).FieldName;
    return names.join(QLatin1Char('\t'));
}

// Server clock of every fixture: 15/03/2024 14:30:00.
inline double fixtureNow() { return dayNum(2024, 3, 15, 14, 30); }

// Products, raw-material boxes and an empty work table, with one sequence per key.
inline void createSchema(oradb::Session& s)
{
    auto d = [](int y, int m, int dd, int hh = 0, int mi = 0) { return QString::number(dayNum(y, m, dd, hh, mi), 'g', 17); };
    s.execNative(QStringLiteral(
        "CREATE TABLE \"VORKA.PRODUTO\" (SEQUENCIAL_PRODUTO INTEGER NOT NULL, CODIGO_PRODUTO VARCHAR2(20) NOT NULL, "
        "DESCRICAO VARCHAR2(60), PESO_MEDIO NUMBER, DIAS_VALIDADE INTEGER, "
        "CONSTRAINT PK_PRODUTO PRIMARY KEY (SEQUENCIAL_PRODUTO))"));
    s.execNative(QStringLiteral("CREATE UNIQUE INDEX \"VORKA.UK_PRODUTO_CODIGO\" ON \"VORKA.PRODUTO\" (CODIGO_PRODUTO)"));
    s.execNative(QStringLiteral(
        "INSERT INTO \"VORKA.PRODUTO\" VALUES (1, '1001', 'PICANHA', 1.5, 30);"
        "INSERT INTO \"VORKA.PRODUTO\" VALUES (2, '1002', 'ALCATRA', 2.25, 30);"
        "INSERT INTO \"VORKA.PRODUTO\" VALUES (3, '1003', 'MAMINHA', NULL, 45);"
        "INSERT INTO \"VORKA.PRODUTO\" VALUES (4, '1004', NULL, 0.1, NULL);"));
    s.execNative(QStringLiteral(
        "CREATE TABLE \"VORKA_PCP.LOTE_ENTRADA\" (ID_LOTE_ENTRADA INTEGER NOT NULL, NUMERO_CAIXA VARCHAR2(20), "
        "SEQUENCIAL_PRODUTO INTEGER, PESO NUMBER, DATA_PRODUCAO DATE, CANCELADO INTEGER, OBS VARCHAR2(40), "
        "CONSTRAINT PK_LOTE_ENTRADA PRIMARY KEY (ID_LOTE_ENTRADA))"));
    s.execNative(QStringLiteral(
        "INSERT INTO \"VORKA_PCP.LOTE_ENTRADA\" VALUES (10, '000010', 1, 20.5, %1, 0, NULL);"
        "INSERT INTO \"VORKA_PCP.LOTE_ENTRADA\" VALUES (11, '000011', 1, 19.75, %1, 1, 'X');"
        "INSERT INTO \"VORKA_PCP.LOTE_ENTRADA\" VALUES (12, '000012', 2, 25, %2, NULL, NULL);"
        "INSERT INTO \"VORKA_PCP.LOTE_ENTRADA\" VALUES (13, '000013', NULL, 10, NULL, 0, NULL);")
                     .arg(d(2024, 3, 1), d(2024, 3, 2, 10, 30)));
    s.execNative(QStringLiteral(
        "CREATE TABLE \"VORKA.T\" (ID INTEGER NOT NULL, NOME VARCHAR2(40), DATA DATE, VALOR NUMBER, "
        "CONSTRAINT PK_T PRIMARY KEY (ID))"));
    s.createSequence(QStringLiteral("VORKA.SQ_T"));
    s.createSequence(QStringLiteral("VORKA_PCP.SQ_LOTE_ENTRADA"), 100);
}

// The same schema and rows in the server's own dialect (a fresh copy replaces the last one).
inline void createServerSchema(oradb::Session& s)
{
    s.execNative(QStringLiteral(
        "DROP SCHEMA IF EXISTS vorka, vorka_pcp CASCADE; CREATE SCHEMA vorka; CREATE SCHEMA vorka_pcp;"
        "CREATE TABLE vorka.produto (sequencial_produto integer NOT NULL, codigo_produto varchar(20) NOT NULL, "
        "descricao varchar(60), peso_medio numeric, dias_validade integer, CONSTRAINT pk_produto PRIMARY KEY (sequencial_produto));"
        "CREATE UNIQUE INDEX uk_produto_codigo ON vorka.produto (codigo_produto);"
        "INSERT INTO vorka.produto VALUES (1, '1001', 'PICANHA', 1.5, 30), (2, '1002', 'ALCATRA', 2.25, 30), "
        "(3, '1003', 'MAMINHA', NULL, 45), (4, '1004', NULL, 0.1, NULL);"
        "CREATE TABLE vorka_pcp.lote_entrada (id_lote_entrada integer NOT NULL, numero_caixa varchar(20), "
        "sequencial_produto integer, peso numeric, data_producao timestamp(0), cancelado integer, obs varchar(40), "
        "CONSTRAINT pk_lote_entrada PRIMARY KEY (id_lote_entrada));"
        "INSERT INTO vorka_pcp.lote_entrada VALUES (10, '000010', 1, 20.5, '2024-03-01', 0, NULL), "
        "(11, '000011', 1, 19.75, '2024-03-01', 1, 'X'), (12, '000012', 2, 25, '2024-03-02 10:30', NULL, NULL), "
        "(13, '000013', NULL, 10, NULL, 0, NULL);"
        "CREATE TABLE vorka.t (id integer NOT NULL, nome varchar(40), data timestamp(0), valor numeric, CONSTRAINT pk_t PRIMARY KEY (id));"
        // the test package's function as the server runs it for column arguments, EXECUTE by grant only
        "CREATE FUNCTION vorka.pkg_teste__dobro(v numeric) RETURNS numeric IMMUTABLE LANGUAGE sql AS 'SELECT v * 2';"
        "REVOKE ALL ON FUNCTION vorka.pkg_teste__dobro(numeric) FROM PUBLIC;"
        "CREATE FUNCTION vorka.dobro_do_valor_informado(v numeric) RETURNS numeric IMMUTABLE LANGUAGE sql AS 'SELECT v * 2';"));
    s.createSequence(QStringLiteral("VORKA.SQ_T"));
    s.createSequence(QStringLiteral("VORKA_PCP.SQ_LOTE_ENTRADA"), 100);
}

inline std::unique_ptr<oradb::Session> fixtureSession(const QString& file = QStringLiteral(":memory:"))
{
    auto s = oradb::Session::openOwner(file);
    if (file.contains(QLatin1Char('=')) || file.startsWith(QLatin1String("postgres"))) createServerSchema(*s);
    else createSchema(*s);
    s->freezeClock(fixtureNow());
    return s;
}

}  // namespace oradbtest
