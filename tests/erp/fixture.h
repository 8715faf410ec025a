#pragma once
// Fresh ERP databases for the tests: in memory, or a file in a temporary folder when a second
// session or a login is needed.
#include "erp/schema.h"
#include "oradb/error.h"
#include "oradb/session.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace erp_test {

inline std::unique_ptr<oradb::Session> memoryErp()
{
    auto s = oradb::Session::openOwner(":memory:");
    erp::createSchema(*s);
    return s;
}

class ErpFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("erp.db");
        owner = oradb::Session::openOwner(file);
        erp::createSchema(*owner);
    }
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<oradb::Session> owner;
};

// A command-line tool run to its end with the given standard input.
struct Result {
    int exitCode = -1;  // -1: crashed or did not finish
    QString out, err;
};

inline Result runProgram(const QString& program, const QStringList& args, const QString& input = QString(),
                         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(10000));
    p.write(input.toUtf8());
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    Result r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace erp_test
