#pragma once
// The frame → display / offer decision of the weighing station, for the generic routine (the
// configurable decoder) and the fixed routine (built-in layouts with confirmation on the second
// equal stable reading). Pure: the station applies the decision to its labels and flags.
#include "devices/U_RotinaBalanca.h"

namespace station {

enum class Cor { Nenhuma, Amarelo, Verde, Vermelho };

struct SituacaoPesagem {
    bool pesando = false;           // Pesando
    bool novaPesagem = false;       // Nova_Pesagem
    bool validarNovaPesagem = false;  // v_validar_nova_pesagem
    double tara = 0;                // total tare T
    double pesoMinimo = 0;          // PesoMinimoBalanca
    bool requisicao = false;        // request/response scale
    bool pesagemManual = false;     // ChkPesagemManual checked
    bool automatica = false;        // CheckBox1 checked
    bool podeOferecer = true;       // version not 2, or the reading message is visible
    double pesoGrid = 0;            // "Peso" of the grid's current row
};

struct Decisao {
    bool mostra = false;            // Label8 / Label22 take bruto / liquido
    double bruto = 0;
    double liquido = 0;
    Cor cor = Cor::Nenhuma;
    bool novaPesagem = false;       // new value of Nova_Pesagem
    bool validarNovaPesagem = false;
    bool definePesoGravar = false;  // Peso_Gravar := pesoGravar
    double pesoGravar = 0;
    bool oferece = false;           // Edit2 := Peso_Gravar and B_Confirma enabled
    bool confirma = false;          // press B_Confirma (automatic weighing)
    bool defineConfirma = false;    // B_Confirma enabled := habilitaConfirma
    bool habilitaConfirma = false;
};

// One decoded frame of the generic routine. `decodificado`: the weight field read as a number.
struct Quadro {
    bool decodificado = false;
    double bruto = 0;
    bool estavel = false;
};

Decisao DecideGenerica(const Quadro& q, const SituacaoPesagem& s);

// Request/response scale: only a frame whose weight decoded and is above zero is confirmed.
inline bool ConfirmaRequisicao(const Quadro& q) { return q.decodificado && q.bruto > 0; }

// Repetition memory of the fixed routine.
struct MemoriaFixa {
    int contador = 0;
    double nPeso1 = 1, nPeso2 = 2, nPeso3 = 3;
    void reinicia() { contador = 0; nPeso1 = 1; nPeso2 = 2; nPeso3 = 3; }
};

Decisao DecideFixa(const devices::TLeituraFixa& l, const SituacaoPesagem& s, MemoriaFixa& m);

}  // namespace station
