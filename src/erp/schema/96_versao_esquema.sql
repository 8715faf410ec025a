-- The schema version of this database, one row per version it was brought to (desossa-sql
-- --init or --upgrade). Programs compare the highest one with their own before they work on it.
CREATE TABLE "VORKA.SCHEMA_VERSAO" (
  VERSAO INTEGER NOT NULL PRIMARY KEY,
  DATA DATE
);

-- read by every program at log-in, before the application role is enabled
GRANT SELECT ON VORKA.SCHEMA_VERSAO TO PUBLIC;
