// Demo plant: label printing. A ZPL box label (template layout) and a text box label (field-list
// layout) for the products, printed on the virtual label printer (tools/label-printer) at
// 127.0.0.1:9100 by the demo terminal; box numbering of company 1, the companies' SIF codes, a
// graphic package for the printer's memory, and a few boxes with printable labels.
#include "erp/demo.h"

namespace {

// About 1 KB of ZPL: the box label the station prints.
const char* const kCaixaZpl =
    "^XA^CI28^PW800^LL1200^LH0,0\n"
    "^FO30,30^GB740,1140,4^FS\n"
    "^FO50,50^XGR:LOGO.GRF,1,1^FS\n"
    "^FO250,60^A0N,40,40^FD<<EMPRESA>>^FS\n"
    "^FO250,110^A0N,26,26^FDSIF <<SIF>>  -  Indústria Brasileira^FS\n"
    "^FO30,170^GB740,0,3^FS\n"
    "^FO50,200^A0N,30,30^FDProduto^FS\n"
    "^FO50,240^A0N,56,56^FB700,2,0,L^FD<<PRODUTO>>^FS\n"
    "^FO50,370^A0N,30,30^FDCódigo: <<CODIGO_PRODUTO>>^FS\n"
    "^FO30,420^GB740,0,3^FS\n"
    "^FO50,450^A0N,30,30^FDProdução^FS^FO420,450^A0N,30,30^FDValidade^FS\n"
    "^FO50,490^A0N,44,44^FD<<DATA_PRODUCAO>>^FS^FO420,490^A0N,44,44^FD<<DATA_VALIDADE>>^FS\n"
    "^FO50,560^A0N,30,30^FDLote^FS^FO420,560^A0N,30,30^FDPeças^FS\n"
    "^FO50,600^A0N,44,44^FD<<NUMERO_LOTE>>^FS^FO420,600^A0N,44,44^FD<<QUANTIDADE>>^FS\n"
    "^FO30,670^GB740,0,3^FS\n"
    "^FO50,700^A0N,30,30^FDPeso líquido (kg)^FS^FO420,700^A0N,30,30^FDPeso bruto (kg)^FS\n"
    "^FO50,740^A0N,70,70^FD<<PESO_LIQUIDO>>^FS^FO420,740^A0N,70,70^FD<<PESO_BRUTO>>^FS\n"
    "^FO50,830^A0N,26,26^FDTara: <<TARA>> kg   <<SEGUNDA_VIA>>^FS\n"
    "^FO30,880^GB740,0,3^FS\n"
    "^FO120,910^BY3^BCN,160,Y,N,N^FD<<NUMERO_CAIXA>>^FS\n"
    "^FO50,1120^A0N,24,24^FDManter resfriado entre 0 e 4 °C^FS\n"
    "^PQ1^XZ";

const char* const kCaixaSql =
    "SELECT L.NUMERO_CAIXA, P.CODIGO_PRODUTO, P.DESCRICAO PRODUTO, E.RAZAO_SOCIAL EMPRESA, E.SIF,"
    " TO_CHAR(L.DATA_PRODUCAO, 'DD/MM/YYYY') DATA_PRODUCAO, TO_CHAR(L.DATA_VALIDADE, 'DD/MM/YYYY') DATA_VALIDADE,"
    " L.NUMERO_LOTE, L.QUANTIDADE, TO_CHAR(L.PESO, 'FM999990D000', 'NLS_NUMERIC_CHARACTERS='',.''') PESO_LIQUIDO,"
    " TO_CHAR(L.PESO + NVL(L.TARA_TOTAL, 0), 'FM999990D000', 'NLS_NUMERIC_CHARACTERS='',.''') PESO_BRUTO,"
    " TO_CHAR(NVL(L.TARA_TOTAL, 0), 'FM990D000', 'NLS_NUMERIC_CHARACTERS='',.''') TARA,"
    " DECODE(L.SEGUNDA_VIA, 1, '2ª VIA', '') SEGUNDA_VIA"
    " FROM VORKA_PCP.LOTE_ENTRADA L, VORKA_VEN.PRODUTO P, VORKA_FIS.EMPRESA E"
    " WHERE P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO AND E.CODIGO_EMPRESA = :EMPRESA_CONECTADA"
    " AND L.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA";

}  // namespace

ERP_DEMO_STEP(70_etiquetas)
{
    auto& s = ctx.s;
    s.execute("UPDATE VORKA_FIS.EMPRESA SET SIF = CASE CODIGO_EMPRESA WHEN 1 THEN '1234' ELSE '5678' END");
    s.execute("INSERT INTO VORKA_PCP.PARAMETRO_NUMERO_ETIQUETA (CODIGO_EMPRESA, FORMATO_NUMERO_CAIXA, IMPRIME_EMPRESA)"
              " VALUES (1, '00000000', 0)");
    s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA,"
              " LAYOUT_ETIQUETA_300DPI) VALUES (70, 'Etiqueta de caixa (ZPL)', :SQL, 1, 1, :ZPL, :ZPL)",
              {{"SQL", kCaixaSql}, {"ZPL", kCaixaZpl}});
    // Text label of the same box: two fixed-width lines joined by the printer.
    s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT) VALUES (71,"
              " 'Etiqueta de caixa (texto)', 'SELECT L.NUMERO_CAIXA, L.PESO, L.DATA_PRODUCAO FROM VORKA_PCP.LOTE_ENTRADA L"
              " WHERE L.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA', 1, 0)");
    s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (711, 71, 1, 1)");
    s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (712, 71, 2, 0)");
    struct Campo {
        int id, registro, ordem;
        const char *tipo, *conteudo, *formato;
        int tamanho;
    };
    const Campo campos[] = {
        {7111, 711, 1, "C", "^XA^FO40,40^A0N,40,40^FD", nullptr, 24},
        {7112, 711, 2, "V", "PESO", "99990D000", 10},
        {7113, 711, 3, "C", " KG^FS", nullptr, 6},
        {7121, 712, 1, "C", "^FO40,100^BCN,100,Y,N,N^FD", nullptr, 0},
        {7122, 712, 2, "V", "NUMERO_CAIXA", nullptr, 20},
        {7123, 712, 3, "C", "^FS^XZ", nullptr, 0},
    };
    for (const Campo& c : campos)
        s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, CONTEUDO,"
                  " FORMATO, TAMANHO) VALUES (:ID, :REG, :ORDEM, :TIPO, :CONTEUDO, :FORMATO, :TAMANHO)",
                  {{"ID", c.id}, {"REG", c.registro}, {"ORDEM", c.ordem}, {"TIPO", c.tipo}, {"CONTEUDO", c.conteudo},
                   {"FORMATO", c.formato ? oradb::Variant(c.formato) : oradb::Variant()}, {"TAMANHO", c.tamanho}});
    s.execute("UPDATE VORKA_VEN.PRODUTO SET ID_LAYOUT_EXP = 70 WHERE ID_LAYOUT_EXP IS NULL");
    s.execute("UPDATE VORKA_MAT.MATERIAL SET ID_LAYOUT_EXP = 70 WHERE ID_LAYOUT_EXP IS NULL");
    s.execute("UPDATE VORKA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = '127.0.0.1:9100', RESOLUCAO_IMPRESSORA_ZEBRA = '1'");

    // Graphics the box label recalls from the printer's memory.
    s.execute("INSERT INTO VORKA_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO) VALUES (1, 'Logotipos da empresa')");
    s.execute("INSERT INTO VORKA_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO) VALUES (2, 'Selos de inspeção')");
    s.execute("INSERT INTO VORKA_PCP.ARQUIVOS_GRF (ID_ARQUIVOS_GRF, ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) VALUES"
              " (1, 1, 'LOGO.GRF', '~DGR:LOGO.GRF,00008,001,FF00FF00FF00FF00')");
    s.execute("INSERT INTO VORKA_PCP.ARQUIVOS_GRF (ID_ARQUIVOS_GRF, ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) VALUES"
              " (2, 2, 'SIF.GRF', '~DGR:SIF.GRF,00008,001,0F0F0F0F0F0F0F0F')");
    s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (70, 1)");

    // Boxes with printable labels, numbered as the station numbers them.
    for (int i = 0; i < 5; ++i) {
        s.execute("INSERT INTO VORKA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE,"
                  " TARA_TOTAL, DATA_PRODUCAO, DATA_VALIDADE, NUMERO_LOTE, CODIGO_ALMOXARIFADO, CANCELADO, EXPEDIDO,"
                  " LIBERADO, USUARIO_CRIACAO)"
                  " SELECT VORKA_PCP.SQ_LOTE_ENTRADA.NEXTVAL, LPAD(VORKA_PCP.SQ_NUMERO_CAIXA.NEXTVAL, 8, '0'), :SEQ, :PESO,"
                  " 1, 0.850, TRUNC(SYSDATE), TRUNC(SYSDATE) + 30, 101, 1, 0, 0, 1, 'OPERADOR' FROM DUAL",
                  {{"SEQ", 1 + i % 6}, {"PESO", 18.5 + i * 1.25}});
    }
}
