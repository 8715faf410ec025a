#pragma once
// Label tests: a fresh ERP database shared as "Data_Base", a virtual label printer on a loopback
// port, short printer time-outs, and builders for layouts.
#include "VirtualPrinter.h"
#include "labels/ImpressaoZPL.h"
#include "platform/files/Paths.h"
#include "platform/printer/PrinterOutput.h"
#include "support/Support.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace labels_test {

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetSeams();
        ASSERT_TRUE(work.isValid());
        platform::files::setWorkFolder(work.path());
        // temporary label files of this test only (tests run side by side)
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", work.path().toUtf8());
        platform::printer::setOutput(nullptr);
        platform::printer::clearAliases();
        platform::printer::setTimeouts(1500, 1500);
        platform::printer::setStatusCheck(0);
        platform::printer::setSpoolerQueues(QStringList{});
        SelecionaImpressora(QString());
        db.addEmpresa(1, "Frigorífico Teste");
    }
    void TearDown() override
    {
        platform::printer::setOutput(nullptr);
        platform::printer::setTimeouts(0, 0);
        platform::printer::setStatusCheck(-1);
        platform::printer::setSpoolerQueues(std::nullopt);
        platform::files::setWorkFolder(QString());
        if (oldTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
    }

    // A template layout (NOVO_LAYOUT = 1).
    void templateLayout(double id, const QString& sql, const QString& zpl203, const QString& zpl300 = {})
    {
        db.insert("VORKA_VEN.LAYOUT_EXP", {{"ID_LAYOUT_EXP", id}, {"DESCRICAO", "Caixa"}, {"SQL", sql},
                                           {"ATIVO", 1}, {"NOVO_LAYOUT", 1}, {"LAYOUT_ETIQUETA", zpl203},
                                           {"LAYOUT_ETIQUETA_300DPI", zpl300}});
    }

    QTemporaryDir work;
    QByteArray oldTmp;
    testsupport::TestDatabase db;
    testsupport::SharedDatabase shared{db.owner()};
};

inline labelprinter::Options printerOptions()
{
    labelprinter::Options o;
    o.port = 0;
    return o;
}

// A loopback port nobody listens on.
inline quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

}  // namespace labels_test
