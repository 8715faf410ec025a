#pragma once
// A small plant for the report tests: one company with a logo, an order of today with
// weighings of two products and two qualities, species and qualities catalogues; helpers that
// print a report into a PDF through the real print dialog and read its text back.
#include "oradb/query.h"
#include "platform/app/Application.h"
#include "platform/app/Clock.h"
#include "platform/format/Format.h"
#include "support/Support.h"
#ifdef DESOSSA_PLANT_ON_SERVER
#include "pg/pg_test_server.h"
#endif

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace reporttest {

using oradb::Variant;
using testsupport::Row;

// Text of a PDF file as pdftotext reads it (layout kept).
inline QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return QStringLiteral("<pdftotext timed out>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString& file) { return int(pdfText(file).count(QChar('\f'))); }

// Answers the next print dialog by printing into a PDF file.
inline void answerPrintToPdf(const QString& file) {
    testsupport::answerNext([file](QWidget* w) {
        auto* d = qobject_cast<QPrintDialog*>(w);
        ASSERT_NE(d, nullptr) << "expected the print dialog";
        d->printer()->setOutputFormat(QPrinter::PdfFormat);
        d->printer()->setOutputFileName(file);
        d->done(QDialog::Accepted);
    });
}

class Planta : public ::testing::Test {
protected:
#ifdef DESOSSA_PLANT_ON_SERVER
    // the plant on a fresh database of the test server, dropped after the report's sessions
    pgtest::ScratchDatabase servidor{"relatorio"};
    testsupport::TestDatabase db{QString::fromStdString(servidor.url())};
#else
    testsupport::TestDatabase db;
#endif
    std::unique_ptr<testsupport::SharedDatabase> shared;
    QTemporaryDir tmp;
    double hoje = oradb::encodeDate(2026, 3, 10);
    QStringList erros;

    void SetUp() override {
        testsupport::resetSeams();
        platform::resetFormatSettings();
        db.owner().freezeClock(hoje + 0.5);
        platform::clock::freeze(hoje + 0.5);
        shared = std::make_unique<testsupport::SharedDatabase>(db.owner());
        platform::Application::instance().exceptionObserver = [this](const QString& m) { erros << m; };
        // Errors are read from the observer; no error box blocks the test.
        platform::Application::instance().setOnException([](QObject*, const std::exception&) {});
        db.addEmpresa(1, QStringLiteral("Frigo Teste"));
        db.exec(QStringLiteral("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;"));
        db.insert("VORKA_PCP.PROCEDENCIA", {{"ID_PROCEDENCIA", 1}, {"DESCRICAO", "Abate próprio"}});
        db.insert("VORKA_VEN.PRODUTO", {{"SEQUENCIAL_PRODUTO", 1}, {"CODIGO_PRODUTO", "1010"}, {"DESCRICAO", "Picanha"}});
        db.insert("VORKA_VEN.PRODUTO", {{"SEQUENCIAL_PRODUTO", 2}, {"CODIGO_PRODUTO", "2050"}, {"DESCRICAO", "Costela"}});
        db.insert("VORKA_PEC.ESPECIE_GADO", {{"ID_ESPECIE_GADO", 1}, {"DESCRICAO", "BOVINO"}});
        db.insert("VORKA_PEC.QUALIDADE_CARCACA", {{"ID_QUALIDADE_CARCACA", 1}, {"DESCRICAO", "Primeira"}});
        db.insert("VORKA_PEC.QUALIDADE_CARCACA", {{"ID_QUALIDADE_CARCACA", 2}, {"DESCRICAO", "Segunda"}});
        ordem(500);
    }
    void TearDown() override {
        platform::Application::instance().exceptionObserver = nullptr;
        platform::Application::instance().setOnException(nullptr);
        platform::clock::reset();
        EXPECT_TRUE(erros.isEmpty()) << erros.join(" | ").toStdString();
    }

    void ordem(int id, double data = -1, int procedencia = 1) {
        db.insert("VORKA_PCP.ORDEM_PRODUCAO",
                  {{"ID_ORDEM_PRODUCAO", id}, {"CODIGO_EMPRESA", 1}, {"ID_TABELA_PCP", 1}, {"ID_PROCEDENCIA", procedencia},
                   {"SEQUENCIAL_PRODUTO", 1}, {"DATA", Variant::date(data < 0 ? hoje : data)}, {"QUANTIDADE", 250},
                   {"SITUACAO", "A"}, {"PLACA", "ABC1D23"}, {"NUMERO_CERTIFICADO", "CERT-77"}});
    }
    void pesagem(int ordem, int produto, int especie, int qualidade, double peso, double taraG = 0, double taraC = 0,
                 double taraB = 0) {
        db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, PESO, "
                               "SEQUENCIAL_PRODUTO, ID_ESPECIE_GADO, ID_QUALIDADE_CARCACA, TARA_GANCHEIRA, "
                               "TARA_CARRETILHA, TARA_BALANCIM) VALUES (VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL, :O, :P, "
                               ":S, :E, :Q, :G, :C, :B)"),
                {{"O", ordem}, {"P", peso}, {"S", produto}, {"E", especie}, {"Q", qualidade}, {"G", taraG}, {"C", taraC},
                 {"B", taraB}});
    }
    // The small order: product 1010 in two qualities, product 2050 in one.
    void pesagensPadrao() {
        pesagem(500, 1, 1, 1, 10.5, 1.0, 0.5);
        pesagem(500, 1, 1, 1, 12.25, 1.0, 0.5);
        pesagem(500, 1, 1, 2, 20.125, 1.0, 0.5, 0.25);
        pesagem(500, 2, 1, 1, 5.0);
    }
    QString arquivo(const QString& nome) const { return tmp.filePath(nome); }
};

}  // namespace reporttest
