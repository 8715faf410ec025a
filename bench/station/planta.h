/*
 * Fills an empty schema with master data and a bulk history, swallows and counts what is printed
 * to a loopback socket, and builds scale frames. The parts are tied by values: quadro must follow
 * the layout that planta stores for the scale, and the history's tables, orders and boxes are
 * linked by arithmetic on their row numbers. The printer has its own thread from construction to
 * destruction; a caller connects to porta, sends, and waits in espera for a byte count. planta
 * inserts fixed ids, so it can run once per database.
 */
#pragma once
// The plant of the station benchmarks (line 1, company 1, terminal BENCH, a network scale with the
// simulator's generic frame, the line's entry label) with D days of production, a loopback label
// printer that counts the bytes it receives, and the scale's frame.
#include "oradb/session.h"

#include <QString>
#include <arpa/inet.h>
#include <atomic>
#include <cmath>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace bench {

// A printer on a loopback port that counts every byte it receives.
class Impressora {
public:
    // Port 0 from the zeroed address lets the system choose a free port, which getsockname reads
    // back. The socket already listens and porta is set before the thread starts, so a client may
    // connect as soon as the constructor returns.
    Impressora() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t n = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        porta = ntohs(a.sin_port);
        // Connections are served one after another: the next is accepted once the current peer has
        // closed, and up to then it waits in the listen queue.
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                // A failing accept is the way out of the thread; the destructor brings it about.
                if (c < 0) return;
                char buf[8192];
                ssize_t r;
                while ((r = ::recv(c, buf, sizeof buf, 0)) > 0) recebidos += r;
                ::close(c);
            }
        });
    }
    // The shutdown wakes a blocked accept, which closing the descriptor alone need not do, and the
    // join comes last because the thread uses the members. Clients must have closed their
    // connections by now, or recv keeps the thread and the join waits for it.
    ~Impressora() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    // total counts from construction, not from the last call: after two labels of 120 bytes the
    // value to wait for is 240. There is no time limit, so a total that is not reached keeps the
    // caller here.
    void espera(long long total) const {
        while (recebidos.load() < total) std::this_thread::yield();
    }
    int porta = 0;
    // Atomic because the printer's thread adds to it while the caller reads it.
    std::atomic<long long> recebidos{0};

private:
    int fd_ = -1;
    std::thread thread_;
};

// A year of production on line 1: D days, one table and four orders a day, K boxes a day.
inline void planta(oradb::Session& s, int dias, int caixasPorDia) {
    s.execute("INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Frigorífico')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETROS (ID_PARAMETROS, CODIGO_EMPRESA, PECAS_MAXIMA_GANCHEIRA, LIMITE_PESO_MINIMO,"
              " LIMITE_PESO_MAXIMO) VALUES (1, 1, 4, 0, 1000)");
    s.execute("INSERT INTO VORKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, PESO_BRUTO) VALUES (1, '1010', 'Picanha', 20)");
    s.execute("INSERT INTO VORKA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO, CODIGO_EMPRESA, DESCRICAO) VALUES (1, 1, 'Desossa')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE, CODIGO_EMPRESA, NUMERO_LOTE) VALUES (1, 1, 10)");
    s.execute("INSERT INTO VORKA_RH.FUNCIONARIO (ID_FUNCIONARIO, USERNAME, PERMITIR_PESAGEM_DESOSSA_AUT) VALUES (1, USER, 1)");
    s.execute("INSERT INTO VORKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (1, 'Genérica', 'G')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, TIPO_LEITOR)"
              " VALUES (1, 'BENCH', 1, 'L')");
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, ID_BALANCA,"
              " DESCRICAO, PADRAO, COMUNICACAO, IP, IP_PORTA, INICIO_STRING, FIM_STRING, POSICOES_PESO, TAMANHO_STRING,"
              " POSICOES_ESTAB, CARACTER_ESTAB, NUMERO_DECIMAIS, UTILIZA_ESTABILIZACAO_BALANCA)"
              " VALUES (1, 1, 1, 'Balança', 1, 'I', '127.0.0.1', 1, 2, 3, 2, 6, 8, 'E', 2, 1)");
    // history: today is the last day; its table and orders are the station's
    const double hoje = std::floor(s.sysdate());
    const QString d = QString::number(dias), k = QString::number(caixasPorDia);
    // Table i is dated today - dias + i, so the last one, i = dias, falls on today.
    s.execNative("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + d + ") "
                 "INSERT INTO \"VORKA_PCP.TABELA_PCP\" (ID_TABELA_PCP, CODIGO_EMPRESA, ID_LINHA_PRODUCAO, DESCRICAO, DATA_PROGRAMACAO,"
                 " SITUACAO, ORIGEM) SELECT i, 1, 1, 'Tabela ' || i, " + QString::number(hoje) + " - " + d + " + i, 'A', 'P' FROM n");
    // Integer division spreads four orders over each table: orders 1 to 4 give (i + 3) / 4 = 1,
    // order 5 gives 2. The date uses the same term and so agrees with the table's.
    s.execNative("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + d + " * 4) "
                 "INSERT INTO \"VORKA_PCP.ORDEM_PRODUCAO\" (ID_ORDEM_PRODUCAO, CODIGO_EMPRESA, ID_TABELA_PCP, SEQUENCIAL_PRODUTO,"
                 " DATA, QUANTIDADE, SITUACAO, ID_PARAMETRO_LOTE, CODIGO_UNIDADE_MEDIDA) SELECT i, 1, (i + 3) / 4, 1, " +
                 QString::number(hoje) + " - " + d + " + (i + 3) / 4, 100000, 'P', 1, 'KG' FROM n");
    // With 400 boxes a day, box 401 falls on day (401 - 1) / 400 = 1, order 1 + 4 + 401 % 4 = 6,
    // number 1. Numbers run from 1 to 100 in each order and start again the next day; this needs
    // caixasPorDia to be a multiple of 4 and not zero. Weights go from 15.0 to 23.9, and the time
    // stays below half a day, so no box slips into the next date.
    s.execNative("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + d + " * " + k + ") "
                 "INSERT INTO \"VORKA_PEC.PESAGEM_DESOSSA\" (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, NUMERO, PESO, SEQUENCIAL_PRODUTO,"
                 " DATA_MOVIMENTO, USUARIO, FORMA_ENTRADA, NOME_TERMINAL) SELECT i, 1 + ((i - 1) / " + k + ") * 4 + (i % 4),"
                 " 1 + (i - 1) / 4 % (" + k + " / 4), 15 + (i % 90) / 10.0, 1, " + QString::number(hoje) + " - " + d +
                 " + 1 + (i - 1) / " + k + " + (i % 500) / 1000.0, 'VORKA', 'B', 'BENCH' FROM n");
    // The history has used the ids 1 to dias * caixasPorDia, so the sequence gets the one after:
    // 146001 for 365 days of 400. The product is taken in 64 bits.
    s.createSequence("VORKA_PEC.SQ_PESAGEM_DESOSSA", qint64(dias) * caixasPorDia + 1);
    // the line's entry label: the order's last piece, its weight with a decimal comma
    s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO) VALUES (75, 'Entrada',"
              " 'SELECT NUMERO, PESO FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO"
              " AND NUMERO = (SELECT MAX(NUMERO) FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO)', 1)");
    s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (751, 75, 1, 0)");
    // Raised inside the braced list below, which is evaluated from left to right, so ORDEM already
    // sees the new value: id 7511 has order 1.
    int campo = 7510;
    // A C field holds fixed text, a V field a column of the SELECT above with its format. In this
    // order they form one ZPL label from ^XA to ^XZ; a null format is stored as an empty Variant.
    for (const auto& [tipo, conteudo, formato] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"C", "^XA^CI27^FO40,40^A0N,60,60^FD", nullptr}, {"V", "PESO", "FM990D000"}, {"C", " KG^FS^FO40,140^BCN,80^FD", nullptr},
             {"V", "NUMERO", "FM000000"}, {"C", "^FS^XZ", nullptr}})
        s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, CONTEUDO,"
                  " FORMATO, TAMANHO) VALUES (:ID, 751, :ORDEM, :TIPO, :CONTEUDO, :FORMATO, 0)",
                  {{"ID", ++campo}, {"ORDEM", campo - 7510}, {"TIPO", tipo}, {"CONTEUDO", conteudo},
                   {"FORMATO", formato ? oradb::Variant(formato) : oradb::Variant()}});
}

// 12.34 kg, stable, gives 0x02, 001234, E, 0x03. That is the layout planta stores: weight from
// position 2 over 6 characters with 2 decimals, stability at position 8. kg must lie between 0 and
// 9999.99, since a seventh digit is not cut off and would shift the stability mark.
inline QString quadro(double kg, bool estavel) {
    return QLatin1Char('\x02') + QString::number(std::llround(kg * 100)).rightJustified(6, QLatin1Char('0')) +
           QLatin1Char(estavel ? 'E' : 'M') + QLatin1Char('\x03');
}

}  // namespace bench
