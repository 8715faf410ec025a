-- Raw-material label validation and the yield checks of a booking.

-- Lots of leftover production (SOBRA_PRODUCAO = 1) must go to orders that expect leftovers.
ALTER TABLE "VORKA_PCP.PARAMETRO_LOTE" ADD COLUMN SOBRA_PRODUCAO NUMBER(1) DEFAULT 0;
-- Yield parameters: the products each piece type (1 hindquarter, 2 pistola, 3 forequarter) yields.
CREATE TABLE "VORKA_PCP.PARAMETRO_RENDIMENTO" (
  ID_PARAMETRO_RENDIMENTO NUMBER NOT NULL,
  TIPO_PECA NUMBER NOT NULL,
  SEQUENCIAL_PRODUTO NUMBER NOT NULL,
  CONSTRAINT PK_PARAMETRO_RENDIMENTO PRIMARY KEY (ID_PARAMETRO_RENDIMENTO)
);
