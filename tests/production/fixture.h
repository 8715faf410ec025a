#pragma once
// A plant with one company, its production parameters, products and origins, on a fresh
// database file; "Data_Base" runs on the owner's session. Builders add lines, production
// tables with their history, orders and weighings.
#include "oradb/query.h"
#include "platform/app/Application.h"
#include "platform/app/Clock.h"
#include "production/PesagemDesossa.h"
#include "support/Support.h"
#ifdef DESOSSA_PLANT_ON_SERVER
#include "pg/pg_test_server.h"
#endif

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace prodtest {

using testsupport::Row;
using oradb::Variant;

class Planta : public ::testing::Test {
protected:
#ifdef DESOSSA_PLANT_ON_SERVER
    // the plant on a fresh database of the test server, dropped after the screen's sessions
    pgtest::ScratchDatabase servidor{"planta"};
    explicit Planta(const QString& databaseName = QString())
        : db(databaseName.isEmpty() ? QString::fromStdString(servidor.url()) : databaseName) {}
#else
    // the plant on a fresh file, or on the database named (a server's URL)
    explicit Planta(const QString& databaseName = QString()) : db(databaseName) {}
#endif
    testsupport::TestDatabase db;
    std::unique_ptr<testsupport::SharedDatabase> shared;
    double hoje = oradb::encodeDate(2026, 3, 10);
    QStringList erros;

    void SetUp() override {
        testsupport::resetSeams();
        qputenv("ClientName", "TERM01");
        db.owner().freezeClock(hoje + 0.5);
        platform::clock::freeze(hoje + 0.5);
        shared = std::make_unique<testsupport::SharedDatabase>(db.owner());
        platform::Application::instance().setOnException(
            [this](QObject*, const std::exception& e) { erros << platform::exceptionMessage(e); });
        db.addEmpresa(1, QStringLiteral("Frigo Teste"));
        db.exec(QStringLiteral("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;"));
        db.insert("VORKA_PCP.PARAMETROS", {{"ID_PARAMETROS", 1}, {"CODIGO_EMPRESA", 1}, {"CONTROLA_PRODUCAO_TERMINAL", 0},
                                           {"UTILIZA_CONTROLE_PARADAS", 0}, {"PRODUCAO_POR_LOCAL", 0}});
        db.insert("VORKA_PCP.PROCEDENCIA", {{"ID_PROCEDENCIA", 1}, {"DESCRICAO", "Abate próprio"}});
        db.insert("VORKA_VEN.PRODUTO", {{"SEQUENCIAL_PRODUTO", 1}, {"CODIGO_PRODUTO", "1010"}, {"DESCRICAO", "Picanha"},
                                        {"CODIGO_UNIDADE_MEDIDA", "KG"}});
        db.insert("VORKA_VEN.PRODUTO", {{"SEQUENCIAL_PRODUTO", 2}, {"CODIGO_PRODUTO", "205"}, {"DESCRICAO", "Costela"},
                                        {"CODIGO_UNIDADE_MEDIDA", "UN"}});
    }
    void TearDown() override {
        platform::Application::instance().setOnException(nullptr);
        platform::clock::reset();
        EXPECT_TRUE(erros.isEmpty()) << erros.join(" | ").toStdString();
    }

    void linha(int id, const char* tipo, Row extra = {}) {
        Row r = {{"ID_LINHA_PRODUCAO", id}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", QStringLiteral("Linha %1").arg(id)},
                 {"ATIVA", 1}, {"TIPO_PROCESSO", tipo}};
        r.insert(r.end(), extra.begin(), extra.end());
        db.insert("VORKA_PCP.LINHA_PRODUCAO", r);
        db.insert("VORKA_PCP.USUARIO_LINHA_PRODUCAO", {{"ID_LINHA_PRODUCAO", id}, {"USUARIO", "VORKA"}});
    }
    // A production table of a line for a date; situacao 'P'/'A'/'C'; hist = newest history row or "".
    void tabela(int id, int linhaId, const char* situacao, const char* hist, const char* operacao = "R",
                double data = -1) {
        db.insert("VORKA_PCP.TABELA_PCP", {{"ID_TABELA_PCP", id}, {"CODIGO_EMPRESA", 1}, {"ID_LINHA_PRODUCAO", linhaId},
                                           {"DESCRICAO", QStringLiteral("Tabela %1").arg(id)},
                                           {"DATA_PROGRAMACAO", Variant::date(data < 0 ? hoje : data)},
                                           {"SITUACAO", situacao}, {"OPERACAO", operacao}, {"PRIORIDADE", 1}});
        if (*hist) historico(id, hist);
    }
    void historico(int tabelaId, const char* situacao) {
        db.exec(QStringLiteral("INSERT INTO VORKA_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, "
                               "ID_TABELA_PCP, SITUACAO, DATA_INICIO) VALUES "
                               "(VORKA_PCP.SQ_HISTORICO_HORAS_TABELA_PCP.NEXTVAL, :T, :S, SYSDATE)"),
                {{"T", tabelaId}, {"S", situacao}});
    }
    void ordem(int id, int tabelaId, int produto = 1, const char* situacao = "P", const char* unidade = "KG",
               Row extra = {}) {
        Row r = {{"ID_ORDEM_PRODUCAO", id}, {"CODIGO_EMPRESA", 1}, {"ID_TABELA_PCP", tabelaId}, {"ID_PROCEDENCIA", 1},
                 {"SEQUENCIAL_PRODUTO", produto}, {"DATA", Variant::date(hoje)}, {"QUANTIDADE", 100},
                 {"SITUACAO", situacao}, {"CODIGO_UNIDADE_MEDIDA", unidade}};
        r.insert(r.end(), extra.begin(), extra.end());
        db.insert("VORKA_PCP.ORDEM_PRODUCAO", r);
    }
    void pesagem(int ordemId, double peso) {
        db.exec(QStringLiteral("INSERT INTO VORKA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, PESO) "
                               "VALUES (VORKA_PEC.SQ_PESAGEM_DESOSSA.NEXTVAL, :O, :P)"),
                {{"O", ordemId}, {"P", peso}});
    }

    std::unique_ptr<TF_PesagemDesossa> abre() {
        auto f = std::make_unique<TF_PesagemDesossa>();
        F_PesagemDesossa = f.get();
        f->show();
        QCoreApplication::processEvents();
        return f;
    }
    // Values of one column of the list, in row order.
    static QStringList coluna(TF_PesagemDesossa& f, const char* field) {
        QStringList out;
        auto& q = f.Q_PesagemDesossa;
        if (!q.Active()) return out;
        const int c = q.FieldByName(QString::fromLatin1(field)).Index;
        for (int r = 0; r < q.rowCount(); ++r) out << q.cell(r, c).toString();
        return out;
    }
    static bool localiza(TF_PesagemDesossa& f, int ordemId) {
        return f.Q_PesagemDesossa.Locate(QStringLiteral("ID_ORDEM_PRODUCAO"), {Variant(ordemId)});
    }
};

}  // namespace prodtest
