// Demo plant: the cuts of the family "Cortes bovinos" are made of materials of that family, so
// the order weighed on the line "Desossa Balança" books its boxes; each booking prints the line's
// entry label (layout 75: product, net weight with a decimal comma, piece number as a barcode).
#include "erp/demo.h"

ERP_DEMO_STEP(80_pesagem)
{
    auto& s = ctx.s;
    s.execute("UPDATE VORKA_VEN.PRODUTO SET CODIGO_MATERIAL = SEQUENCIAL_PRODUTO * 100"
              " WHERE CODIGO_MATERIAL IS NULL AND CODIGO_PRODUTO LIKE '10%'");
    s.execute("INSERT INTO VORKA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA)"
              " SELECT P.CODIGO_MATERIAL, P.DESCRICAO, P.CODIGO_UNIDADE_MEDIDA FROM VORKA_VEN.PRODUTO P"
              " WHERE P.CODIGO_PRODUTO LIKE '10%' AND NOT EXISTS (SELECT 1 FROM VORKA_MAT.MATERIAL M"
              " WHERE M.CODIGO_MATERIAL = P.CODIGO_MATERIAL)");
    s.execute("INSERT INTO VORKA_PCP.FAMILIA_MATERIA_PRIMA (ID_FAMILIA, CODIGO_MATERIAL)"
              " SELECT 1, P.CODIGO_MATERIAL FROM VORKA_VEN.PRODUTO P WHERE P.CODIGO_PRODUTO LIKE '10%'"
              " AND NOT EXISTS (SELECT 1 FROM VORKA_PCP.FAMILIA_MATERIA_PRIMA F WHERE F.ID_FAMILIA = 1"
              " AND F.CODIGO_MATERIAL = P.CODIGO_MATERIAL)");

    // The line's entry label: the order's last piece.
    s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, ATIVO, NOVO_LAYOUT) VALUES (75,"
              " 'Etiqueta de entrada da desossa', 'SELECT D.NUMERO, P.DESCRICAO, D.PESO"
              " FROM VORKA_PEC.PESAGEM_DESOSSA D, VORKA_VEN.PRODUTO P WHERE P.SEQUENCIAL_PRODUTO = D.SEQUENCIAL_PRODUTO"
              " AND D.ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO AND D.NUMERO = (SELECT MAX(NUMERO)"
              " FROM VORKA_PEC.PESAGEM_DESOSSA WHERE ID_ORDEM_PRODUCAO = :ID_ORDEM_PRODUCAO)', 1, 0)");
    struct Campo {
        int registro;
        const char *tipo, *conteudo, *formato;
    };
    const Campo campos[] = {
        {1, "C", "^XA^CI27", nullptr},
        {2, "C", "^FO40,40^A0N,40,40^FD", nullptr}, {2, "V", "DESCRICAO", nullptr}, {2, "C", "^FS", nullptr},
        {3, "C", "^FO40,100^A0N,60,60^FD", nullptr}, {3, "V", "PESO", "FM990D000"}, {3, "C", " KG^FS", nullptr},
        {4, "C", "^FO40,180^BCN,80,Y,N,N^FD", nullptr}, {4, "V", "NUMERO", "FM000000"}, {4, "C", "^FS^XZ", nullptr},
    };
    int ordem = 0, registro = 0;
    for (const Campo& c : campos) {
        if (c.registro != registro) {
            registro = c.registro;
            ordem = 0;
            s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, ID_LAYOUT_EXP, ORDEM, FIXO)"
                      " VALUES (:ID, 75, :ORDEM, 0)",
                      {{"ID", 750 + registro}, {"ORDEM", registro}});
        }
        ++ordem;
        s.execute("INSERT INTO VORKA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, CONTEUDO,"
                  " FORMATO, TAMANHO) VALUES (:ID, :REGISTRO, :ORDEM, :TIPO, :CONTEUDO, :FORMATO, 0)",
                  {{"ID", (750 + registro) * 10 + ordem}, {"REGISTRO", 750 + registro}, {"ORDEM", ordem},
                   {"TIPO", c.tipo}, {"CONTEUDO", c.conteudo}, {"FORMATO", c.formato ? oradb::Variant(c.formato) : oradb::Variant()}});
    }
    s.execute("UPDATE VORKA_PCP.LINHA_PRODUCAO SET LOCALIZA_OP_SAID_PROD_CODBARRA = 1, ID_LAYOUT_ETQ_ENTRADA_DESOSSA = 75"
              " WHERE ID_LINHA_PRODUCAO = 3");
}
