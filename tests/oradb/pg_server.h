#pragma once
// The server-backend tests' database: a scratch database of this test process on the tests'
// private PostgreSQL server (scripts/pg-server.sh, started on first use), with the layer's
// server functions and its users' routines installed. An empty URL means no server could be
// started: the server cases skip with the reason.
#include "pg/pg_test_server.h"

#include <QFile>
#include <QString>
#include <memory>

namespace oradbtest {

struct PgServer {
    QString url;
    QString reason;  // why there is none
};

inline const PgServer& pgServer()
{
    static std::unique_ptr<pgtest::ScratchDatabase> db;  // dropped when the process ends
    static const PgServer s = [] {
        try {
            db = std::make_unique<pgtest::ScratchDatabase>("oradb");
            pgtest::Connection c(db->url());
            QFile compat(QStringLiteral(DESOSSA_PG_COMPAT_SQL));
            if (!compat.open(QIODevice::ReadOnly)) return PgServer{QString(), QStringLiteral("cannot read %1").arg(compat.fileName())};
            c.exec(compat.readAll().toStdString());
            QFile roles(QStringLiteral(DESOSSA_PG_ROLES_SQL));
            if (!roles.open(QIODevice::ReadOnly)) return PgServer{QString(), QStringLiteral("cannot read %1").arg(roles.fileName())};
            c.exec(roles.readAll().toStdString());
            return PgServer{QString::fromStdString(db->url()), QString()};
        } catch (const std::exception& e) {
            return PgServer{QString(), QString::fromStdString(e.what())};
        }
    }();
    return s;
}

}  // namespace oradbtest
