-- The station's totals sum every order's weights after each booking: with the weight in the
-- index the sum is read from the index alone, without visiting each row.
CREATE INDEX IF NOT EXISTS "VORKA_PEC.IX_PESAGEM_DESOSSA_ORDEM_PESO"
  ON "VORKA_PEC.PESAGEM_DESOSSA" (ID_ORDEM_PRODUCAO, PESO);
