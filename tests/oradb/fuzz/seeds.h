/*
 * Supplies SQL and PL/SQL texts that feed a statement parser and its executor: short statements of
 * ordinary size, loose fragments for a mutator to splice into them, and very long statements
 * assembled at run time. The short ones are constant arrays, while the long ones are built from a
 * few characters repeated thousands of times, so their size never sits in the source. The names in
 * the short statements match the tables, sequence and package of the test fixture, so a renamed
 * fixture column has to be renamed here too. The limit tests reuse the repetition helper to build
 * their own cases.
 */
#pragma once
#include <string>
#include <vector>

// Seed statements for the fuzzers: the forms the screens send, on the fixture schema.
static const char* const kSeeds[] = {
    "SELECT 1 FROM DUAL",
    "SELECT /*PRG #4760*/ * FROM DUAL",
    "SELECT SYSDATE \"Data\" FROM DUAL",
    "select user \"USER\" from dual",
    "select VORKA.PKG_TESTE.GET_VALOR EMPRESA from dual",
    "SELECT VORKA.SQ_T.NEXTVAL SEQUENCIAL FROM DUAL",
    "SELECT VORKA.SQ_T.CURRVAL FROM DUAL",
    "SELECT NVL(VORKA.PKG_TESTE.GET_FLAG,0) NO_INSERT, NVL(VORKA.PKG_TESTE.GET_MODO,0) NO_UPDATE from DUAL",
    "SELECT DESCRICAO FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = :1",
    "select * from vorka.produto where codigo_produto like '*BDE*%' order by sequencial_produto",
    "SELECT ROWNUM -1 INDICE, DESCRICAO FROM VORKA.PRODUTO WHERE ROWNUM <= :N",
    "SELECT * FROM (SELECT DESCRICAO FROM VORKA.PRODUTO ORDER BY PESO_MEDIO DESC) WHERE ROWNUM <= 1",
    "SELECT L.ID_LOTE_ENTRADA, P.DESCRICAO FROM VORKA_PCP.LOTE_ENTRADA L, VORKA.PRODUTO P WHERE L.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO(+) AND P.DESCRICAO(+) = 'PICANHA' ORDER BY 1",
    "SELECT SEQUENCIAL_PRODUTO FROM VORKA.PRODUTO MINUS SELECT SEQUENCIAL_PRODUTO FROM VORKA_PCP.LOTE_ENTRADA",
    "SELECT NUMERO_CAIXA CodBarra, ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA S WHERE NVL(S.CANCELADO,0) = 0 UNION ALL SELECT NUMERO_CAIXA, ID_LOTE_ENTRADA FROM VORKA_PCP.LOTE_ENTRADA WHERE numero_caixa = :numero_caixa",
    "SELECT COUNT(*) FROM VORKA_PCP.LOTE_ENTRADA L WHERE L.ID_LOTE_ENTRADA = DECODE(:ID, 0, L.ID_LOTE_ENTRADA, :ID)",
    "SELECT TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS'), TO_CHAR(1234.5, 'FM9999990.00'), TO_DATE('15/03/2024', 'DD/MM/YYYY'), TO_NUMBER('12.5') FROM DUAL",
    "SELECT SUBSTR('ABCDEF', 2, 3), INSTR('ABCABC', 'C', 4), LENGTH('ação'), UPPER('x'), LOWER('Y'), TRIM(' a '), LTRIM('xxa','x'), RTRIM('a  '), LPAD('7',3,'0'), RPAD('ab',4,'*'), REPLACE('a-b','-','/') || 'z' FROM DUAL",
    "SELECT TRUNC(SYSDATE) - DATA_PRODUCAO, SYSDATE + 1, ROUND(PESO, 1), TRUNC(PESO) FROM VORKA_PCP.LOTE_ENTRADA",
    "SELECT SEQUENCIAL_PRODUTO, SUM(PESO), COUNT(*) FROM VORKA_PCP.LOTE_ENTRADA GROUP BY SEQUENCIAL_PRODUTO HAVING COUNT(*) > 1",
    "SELECT CASE WHEN PESO_MEDIO > 2 THEN 'G' ELSE 'P' END FROM VORKA.PRODUTO",
    "INSERT INTO VORKA.T (ID, NOME, DATA, VALOR) VALUES (VORKA.SQ_T.NEXTVAL, :NOME, SYSDATE, :VALOR)",
    "UPDATE VORKA_PCP.LOTE_ENTRADA SET CANCELADO = 1, OBS = '' WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA",
    "DELETE VORKA_PCP.LOTE_ENTRADA WHERE CANCELADO = 1",
    "BEGIN VORKA.PKG_TESTE.SET_VALOR(:empresa); END;",
    "BEGIN VORKA.PKG_TESTE.DIVIDE(7, 2, :Q); END;",
    " BEGIN /*PRG# 7994*/\n   VORKA.PKG_TESTE.SET_VALOR(:p_id); \n   COMMIT; \n END; ",
    "BEGIN\nVORKA.PKG_TESTE.FALHA(:ID_PALLET);\nEND;",
    "DECLARE v NUMBER := :V; BEGIN IF v > 3 THEN :R := 'big'; ELSIF v > 1 THEN :R := 'mid'; ELSE :R := 'small'; END IF; END;",
    "DECLARE v NUMBER := 0; BEGIN FOR r IN (SELECT PESO_MEDIO FROM VORKA.PRODUTO) LOOP v := v + NVL(r.PESO_MEDIO, 0); END LOOP; :R := v; END;",
    "DECLARE d VARCHAR2(60); BEGIN SELECT DESCRICAO INTO d FROM VORKA.PRODUTO WHERE SEQUENCIAL_PRODUTO = 99; EXCEPTION WHEN NO_DATA_FOUND THEN :R := 'nada'; END;",
    "BEGIN RAISE_APPLICATION_ERROR(-20001, 'Peso fora da faixa'); END;",
    "BEGIN\n"
    "  IF :PRODUTO_COMPOSTO = 1 THEN\n"
    "    UPDATE VORKA_PCP.LOTE_ENTRADA SET CANCELADO = 1 WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA_COMPOSTO;\n"
    "  END IF;\n"
    "  IF :ATUALIZA_TARA_GANCHEIRA = 1 THEN\n"
    "    UPDATE VORKA_PCP.LOTE_ENTRADA SET PESO = NVL(:TARA_GANCHEIRA, 0) WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;\n"
    "  END IF;\n"
    "  INSERT /*PRG#5107*/ INTO VORKA.T (ID, NOME, DATA, VALOR) VALUES (VORKA.SQ_T.NEXTVAL, NVL(:FORMA_ENTRADA, 'B'), :DATA_MOVIMENTO, :PESO);\n"
    "  BEGIN\n"
    "    VORKA.PKG_TESTE.LIGA_MODO;\n"
    "    VORKA.PKG_TESTE.V_FLAG ::= 1;\n"
    "    UPDATE /*PRG #5107*/ VORKA_PCP.LOTE_ENTRADA SET DATA_PRODUCAO = TRUNC(SYSDATE), OBS = TRIM(USER), CANCELADO = 1 WHERE ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA;\n"
    "    VORKA.PKG_TESTE.DESLIGA_MODO;\n"
    "    VORKA.PKG_TESTE.V_FLAG ::= 0;\n"
    "  EXCEPTION\n"
    "    WHEN OTHERS THEN\n"
    "      VORKA.PKG_TESTE.DESLIGA_MODO;\n"
    "      VORKA.PKG_TESTE.V_FLAG ::= 0;\n"
    "      RAISE;\n"
    "  END;\n"
    "END;",
};

// Fragments inserted by the mutator.
static const char* const kTokens[] = {
    "SELECT ", " FROM ", "DUAL", " WHERE ", " AND ", " OR ", "(", ")", "'", "''", "\"", ":", "::", ":=", "::=", "||", "(+)",
    ";", "END;", "BEGIN ", "DECLARE ", " LOOP ", "END LOOP;", " IF ", " THEN ", "ELSIF ", "END IF;", "NULL", "--", "/*", "*/",
    ",", "ROWNUM", ".NEXTVAL", ".CURRVAL", "VORKA.", "VORKA.PKG_TESTE.", "SYSDATE", "USER", "MINUS ", "UNION ALL ", "DECODE(",
    "NVL(", "TO_CHAR(", "TO_DATE(", "SUBSTR(", "*", "/", "-", "+", "1e308", "-0", "99999999999999999999", "\xff", "\xc3",
    "EXCEPTION WHEN OTHERS THEN ", "RAISE;", "COMMIT;", "ROLLBACK;", "INTO ", " := ", "\n", "\t", " ", "%", "?", "@", "#",
    "$", "[", "]", "{", "}", "\\", "`", "\x01",
};

// Hostile shapes: nesting and operator chains far past any screen's text, and huge results.
// Each must end in an ORA error, never in a stack overflow or a runaway allocation.
inline std::string repeated(const std::string& part, int n)
{
    // Joins n copies of part with nothing between them, so a separator has to be inside part
    // itself, as the leading space in " + 1" is. n must not be negative: it is converted to an
    // unsigned size below. Zero gives an empty string.
    std::string s;
    // Reserves the exact final length, so the loop appends without reallocating. With part " + 1"
    // and n 20000 that is 4 * 20000 = 80,000 characters. The product is taken in size_t, not in
    // int.
    s.reserve(part.size() * size_t(n));
    for (int i = 0; i < n; ++i) s += part;
    return s;
}
// Builds the long statements afresh on each call and returns them by value, so a caller that needs
// them repeatedly should keep the vector. Each entry stresses one construct only, which lets a
// failure point at the grammar rule or function behind it.
inline std::vector<std::string> deepSeeds()
{
    // Where a construct has an opener and a closer, both are repeated the same number of times, so
    // depth is the only unusual thing about the text: 10000 "NVL(" are matched by 10000 ", 2)".
    // Change both counts together, or the entry turns into a plain syntax error that may be found
    // before the nesting matters. Operator chains such as " OR 1 = 0" have no closer and grow in
    // length instead. The last five entries are short texts with large results: the REPLACE turns
    // 4000 characters into 40,000, and the endless LOOP passes 32767 on its second round, at
    // 60,000.
    return {
        "SELECT " + repeated("(", 10000) + "1" + repeated(")", 10000) + " FROM DUAL",
        "SELECT 1" + repeated(" + 1", 20000) + " FROM DUAL",
        "SELECT 'a'" + repeated(" || 'a'", 20000) + " FROM DUAL",
        "SELECT 1 FROM DUAL WHERE 1 = 1" + repeated(" AND 1 = 1", 20000),
        "SELECT 1 FROM DUAL WHERE 1 = 0" + repeated(" OR 1 = 0", 20000),
        "SELECT 1 FROM DUAL WHERE " + repeated("NOT ", 10000) + "1 = 1",
        "SELECT " + repeated("- ", 10000) + "1 FROM DUAL",
        "SELECT 1" + repeated(" * 1", 20000) + " FROM DUAL",
        "SELECT 1 FROM DUAL WHERE 1" + repeated(" IS NULL", 10000),
        "SELECT " + repeated("NVL(", 10000) + "1" + repeated(", 2)", 10000) + " FROM DUAL",
        "SELECT " + repeated("UPPER(", 10000) + "'x'" + repeated(")", 10000) + " FROM DUAL",
        "SELECT " + repeated("CASE WHEN 1 = 1 THEN ", 5000) + "1" + repeated(" END", 5000) + " FROM DUAL",
        "SELECT " + repeated("(SELECT ", 5000) + "1" + repeated(" FROM DUAL)", 5000) + " FROM DUAL",
        "SELECT 1 FROM DUAL WHERE 1 IN " + repeated("(SELECT 1 FROM DUAL WHERE 1 IN ", 5000) + "(1)" + repeated(")", 5000),
        "SELECT * FROM " + repeated("(SELECT * FROM ", 5000) + "DUAL" + repeated(")", 5000),
        "SELECT 1 FROM DUAL" + repeated(" UNION ALL SELECT 1 FROM DUAL", 5000),
        repeated("BEGIN ", 5000) + "NULL;" + repeated(" END;", 5000),
        "BEGIN " + repeated("IF 1 = 1 THEN ", 5000) + "NULL;" + repeated(" END IF;", 5000) + " END;",
        "BEGIN " + repeated("FOR r IN (SELECT 1 X FROM DUAL) LOOP ", 5000) + "NULL;" + repeated(" END LOOP;", 5000) + " END;",
        "DECLARE v NUMBER := " + repeated("(", 10000) + "1" + repeated(")", 10000) + "; BEGIN NULL; END;",
        "SELECT RPAD('x', 2000000000) FROM DUAL",
        "SELECT LPAD('x', 1e300, 'ab') FROM DUAL",
        "SELECT REPLACE(RPAD('x', 4000, 'x'), 'x', 'xxxxxxxxxx') FROM DUAL",
        "SELECT RPAD('x', 4000) || RPAD('y', 4000) FROM DUAL",
        "DECLARE v VARCHAR2(32767); BEGIN LOOP v := v || RPAD('x', 30000); END LOOP; END;",
    };
}
