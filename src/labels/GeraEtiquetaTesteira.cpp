#include "labels/GeraEtiquetaTesteira.h"

#include "db/Rotinas.h"
#include "labels/TagPrograma.h"
#include "oradb/query.h"
#include "platform/app/Exception.h"
#include "ui/base/Mensagem.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <QWidget>

TFixCriticalSection SecaoImpressaoPorta;

void TFixCriticalSection::Enter()
{
    std::unique_lock lock(m_);
    const quint64 ticket = next_++;
    cv_.wait(lock, [&] { return serving_ == ticket; });
}

void TFixCriticalSection::Leave()
{
    {
        std::lock_guard lock(m_);
        ++serving_;
    }
    cv_.notify_all();
}

std::atomic<int> TGeraEtiquetaTesteira::tempoConfirmacaoMs{800};

namespace {

std::mutex runningMutex;
std::condition_variable runningCv;
int running = 0;

// Leaves the print lock on every way out of the run.
class SecaoGuard {
public:
    explicit SecaoGuard(bool entra) : entrou_(entra)
    {
        if (entrou_)
            SecaoImpressaoPorta.Enter();
    }
    ~SecaoGuard()
    {
        if (entrou_)
            SecaoImpressaoPorta.Leave();
    }

private:
    bool entrou_;
};

// Closes and reopens a screen's query; its errors do not concern the label.
void reabre(oradb::Query* q)
{
    if (!q)
        return;
    try {
        q->Close();
        q->Open();
    } catch (...) {
    }
}

}  // namespace

QString FormataNumeroCaixa(qint64 n, const QString& mascara)
{
    const QString m = mascara.isEmpty() ? QStringLiteral("00000000") : mascara;
    QString digits = QString::number(n < 0 ? -n : n);
    if (n == 0)
        digits.clear();
    int first = -1;
    for (int i = 0; i < m.size(); ++i)
        if (m[i] == '0' || m[i] == '#') {
            first = i;
            break;
        }
    if (first < 0)
        return m;
    QString out;
    int d = int(digits.size()) - 1;
    for (int i = int(m.size()) - 1; i >= 0; --i) {
        const QChar c = m[i];
        if (c == '0' || c == '#') {
            if (d >= 0)
                out.prepend(digits[d--]);
            else if (c == '0')
                out.prepend('0');
            if (i == first && d >= 0)
                out.prepend(digits.left(d + 1));
        } else {
            out.prepend(c);
        }
    }
    return n < 0 ? "-" + out : out;
}

TGeraEtiquetaTesteira* TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta& etq, bool etqInterna)
{
    auto* t = new TGeraEtiquetaTesteira(etq, etqInterna);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    {
        std::lock_guard lock(runningMutex);
        ++running;
    }
    t->start();
    return t;
}

TGeraEtiquetaTesteira::TGeraEtiquetaTesteira(const TEtiqueta& etq, bool etqInterna) : etiqueta(etq)
{
    if (etqInterna) {
        etiqueta.etiquetaInterna = true;
        quantidadeEtiquetasInternas = etiqueta.qtdEtiquetas;
        etiqueta.qtdEtiquetas = 1;
    } else {
        etiqueta.Q_ParametrosAdicionais = nullptr;
        etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
        etiqueta.etiquetaInterna = false;
    }
    // what the screen gave, read here on its own thread
    alvos_ = {!etiqueta.BarraStatus.isNull(), !etiqueta.BarraProgressao.isNull(), !etiqueta.Q_Rastreabilidade.isNull(),
              !etiqueta.Q_Resumo.isNull(),   !etiqueta.Q_BuscaPallet.isNull(),   !etiqueta.Q_SaldoProducao.isNull(),
              !etiqueta.pnlConfirmaPesagem.isNull()};
    dataBaseNameThread = etiqueta.dataBaseName.trimmed();
    if (dataBaseNameThread.isEmpty())
        dataBaseNameThread = QStringLiteral("data_base");
}

TGeraEtiquetaTesteira::~TGeraEtiquetaTesteira() = default;

int TGeraEtiquetaTesteira::emExecucao()
{
    std::lock_guard lock(runningMutex);
    return running;
}

bool TGeraEtiquetaTesteira::aguardarTodas(int ms)
{
    std::unique_lock lock(runningMutex);
    return runningCv.wait_for(lock, std::chrono::milliseconds(ms), [] { return running == 0; });
}

void TGeraEtiquetaTesteira::Synchronize(void (TGeraEtiquetaTesteira::*callback)(), bool alvo)
{
    // A callback whose target the screen never gave does nothing: no trip to the screen's thread.
    if (!alvo)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        (this->*callback)();
        return;
    }
    // Runs on the screen's thread; the worker waits until it has run.
    QMetaObject::invokeMethod(
        app,
        [this, callback] {
            try {
                (this->*callback)();
            } catch (...) {
            }
        },
        Qt::BlockingQueuedConnection);
}

void TGeraEtiquetaTesteira::Mensagem(const QString& texto, int fonte, bool somErro)
{
    mensagemSincronizada = texto;
    tamanhoFonteMsg = fonte;
    disparaSomErro = somErro;
    Synchronize(&TGeraEtiquetaTesteira::MostrarMensagemSincronizada);
}

void TGeraEtiquetaTesteira::run()
{
    {
        // The lock is held for the whole run and left on every way out, exceptions included.
        SecaoGuard secao(!etiqueta.usaSpoolImpressora);
        try {
            PrepararExecucao();
            Etiquetas();
        } catch (const platform::Abort&) {
            // the message was shown where the run was abandoned
        } catch (const std::exception& e) {
            Mensagem(platform::exceptionMessage(e), 20, true);
        } catch (...) {
            Mensagem(QStringLiteral("Erro desconhecido na geração da etiqueta!"), 20, true);
        }
        FprocessoTerminado = true;
    }
    {
        std::lock_guard lock(runningMutex);
        --running;
    }
    runningCv.notify_all();
}

void TGeraEtiquetaTesteira::PrepararExecucao()
{
    FprocessoTerminado = false;
    etiqueta.iteracaoEtiquetas = 0;
    Synchronize(&TGeraEtiquetaTesteira::IniciarStatusImpressao, alvos_.status);
    if (etiqueta.qtdEtiquetas <= 0)
        etiqueta.qtdEtiquetas = 1;
    Synchronize(&TGeraEtiquetaTesteira::IniciarBarraProgresso, alvos_.barra);
}

void TGeraEtiquetaTesteira::Etiquetas()
{
    for (int i = 0; i < etiqueta.qtdEtiquetas; ++i) {
        if (isInterruptionRequested())
            return;
        ++etiqueta.iteracaoEtiquetas;
        bool numerada = true;
        if (etiqueta.numeroCaixa.toUpper() != QLatin1String("ISENTO")
            && (etiqueta.numeroCaixa.isEmpty() || etiqueta.iteracaoEtiquetas > 1)) {
            etiqueta.numeroCaixa = GerarNumeroCaixa();
            numerada = !etiqueta.numeroCaixa.isEmpty();
        }
        validouEtq = true;
        etiqueta.retornoValidacaoTesteira = true;
        if (!numerada) {
            // an unnumbered label is never printed
            validouEtq = false;
            etiquetaImpressa = false;
            Mensagem(QStringLiteral("Não foi possível gerar o número da caixa! Etiqueta não impressa."), 20, true);
        }
        if (validouEtq && etiqueta.imprimeTesteira) {
            if (etiqueta.seta2ViaImpressa) {
                MarcaSegundaVia(1);
                oradb::Query q;
                q.setDatabaseName(dataBaseNameThread);
                q.SQL.setText(tagged("INSERT INTO VORKA_PCP.SEGUNDA_VIA (ID_LOTE_ENTRADA, ID_MOTIVO_SEGUNDA_VIA, ESTACAO, DATA) "
                                     "VALUES (:ID_LOTE_ENTRADA, :ID_MOTIVO_SEGUNDA_VIA, :ESTACAO, SYSDATE)"));
                q.ParamByName("ID_LOTE_ENTRADA").setAsFloat(etiqueta.idLoteEntrada.toDouble());
                q.ParamByName("ID_MOTIVO_SEGUNDA_VIA").setAsFloat(etiqueta.idMotivoSegundaVia.toDouble());
                q.ParamByName("ESTACAO").setAsString(etiqueta.nomeTerminal);
                q.ExecSQL();
            }
            bool impresso = ImprimirLayout(false);
            if (impresso)
                impresso = ImprimirLayout(true);
            if (!impresso) {
                etiquetaImpressa = false;
                if (etiqueta.seta2ViaImpressa) {
                    MarcaSegundaVia(0);
                    // the second copy did not happen: its row goes with it
                    oradb::Query q;
                    q.setDatabaseName(dataBaseNameThread);
                    q.SQL.setText(tagged("DELETE FROM VORKA_PCP.SEGUNDA_VIA WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA "
                                         "AND ESTACAO = :ESTACAO AND DATA = (SELECT MAX(S.DATA) FROM VORKA_PCP.SEGUNDA_VIA S "
                                         "WHERE S.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA AND S.ESTACAO = :ESTACAO)"));
                    q.ParamByName("ID_LOTE_ENTRADA").setAsFloat(etiqueta.idLoteEntrada.toDouble());
                    q.ParamByName("ESTACAO").setAsString(etiqueta.nomeTerminal);
                    q.ExecSQL();
                }
            }
        }
        etiqueta.retornoValidacaoTesteira = validouEtq;
        Synchronize(&TGeraEtiquetaTesteira::AvancarBarraProgresso, alvos_.barra);
        Synchronize(&TGeraEtiquetaTesteira::AtualizarStatusImpressao, alvos_.status);
        Synchronize(&TGeraEtiquetaTesteira::AtualizarRastreabilidade, alvos_.rastreabilidade);
        Synchronize(&TGeraEtiquetaTesteira::AtualizarResumo, alvos_.resumo);
        Synchronize(&TGeraEtiquetaTesteira::AtualizarPallet, alvos_.pallet);
        Synchronize(&TGeraEtiquetaTesteira::AtualizarSaldoProducao, alvos_.saldo);
        if (validouEtq) {
            if (etiquetaImpressa || !etiqueta.imprimeTesteira) {
                Synchronize(&TGeraEtiquetaTesteira::MostrarConfirmacaoPesagem, alvos_.painel);
                if (const int ms = tempoConfirmacaoMs.load(); ms > 0)
                    QThread::msleep(unsigned(ms));
                Synchronize(&TGeraEtiquetaTesteira::OcultarConfirmacaoPesagem, alvos_.painel);
            } else {
                etiqueta.retornoValidacaoTesteira = etiquetaImpressa;
            }
        } else {
            etiqueta.retornoValidacaoTesteira = etiquetaImpressa;
        }
    }
}

void TGeraEtiquetaTesteira::MarcaSegundaVia(int valor)
{
    oradb::Query q;
    q.setDatabaseName(dataBaseNameThread);
    q.SQL.setText(tagged("UPDATE VORKA_PCP.LOTE_ENTRADA SET SEGUNDA_VIA = :SEGUNDA_VIA WHERE NUMERO_CAIXA = :NUMERO_CAIXA"));
    q.ParamByName("SEGUNDA_VIA").setAsInteger(valor);
    q.ParamByName("NUMERO_CAIXA").setAsString(etiqueta.numeroCaixa);
    q.ExecSQL();
}

QString TGeraEtiquetaTesteira::GerarNumeroCaixa()
{
    try {
        oradb::Query q;
        q.setDatabaseName(dataBaseNameThread);
        q.SQL.setText(tagged("select lp.codigo_fabrica from VORKA_PCP.LINHA_PRODUCAO lp where lp.id_linha_producao = :id_linha_producao"));
        q.ParamByName("id_linha_producao").setAsFloat(double(etiqueta.idLinhaProducao));
        q.Open();
        etiqueta.codigoFabricaCodBar = q.IsEmpty() ? QString() : q.Fields(0).AsString();
    } catch (...) {
    }
    try {
        const oradb::Variant empresa = db::BuscaValor("VORKA_PCP.LINHA_PRODUCAO", "CODIGO_EMPRESA", "ID_LINHA_PRODUCAO",
                                                      QString(), oradb::Variant(double(etiqueta.idLinhaProducao)));
        oradb::Query p;
        p.setDatabaseName(dataBaseNameThread);
        p.SQL.setText(tagged("select p.*, e.sif, p.imprime_empresa from vorka_pcp.parametro_numero_etiqueta p, vorka_fis.empresa e "
                             "where p.codigo_empresa = e.codigo_empresa and e.codigo_empresa = :codigo_empresa"));
        p.ParamByName("codigo_empresa").setAsFloat(empresa.isNull() ? -1 : empresa.toDouble());
        p.Open();
        const qint64 n = qint64(db::ProximoSequencial("VORKA_PCP.SQ_NUMERO_CAIXA"));
        const QString mascara = p.IsEmpty() ? QString() : p.FieldByName("FORMATO_NUMERO_CAIXA").AsString();
        QString numero = FormataNumeroCaixa(n, mascara);
        if (!p.IsEmpty() && p.FieldByName("IMPRIME_EMPRESA").AsInteger() == 1 && !p.FieldByName("IMPRIME_EMPRESA").IsNull()) {
            bool ok = false;
            const qint64 fabrica = etiqueta.codigoFabricaCodBar.trimmed().toLongLong(&ok);
            if (!ok)
                return QString();
            numero += FormataNumeroCaixa(fabrica, QStringLiteral("000"));
        }
        return numero;
    } catch (...) {
        return QString();
    }
}

void TGeraEtiquetaTesteira::CancelarEtiqueta(const QString&)
{
    // Undoes what the optional steps created (shelf slot, lot row, reprocessing); none of them
    // runs in this system, so there is nothing to undo.
}

// Callbacks -----------------------------------------------------------------------------------

void TGeraEtiquetaTesteira::MostrarMensagemSincronizada()
{
    MostraMensagemPadrao(mensagemSincronizada, tamanhoFonteMsg, disparaSomErro);
}

void TGeraEtiquetaTesteira::IniciarStatusImpressao()
{
    if (!etiqueta.BarraStatus)
        return;
    etiqueta.BarraStatus->clearMessage();
    etiqueta.BarraStatus->showMessage("Etiquetas : 1 de " + QString::number(etiqueta.qtdEtiquetas));
}

void TGeraEtiquetaTesteira::IniciarBarraProgresso()
{
    if (!etiqueta.BarraProgressao)
        return;
    etiqueta.BarraProgressao->setMaximum(etiqueta.qtdEtiquetas);
    etiqueta.BarraProgressao->setValue(0);
}

void TGeraEtiquetaTesteira::AvancarBarraProgresso()
{
    if (etiqueta.BarraProgressao)
        etiqueta.BarraProgressao->setValue(etiqueta.BarraProgressao->value() + 1);
}

void TGeraEtiquetaTesteira::AtualizarStatusImpressao()
{
    if (etiqueta.BarraStatus)
        etiqueta.BarraStatus->showMessage("Etiquetas Impressas: " + QString::number(etiqueta.iteracaoEtiquetas) + " de "
                                          + QString::number(etiqueta.qtdEtiquetas));
}

void TGeraEtiquetaTesteira::AtualizarRastreabilidade() { reabre(etiqueta.Q_Rastreabilidade); }

void TGeraEtiquetaTesteira::AtualizarResumo() { reabre(etiqueta.Q_Resumo); }

void TGeraEtiquetaTesteira::AtualizarPallet()
{
    if (!etiqueta.Q_BuscaPallet)
        return;
    try {
        etiqueta.Q_BuscaPallet->Close();
        try {
            etiqueta.Q_BuscaPallet->Open();
        } catch (...) {
            MostraMensagemPadrao(QStringLiteral("Problemas com a impressão da Etiqueta Pallet!"), 20, true);
        }
    } catch (...) {
    }
}

void TGeraEtiquetaTesteira::AtualizarSaldoProducao()
{
    oradb::Query* q = etiqueta.Q_SaldoProducao;
    if (!q)
        return;
    try {
        oradb::Variant produto;
        if (q->Active() && !q->IsEmpty())
            produto = q->FieldByName("CODIGO_PRODUTO").Value();
        q->Close();
        q->Open();
        if (!produto.isNull() && !produto.toString().isEmpty())
            q->Locate("CODIGO_PRODUTO", {produto});
        if (q->IsEmpty())
            q->Close();
    } catch (...) {
    }
}

void TGeraEtiquetaTesteira::MostrarConfirmacaoPesagem()
{
    if (!etiqueta.pnlConfirmaPesagem)
        return;
    etiqueta.pnlConfirmaPesagem->setVisible(true);
    etiqueta.pnlConfirmaPesagem->repaint();
}

void TGeraEtiquetaTesteira::OcultarConfirmacaoPesagem()
{
    if (etiqueta.pnlConfirmaPesagem)
        etiqueta.pnlConfirmaPesagem->setVisible(false);
}
