#pragma once
// The label generation thread: a screen fills a TEtiqueta, CriarEtq starts the worker, the
// worker prints label after label with the layout printing and reaches the screen only through
// callbacks that run on the screen's thread while it waits.
//
// Port printing of all label threads of the process runs one thread at a time, in arrival order,
// through SecaoImpressaoPorta; spooler threads run side by side.
#include "oradb/variant.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class QProgressBar;
class QStatusBar;
class QWidget;
namespace oradb {
class Query;
}

// Ticket lock: waiting threads enter in the order they arrived. Padded to a cache line of its
// own.
class alignas(128) TFixCriticalSection {
public:
    void Enter();
    void Leave();

private:
    std::mutex m_;
    std::condition_variable cv_;
    quint64 next_ = 0;
    quint64 serving_ = 0;
};

extern TFixCriticalSection SecaoImpressaoPorta;

class TLoteAbate {
public:
    oradb::Variant idLoteAbate;
    oradb::Variant quantidadePeca;
};

// The label request. References to the screen's controls and queries are shared with the
// thread; the screen keeps them alive while the thread runs.
struct TEtiqueta {
    QPointer<QProgressBar> BarraProgressao;
    QPointer<QStatusBar> BarraStatus;
    QPointer<oradb::Query> Q_Rastreabilidade;
    QPointer<oradb::Query> Q_Resumo;
    QPointer<oradb::Query> Q_BuscaPallet;
    QPointer<oradb::Query> Q_SaldoProducao;
    int iteracaoEtiquetas = 0;
    bool geraLoteEntrada = false;
    bool geraProducaoAutomatica = false;
    bool validaTesteira = false;
    bool seta2ViaImpressa = false;
    oradb::Variant idMotivoSegundaVia;
    bool validaPcPrdRastreabilidade = false;
    bool atualizaPrateleira = false;
    bool usaSpoolImpressora = false;
    bool imprimeTesteira = false;
    bool utilizaRendimento = false;
    bool OrdemProducaoGenerica = false;
    bool retornoValidacaoTesteira = false;
    int qtdEtiquetas = 0;
    bool validaQtdMinima = false;
    int qtdPcMinima = 0;
    bool validaQtdMaxima = false;
    int qtdPcMaxima = 0;
    bool validaPesoMinimoMaximo = false;
    long double pesoMinimo = 0;
    long double pesoMaximo = 0;
    bool ImprimePallet = false;
    double PreEtiquetaID = 0;
    double PreEtiquetaQtdePecas = 0;
    QString PreEtiquetasLeitura;
    oradb::Variant idLoteEntradaGerado;
    QString origemProcessoLinha;
    QString operacaoProcessoTela;
    double sequencialProduto = 0;
    QString codigoProduto;
    QString unidadeMedidaProduto;
    QString tipoPrateleira;
    QString portaImpressora;
    int qtdPC = 0;
    bool validaTara = false;
    long double tara = 0;
    long double taraEmbalagem = 0;
    long double taraCaixa = 0;
    bool validaPeso = false;
    long double pesoLiquido = 0;
    long double pesoBruto = 0;
    double dataProducao = 0;
    double dataImpressa = 0;
    bool validarDataValidade = false;
    double dataValidade = 0;
    oradb::Variant dataAbate;
    oradb::Variant dataCongelamento;
    oradb::Variant sexo;
    int producao = 0;
    int reimpressao = 0;
    int reprocessamento = 0;
    int reclassificacao = 0;
    double tipoMovimento = 0;
    QString especieMovimento;
    QString numeroCaixa;
    QString codigoSif;
    double numeroLote = 0;
    double idParametroLote = 0;
    oradb::Variant idLocalProducao;
    oradb::Variant tipoEmbalagem;
    oradb::Variant idOrdemVenda;
    oradb::Variant sequencialPedido;
    oradb::Variant idTabelaPcp;
    oradb::Variant idItemTabelaPcp;
    oradb::Variant idLoteAnteriorRep;
    QString cracha;
    oradb::Variant idCarcacaPesagem;
    oradb::Variant idLoteEntrada;
    int banda = 0;
    long double idLinhaProducao = 0;
    oradb::Variant codigoEmpresa;
    bool validaIdiomaProduto = false;
    oradb::Variant idIdioma;
    double idLayoutImpressao = 0;
    double idLayoutImpressaoSecundaria = 0;
    bool imprimeCodigoFabricaCodBar = false;
    QString codigoFabricaCodBar;
    QString sqlFixaImpressao;
    oradb::Variant codigoCliente;
    oradb::Variant codigoProdutoSimilar;
    oradb::Variant sequencialProdutoSimilar;
    oradb::Variant idPallet;
    oradb::Variant idGancheira;
    qint16 atualizaLoteAbate = 0;
    QString nomeTerminal;
    QStringList* listaLoteAbate = nullptr;
    double pesoPadraoReal = 0;
    bool utilizaProcessoProducao = false;
    double idProcesso = 0;
    QString agruparProcesso;
    QPointer<QWidget> pnlConfirmaPesagem;
    QPointer<QObject> TimerConfirmaPesagem;
    double qtdeVara = 0;
    double idRecipienteIndustrial = 0;
    double taraTotalVara = 0;
    double pesoRecipiente = 0;
    QPointer<oradb::Query> Q_EtiquetaInterna;
    QString rastreabilidade;
    QPointer<oradb::Query> Q_ParametrosAdicionais;
    bool etiquetaInterna = false;
    bool atualizarQuantidadeEtiquetasInternasImpressas = false;
    QString dataBaseName;
    bool setaImpressaoClassificacaoFinalRastreabilidade = false;
    QString codigoBarrasEtiquetaInterna;
    oradb::Variant idRecepcaoOrigem;
    oradb::Variant idRastreioOrigem;
    bool etiquetaRetornoMateriaPrima = false;
    double pesoRetornoMateriaPrima = 0;
    double qtdeEtiquetaRetorno = 0;
};

class TGeraEtiquetaTesteira : public QThread {
    Q_OBJECT
public:
    // Creates the thread running; it frees itself when it ends.
    static TGeraEtiquetaTesteira* CriarEtq(const TEtiqueta& etq, bool etqInterna);

    bool processoTerminado() const { return FprocessoTerminado; }

    bool validouEtq = true;
    bool etiquetaImpressa = false;
    bool Impressaodll = false;
    QString mensagemSincronizada;
    int tamanhoFonteMsg = 0;
    bool disparaSomErro = false;
    int quantidadeEtiquetasInternas = 0;
    TEtiqueta etiqueta;
    QString dataBaseNameThread;
    TLoteAbate* loteAbate = nullptr;

    // Layout printing of one label (primary or secondary layout); stores etiquetaImpressa.
    bool ImprimirLayout(bool secundario);
    QString GerarNumeroCaixa();
    void CancelarEtiqueta(const QString& motivo);
    // Shows a message through the screen's thread and waits until it is closed.
    void Mensagem(const QString& texto, int fonte, bool somErro);

    // How long the confirmation panel stays up after a printed label (milliseconds; tests set 0).
    static std::atomic<int> tempoConfirmacaoMs;
    // Threads still running (LibExit and tests wait for them).
    static int emExecucao();
    static bool aguardarTodas(int ms);

    // Callbacks (run on the screen's thread).
    void MostrarMensagemSincronizada();
    void IniciarStatusImpressao();
    void IniciarBarraProgresso();
    void AvancarBarraProgresso();
    void AtualizarStatusImpressao();
    void AtualizarRastreabilidade();
    void AtualizarResumo();
    void AtualizarPallet();
    void AtualizarSaldoProducao();
    void MostrarConfirmacaoPesagem();
    void OcultarConfirmacaoPesagem();

protected:
    void run() override;

private:
    TGeraEtiquetaTesteira(const TEtiqueta& etq, bool etqInterna);
    ~TGeraEtiquetaTesteira() override;
    void Synchronize(void (TGeraEtiquetaTesteira::*callback)(), bool alvo = true);
    void PrepararExecucao();
    void Etiquetas();
    void MarcaSegundaVia(int valor);
    bool ImprimirTemplate(double idLayout, const QString& sqlLayout);
    bool ImprimirListaCampos(oradb::Query& layout, double idLayout);
    QString ExpressaoCampoLayout(oradb::Query& campos, oradb::Query& base);
    bool EnviarArquivoPorta(const QString& arquivo, const QString& porta);
    int EnviarArquivoSpooler(const QString& arquivo, const QString& impressora);
    std::atomic<bool> FprocessoTerminado{false};
    struct Alvos {
        bool status, barra, rastreabilidade, resumo, pallet, saldo, painel;
    } alvos_{};
};

// Box number text: n with a numeric picture ("0" a digit or zero, "#" a digit or nothing,
// anything else literal); an empty picture is eight zero-padded digits.
QString FormataNumeroCaixa(qint64 n, const QString& mascara);
// The SELECT-list expression of one layout field (rules of the field-list layouts).
// kind: the base column's type (Integer/Float, DateTime, String); others give no expression.
QString ExpressaoCampo(int ordemRegistro, const QString& tipo, const QString& conteudo, const QString& formato,
                       const QString& tamanho, bool elimina, bool fixo, oradb::DataType kind, bool* unicode);
