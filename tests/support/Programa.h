#pragma once
// A command-line tool of the project run to its end as a subprocess, with the given standard
// input; header-only, for the tests that do not link the widget test support.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace testsupport {

struct ProgramResult {
    int exitCode = -1;  // -1: crashed or did not finish
    QString out, err;
};

inline ProgramResult runProgram(const QString& program, const QStringList& args, const QString& input = QString(),
                                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                                int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(10000));
    p.write(input.toUtf8());
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(timeoutMs));
    ProgramResult r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace testsupport
