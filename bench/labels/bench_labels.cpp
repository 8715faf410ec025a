// Labels per second against the loopback virtual printer. The baseline writes the finished label
// bytes (about 1 KB of ZPL) on a raw socket, one connection per label as a printer job; the
// template benchmark fills the same label from its layout statement and sends it; the
// field-list benchmark builds and sends a 20-field text label through the label thread.
// Compare the times per label of the same run: template / raw socket and field list / raw socket.
#include "VirtualPrinter.h"
#include "erp/schema.h"
#include "labels/GeraEtiquetaTesteira.h"
#include "labels/ImpressaoZPL.h"
#include "oradb/database.h"
#include "oradb/session.h"
#include "platform/printer/PrinterOutput.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

labelprinter::PrinterThread* printer = nullptr;
QByteArray rotulo;  // the finished box label

QString zpl()
{
    QString z = "^XA^CI28^PW800^LL1200^LH0,0\n^FO30,30^GB740,1140,4^FS\n";
    for (const char* campo : {"EMPRESA", "PRODUTO", "CODIGO", "DATA_PRODUCAO", "DATA_VALIDADE", "LOTE", "PESO", "NUMERO_CAIXA"})
        z += QString("^FO50,200^A0N,30,30^FD%1^FS^FO50,240^A0N,56,56^FB700,2,0,L^FD<<%1>>^FS\n").arg(campo);
    z += "^FO120,910^BY3^BCN,160,Y,N,N^FD<<NUMERO_CAIXA>>^FS\n^FO50,1120^A0N,24,24^FDManter resfriado entre 0 e 4 °C^FS\n";
    while (z.size() < 950)
        z += "^FX comentario do layout^FS\n";
    return z + "^PQ1^XZ";
}

void BM_Base_SocketBruto(benchmark::State& state)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(printer->port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (auto _ : state) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::send(fd, rotulo.constData(), size_t(rotulo.size()), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char buf[64];
        while (::recv(fd, buf, sizeof buf, 0) > 0) {
        }
        ::close(fd);
    }
    state.counters["labels/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(qint64(state.iterations()) * rotulo.size());
}

void BM_ImprimirLayoutZPL_CaixaDe1KB(benchmark::State& state)
{
    TParametrosEtiquetaList lista;
    lista.Add("ID_LOTE_ENTRADA", oradb::DataType::Float, 1.0);
    for (auto _ : state)
        lista.ImprimirLayoutZPL(printer->address(), QString(), "1", 70);
    state.counters["labels/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ListaCampos20_PorEtiqueta(benchmark::State& state)
{
    TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = 1;
    e.numeroCaixa = "00000001";
    e.idLoteEntrada = 1.0;
    e.portaImpressora = printer->address();
    e.idLayoutImpressao = 71;
    e.codigoEmpresa = 1;
    e.dataBaseName = "Data_Base";
    for (auto _ : state) {
        TGeraEtiquetaTesteira::CriarEtq(e, false);
        while (TGeraEtiquetaTesteira::emExecucao() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    state.counters["labels/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Base_SocketBruto)->UseRealTime();
BENCHMARK(BM_ImprimirLayoutZPL_CaixaDe1KB)->UseRealTime();
BENCHMARK(BM_ListaCampos20_PorEtiqueta)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::modal::setTestMode(true);
    QTemporaryDir dir;
    auto s = oradb::Session::openOwner(qEnvironmentVariableIsSet("BENCH_MEMORIA") ? QStringLiteral(":memory:") : dir.filePath("bench.db"));
    erp::createSchema(*s);
    oradb::Database database("Data_Base");
    database.attach(s.get());
    s->execute("INSERT INTO VORKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Frigorífico Vorka')");
    s->execute("BEGIN VORKA.PKG_VORKA.SET_EMPRESA(1); END;");
    s->execute("INSERT INTO VORKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, PESO, DATA_PRODUCAO, NUMERO_LOTE) "
               "VALUES (1, '00000001', 18.5, TRUNC(SYSDATE), 101)");
    const QString sql = "SELECT 'Frigorífico Vorka' EMPRESA, 'Picanha resfriada' PRODUTO, '1010' CODIGO, "
                        "TO_CHAR(L.DATA_PRODUCAO, 'DD/MM/YYYY') DATA_PRODUCAO, TO_CHAR(L.DATA_PRODUCAO + 30, 'DD/MM/YYYY') "
                        "DATA_VALIDADE, L.NUMERO_LOTE LOTE, L.PESO, L.NUMERO_CAIXA FROM VORKA_PCP.LOTE_ENTRADA L "
                        "WHERE L.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA";
    s->execute("INSERT INTO VORKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA) "
               "VALUES (70, 'Caixa', :SQL, 1, 1, :ZPL)",
               {{"SQL", sql}, {"ZPL", zpl()}});
    // 20 fields in 5 fixed-width records
    s->execute("INSERT INTO VORKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT) VALUES (71, 'Texto', :SQL, 1, 0)",
               {{"SQL", "SELECT L.NUMERO_CAIXA, L.PESO, L.DATA_PRODUCAO, L.NUMERO_LOTE FROM VORKA_PCP.LOTE_ENTRADA L "
                        "WHERE L.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"}});
    const char* colunas[] = {"NUMERO_CAIXA", "PESO", "DATA_PRODUCAO", "NUMERO_LOTE"};
    const char* formatos[] = {"", "99990D000", "DD/MM/YYYY", "99990"};
    int id = 1;
    for (int r = 1; r <= 5; ++r) {
        s->execute("INSERT INTO VORKA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (:R, 71, :R, 1)",
                   {{"R", r}});
        for (int c = 0; c < 4; ++c, ++id)
            s->execute("INSERT INTO VORKA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, CONTEUDO, "
                       "FORMATO, TAMANHO) VALUES (:ID, :R, :O, :T, :C, :F, 12)",
                       {{"ID", id}, {"R", r}, {"O", c + 1}, {"T", c == 3 && r % 2 ? "C" : "V"},
                        {"C", c == 3 && r % 2 ? "KG" : colunas[c]}, {"F", formatos[c]}});
    }
    TGeraEtiquetaTesteira::tempoConfirmacaoMs = 0;
    labelprinter::Options o;
    o.port = 0;
    labelprinter::PrinterThread p(o);
    printer = &p;
    // the finished label, as the template benchmark sends it
    {
        TParametrosEtiquetaList l;
        l.Add("ID_LOTE_ENTRADA", oradb::DataType::Float, 1.0);
        l.ImprimirLayoutZPL(p.address(), QString(), "1", 70);
        p.printer()->waitForJobs(1, 3000);
        rotulo = p.printer()->jobs().at(0);
        o.keepInMemory = false;
        p.printer()->setOptions(o);
        std::printf("box label: %lld bytes\n", static_cast<long long>(rotulo.size()));
    }
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    printer = nullptr;
    database.detach();
    return 0;
}
