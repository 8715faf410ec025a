// Demo plant: the scale configuration of the machine that runs the demo, named "Desossa -
// Balança 01" on its screens. Its default scale is
// serial on COM1 (map it to the simulator's pseudo-terminal with DESOSSA_SERIAL_ALIASES) and a
// second scale is a network scale on 127.0.0.1:9101; both speak the simulator's generic frame
// STX + 6-character weight + status ('E' = stable) + ETX.
#include "erp/demo.h"

#include <QSysInfo>

namespace {

// The station's terminal name, as the plug-in computes it.
QString terminal()
{
    QString name = qEnvironmentVariable("ClientName");
    if (name.isEmpty()) name = QSysInfo::machineHostName().left(15);
    return name.toUpper();
}

}  // namespace

ERP_DEMO_STEP(40_balancas)
{
    auto& s = ctx.s;
    s.execute("INSERT INTO VORKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (1, 'Simulador genérico', 'G')");
    s.execute("INSERT INTO VORKA_PCP.BALANCA (ID_BALANCA, NOME_MODELO_BALANCA, ROTINA) VALUES (2, 'TOLEDO', 'F')");
    for (int empresa : {1, 2}) {
        // NOME_ALIAS: the workstation's name on the list and on its stop screen
        s.execute("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, ESTACAO, CODIGO_EMPRESA, NOME_ALIAS, BALANCA,"
                  " PORTA, BITS_SEGUNDOS, BITS_DADOS, BITS_PARADA, PARIDADE, CONTROLE_FLUXO, INICIO_STRING, FIM_STRING,"
                  " POSICOES_PESO, TAMANHO_STRING, POSICOES_ESTAB, CARACTER_ESTAB, NUMERO_DECIMAIS,"
                  " UTILIZA_ESTABILIZACAO_BALANCA, TIPO_LEITOR)"
                  " VALUES (:ID, :ESTACAO, :EMPRESA, 'Desossa - Balança 01', 'Simulador genérico', 'COM1', 9600, 8, 1,"
                  " 'Nenhum', 'Nenhum', 2, 3, 2, 6, 8, 'E', 2, 1, 'T')",
                  {{"ID", empresa}, {"ESTACAO", terminal()}, {"EMPRESA", empresa}});
        s.execute("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, ID_BALANCA,"
                  " DESCRICAO, PADRAO, COMUNICACAO, PORTA, BITS_SEGUNDOS, BITS_DADOS, BITS_PARADA, PARIDADE, CONTROLE_FLUXO,"
                  " INICIO_STRING, FIM_STRING, POSICOES_PESO, TAMANHO_STRING, POSICOES_ESTAB, CARACTER_ESTAB, NUMERO_DECIMAIS)"
                  " VALUES (:ID, :PB, 1, 'Balança serial (simulador)', 1, 'S', 'COM1', 9600, 8, 1, 'Nenhum', 'Nenhum',"
                  " 2, 3, 2, 6, 8, 'E', 2)",
                  {{"ID", empresa * 10 + 1}, {"PB", empresa}});
        s.execute("INSERT INTO VORKA_PCP.PARAMETRO_BALANCA_ITEM (ID_PARAMETRO_BALANCA_ITEM, ID_PARAMETRO_BALANCA, ID_BALANCA,"
                  " DESCRICAO, PADRAO, COMUNICACAO, IP, IP_PORTA, INICIO_STRING, FIM_STRING, POSICOES_PESO, TAMANHO_STRING,"
                  " POSICOES_ESTAB, CARACTER_ESTAB, NUMERO_DECIMAIS)"
                  " VALUES (:ID, :PB, 1, 'Balança de rede (simulador)', 0, 'I', '127.0.0.1', 9101, 2, 3, 2, 6, 8, 'E', 2)",
                  {{"ID", empresa * 10 + 2}, {"PB", empresa}});
    }
}
