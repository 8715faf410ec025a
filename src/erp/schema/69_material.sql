-- VORKA_MAT materials (the stock item behind each product) and the reasons for printing a
-- second copy of a box label.

-- A product belongs to one material (VORKA_VEN.PRODUTO.CODIGO_MATERIAL). The material gives
-- the default storeroom of its boxes and the label layout of its stock labels.
CREATE TABLE IF NOT EXISTS "VORKA_MAT.MATERIAL" (
  CODIGO_MATERIAL NUMBER NOT NULL,
  DESCRICAO VARCHAR2(150),
  CODIGO_UNIDADE_MEDIDA VARCHAR2(6),
  CODIGO_ALMOXARIFADO NUMBER,
  ID_LAYOUT_EXP NUMBER,
  ID_IDIOMA NUMBER,
  ATIVO NUMBER(1) DEFAULT 1,
  CONSTRAINT PK_MATERIAL PRIMARY KEY (CODIGO_MATERIAL)
);

-- Reasons an operator gives before a second copy of a box label is printed.
CREATE TABLE IF NOT EXISTS "VORKA_PCP.MOTIVO_SEGUNDA_VIA" (
  ID_MOTIVO_SEGUNDA_VIA NUMBER NOT NULL,
  DESCRICAO VARCHAR2(100) NOT NULL,
  CONSTRAINT PK_MOTIVO_SEGUNDA_VIA PRIMARY KEY (ID_MOTIVO_SEGUNDA_VIA)
);
CREATE SEQUENCE VORKA_PCP.SQ_MOTIVO_SEGUNDA_VIA;
