/*
 * Builds the common ground on which the station tests run the real form. SetUp() freezes time,
 * hands the test database to the application and inserts the plant, then fills contexto with
 * values that match those rows. A test adjusts rows and contexto first and then calls abre(),
 * which passes the context to a new form. What the form tells the operator is read back with
 * mostrou() and textos(), while exceptions reaching the application gather in erros and fail the
 * test in TearDown(). Derived fixtures call Estacao::SetUp() before adding rows of their own.
 */
#pragma once
// A plant with one company, one deboning line, a started production table with one order and
// the connected user as an employee with every weighing right; the station is opened on that
// order as the list hands it over. Builders add scales, products, lots and weighings.
#include "oradb/error.h"
#include "oradb/query.h"
#include "platform/app/Application.h"
#include "platform/app/Clock.h"
#include "platform/app/Timer.h"
#include "platform/files/Paths.h"
#include "production/station/PesagemDesossaDetalhe.h"
#include "support/Support.h"
#ifdef DESOSSA_PLANT_ON_SERVER
#include "pg/pg_test_server.h"
#endif

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace stationtest {

using testsupport::Row;
using oradb::Variant;

// What the list hands over for the plant's order 1 of line 1 on that day.
inline ContextoPesagem contextoDaOrdem(double dia) {
    // Free of the fixture, so that a separate station process can build the same context from the
    // day alone. The ids must match the rows SetUp() inserts.
    ContextoPesagem c;
    c.ID_LINHA_PRODUCAO = 1;
    c.CODIGO_EMPRESA = 1;
    c.dataDesossa = dia;
    // The same name as the ClientName variable and as ESTACAO in balanca(); a different one would
    // leave the station without its scale settings.
    c.terminal = QStringLiteral("TERM01");
    c.ordem.ID_ORDEM_PRODUCAO = 1;
    c.ordem.ID_TABELA_PCP = 1;
    c.ordem.SITUACAO = QStringLiteral("P");
    c.ordem.SITUACAO_TABELA_PCP = QStringLiteral("Iniciada");
    c.ordem.SITUACAO_HISTORICO = QStringLiteral("A");
    c.ordem.OPERACAO = QStringLiteral("C");
    c.ordem.ORIGEM = QStringLiteral("P");
    c.ordem.ID_FAMILIA = 7;
    c.ordem.DESC_FAMILIA = QStringLiteral("Bovinos");
    return c;
}

// Members are destroyed in reverse order of declaration: shared goes before db, whose session it
// uses, and db before the scratch database it is connected to. Keep that order when adding
// members.
class Estacao : public ::testing::Test {
protected:
#ifdef DESOSSA_PLANT_ON_SERVER
    // the plant on a fresh database of the test server, dropped after the station's sessions
    pgtest::ScratchDatabase servidor{"estacao"};
    testsupport::TestDatabase db{QString::fromStdString(servidor.url())};
#else
    testsupport::TestDatabase db;
#endif
    std::unique_ptr<testsupport::SharedDatabase> shared;
    // A day number whose fraction is the time of day: hoje + 0.5 is noon on 10 March 2026, and
    // hoje - 3 is 7 March.
    double hoje = oradb::encodeDate(2026, 3, 10);
    // Filled by the handler set in SetUp() and required to be empty at the end, so an exception
    // the application swallows still fails the test.
    QStringList erros;
    QString usuario;
    // Change it before abre(); an already open station keeps the copy it was given.
    ContextoPesagem contexto;
    QTemporaryDir trabalho;  // the work folder (PORT.INI, sounds, captures)

    void SetUp() override {
        testsupport::resetSeams();
        // Timers then do not fire on their own, which keeps the tests independent of real time.
        platform::timers::setManual(true);
        platform::files::setWorkFolder(trabalho.path());
        qputenv("ClientName", "TERM01");
        // The database and the application have separate clocks; both stop at the same noon, so
        // SYSDATE and the station's own time agree on the day.
        db.owner().freezeClock(hoje + 0.5);
        platform::clock::freeze(hoje + 0.5);
        shared = std::make_unique<testsupport::SharedDatabase>(db.owner());
        // The handler captures this fixture, so TearDown() must remove it before the object goes
        // away.
        platform::Application::instance().setOnException(
            [this](QObject*, const std::exception& e) {
                // with the statement the database refused, when it says which
                const auto* o = dynamic_cast<const oradb::Error*>(&e);
                // The sum is formed before <<, so message and technical text make one entry. For
                // exceptions of other types o is null and only the message is kept.
                erros << platform::exceptionMessage(e) + (o && !o->technical().isEmpty() ? " " + o->technical() : QString());
            });
        // The employee row below takes this as USERNAME, which links the connected user to the
        // rights.
        usuario = db.scalar(QStringLiteral("SELECT USER FROM DUAL")).toString();
        db.addEmpresa(1, QStringLiteral("Frigo Teste"));
        // Sets the session's company, so it follows the insertion of company 1.
        db.exec(QStringLiteral("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;"));
        db.insert("VORKA_PCP.PARAMETROS", {{"ID_PARAMETROS", 1}, {"CODIGO_EMPRESA", 1}, {"PECAS_MAXIMA_GANCHEIRA", 4},
                                           {"LIMITE_PESO_MINIMO", 0}});
        db.insert("VORKA_PCP.PROCEDENCIA", {{"ID_PROCEDENCIA", 1}, {"DESCRICAO", "Abate próprio"}});
        db.insert("VORKA_PCP.FAMILIA", {{"ID_FAMILIA", 7}, {"DESCRICAO", "Bovinos"}});
        produto(1, "1010", "Picanha");
        produto(2, "205", "Costela");
        db.insert("VORKA_PCP.LINHA_PRODUCAO", {{"ID_LINHA_PRODUCAO", 1}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "Desossa"},
                                               {"TIPO_PROCESSO", "D"}});
        db.insert("VORKA_PCP.TABELA_PCP", {{"ID_TABELA_PCP", 1}, {"CODIGO_EMPRESA", 1}, {"ID_LINHA_PRODUCAO", 1},
                                           {"DESCRICAO", "Tabela 1"}, {"DATA_PROGRAMACAO", Variant::date(hoje)},
                                           {"SITUACAO", "A"}, {"OPERACAO", "C"}, {"ID_FAMILIA", 7}, {"ORIGEM", "P"}});
        // Written as a statement because SYSDATE must be evaluated by the database; it yields the
        // frozen noon, so this has to run after freezeClock(). There is no end date, so the table
        // counts as started.
        db.exec(QStringLiteral("INSERT INTO VORKA_PCP.HISTORICO_HORAS_TABELA_PCP (ID_HISTORICO_HORAS_TABELA_PCP, "
                               "ID_TABELA_PCP, SITUACAO, DATA_INICIO) VALUES (1, 1, 'A', SYSDATE)"));
        db.insert("VORKA_PCP.PARAMETRO_LOTE", {{"ID_PARAMETRO_LOTE", 1}, {"CODIGO_EMPRESA", 1}, {"NUMERO_LOTE", 10},
                                               {"DESCRICAO", "Lote dez"}});
        db.insert("VORKA_PCP.ORDEM_PRODUCAO", {{"ID_ORDEM_PRODUCAO", 1}, {"CODIGO_EMPRESA", 1}, {"ID_TABELA_PCP", 1},
                                               {"ID_PROCEDENCIA", 1}, {"SEQUENCIAL_PRODUTO", 1}, {"DATA", Variant::date(hoje)},
                                               {"QUANTIDADE", 100}, {"SITUACAO", "P"}, {"CODIGO_UNIDADE_MEDIDA", "KG"},
                                               {"ID_PARAMETRO_LOTE", 1}});
        db.insert("VORKA_RH.FUNCIONARIO", {{"ID_FUNCIONARIO", 1}, {"NOME", "Operador"}, {"USERNAME", usuario},
                                           {"PERMITE_PESAGEM_DESOSSA_MANUAL", 1}, {"PERMITIR_PESAGEM_DESOSSA_AUT", 1},
                                           {"PESAGEM_DESOSSA_MANUAL", 1}, {"PESAGEM_DESOSSA_LEITOR", 1}});

        // The lot fields are added here and not in contextoDaOrdem(); they repeat the
        // PARAMETRO_LOTE row above and must change with it.
        contexto = contextoDaOrdem(hoje);
        contexto.ordem.NUMERO_LOTE = Variant(10);
        contexto.ordem.DESCRICAO_LOTE = QStringLiteral("Lote dez");
        contexto.ordem.ID_PARAMETRO_LOTE = 1;
    }
    // Puts back the process-wide settings, which would otherwise leak into the next test, and
    // checks erros last, so a failure there cannot skip the clean-up.
    void TearDown() override {
        platform::Application::instance().setOnException(nullptr);
        platform::timers::setManual(false);
        platform::files::setWorkFolder(QString());
        platform::clock::reset();
        EXPECT_TRUE(erros.isEmpty()) << erros.join(" | ").toStdString();
    }

    // The material code is derived from seq: product 3 gets 300. extra is only appended, so use it
    // for further columns and not to replace one listed here, unlike in balanca().
    void produto(int seq, const char* codigo, const char* descricao, Row extra = {}) {
        Row r = {{"SEQUENCIAL_PRODUTO", seq}, {"CODIGO_PRODUTO", codigo}, {"DESCRICAO", descricao},
                 {"CODIGO_UNIDADE_MEDIDA", "KG"}, {"CODIGO_MATERIAL", seq * 100}};
        r.insert(r.end(), extra.begin(), extra.end());
        db.insert("VORKA_VEN.PRODUTO", r);
    }
    // The terminal's scale: generic frame STX + 6-digit weight (2 decimals) + status ('E' stable) + ETX.
    // comunicacao "S" (port) or "I" (address:tcp port); extra columns of the item.
    void balanca(int item, const char* comunicacao, const QString& porta, int ipPorta = 0, Row extra = {},
                 const char* rotina = "G", const char* modelo = "Genérica") {
        // The terminal's header row is created by the first call only; further calls add items to
        // it.
        if (db.count("VORKA_PCP.PARAMETRO_BALANCA") == 0)
            db.insert("VORKA_PCP.PARAMETRO_BALANCA", {{"ID_PARAMETRO_BALANCA", 1}, {"ESTACAO", "TERM01"}, {"CODIGO_EMPRESA", 1},
                                                      {"TIPO_LEITOR", "L"}});
        if (db.count("VORKA_PCP.BALANCA", QStringLiteral("ID_BALANCA = %1").arg(item)) == 0)
            db.insert("VORKA_PCP.BALANCA", {{"ID_BALANCA", item}, {"NOME_MODELO_BALANCA", modelo}, {"ROTINA", rotina}});
        // Positions count from 1 with STX as the first: the weight takes 2 to 7 and the status 8.
        // In STX 001250 E ETX the digits 001250 with two decimals mean 12.50. Only item 1 is the
        // default scale.
        Row r = {{"ID_PARAMETRO_BALANCA_ITEM", item}, {"ID_PARAMETRO_BALANCA", 1}, {"ID_BALANCA", item},
                 {"DESCRICAO", QStringLiteral("Balança %1").arg(item)}, {"PADRAO", item == 1 ? 1 : 0},
                 {"COMUNICACAO", comunicacao}, {"BITS_SEGUNDOS", 9600}, {"BITS_DADOS", 8}, {"BITS_PARADA", 1},
                 {"PARIDADE", "Nenhum"}, {"CONTROLE_FLUXO", "Nenhum"}, {"INICIO_STRING", 2}, {"FIM_STRING", 3},
                 {"POSICOES_PESO", 2}, {"TAMANHO_STRING", 6}, {"POSICOES_ESTAB", 8}, {"CARACTER_ESTAB", "E"},
                 {"NUMERO_DECIMAIS", 2}, {"UTILIZA_ESTABILIZACAO_BALANCA", 1}};
        // porta fills PORTA for a serial scale and IP for a network one; ipPorta is used only in
        // the latter case.
        if (QLatin1String(comunicacao) == QLatin1String("S")) r.push_back({"PORTA", porta});
        else {
            r.push_back({"IP", porta});
            r.push_back({"IP_PORTA", ipPorta});
        }
        // A column already in the row gets the new value instead of being listed twice in the
        // insert; an unknown one is appended.
        for (const auto& e : extra) {
            auto it = std::find_if(r.begin(), r.end(), [&](const auto& c) { return c.first == e.first; });
            if (it != r.end()) it->second = e.second;
            else r.push_back(e);
        }
        db.insert("VORKA_PCP.PARAMETRO_BALANCA_ITEM", r);
    }
    // Products the order's family accepts, with a gross weight whose limits let any weight
    // of these tests be booked.
    void produtosPesaveis() {
        // These updates reach only the products present at the time; one inserted later gets
        // neither the gross weight nor the link to family 7.
        db.exec(QStringLiteral("UPDATE VORKA_VEN.PRODUTO SET PESO_BRUTO = 10"));
        db.exec(QStringLiteral("UPDATE VORKA_PCP.PARAMETROS SET LIMITE_PESO_MINIMO = 0, LIMITE_PESO_MAXIMO = 1000"));
        db.exec(QStringLiteral("INSERT INTO VORKA_PCP.FAMILIA_MATERIA_PRIMA (ID_FAMILIA, CODIGO_MATERIAL) "
                               "SELECT 7, CODIGO_MATERIAL FROM VORKA_VEN.PRODUTO"));
    }
    // A network scale nobody answers: the station works without weights.
    void balancaSemRede() { balanca(1, "I", QStringLiteral("127.0.0.1"), 1); }
    // Takes 1 or 0 for each right. There is no WHERE clause, so every employee row is changed; the
    // plant has just one.
    void permissoes(int manual, int automatica, int pesagemManual, int leitor) {
        db.exec(QStringLiteral("UPDATE VORKA_RH.FUNCIONARIO SET PERMITE_PESAGEM_DESOSSA_MANUAL = :A, "
                               "PERMITIR_PESAGEM_DESOSSA_AUT = :B, PESAGEM_DESOSSA_MANUAL = :C, PESAGEM_DESOSSA_LEITOR = :D"),
                {{"A", manual}, {"B", automatica}, {"C", pesagemManual}, {"D", leitor}});
    }

    // The context has to be in place before show(). The caller owns the form, and as a local of
    // the test body it is gone before TearDown() runs.
    std::unique_ptr<TF_PesagemDesossaDetalhe> abre() {
        auto f = std::make_unique<TF_PesagemDesossaDetalhe>();
        f->Contexto = contexto;
        f->show();
        return f;
    }

    // Matches the complete text, not a part of it; a negative tamanho accepts any font size.
    static bool mostrou(const QString& texto, int tamanho = -1) {
        for (const auto& m : testsupport::messages())
            if (m.text == texto && (tamanho < 0 || m.fontSize == tamanho)) return true;
        return false;
    }
    // Mostly for failure output, where it shows what the operator was told instead.
    static QStringList textos() {
        QStringList l;
        for (const auto& m : testsupport::messages()) l << m.text;
        return l;
    }
};

}  // namespace stationtest
