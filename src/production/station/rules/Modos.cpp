#include "production/station/rules/Modos.h"

#include <cmath>

namespace station {

QChar CodigoModo(int modo) {
    static const char codigos[] = {'B', 'M', 'L', 'A'};
    return QLatin1Char(modo >= 0 && modo < 4 ? codigos[modo] : 'B');
}

bool UsaBalanca(int modo) { return modo == mBalanca || modo == mLeitorBalanca; }
bool UsaLeitor(int modo) { return modo == mLeitor || modo == mLeitorBalanca; }

int ModoInicial(const QString& forma, bool temDataAbate, bool permiteManual) {
    int modo = mBalanca;
    if (forma == QLatin1String("M")) modo = mManual;
    else if (forma == QLatin1String("L")) modo = mLeitor;
    else if (forma == QLatin1String("A")) modo = mLeitorBalanca;
    // A slaughter date means raw-material labels are read.
    if (temDataAbate && (modo == mBalanca || modo == mManual)) modo = mLeitor;
    if (modo == mManual && !permiteManual) modo = mBalanca;
    return modo;
}

QString RecusaAbrirPesagem(bool controleProducao, double tabela, const QString& situacao, const QString& situacaoTabela,
                           const QString& situacaoHistorico) {
    if (!controleProducao)
        return situacao == QLatin1String("A") ? QStringLiteral("Não é possível abrir Pesagem! Lote de Matéria-Prima já encerrado! ")
                                              : QString();
    const bool emAndamento = situacaoHistorico == QLatin1String("E") || situacaoHistorico == QLatin1String("A");
    if (tabela != 0 && situacaoTabela != QLatin1String("Iniciada") && !emAndamento)
        return QStringLiteral("A Ordem de Produção %1 não foi iniciada pelo Controle de Produção! ")
            .arg(QString::number(qlonglong(std::llround(tabela))));
    return QString();
}

HabilitacaoModo Habilitacao(const EntradaModo& e) {
    HabilitacaoModo h;
    const bool balanca = UsaBalanca(e.modo);
    h.verificaFormaEntrada = e.modo != mManual;
    h.qtdManual = e.modo == mManual && e.permiteManual;
    h.painelTara = balanca;
    h.gancheira = balanca;
    h.seletorBalanca = balanca;
    h.taraEditavel = balanca && !e.taraFixa;
    if (e.permiteManual) {
        if (e.modo == mBalanca || e.modo == mLeitor) h.pesagemManual = -1;
        else if (e.modo == mLeitorBalanca) h.pesagemManual = !e.pesagemLeitor ? -1 : (e.versao == 1 ? 1 : 0);
    }
    const bool manualMarcada = e.pesagemManualMarcada && h.pesagemManual != -1;
    switch (e.modo) {
    case mBalanca:
        h.enderecamento = true;
        h.botaoPesagem = true;
        h.painelPeso = true;
        h.legendaF1 = QStringLiteral("F1-E&ncerrar");
        break;
    case mManual:
        h.enderecamento = true;
        h.botaoPesagem = true;
        h.painelPeso = false;
        h.legendaF1 = QStringLiteral("F1-&Abrir");
        break;
    case mLeitorBalanca:
        h.painelEtiqueta = true;
        h.painelPeso = true;
        h.legendaF1 = QStringLiteral("F1-E&ncerrar");
        break;
    case mLeitor:
        h.painelEtiqueta = true;
        h.automatica = false;
        break;
    }
    if (UsaLeitor(e.modo) && e.leitorTeclado) {
        h.manualF12 = true;
        h.painelEtiqueta = true;
    }
    h.confirma = e.modo == mManual || ConfirmaHabilitado(manualMarcada, e.requisicao);
    return h;
}

long long Gramas(double kg) { return std::llround(kg * 1000.0); }
double Quilos(long long g) { return double(g) / 1000.0; }

double TaraRecipiente(double pesoRecipiente, int varas, double taraVara) {
    return Quilos(Gramas(pesoRecipiente) + (long long)varas * Gramas(taraVara));
}

double TaraTotal(double carretilha, double gancheira, double recipiente, double balancim) {
    return Quilos(Gramas(carretilha) + Gramas(gancheira) + Gramas(recipiente) + Gramas(balancim));
}

QString Kg3(double v) {
    if (std::abs(v) < 0.0005) v = 0;  // no "-0.000"
    return QString::number(v, 'f', 3);
}

}  // namespace station
