-- Server versions of the ERP package functions that screen queries call with columns as
-- arguments: on PostgreSQL such a call runs on the server once per row, under the name
-- schema.package__routine. Each mirrors its C++ routine in src/erp/packages exactly.
-- They run with the owner's rights, as the ERP's packages do; EXECUTE goes to the application
-- role only. Installed after the schema; installing again is harmless.

-- VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_TABELA_PCP(id)
CREATE OR REPLACE FUNCTION vorka_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(p_id numeric) RETURNS text
STABLE SECURITY DEFINER LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  sit text;
BEGIN
  IF p_id IS NULL THEN RETURN NULL; END IF;
  SELECT t.situacao INTO sit FROM vorka_pcp.tabela_pcp t WHERE t.id_tabela_pcp = p_id;
  IF nullif(sit, '') IS NULL THEN RETURN NULL; END IF;
  RETURN CASE sit WHEN 'A' THEN 'Iniciada' WHEN 'C' THEN 'Concluída' ELSE 'Programada' END;
END $$;

-- VORKA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_HISTORICO(id): the newest history row's SITUACAO
CREATE OR REPLACE FUNCTION vorka_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(p_id numeric) RETURNS text
STABLE SECURITY DEFINER LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF p_id IS NULL THEN RETURN NULL; END IF;
  RETURN (SELECT h.situacao FROM vorka_pcp.historico_horas_tabela_pcp h
           WHERE h.id_tabela_pcp = p_id
             AND h.id_historico_horas_tabela_pcp = (SELECT max(m.id_historico_horas_tabela_pcp)
                                                      FROM vorka_pcp.historico_horas_tabela_pcp m
                                                     WHERE m.id_tabela_pcp = p_id));
END $$;

-- VORKA_PCP.PKG_LINHA_PRODUCAO.VISUALIZAOPTURNO(id_tabela_pcp, id_linha_producao, tipo): 1 when the
-- table's shift (TURNO: 'M' before 12:00, 'T' to 17:59, 'N' from 18:00) is the current one or it
-- has none. The clock is the server's, in its own time zone (the session itself works in UTC).
CREATE OR REPLACE FUNCTION vorka_pcp.pkg_linha_producao__visualizaopturno(p_id numeric, p_linha numeric, p_tipo text) RETURNS numeric
STABLE SECURITY DEFINER LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  turno text;
  h int := extract(hour FROM now() AT TIME ZONE current_setting('log_timezone'))::int;
BEGIN
  IF p_id IS NULL THEN RETURN 1; END IF;
  SELECT t.turno INTO turno FROM vorka_pcp.tabela_pcp t WHERE t.id_tabela_pcp = p_id;
  IF nullif(turno, '') IS NULL THEN RETURN 1; END IF;
  RETURN CASE WHEN upper(turno) = CASE WHEN h < 12 THEN 'M' WHEN h < 18 THEN 'T' ELSE 'N' END THEN 1 ELSE 0 END;
END $$;

-- VORKA.PERMISSAO_EMPRESA(codigo_empresa): 1 when the logged-in user may work on the company
-- (the schema owner on every one)
CREATE OR REPLACE FUNCTION vorka.permissao_empresa(codigo_empresa numeric) RETURNS numeric
STABLE SECURITY DEFINER LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  u text := upper(btrim(session_user::text));
BEGIN
  IF codigo_empresa IS NULL THEN RETURN 0; END IF;
  -- the schema owner: VORKA, or the server role that owns the ERP's schemas
  IF u = 'VORKA' OR session_user = (SELECT n.nspowner::regrole::name FROM pg_namespace n WHERE n.nspname = 'vorka') THEN
    RETURN 1;
  END IF;
  RETURN CASE WHEN EXISTS (SELECT 1 FROM vorka.usuario_empresa ue
                            WHERE ue.usuario = u AND ue.codigo_empresa = permissao_empresa.codigo_empresa)
              THEN 1 ELSE 0 END;
END $$;

-- VORKA_PCP.PKG_REGRA_QUARTEIO_AUTOMATICO.PRODUTO_QUARTEIO_AUTOMATICO(sequencial_produto): 1 when
-- the product has an active automatic quartering rule, else 0
CREATE OR REPLACE FUNCTION vorka_pcp.pkg_regra_quarteio_automatico__produto_quarteio_automatico(p_produto numeric) RETURNS numeric
STABLE SECURITY DEFINER LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RETURN CASE WHEN EXISTS (SELECT 1 FROM vorka_pcp.regra_quarteio_automatico r
                            WHERE r.sequencial_produto = p_produto AND r.ativo = 1)
              THEN 1 ELSE 0 END;
END $$;

-- VORKA_VEN.PESO_BRUTO_PRODUTO(sequencial_produto, peso_liquido, qtd_pecas, qtd_caixas): the net
-- weight plus the packaging tare per piece (individual packaging) and the box tare per box
-- (collective packaging); a null weight or count counts as 0; null for an unknown product
CREATE OR REPLACE FUNCTION vorka_ven.peso_bruto_produto(p_produto numeric, p_peso numeric, p_pecas numeric, p_caixas numeric) RETURNS numeric
STABLE SECURITY DEFINER LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RETURN (SELECT CASE WHEN coalesce(p.embalagem_individual, 0) = 1 THEN coalesce(p.tara_embalagem, 0) ELSE 0 END * coalesce(p_pecas, 0)
               + CASE WHEN coalesce(p.embalagem_coletiva, 0) = 1 THEN coalesce(p.tara_caixa, 0) ELSE 0 END * coalesce(p_caixas, 0)
               + coalesce(p_peso, 0)
            FROM vorka_ven.produto p WHERE p.sequencial_produto = p_produto);
END $$;

-- VORKA.DIFERENCA_DATA_HORA(inicio, fim): the time from inicio to fim in days, null when either is
CREATE OR REPLACE FUNCTION vorka.diferenca_data_hora(p_inicio timestamp, p_fim timestamp) RETURNS numeric
IMMUTABLE LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RETURN extract(epoch FROM (p_fim - p_inicio)) / 86400;
END $$;

-- VORKA.HORAS(dias): whole hours of a time in days, rounded to the minute first (half a minute up):
-- a minute short of an hour is not an hour. A day fraction such as 3570/86400 has no exact decimal
-- form, so its minutes are taken to a millionth before rounding (59.4999… minutes are 59.5).
CREATE OR REPLACE FUNCTION vorka.horas(p_dias numeric) RETURNS numeric
IMMUTABLE LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  RETURN trunc(round(round(p_dias * 24 * 60, 6)) / 60);
END $$;

DO $$
DECLARE
  f text;
BEGIN
  FOREACH f IN ARRAY ARRAY['vorka_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(numeric)',
                           'vorka_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(numeric)',
                           'vorka_pcp.pkg_linha_producao__visualizaopturno(numeric, numeric, text)',
                           'vorka.permissao_empresa(numeric)',
                           'vorka_pcp.pkg_regra_quarteio_automatico__produto_quarteio_automatico(numeric)',
                           'vorka_ven.peso_bruto_produto(numeric, numeric, numeric, numeric)',
                           'vorka.diferenca_data_hora(timestamp, timestamp)',
                           'vorka.horas(numeric)'] LOOP
    EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', f);
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'vorka_user') THEN
      EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO vorka_user', f);
    END IF;
  END LOOP;
END $$;
