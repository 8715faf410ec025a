#pragma once
// Rules of the weighing station that need no widget: the entry modes, the starting mode, what
// each mode enables, the tare total and the container tare.
#include "platform/format/Format.h"

#include <QString>

namespace station {

// Entry modes in the order of the mode group.
enum Modo { mBalanca = 0, mManual = 1, mLeitor = 2, mLeitorBalanca = 3 };

// Code recorded with each production row ('B', 'M', 'L', 'A').
QChar CodigoModo(int modo);
bool UsaBalanca(int modo);  // Balança, Leitor e Balança
bool UsaLeitor(int modo);   // Leitor, Leitor e Balança

// Starting mode from the line's default entry form, the order's slaughter date and the user's
// right to weigh by hand (both manual permissions).
int ModoInicial(const QString& formaEntradaPadrao, bool temDataAbate, bool permiteManual);

struct EntradaModo {
    int modo = mBalanca;
    bool permiteManual = false;    // PERMITE_PESAGEM_DESOSSA_MANUAL = 1
    bool pesagemLeitor = false;    // PESAGEM_DESOSSA_LEITOR = 1
    bool pesagemManualMarcada = false;  // ChkPesagemManual checked
    bool requisicao = false;       // request/response scale
    bool leitorTeclado = false;    // reader kind "L" (keyboard wedge)
    bool taraFixa = false;
    int versao = 1;                // VERSAO_CONTROLE_ESTOQUE
};

// What one mode shows and enables.
struct HabilitacaoModo {
    bool painelEtiqueta = false;      // Panel_Etiqueta
    bool qtdManual = false;           // pnlQtdManual
    bool painelTara = false;          // Panel3
    bool gancheira = false;           // cbGancheira enabled
    bool enderecamento = false;       // storage-address panel
    bool botaoPesagem = false;        // F1 enabled
    bool painelPeso = false;          // gross/tare/net panel
    bool confirma = false;            // B_Confirma enabled
    bool verificaFormaEntrada = false;
    bool taraEditavel = false;        // trolley and hook-rack tare fields
    bool seletorBalanca = false;      // cmbBalanca and its label
    bool automatica = true;           // CheckBox1 enabled
    // ChkPesagemManual: 0 unchanged, 1 shown, -1 hidden and unchecked
    int pesagemManual = 0;
    bool manualF12 = false;           // CheckBox2 checked and hidden (keyboard wedge)
    // Caption the weighing switch gets before it is pressed ("F1-&Abrir" opens, else closes).
    QString legendaF1;
};

HabilitacaoModo Habilitacao(const EntradaModo& e);

// Why the weighing may not be opened for the order ("" when it may): without production control,
// an order already closed ("A"); with it, an order that control has not started (its table not
// "Iniciada" and its history neither running "E" nor open "A").
QString RecusaAbrirPesagem(bool controleProducao, double tabela, const QString& situacao, const QString& situacaoTabela,
                           const QString& situacaoHistorico);

// B_Confirma outside a confirmation: manual weighing or a request/response scale.
inline bool ConfirmaHabilitado(bool pesagemManual, bool requisicao) { return pesagemManual || requisicao; }

// Tares in grams, so that sums are exact.
long long Gramas(double kg);
double Quilos(long long gramas);
// Container total: container weight + rods × rod tare.
double TaraRecipiente(double pesoRecipiente, int varas, double taraVara);
// Total tare T = trolley + hook rack + container total + beam.
double TaraTotal(double carretilha, double gancheira, double recipiente, double balancim);
// "0.000" and "###0.000" without the host's locale.
QString Kg3(double v);

// The station's own numbers (messages, grid, totals): "." for decimals and "," for thousands,
// given to each call; the process-wide separators stay as they are.
inline platform::FormatSettings Separadores() { return {QLatin1Char('.'), QLatin1Char(',')}; }
inline QString Formata(const QString& mascara, double v) { return platform::FormatFloat(mascara, v, Separadores()); }
inline QString Numero(double v) { return platform::FloatToStr(v, Separadores()); }  // shortest form

}  // namespace station
