-- Raw-material label reading at the weighing station: what the reading of one box or one quarter
-- label reads besides the tables of the pallets and racks.

-- Products booked without labels: FORMA_MOVIMENTACAO 'S' with MOVIMENTACAO_PRODUCAO 'M' is moved
-- by hand in production and its boxes are not read at the station.
ALTER TABLE "VORKA_VEN.PRODUTO" ADD COLUMN MOVIMENTACAO_PRODUCAO VARCHAR2(1);

-- The storage address of a slaughtered carcass and its classification result.
ALTER TABLE "VORKA_PEC.REGISTRO_ABATE" ADD COLUMN ID_ENDERECO_ALMOXARIFADO NUMBER;
ALTER TABLE "VORKA_PEC.REGISTRO_ABATE" ADD COLUMN RESULTADO_CLASSIFICACAO VARCHAR2(2);
