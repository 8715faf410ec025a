#include "devices/U_RotinaBalanca.h"

#include <cmath>
#include <limits>

namespace devices {

namespace {

QString semQuebras(const QString& s)
{
    QString r = s;
    r.remove(QLatin1Char('\r'));
    r.remove(QLatin1Char('\n'));
    return r;
}

void removePrimeiro(QString& s, QChar c)
{
    const qsizetype i = s.indexOf(c);
    if (i >= 0)
        s.remove(i, 1);
}

QString somenteDigitos(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r.append(c);
    return r;
}

long double potencia10(int n)
{
    return std::pow(10.0L, static_cast<long double>(n));
}

// 1-based position of c in s, 0 when absent.
qsizetype posicao(const QString& s, QChar c)
{
    return s.indexOf(c) + 1;
}

// Weight field rules shared by the weight and the sequence indicator: the first comma and the
// first full stop go; anything but digits, blanks and one more full stop makes it "not a number".
bool campoNumerico(QString campo, long double& valor)
{
    removePrimeiro(campo, QLatin1Char(','));
    removePrimeiro(campo, QLatin1Char('.'));
    QString verificacao = campo;
    removePrimeiro(verificacao, QLatin1Char('.'));
    verificacao.remove(QLatin1Char(' '));
    if (somenteDigitos(campo) != verificacao)
        return false;
    return leNumero(campo, valor);
}

}  // namespace

QString copia(const QString& s, qint64 pos, qint64 count)
{
    if (pos < 1)
        pos = 1;
    if (count <= 0 || pos > s.size())
        return QString();
    const qint64 resto = s.size() - (pos - 1);
    return s.mid(pos - 1, count < resto ? count : resto);
}

bool leNumero(const QString& text, long double& out)
{
    const QString t = text.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    auto digito = [&](qsizetype k) { return t[k].unicode() >= '0' && t[k].unicode() <= '9'; };
    qsizetype digitos = 0;
    while (i < n && digito(i)) { ++i; ++digitos; }
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && digito(i)) { ++i; ++digitos; }
    }
    if (digitos == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        qsizetype exp = 0;
        while (i < n && digito(i)) { ++i; ++exp; }
        if (exp == 0)
            return false;
    }
    if (i != n)
        return false;
    const QByteArray ascii = t.toLatin1();
    char* fim = nullptr;
    const long double v = std::strtold(ascii.constData(), &fim);
    if (fim != ascii.constData() + ascii.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

TBalanca::TBalanca() = default;

long double TBalanca::decodificaCampoPeso(const QString& frame, long double anterior) const
{
    const QString campo = copia(semQuebras(frame), FPosicaoInicioPeso, FTamanhoPeso);
    long double valor = 0;
    if (!campoNumerico(campo, valor))
        return anterior;
    return valor / potencia10(FCasasDecimaisPeso);
}

long double TBalanca::leIndicadorPesagem(const QString& frame)
{
    const QString s = semQuebras(frame);
    FTamanhoIndicadorPesagem = int16_t(posicao(copia(s, FPosicaoInicioIndicadorPesagem,
                                                     std::numeric_limits<int>::max()),
                                               QLatin1Char(' ')));
    FPosicaoInicioPeso = int16_t(FPosicaoInicioIndicadorPesagem + FTamanhoIndicadorPesagem);
    long double valor = 0;
    if (!campoNumerico(copia(s, FPosicaoInicioIndicadorPesagem, FTamanhoIndicadorPesagem), valor))
        return FIndicadorAnterior;
    return valor;
}

bool TBalanca::preVerificacaoColchetes(const QString& frame) const
{
    QString c = frame;
    removePrimeiro(c, QLatin1Char('['));
    removePrimeiro(c, QLatin1Char(']'));
    if (c.contains(QLatin1Char('[')) || c.contains(QLatin1Char(']')))
        return false;
    removePrimeiro(c, QLatin1Char('.'));
    if (c.contains(QLatin1Char('.')))
        return false;
    const qsizetype u = c.indexOf(QLatin1Char('U'));
    if (u > 0)
        return false;
    removePrimeiro(c, QLatin1Char('U'));
    return !c.contains(QLatin1Char('U'));
}

long double TBalanca::decodificaColchetes(const QString& frame)
{
    QString s = semQuebras(frame);
    removePrimeiro(s, QLatin1Char('['));
    removePrimeiro(s, QLatin1Char(']'));
    // The first full stop is the decimal separator; numbers are read with '.' in force.
    FPesoEstavel = !s.isEmpty() && (s[0] == QLatin1Char('-') || (s[0].unicode() >= '0' && s[0].unicode() <= '9'));
    if (!s.isEmpty() && s[0] == QLatin1Char('U'))
        s.remove(0, 1);
    long double valor = 0;
    if (!leNumero(s, valor))
        return FPesoAnterior;
    if (valor == FPesoAnterior)
        ++FContadorPesoIgual;
    else
        FContadorPesoIgual = 0;
    if (FUtilizaEstabilizacaoBalanca == 0 && FContadorPesoIgual < FQuantidadeVerificacoesPeso)
        FPesoEstavel = false;
    if (FUtilizaEstabilizacaoBalanca == 0 && FQuantidadeVerificacoesPeso == 0)
        FPesoEstavel = false;
    FPesoAnterior = FPeso;
    return valor;
}

void TBalanca::processarString(const QVariant& stringBalanca)
{
    FStringProcessada = false;
    QString s = stringBalanca.toString();

    if (FTamanhoBuffer >= 1) {
        if (s.size() > FTamanhoBuffer) {
            s.truncate(FTamanhoBuffer);
        } else if (s.size() < FTamanhoBuffer) {
            FPeso = FPesoAnterior;
            FPesoEstavel = FPesoEstavelAnterior;
            return;
        }
    }

    if (FFormaEnvioPeso == 1) {
        const long double indicador = leIndicadorPesagem(s);
        if (indicador != FIndicadorAnterior) {
            // A new weighing sequence: the previous one is taken as final.
            FPesoAnterior = FPeso;
            FPesoEstavel = true;
            FPeso = 0;
            FContadorPesoIgual = 0;
            FStringProcessada = true;
            FIndicadorAnterior = indicador;
            return;
        }
    }

    const bool colchetes = FProtocoloCapturaPeso == 2;
    if (colchetes) {
        if (!preVerificacaoColchetes(s)) {
            FPeso = FPesoAnterior;
            FPesoEstavel = FPesoEstavelAnterior;
            return;
        }
        FStringProcessada = true;
    }

    try {
        if (colchetes) {
            FPeso = decodificaColchetes(s);
        } else {
            FPeso = decodificaCampoPeso(s, FPesoAnterior);
            if (FPeso == FPesoAnterior)
                ++FContadorPesoIgual;
            else
                FContadorPesoIgual = 0;

            if (FFormaEnvioPeso == 1)
                FPesoEstavel = true;
            else if (FUtilizaEstabilizacaoBalanca == 1)
                FPesoEstavel = copia(s, FPosicaoCaracterEstabilizacao, 1) == FCaracterPesoEstavel;
            else
                FPesoEstavel = FUtilizaEstabilizacaoBalanca == 0 &&
                               FContadorPesoIgual >= FQuantidadeVerificacoesPeso;

            if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0)
                FPesoEstavel = false;
            if (FUtilizaProtocoloPrt1)
                FPesoEstavel = true;

            FPesoAnterior = FPeso;
            FPesoEstavelAnterior = FPesoEstavel;
        }

        if (colchetes) {
            // Three equal bracketed frames in a row before a weight is taken.
            if (FPeso == FPesoAnteriorColchetes)
                ++FContadorColchetesIgual;
            else
                FContadorColchetesIgual = 0;
            FPesoAnteriorColchetes = FPeso;
            if (FContadorColchetesIgual >= 2) {
                FStringProcessada = true;
            } else {
                FPeso = FPesoAnterior;
                FPesoEstavelAnterior = FPesoEstavel;
                FStringProcessada = false;
            }
        } else {
            FStringProcessada = true;
        }
    } catch (...) {
        FPeso = FPesoAnterior;
        FPesoEstavel = FPesoEstavelAnterior;
    }
}

QString TBalanca::geraStringLeitura(const QString& recebido)
{
    try {
        FBuffer += recebido;
        const qsizetype L = FTamanhoBuffer != 0 ? FTamanhoBuffer : 25;
        if (FBuffer.size() < L)
            return QString();

        QString quadro;
        const bool codigoValido = FCaracterInicioString >= 0 && FCaracterInicioString <= 0xFFFF;
        const qsizetype a =
            codigoValido ? FBuffer.indexOf(QChar(char16_t(FCaracterInicioString))) + 1 : 0;
        if (a > 0) {
            if (FBuffer.size() - a < L) {
                FBuffer.remove(0, a - 1);
            } else {
                quadro = FBuffer.mid(a, L);
                FBuffer.remove(0, a + L);
            }
        }
        if (FBuffer.size() > 200)
            FBuffer = FBuffer.right(200);
        return quadro;
    } catch (...) {
        FBuffer.clear();
        return QString();
    }
}

QString UltimoParCompleto(const QString& frame, QChar inicio, QChar fim)
{
    QString copiaTrabalho = frame;
    QString resultado;
    for (;;) {
        const qsizetype b = posicao(copiaTrabalho, inicio);
        const qsizetype a = posicao(copiaTrabalho, fim);
        if (a == 0 || b == 0)
            break;
        if (a > b) {
            resultado = copia(copiaTrabalho, b + 1, a - b - 1);
            copiaTrabalho.remove(0, a);
        } else {
            copiaTrabalho.remove(0, a);
        }
    }
    return resultado;
}

TLeituraFixa DecodificaLeituraFixa(const QString& frame, const TConfiguracaoLeituraFixa& cfg)
{
    TLeituraFixa r;
    const QChar inicio(char16_t(cfg.InicioString));
    const QChar fim(char16_t(cfg.FimString));
    const qsizetype pi = frame.indexOf(inicio) + 1;
    const qsizetype pf = frame.indexOf(fim) + 1;
    const QString nome = cfg.Balanca.trimmed().toUpper();
    if (!(pi < pf && (pi > 0 || nome == QLatin1String("DIGITRON"))))
        return r;
    r.Qualifica = true;

    if (nome == QLatin1String("TOLEDO")) {
        r.Estabilidade = copia(frame, pi + 2, 1);
        r.Peso = copia(copia(frame, pi + 4, pf - pi - 2), 1, 6);
    } else if (nome == QLatin1String("LIDER")) {
        const QString par = UltimoParCompleto(frame, inicio, fim);
        r.Estabilidade = par.isEmpty() ? QString() : par.right(1);
        const qsizetype p = r.Estabilidade.isEmpty() ? 0 : posicao(par, r.Estabilidade[0]);
        r.Peso = copia(par, 1, p - 1).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
    } else if (nome == QLatin1String("DIGITRON")) {
        r.Estabilidade = copia(frame, cfg.PosicoesEstab, 1);
        const QString mantido = copia(frame, pi, pf - 1);
        QString peso = copia(mantido, cfg.PosicoesPeso, cfg.TamanhoString).trimmed();
        r.Peso = somenteDigitos(peso);
    }

    long double valor = 0;
    if (leNumero(r.Peso, valor)) {
        r.PesoValido = true;
        r.Valor = double(valor / potencia10(cfg.NumeroDecimais));
    }
    r.Estavel = r.Estabilidade == cfg.CaracterEstab;
    return r;
}

}  // namespace devices
