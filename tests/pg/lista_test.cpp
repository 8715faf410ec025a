// The production-entry list on the server: the same plant on a fresh file and on a database of
// the test server gives the same rows through the real screen (orders, derived situations).
#include "pg/pg_test_server.h"
#include "production/fixture.h"
#include "oradb/error.h"

namespace {

// One plant, built on the database named, read through the screen.
class Plant : public prodtest::Planta {
public:
    explicit Plant(const QString& databaseName) : Planta(databaseName) {}
    void TestBody() override {}

    QList<QStringList> rows()
    {
        SetUp();
        // errors with the statement the server refused
        platform::Application::instance().setOnException([this](QObject*, const std::exception& e) {
            const auto* o = dynamic_cast<const oradb::Error*>(&e);
            erros << platform::exceptionMessage(e) + (o ? " " + o->technical() : QString());
        });
        linha(1, "D");
        linha(2, "T");
        // table situation x newest history row, as the list derives the order's situation
        const struct {
            const char* tabela;
            const char* historico;
            const char* operacao;
        } tabelas[] = {{"A", "A", "R"}, {"A", "E", "R"}, {"A", "S", "R"}, {"A", "D", "R"},
                       {"A", "", "R"},  {"P", "", "R"},  {"P", "S", "R"}, {"C", "A", "R"}};
        int id = 1;
        for (const auto& t : tabelas) {
            tabela(id, 1, t.tabela, t.historico, t.operacao);
            ordem(id, id, 1 + id % 2, id % 3 ? "P" : "A");
            ++id;
        }
        historico(1, "D");  // a newer history row decides
        tabela(20, 2, "A", "A", "C");  // an operation the line's type leaves out
        ordem(20, 20);
        pesagem(2, 12.5);
        QList<QStringList> out;
        {
            auto f = abre();
            for (const char* c : {"ID_ORDEM_PRODUCAO", "D_SITUACAO_TABELA_PCP", "SITUACAO_HISTORICO", "SITUACAO_TABELA_PCP",
                                  "SITUACAO_OP", "DESCRICAO_PRODUTO"})
                out << coluna(*f, c);
        }
        TearDown();
        return out;
    }
};

TEST(ListaNoServidor, MesmasLinhasQueNoArquivo)
{
    const QList<QStringList> embedded = Plant(QString()).rows();
    ASSERT_FALSE(embedded.isEmpty());
    ASSERT_FALSE(embedded.first().isEmpty());
    pgtest::ScratchDatabase db("lista");
    const QList<QStringList> server = Plant(QString::fromStdString(db.url())).rows();
    EXPECT_EQ(server, embedded);
}

}  // namespace
