-- Users, password-protected roles and session-private rows on PostgreSQL, in schema oradb.
-- Run by the database's administrator (the owner of the ERP schemas) after compat.sql;
-- installing twice is harmless.
--
-- An ERP user is a login role (its name in lower case; USER is its upper-case name). An
-- application role such as VORKA_USER is a role without login whose password is checked here,
-- as the ERP's programs expect of SET ROLE ... IDENTIFIED BY:
--   * oradb.create_role(role, password)  the role; a NULL or '' password means none
--   * oradb.create_user(name, password)  the login role (the password may be a SCRAM verifier)
--   * oradb.grant_role(user, role)       the user may enable the role
--   * oradb.set_role(role, password)     checks the grant and the password, then enables the role
--                                        for the session (ORA-01924, ORA-01979 otherwise)
-- Users are not members of the application roles: a user who knows no role password cannot
-- reach the ERP's tables with another program. set_role makes the user a member only for the
-- instant of the SET ROLE, inside its own transaction, so no other session ever sees it.

CREATE SCHEMA IF NOT EXISTS oradb;
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA oradb;

-- Passwords travel as statement parameters: statement logging must not write them out.
DO $$
BEGIN
  IF (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN
    EXECUTE format('ALTER DATABASE %I SET log_parameter_max_length = 0', current_database());
  END IF;
END $$;

CREATE TABLE IF NOT EXISTS oradb.role_secret (
  role_name name PRIMARY KEY,
  hash text  -- crypt() with a Blowfish salt; NULL: the role has no password
);
CREATE TABLE IF NOT EXISTS oradb.user_role (
  user_name name NOT NULL,
  role_name name NOT NULL,
  PRIMARY KEY (user_name, role_name)
);
REVOKE ALL ON oradb.role_secret, oradb.user_role FROM PUBLIC;

-- Who a session is: backend pid and start, so a recycled pid is another session. With the
-- administrator's rights: once a user enabled a role, the statistics hide the session's own
-- start from that role. (An administrator that is no superuser needs pg_read_all_stats.)
CREATE OR REPLACE FUNCTION oradb.session_id() RETURNS text STABLE
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
  SELECT pg_backend_pid() || '@' || (SELECT extract(epoch FROM backend_start) FROM pg_stat_get_activity(pg_backend_pid()))
$$;

-- Tables whose rows belong to one session (the ERP's global temporary tables): each has a
-- column SESSAO = oradb.session_id() and is read through a view that shows the session's rows.
CREATE TABLE IF NOT EXISTS oradb.session_table (
  table_name text PRIMARY KEY  -- schema.table of the rows
);
REVOKE ALL ON oradb.session_table FROM PUBLIC;

-- Rows of sessions that ended (a station switched off) are removed.
CREATE OR REPLACE FUNCTION oradb.purge_session_rows() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  t text;
BEGIN
  FOR t IN SELECT table_name FROM oradb.session_table LOOP
    EXECUTE format('DELETE FROM %s WHERE sessao NOT IN (SELECT pid || ''@'' || extract(epoch FROM backend_start) '
                   'FROM pg_stat_activity WHERE backend_start IS NOT NULL)', t);
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION oradb.purge_session_rows() FROM PUBLIC;

-- Logged-in users as the ERP's dictionary lists them.
CREATE OR REPLACE VIEW oradb.users AS
  SELECT upper(rolname)::varchar(128) AS name, oid::bigint::numeric AS user_id FROM pg_roles WHERE rolcanlogin;
GRANT SELECT ON oradb.users TO PUBLIC;

CREATE OR REPLACE FUNCTION oradb.create_role(role_in text, password text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r name := lower(role_in);
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) THEN
    EXECUTE format('CREATE ROLE %I NOLOGIN', r);
  END IF;
  INSERT INTO oradb.role_secret (role_name, hash)
  VALUES (r, CASE WHEN password IS NULL OR password = '' THEN NULL ELSE oradb.crypt(password, oradb.gen_salt('bf', 8)) END)
  ON CONFLICT (role_name) DO UPDATE SET hash = EXCLUDED.hash;
END $$;

CREATE OR REPLACE FUNCTION oradb.create_user(user_in text, password text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  u name := lower(user_in);
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = u) THEN
    EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', u, password);
  ELSE
    EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L', u, password);
  END IF;
END $$;

CREATE OR REPLACE FUNCTION oradb.grant_role(user_in text, role_in text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM oradb.role_secret WHERE role_name = lower(role_in)) THEN
    PERFORM oradb.raise(1919, format('role ''%s'' does not exist', upper(role_in)), NULL, '42704');
  END IF;
  INSERT INTO oradb.user_role (user_name, role_name) VALUES (lower(user_in), lower(role_in)) ON CONFLICT DO NOTHING;
END $$;

REVOKE ALL ON FUNCTION oradb.create_role(text, text), oradb.create_user(text, text), oradb.grant_role(text, text) FROM PUBLIC;

-- The checking half of set_role, with the administrator's rights: the role exists and is
-- granted to the session's user (the administrator needs no grant), the password matches.
-- The user becomes a member of the role until oradb.role_enabled removes it again.
CREATE OR REPLACE FUNCTION oradb.check_role(role_in text, password text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r name := lower(role_in);
  u name := session_user;
  stored oradb.role_secret%ROWTYPE;
  admin boolean := (SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = session_user);
BEGIN
  SELECT * INTO stored FROM oradb.role_secret WHERE role_name = r;
  IF NOT FOUND OR NOT (admin OR EXISTS (SELECT 1 FROM oradb.user_role WHERE user_name = u AND role_name = r)) THEN
    PERFORM oradb.raise(1924, format('role ''%s'' not granted or does not exist', upper(role_in)), NULL, '42501');
  END IF;
  IF stored.hash IS NOT NULL AND (password IS NULL OR oradb.crypt(password, stored.hash) <> stored.hash) THEN
    PERFORM oradb.raise(1979, format('missing or invalid password for role ''%s''', upper(role_in)), NULL, '28P01');
  END IF;
  PERFORM oradb.purge_session_rows();
  IF NOT admin AND NOT pg_has_role(u, r, 'MEMBER') THEN
    EXECUTE format('GRANT %I TO %I', r, u);
  END IF;
END $$;

CREATE OR REPLACE FUNCTION oradb.role_enabled(role_in text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  r name := lower(role_in);
  u name := session_user;
BEGIN
  IF EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.roleid = (SELECT oid FROM pg_roles WHERE rolname = r)
                                               AND m.member = (SELECT oid FROM pg_roles WHERE rolname = u)) THEN
    EXECUTE format('REVOKE %I FROM %I', r, u);
  END IF;
END $$;

-- SET ROLE role IDENTIFIED BY password. One statement, so the membership it needs for the
-- instant of the switch is never committed; the enabled role stays for the session.
CREATE OR REPLACE FUNCTION oradb.set_role(role_in text, password text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM oradb.check_role(role_in, password);
  PERFORM set_config('role', lower(role_in), false);
  PERFORM oradb.role_enabled(role_in);
END $$;
GRANT EXECUTE ON FUNCTION oradb.set_role(text, text), oradb.check_role(text, text), oradb.role_enabled(text) TO PUBLIC;

-- EXECUTE grants of the ERP's packages, which run in the client: it checks them here.
CREATE TABLE IF NOT EXISTS oradb.object_grant (
  grantee text NOT NULL,    -- upper case, PUBLIC for everybody
  object text NOT NULL,     -- SCHEMA.PACKAGE
  privilege text NOT NULL,  -- EXECUTE
  PRIMARY KEY (grantee, object, privilege)
);
REVOKE ALL ON oradb.object_grant FROM PUBLIC;
GRANT SELECT ON oradb.object_grant TO PUBLIC;

-- GRANT privileges ON schema.object TO grantees, as the ERP's scripts write it: a table or view
-- gets the privileges, a sequence USAGE and SELECT (NEXTVAL), anything else is a package: its
-- grant is kept for the client, and its server functions (schema.package__routine, or
-- schema.routine for a standalone one) get EXECUTE. The schema's USAGE comes with the first
-- object granted.
CREATE OR REPLACE FUNCTION oradb.grant_object(privileges text, object text, grantees text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  privs text := upper(btrim(regexp_replace(privileges, '\s+', ' ', 'g')));
  sch text := lower(split_part(object, '.', 1));
  obj text := lower(split_part(object, '.', 2));
  kind "char";
  g text;
  grantee text;
  f regprocedure;
BEGIN
  IF privs !~ '^(ALL( PRIVILEGES)?|EXECUTE|(SELECT|INSERT|UPDATE|DELETE)( ?, ?(SELECT|INSERT|UPDATE|DELETE))*)$' THEN
    PERFORM oradb.raise(990, 'missing or invalid privilege', privileges, '42601');
  END IF;
  SELECT c.relkind INTO kind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = sch AND c.relname = obj;
  IF kind IS NULL AND privs <> 'EXECUTE' THEN
    PERFORM oradb.raise(942, 'table or view does not exist', object, '42P01');
  END IF;
  FOREACH g IN ARRAY string_to_array(regexp_replace(grantees, '\s', '', 'g'), ',') LOOP
    grantee := CASE WHEN upper(g) = 'PUBLIC' THEN 'PUBLIC' ELSE quote_ident(lower(g)) END;
    IF kind IS NULL THEN
      INSERT INTO oradb.object_grant (grantee, object, privilege) VALUES (upper(g), upper(object), 'EXECUTE')
      ON CONFLICT DO NOTHING;
      FOR f IN SELECT p.oid::regprocedure FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                WHERE n.nspname = sch AND (p.proname = obj OR left(p.proname, length(obj) + 2) = obj || '__') LOOP
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO %s', sch, grantee);
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %s', f, grantee);
      END LOOP;
    ELSE
      EXECUTE format('GRANT USAGE ON SCHEMA %I TO %s', sch, grantee);
      IF kind = 'S' THEN
        EXECUTE format('GRANT USAGE, SELECT ON SEQUENCE %I.%I TO %s', sch, obj, grantee);
      ELSE
        EXECUTE format('GRANT %s ON %I.%I TO %s', privs, sch, obj, grantee);
      END IF;
    END IF;
  END LOOP;
END $$;
REVOKE ALL ON FUNCTION oradb.grant_object(text, text, text) FROM PUBLIC;
