-- Oracle built-in functions for PostgreSQL, in schema oradb. Installing twice is harmless.
--
-- Two sets of names:
--   * oradb.ora_<name>(...) mirror the engine functions the SQL translator calls on the
--     embedded engine (ORA_TO_CHAR_DATE, ORA_SUBSTR, ...), with the same arguments and results;
--   * Oracle's own names (oradb.nvl, oradb.decode, oradb.to_char, oradb.trunc, ...) for SQL
--     written by hand against the server; they call the first set.
--
-- Oracle rules kept throughout: the empty string is NULL (an argument '' counts as NULL, a text
-- result that would be '' is NULL); NUMBER is numeric; DATE is timestamp (seconds).
--
-- Session settings read here (set them with SET or set_config; unset means the default):
--   oradb.nls_date_format         default model of date <-> text conversions ('DD/MM/YYYY')
--   oradb.nls_numeric_characters  decimal and group characters of D and G ('.,')
--   oradb.text_limit              longest text result in bytes (4000)
--
-- Errors: the message starts with the Oracle code ("ORA-01722: invalid number"), the detail
-- carries the offending value; the SQLSTATE is the closest standard one.

CREATE SCHEMA IF NOT EXISTS oradb;
GRANT USAGE ON SCHEMA oradb TO PUBLIC;

-- ---------------------------------------------------------------- helpers

CREATE OR REPLACE FUNCTION oradb.raise(code int, msg text, detail text DEFAULT NULL, state text DEFAULT 'P0001')
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION USING MESSAGE = 'ORA-' || lpad(code::text, 5, '0') || ': ' || msg,
                        DETAIL = coalesce(detail, ''), ERRCODE = state;
END $$;

CREATE OR REPLACE FUNCTION oradb.text_limit() RETURNS int STABLE LANGUAGE sql AS $$
  SELECT coalesce(nullif(current_setting('oradb.text_limit', true), '')::int, 4000)
$$;

CREATE OR REPLACE FUNCTION oradb.nls_date_format() RETURNS text STABLE LANGUAGE sql AS $$
  SELECT coalesce(nullif(current_setting('oradb.nls_date_format', true), ''), 'DD/MM/YYYY')
$$;

CREATE OR REPLACE FUNCTION oradb.nls_numeric_characters() RETURNS text STABLE LANGUAGE sql AS $$
  SELECT coalesce(nullif(current_setting('oradb.nls_numeric_characters', true), ''), '.,')
$$;

-- A number rounded to 15 significant digits, trailing zeros dropped (the decimal value the
-- embedded engine keeps of a quotient, a root or a power).
CREATE OR REPLACE FUNCTION oradb.round15(v numeric) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT CASE WHEN v = 0 THEN 0::numeric
              ELSE trim_scale(round(v, 14 - floor(log(abs(v)))::int)) END
$$;

-- Text as Oracle turns values into text: 2.50 is "2.5", 0.5 is ".5"; dates in the session's model.
CREATE OR REPLACE FUNCTION oradb.ora_text(v numeric) RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT regexp_replace(trim_scale(v)::text, '^(-?)0\.', '\1.')
$$;
CREATE OR REPLACE FUNCTION oradb.ora_text(v text) RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT nullif(v, '')
$$;

-- A value that prints as '' is NULL.
CREATE OR REPLACE FUNCTION oradb.empty_null(v anyelement) RETURNS anyelement IMMUTABLE LANGUAGE sql AS $$
  SELECT CASE WHEN v::text = '' THEN NULL ELSE v END
$$;

-- DECODE's comparison: equal, or both NULL ('' counting as NULL).
CREATE OR REPLACE FUNCTION oradb.decode_matches(x anycompatible, s anycompatible) RETURNS boolean IMMUTABLE LANGUAGE sql AS $$
  SELECT CASE WHEN x IS NULL OR x::text = '' THEN s IS NULL OR s::text = '' ELSE coalesce(x = s, false) END
$$;

-- ---------------------------------------------------------------- concatenation and checks

-- || : NULL parts are skipped, an empty result is NULL, a result longer than the limit is refused.
CREATE OR REPLACE FUNCTION oradb.ora_concat(VARIADIC parts text[]) RETURNS text STABLE LANGUAGE plpgsql AS $$
DECLARE
  s text := array_to_string(parts, '');
BEGIN
  IF octet_length(s) > oradb.text_limit() THEN
    PERFORM oradb.raise(1489, 'result of string concatenation is too long',
                        format('%s characters, limit %s bytes', length(s), oradb.text_limit()), '22001');
  END IF;
  RETURN nullif(s, '');
END $$;

CREATE OR REPLACE FUNCTION oradb.ora_not_null(v anyelement, tbl text, col text) RETURNS anyelement LANGUAGE plpgsql AS $$
BEGIN
  IF v IS NULL OR v::text = '' THEN
    PERFORM oradb.raise(1400, format('cannot insert NULL into (%s."%s")', tbl, col), NULL, '23502');
  END IF;
  RETURN v;
END $$;

CREATE OR REPLACE FUNCTION oradb.ora_check_len(v text, max int, tbl text, col text) RETURNS text LANGUAGE plpgsql AS $$
BEGIN
  IF octet_length(v) > max THEN
    PERFORM oradb.raise(12899, format('value too large for column %s."%s" (actual: %s, maximum: %s)',
                                      tbl, col, octet_length(v), max), NULL, '22001');
  END IF;
  RETURN v;
END $$;

-- ---------------------------------------------------------------- arithmetic

CREATE OR REPLACE FUNCTION oradb.ora_div(a numeric, b numeric) RETURNS numeric IMMUTABLE STRICT LANGUAGE plpgsql AS $$
BEGIN
  IF b = 0 THEN
    PERFORM oradb.raise(1476, 'divisor is equal to zero', NULL, '22012');
  END IF;
  -- enough scale that the quotient is exact well past the 15 digits kept
  RETURN oradb.round15(round(a, 50) / b);
END $$;

-- date - date in days (to the millisecond), date +/- days
CREATE OR REPLACE FUNCTION oradb.ora_date_diff(a timestamp, b timestamp) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.round15(round(extract(epoch FROM a - b) * 1000) / 86400000)
$$;
CREATE OR REPLACE FUNCTION oradb.ora_date_add(d timestamp, days numeric) RETURNS timestamp IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT d + round(days * 86400000)::bigint * interval '1 millisecond'
$$;
CREATE OR REPLACE FUNCTION oradb.ora_date_sub(d timestamp, days numeric) RETURNS timestamp IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT d - round(days * 86400000)::bigint * interval '1 millisecond'
$$;

CREATE OR REPLACE FUNCTION oradb.ora_mod(a numeric, b numeric) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT CASE WHEN b = 0 THEN a ELSE mod(a, b) END
$$;
CREATE OR REPLACE FUNCTION oradb.ora_floor(a numeric) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$ SELECT floor(a) $$;
CREATE OR REPLACE FUNCTION oradb.ora_ceil(a numeric) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$ SELECT ceil(a) $$;
CREATE OR REPLACE FUNCTION oradb.ora_sign(a numeric) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$ SELECT sign(a) $$;
CREATE OR REPLACE FUNCTION oradb.ora_sqrt(a numeric) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$ SELECT oradb.round15(sqrt(a)) $$;
CREATE OR REPLACE FUNCTION oradb.ora_power(a numeric, b numeric) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.round15(power(a, b))
$$;

-- GREATEST/LEAST: NULL when any argument is NULL (the server's own versions skip NULLs).
CREATE OR REPLACE FUNCTION oradb.ora_greatest(VARIADIC a anycompatiblearray) RETURNS anycompatible IMMUTABLE LANGUAGE sql AS $$
  SELECT CASE WHEN array_position(a, NULL) IS NOT NULL THEN NULL ELSE (SELECT max(x) FROM unnest(a) x) END
$$;
CREATE OR REPLACE FUNCTION oradb.ora_least(VARIADIC a anycompatiblearray) RETURNS anycompatible IMMUTABLE LANGUAGE sql AS $$
  SELECT CASE WHEN array_position(a, NULL) IS NOT NULL THEN NULL ELSE (SELECT min(x) FROM unnest(a) x) END
$$;

CREATE OR REPLACE FUNCTION oradb.ora_trunc_num(n numeric, places numeric DEFAULT 0) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT trunc(n, trunc(places)::int)
$$;
-- half away from zero, on the decimal value
CREATE OR REPLACE FUNCTION oradb.ora_round_num(n numeric, places numeric DEFAULT 0) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT round(n, trunc(places)::int)
$$;

-- ---------------------------------------------------------------- dates

-- The unit a date format model of TRUNC/ROUND names (ORA-01898 for any other model).
CREATE OR REPLACE FUNCTION oradb.ora_date_unit(fmt text) RETURNS text IMMUTABLE LANGUAGE plpgsql AS $$
DECLARE
  f text := upper(btrim(coalesce(fmt, '')));
BEGIN
  IF f IN ('', 'DD', 'DDD', 'J') THEN RETURN 'day'; END IF;
  IF f IN ('MM', 'MON', 'MONTH', 'RM') THEN RETURN 'month'; END IF;
  IF f IN ('YYYY', 'SYYYY', 'YEAR', 'SYEAR', 'YYY', 'YY', 'Y') THEN RETURN 'year'; END IF;
  IF f = 'Q' THEN RETURN 'quarter'; END IF;
  IF f IN ('HH', 'HH12', 'HH24') THEN RETURN 'hour'; END IF;
  IF f = 'MI' THEN RETURN 'minute'; END IF;
  IF f IN ('D', 'DY', 'DAY') THEN RETURN 'sunday'; END IF;  -- weeks starting on Sunday
  IF f = 'IW' THEN RETURN 'week'; END IF;                   -- ISO weeks, from Monday
  IF f = 'WW' THEN RETURN 'yearweek'; END IF;               -- weeks from the first day of the year
  IF f = 'W' THEN RETURN 'monthweek'; END IF;               -- weeks from the first day of the month
  PERFORM oradb.raise(1898, 'too many precision specifiers', fmt, '22007');
  RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION oradb.ora_trunc_date(d timestamp, fmt text DEFAULT '') RETURNS timestamp IMMUTABLE LANGUAGE plpgsql AS $$
DECLARE
  u text := oradb.ora_date_unit(fmt);
BEGIN
  IF d IS NULL THEN RETURN NULL; END IF;
  IF u = 'sunday' THEN RETURN date_trunc('day', d) - extract(dow FROM d)::int * interval '1 day'; END IF;
  IF u = 'yearweek' THEN RETURN date_trunc('day', d) - ((d::date - date_trunc('year', d)::date) % 7) * interval '1 day'; END IF;
  IF u = 'monthweek' THEN RETURN date_trunc('day', d) - ((d::date - date_trunc('month', d)::date) % 7) * interval '1 day'; END IF;
  RETURN date_trunc(u, d);
END $$;

-- Oracle's ROUND of a date: the day rounds up at noon, the month from the 16th, the year from
-- July 1st, the quarter from the 16th of its second month, a week from the middle of its fourth day.
CREATE OR REPLACE FUNCTION oradb.ora_round_date(d timestamp, fmt text DEFAULT NULL) RETURNS timestamp IMMUTABLE LANGUAGE plpgsql AS $$
DECLARE
  u text := oradb.ora_date_unit(fmt);
  start timestamp;
  in_quarter int;
BEGIN
  IF d IS NULL THEN RETURN NULL; END IF;
  IF u = 'day' THEN RETURN date_trunc('day', d + interval '12 hours'); END IF;
  IF u = 'hour' THEN RETURN date_trunc('hour', d + interval '30 minutes'); END IF;
  IF u = 'minute' THEN RETURN date_trunc('minute', d + interval '30 seconds'); END IF;
  start := oradb.ora_trunc_date(d, fmt);
  IF u = 'month' THEN
    RETURN start + CASE WHEN extract(day FROM d) >= 16 THEN interval '1 month' ELSE interval '0' END;
  END IF;
  IF u = 'year' THEN
    RETURN start + CASE WHEN extract(month FROM d) >= 7 THEN interval '1 year' ELSE interval '0' END;
  END IF;
  IF u = 'quarter' THEN
    in_quarter := (extract(month FROM d)::int - 1) % 3;
    RETURN start + CASE WHEN in_quarter = 2 OR (in_quarter = 1 AND extract(day FROM d) >= 16) THEN interval '3 months' ELSE interval '0' END;
  END IF;
  RETURN start + CASE WHEN d - start >= interval '3 days 12 hours' THEN interval '7 days' ELSE interval '0' END;
END $$;

CREATE OR REPLACE FUNCTION oradb.ora_last_day(d timestamp) RETURNS timestamp IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT date_trunc('month', d) + interval '1 month' - interval '1 day' + (d - date_trunc('day', d))
$$;

-- The last day of a month stays the last day of the target month.
CREATE OR REPLACE FUNCTION oradb.ora_add_months(d timestamp, months numeric) RETURNS timestamp IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT CASE WHEN d::date = oradb.ora_last_day(d)::date
              THEN oradb.ora_last_day(d + trunc(months)::int * interval '1 month')
              ELSE d + trunc(months)::int * interval '1 month' END
$$;

CREATE OR REPLACE FUNCTION oradb.ora_months_between(a timestamp, b timestamp) RETURNS numeric IMMUTABLE STRICT LANGUAGE plpgsql AS $$
DECLARE
  months numeric := (extract(year FROM a) - extract(year FROM b)) * 12 + extract(month FROM a) - extract(month FROM b);
  da int := extract(day FROM a);
  db int := extract(day FROM b);
  both_last boolean := a::date = oradb.ora_last_day(a)::date AND b::date = oradb.ora_last_day(b)::date;
BEGIN
  IF da <> db AND NOT both_last THEN
    months := months + (extract(epoch FROM a - date_trunc('day', a)) - extract(epoch FROM b - date_trunc('day', b))) / 86400 / 31
                     + (da - db)::numeric / 31;
  END IF;
  RETURN oradb.round15(months);
END $$;

-- ---------------------------------------------------------------- format models

-- Date model elements, tried in this order at each position of a model.
CREATE OR REPLACE FUNCTION oradb.date_elements() RETURNS text[] IMMUTABLE LANGUAGE sql AS $$
  SELECT ARRAY['YYYY', 'RRRR', 'SSSSS', 'MONTH', 'HH24', 'HH12', 'YY', 'RR', 'MM', 'MON', 'DDD', 'DD',
               'DAY', 'DY', 'D', 'HH', 'MI', 'SS', 'AM', 'PM', 'A.M.', 'P.M.', 'FM', 'J']
$$;

-- A month or day name in the letter case of its element: "Mon" gives "Mar", "mon" "mar".
CREATE OR REPLACE FUNCTION oradb.name_case(word text, tok text) RETURNS text IMMUTABLE LANGUAGE sql AS $$
  SELECT CASE WHEN length(tok) > 1 AND substr(tok, 1, 1) ~ '[[:upper:]]' AND substr(tok, 2, 1) ~ '[[:lower:]]'
              THEN left(word, 1) || lower(substr(word, 2))
              WHEN substr(tok, 1, 1) ~ '[[:lower:]]' THEN lower(word)
              ELSE word END
$$;

CREATE OR REPLACE FUNCTION oradb.format_date(d timestamp, model text) RETURNS text IMMUTABLE LANGUAGE plpgsql AS $$
DECLARE
  months constant text[] := ARRAY['JANUARY', 'FEBRUARY', 'MARCH', 'APRIL', 'MAY', 'JUNE', 'JULY', 'AUGUST',
                                  'SEPTEMBER', 'OCTOBER', 'NOVEMBER', 'DECEMBER'];
  days constant text[] := ARRAY['SUNDAY', 'MONDAY', 'TUESDAY', 'WEDNESDAY', 'THURSDAY', 'FRIDAY', 'SATURDAY'];
  elems constant text[] := oradb.date_elements();
  up text := upper(model);
  n int := length(model);
  o text := '';
  fm boolean := false;
  i int := 1;
  e int;
  el text;
  tok text;
  matched boolean;
  yr int := extract(year FROM d);
  mo int := extract(month FROM d);
  dy int := extract(day FROM d);
  hr int := extract(hour FROM d);
  mi int := extract(minute FROM d);
  se int := floor(extract(second FROM d));
  dow int := extract(dow FROM d);
  w text;
BEGIN
  -- the common numeric models print the same with the server's own to_char
  IF model ~ '^(YYYY|YY|MM|DD|HH24|MI|SS|[-/:. ])*$' THEN
    RETURN pg_catalog.to_char(date_trunc('second', d), model);
  END IF;
  WHILE i <= n LOOP
    IF substr(model, i, 1) = '"' THEN
      e := position('"' IN substr(model, i + 1));
      e := CASE WHEN e = 0 THEN n + 1 ELSE i + e END;
      o := o || substr(model, i + 1, e - i - 1);
      i := e + 1;
      CONTINUE;
    END IF;
    matched := false;
    FOREACH el IN ARRAY elems LOOP
      IF substr(up, i, length(el)) = el THEN
        tok := substr(model, i, length(el));
        i := i + length(el);
        matched := true;
        IF el = 'FM' THEN fm := NOT fm;
        ELSIF el IN ('YYYY', 'RRRR') THEN o := o || CASE WHEN fm THEN yr::text ELSE lpad(yr::text, greatest(4, length(yr::text)), '0') END;
        ELSIF el IN ('YY', 'RR') THEN o := o || CASE WHEN fm THEN (yr % 100)::text ELSE lpad((yr % 100)::text, 2, '0') END;
        ELSIF el = 'MM' THEN o := o || CASE WHEN fm THEN mo::text ELSE lpad(mo::text, 2, '0') END;
        ELSIF el = 'MONTH' THEN
          w := months[mo];
          o := o || oradb.name_case(CASE WHEN fm THEN w ELSE rpad(w, 9) END, tok);
        ELSIF el = 'MON' THEN o := o || oradb.name_case(left(months[mo], 3), tok);
        ELSIF el = 'DDD' THEN
          o := o || CASE WHEN fm THEN extract(doy FROM d)::int::text ELSE lpad(extract(doy FROM d)::int::text, 3, '0') END;
        ELSIF el = 'DD' THEN o := o || CASE WHEN fm THEN dy::text ELSE lpad(dy::text, 2, '0') END;
        ELSIF el = 'DAY' THEN
          w := days[dow + 1];
          o := o || oradb.name_case(CASE WHEN fm THEN w ELSE rpad(w, 9) END, tok);
        ELSIF el = 'DY' THEN o := o || oradb.name_case(left(days[dow + 1], 3), tok);
        ELSIF el = 'D' THEN o := o || (dow + 1)::text;
        ELSIF el = 'HH24' THEN o := o || CASE WHEN fm THEN hr::text ELSE lpad(hr::text, 2, '0') END;
        ELSIF el IN ('HH', 'HH12') THEN
          w := (CASE WHEN hr % 12 = 0 THEN 12 ELSE hr % 12 END)::text;
          o := o || CASE WHEN fm THEN w ELSE lpad(w, 2, '0') END;
        ELSIF el = 'MI' THEN o := o || CASE WHEN fm THEN mi::text ELSE lpad(mi::text, 2, '0') END;
        ELSIF el = 'SSSSS' THEN
          w := (hr * 3600 + mi * 60 + se)::text;
          o := o || CASE WHEN fm THEN w ELSE lpad(w, 5, '0') END;
        ELSIF el = 'SS' THEN o := o || CASE WHEN fm THEN se::text ELSE lpad(se::text, 2, '0') END;
        ELSIF el IN ('AM', 'PM') THEN o := o || CASE WHEN hr < 12 THEN 'AM' ELSE 'PM' END;
        ELSIF el IN ('A.M.', 'P.M.') THEN o := o || CASE WHEN hr < 12 THEN 'A.M.' ELSE 'P.M.' END;
        ELSIF el = 'J' THEN o := o || (d::date - date '1899-12-30' + 2415019)::text;
        END IF;
        EXIT;
      END IF;
    END LOOP;
    CONTINUE WHEN matched;
    IF substr(model, i, 1) ~ '[[:alnum:]]' THEN
      PERFORM oradb.raise(1821, 'date format not recognized', model, '22007');
    END IF;
    o := o || substr(model, i, 1);
    i := i + 1;
  END LOOP;
  RETURN o;
END $$;

-- Text to date by a model; NULL when the text does not match it (the caller raises ORA-01861).
-- Separators match any punctuation; the text may end early (the time defaults to midnight).
CREATE OR REPLACE FUNCTION oradb.parse_date(txt_in text, model text) RETURNS timestamp STABLE LANGUAGE plpgsql AS $$
DECLARE
  months constant text[] := ARRAY['JANUARY', 'FEBRUARY', 'MARCH', 'APRIL', 'MAY', 'JUNE', 'JULY', 'AUGUST',
                                  'SEPTEMBER', 'OCTOBER', 'NOVEMBER', 'DECEMBER'];
  elems constant text[] := oradb.date_elements();
  txt text := btrim(txt_in, E' \t\r\n');
  up text := upper(model);
  tlen int := length(txt);
  n int := length(model);
  yr int := 1; mo int := 0; dy int := 1; hr int := 0; mi int := 0; se int := 0;
  pm boolean := false; ampm boolean := false; year_set boolean := false;
  i int := 1;
  p int := 1;
  e int;
  el text;
  matched boolean;
  ok boolean;
  digits text;
  m int;
  v int;
BEGIN
  WHILE i <= n LOOP
    IF substr(model, i, 1) = '"' THEN
      e := position('"' IN substr(model, i + 1));
      e := CASE WHEN e = 0 THEN n + 1 ELSE i + e END;
      p := p + e - i - 1;
      i := e + 1;
      CONTINUE;
    END IF;
    matched := false;
    FOREACH el IN ARRAY elems LOOP
      CONTINUE WHEN substr(up, i, length(el)) <> el;
      i := i + length(el);
      matched := true;
      ok := true;
      EXIT WHEN el = 'FM';
      IF el IN ('YYYY', 'RRRR', 'YY', 'RR', 'MM', 'DD', 'HH24', 'HH', 'HH12', 'MI', 'SS') THEN
        digits := substring(substr(txt, p) FROM CASE WHEN el IN ('YYYY', 'RRRR') THEN '^[0-9]{1,4}' ELSE '^[0-9]{1,2}' END);
        IF digits IS NULL THEN RETURN NULL; END IF;
        p := p + length(digits);
        v := digits::int;
        IF el IN ('YYYY', 'RRRR') THEN
          yr := v + CASE WHEN length(digits) <= 2 THEN CASE WHEN v < 50 THEN 2000 ELSE 1900 END ELSE 0 END;
          year_set := true;
        ELSIF el IN ('YY', 'RR') THEN
          yr := v + CASE WHEN v < 50 THEN 2000 ELSE 1900 END;
          year_set := true;
        ELSIF el = 'MM' THEN mo := v;
        ELSIF el = 'DD' THEN dy := v;
        ELSIF el = 'HH24' THEN hr := v;
        ELSIF el IN ('HH', 'HH12') THEN hr := v; ampm := true;
        ELSIF el = 'MI' THEN mi := v;
        ELSE se := v;
        END IF;
      ELSIF el IN ('MON', 'MONTH') THEN
        ok := false;
        FOR m IN 1..12 LOOP
          IF starts_with(upper(substr(txt, p)), months[m]) THEN
            mo := m; p := p + length(months[m]); ok := true; EXIT;
          END IF;
          IF upper(substr(txt, p, 3)) = left(months[m], 3) THEN
            mo := m; p := p + 3; ok := true; EXIT;
          END IF;
        END LOOP;
      ELSIF el IN ('AM', 'PM') THEN
        pm := upper(substr(txt, p, 2)) = 'PM';
        ampm := true;
        p := p + 2;
      ELSE
        RETURN NULL;
      END IF;
      IF NOT ok THEN RETURN NULL; END IF;
      EXIT;
    END LOOP;
    CONTINUE WHEN matched;
    IF p <= tlen AND substr(txt, p, 1) !~ '[[:alnum:]]' THEN p := p + 1; END IF;
    i := i + 1;
    EXIT WHEN p > tlen;
  END LOOP;
  WHILE p <= tlen AND substr(txt, p, 1) ~ '\s' LOOP p := p + 1; END LOOP;
  IF p <= tlen THEN RETURN NULL; END IF;
  IF NOT year_set THEN yr := extract(year FROM current_date); END IF;
  IF mo = 0 THEN mo := extract(month FROM current_date); END IF;
  IF ampm THEN
    IF hr = 12 THEN hr := 0; END IF;
    IF pm THEN hr := hr + 12; END IF;
  END IF;
  IF mo < 1 OR mo > 12 THEN
    PERFORM oradb.raise(1843, 'not a valid month', txt, '22008');
  END IF;
  IF yr < 1 OR dy < 1 OR dy > extract(day FROM make_date(yr, mo, 1) + interval '1 month' - interval '1 day') THEN
    PERFORM oradb.raise(1839, 'date not valid for month specified', txt, '22008');
  END IF;
  IF hr > 23 OR mi > 59 OR se > 59 THEN
    PERFORM oradb.raise(1850, 'hour must be between 0 and 23', txt, '22008');
  END IF;
  RETURN make_timestamp(yr, mo, dy, hr, mi, se);
END $$;

-- The decimal and group characters of "NLS_NUMERIC_CHARACTERS = ',.'".
CREATE OR REPLACE FUNCTION oradb.numeric_characters(param text) RETURNS text IMMUTABLE LANGUAGE plpgsql AS $$
DECLARE
  m text[] := regexp_match(param, '^\s*NLS_NUMERIC_CHARACTERS\s*=\s*''(.)(.)''\s*$', 'i');
BEGIN
  IF m IS NULL OR m[1] = m[2] OR m[1] ~ '[0-9+<>-]' OR m[2] ~ '[0-9+<>-]' THEN
    PERFORM oradb.raise(12702, 'invalid NLS parameter string used in SQL function', param, '22023');
  END IF;
  RETURN m[1] || m[2];
END $$;

-- A number by a mask of 9, 0, the decimal point (. or D), group separators (, or G) and FM.
CREATE OR REPLACE FUNCTION oradb.format_number(v numeric, model_in text, nls text) RETURNS text IMMUTABLE LANGUAGE plpgsql AS $$
DECLARE
  model text := upper(model_in);
  fm boolean := starts_with(upper(model_in), 'FM');
  decimal_char text;
  dot int;
  int_part text;
  frac_part text;
  decimals int;
  rounded numeric;
  digits text;
  int_digits text;
  frac_digits text;
  out_int text := '';
  o text;
  k int;
  min_digits int := 0;
  digit_slots int;
  slots int := 0;
  ch text;
  i int;
  first_non_space int;
BEGIN
  IF fm THEN model := substr(model, 3); END IF;
  decimal_char := CASE WHEN position('D' IN model) > 0 THEN substr(nls, 1, 1) ELSE '.' END;
  model := replace(model, 'D', '.');
  dot := position('.' IN model);
  int_part := CASE WHEN dot = 0 THEN model ELSE left(model, dot - 1) END;
  frac_part := CASE WHEN dot = 0 THEN '' ELSE substr(model, dot + 1) END;
  decimals := length(frac_part);
  rounded := round(abs(v) * power(10::numeric, decimals));
  digits := trunc(rounded)::text;
  IF length(digits) < decimals + 1 THEN digits := lpad(digits, decimals + 1, '0'); END IF;
  int_digits := left(digits, length(digits) - decimals);
  frac_digits := right(digits, decimals);
  FOR i IN 1..length(int_part) LOOP
    IF substr(int_part, i, 1) = '0' THEN min_digits := length(int_part) - i + 1; EXIT; END IF;
  END LOOP;
  digit_slots := length(int_part) - length(replace(replace(int_part, '9', ''), '0', ''));
  IF length(int_digits) > digit_slots AND int_digits <> '0' THEN
    RETURN repeat('#', length(model) + 1);
  END IF;
  k := length(int_digits);
  FOR i IN REVERSE length(int_part)..1 LOOP
    ch := substr(int_part, i, 1);
    IF ch IN ('9', '0') THEN
      slots := slots + 1;
      IF k >= 1 AND NOT (k = 1 AND int_digits = '0' AND slots > min_digits AND decimals > 0) THEN
        out_int := substr(int_digits, k, 1) || out_int;
        k := k - 1;
      ELSIF slots <= min_digits THEN out_int := '0' || out_int;
      ELSIF NOT fm THEN out_int := ' ' || out_int;
      END IF;
    ELSIF ch IN (',', 'G') THEN
      IF k >= 1 THEN out_int := CASE WHEN ch = 'G' THEN substr(nls, 2, 1) ELSE ',' END || out_int;
      ELSIF NOT fm THEN out_int := ' ' || out_int;
      END IF;
    END IF;
  END LOOP;
  o := out_int;
  IF decimals > 0 THEN o := o || decimal_char || frac_digits; END IF;
  IF fm AND decimals > 0 AND right(frac_part, 1) = '9' THEN o := rtrim(o, '0'); END IF;
  IF v < 0 AND rounded <> 0 THEN
    first_non_space := length(o) - length(ltrim(o, ' '));
    o := left(o, first_non_space) || '-' || substr(o, first_non_space + 1);
  ELSIF NOT fm THEN
    o := ' ' || o;
  END IF;
  RETURN CASE WHEN fm THEN btrim(o, E' \t\r\n') ELSE o END;
END $$;

-- ---------------------------------------------------------------- conversions

CREATE OR REPLACE FUNCTION oradb.ora_to_char_date(d timestamp, fmt text DEFAULT NULL) RETURNS text STABLE LANGUAGE sql AS $$
  SELECT nullif(oradb.format_date(d, coalesce(nullif(fmt, ''), oradb.nls_date_format())), '')
$$;
CREATE OR REPLACE FUNCTION oradb.ora_text(v timestamp) RETURNS text STABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_to_char_date(v)
$$;

CREATE OR REPLACE FUNCTION oradb.ora_to_char_num(v text) RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT nullif(v, '')
$$;
CREATE OR REPLACE FUNCTION oradb.ora_to_char_num(v numeric, fmt text DEFAULT NULL) RETURNS text STABLE LANGUAGE sql AS $$
  SELECT CASE WHEN v IS NULL THEN NULL
              WHEN fmt IS NULL OR fmt = '' THEN replace(oradb.ora_text(v), '.', left(oradb.nls_numeric_characters(), 1))
              ELSE nullif(oradb.format_number(v, fmt, oradb.nls_numeric_characters()), '') END
$$;
-- with an explicit NLS_NUMERIC_CHARACTERS argument
CREATE OR REPLACE FUNCTION oradb.ora_to_char_num(v numeric, fmt text, nls text) RETURNS text IMMUTABLE LANGUAGE plpgsql AS $$
DECLARE
  chars text;
BEGIN
  IF v IS NULL OR nls IS NULL OR nls = '' THEN RETURN NULL; END IF;
  chars := oradb.numeric_characters(nls);
  IF fmt IS NULL OR fmt = '' THEN RETURN replace(oradb.ora_text(v), '.', left(chars, 1)); END IF;
  RETURN nullif(oradb.format_number(v, fmt, chars), '');
END $$;

CREATE OR REPLACE FUNCTION oradb.ora_to_date(t text, fmt text DEFAULT NULL) RETURNS timestamp STABLE LANGUAGE plpgsql AS $$
DECLARE
  model text := coalesce(nullif(fmt, ''), oradb.nls_date_format());
  d timestamp;
BEGIN
  IF t IS NULL OR t = '' THEN RETURN NULL; END IF;
  d := oradb.parse_date(t, model);
  IF d IS NULL THEN
    PERFORM oradb.raise(1861, 'literal does not match format string', t || ' / ' || model, '22007');
  END IF;
  RETURN d;
END $$;
CREATE OR REPLACE FUNCTION oradb.ora_to_date(d timestamp, fmt text DEFAULT NULL) RETURNS timestamp IMMUTABLE LANGUAGE sql AS $$
  SELECT d
$$;
-- a day number (days since 30/12/1899, the time as fraction), as the screens compute dates
CREATE OR REPLACE FUNCTION oradb.ora_to_date(days numeric, fmt text DEFAULT NULL) RETURNS timestamp IMMUTABLE LANGUAGE sql AS $$
  SELECT oradb.ora_date_add(timestamp '1899-12-30', days)
$$;

CREATE OR REPLACE FUNCTION oradb.ora_to_number(t text) RETURNS numeric IMMUTABLE LANGUAGE plpgsql AS $$
DECLARE
  s text := btrim(t, E' \t\r\n');
BEGIN
  IF s IS NULL OR s = '' THEN RETURN NULL; END IF;
  IF s !~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$' THEN
    PERFORM oradb.raise(1722, 'invalid number', s, '22P02');
  END IF;
  RETURN s::numeric;
END $$;
CREATE OR REPLACE FUNCTION oradb.ora_to_number(v numeric) RETURNS numeric IMMUTABLE LANGUAGE sql AS $$
  SELECT v
$$;

-- ---------------------------------------------------------------- text

CREATE OR REPLACE FUNCTION oradb.ora_substr(s text, pos numeric, len numeric) RETURNS text IMMUTABLE STRICT LANGUAGE plpgsql AS $$
DECLARE
  n int := length(s);
  p bigint := trunc(pos);
  l bigint := trunc(len);
BEGIN
  IF p = 0 THEN p := 1; END IF;
  IF p < 0 THEN p := n + p + 1; END IF;
  IF p < 1 OR p > n OR l < 1 THEN RETURN NULL; END IF;
  RETURN nullif(substr(s, p::int, least(l, n)::int), '');
END $$;

CREATE OR REPLACE FUNCTION oradb.ora_substr(s text, pos numeric) RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_substr(s, pos, length(s))
$$;

-- INSTR: position of the occ-th occurrence from pos (backwards from the end when pos < 0), 0 if none.
CREATE OR REPLACE FUNCTION oradb.ora_instr(s text, sub text, pos numeric DEFAULT 1, occ numeric DEFAULT 1) RETURNS numeric IMMUTABLE STRICT LANGUAGE plpgsql AS $$
DECLARE
  n int := length(s);
  sl int := length(sub);
  p int := pos::int;
  o int := occ::int;
  found int := 0;
  f int;
  c int;
  k int;
BEGIN
  IF s = '' OR sub = '' THEN RETURN NULL; END IF;
  IF o < 1 THEN
    PERFORM oradb.raise(1428, format('argument ''%s'' is out of range', o), NULL, '22003');
  END IF;
  IF p > 0 THEN
    f := p;
    FOR k IN 1..o LOOP
      c := strpos(substr(s, f), sub);
      IF c = 0 THEN RETURN 0; END IF;
      found := f + c - 1;
      f := found + 1;
    END LOOP;
    RETURN found;
  ELSIF p < 0 THEN
    f := n + p + 1;  -- 1-based start of the backward search
    IF f < 1 THEN RETURN 0; END IF;
    FOR k IN 1..o LOOP
      c := least(f, n - sl + 1);
      WHILE c >= 1 AND substr(s, c, sl) <> sub LOOP c := c - 1; END LOOP;
      IF c < 1 THEN RETURN 0; END IF;
      found := c;
      f := c - 1;
      IF f < 1 AND k < o THEN RETURN 0; END IF;
    END LOOP;
    RETURN found;
  END IF;
  RETURN 0;
END $$;

CREATE OR REPLACE FUNCTION oradb.ora_length(s text) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT nullif(length(s), 0)
$$;
CREATE OR REPLACE FUNCTION oradb.ora_upper(s text) RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$ SELECT nullif(upper(s), '') $$;
CREATE OR REPLACE FUNCTION oradb.ora_lower(s text) RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$ SELECT nullif(lower(s), '') $$;
CREATE OR REPLACE FUNCTION oradb.ora_initcap(s text) RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$ SELECT nullif(initcap(s), '') $$;
CREATE OR REPLACE FUNCTION oradb.ora_trim(s text, chars text DEFAULT ' ') RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT nullif(btrim(s, chars), '')
$$;
CREATE OR REPLACE FUNCTION oradb.ora_ltrim(s text, chars text DEFAULT ' ') RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT nullif(ltrim(s, chars), '')
$$;
CREATE OR REPLACE FUNCTION oradb.ora_rtrim(s text, chars text DEFAULT ' ') RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT nullif(rtrim(s, chars), '')
$$;

-- LPAD/RPAD: a longer text is cut to the length; the length is capped at the text limit.
CREATE OR REPLACE FUNCTION oradb.ora_lpad(s text, len numeric, fill text DEFAULT ' ') RETURNS text STABLE STRICT LANGUAGE sql AS $$
  SELECT CASE WHEN fill = '' OR trunc(len) <= 0 THEN NULL
              ELSE nullif(lpad(s, least(trunc(len), oradb.text_limit())::int, fill), '') END
$$;
CREATE OR REPLACE FUNCTION oradb.ora_rpad(s text, len numeric, fill text DEFAULT ' ') RETURNS text STABLE STRICT LANGUAGE sql AS $$
  SELECT CASE WHEN fill = '' OR trunc(len) <= 0 THEN NULL
              ELSE nullif(rpad(s, least(trunc(len), oradb.text_limit())::int, fill), '') END
$$;

CREATE OR REPLACE FUNCTION oradb.ora_replace(s text, search text, replacement text DEFAULT NULL) RETURNS text STABLE LANGUAGE plpgsql AS $$
DECLARE
  r text;
BEGIN
  IF s IS NULL OR s = '' THEN RETURN NULL; END IF;
  IF search IS NULL OR search = '' THEN RETURN s; END IF;
  r := replace(s, search, coalesce(replacement, ''));
  IF octet_length(r) > oradb.text_limit() THEN
    PERFORM oradb.raise(1489, 'result of string concatenation is too long',
                        format('%s characters, limit %s bytes', length(r), oradb.text_limit()), '22001');
  END IF;
  RETURN nullif(r, '');
END $$;

CREATE OR REPLACE FUNCTION oradb.ora_translate(s text, from_chars text, to_chars text) RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT CASE WHEN from_chars = '' OR to_chars = '' THEN NULL ELSE nullif(translate(s, from_chars, to_chars), '') END
$$;
CREATE OR REPLACE FUNCTION oradb.ora_chr(n numeric) RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$ SELECT chr(trunc(n)::int) $$;
CREATE OR REPLACE FUNCTION oradb.ora_ascii(s text) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT CASE WHEN s = '' THEN NULL ELSE ascii(s) END
$$;

-- ---------------------------------------------------------------- Oracle's names

CREATE OR REPLACE FUNCTION oradb.nvl(a anycompatible, b anycompatible) RETURNS anycompatible IMMUTABLE LANGUAGE sql AS $$
  SELECT CASE WHEN a IS NULL OR a::text = '' THEN b ELSE a END
$$;
CREATE OR REPLACE FUNCTION oradb.nvl2(a anyelement, b anycompatible, c anycompatible) RETURNS anycompatible IMMUTABLE LANGUAGE sql AS $$
  SELECT CASE WHEN a IS NULL OR a::text = '' THEN c ELSE b END
$$;

-- DECODE(x, s1, r1, ..., sn, rn [, default]) for up to 30 pairs: x and the searches are a number,
-- a text or a date, the results share one type; NULL matches NULL.
DO $$
DECLARE
  n int;
  t text;
  args text;
  body text;
BEGIN
  FOREACH t IN ARRAY ARRAY['numeric', 'text', 'timestamp'] LOOP
    FOR n IN 1..30 LOOP
      args := 'x ' || t;
      body := 'SELECT oradb.empty_null(CASE';
      FOR i IN 1..n LOOP
        args := args || format(', s%s %s, r%s anycompatible', i, t, i);
        body := body || format(' WHEN oradb.decode_matches(x, s%s) THEN r%s', i, i);
      END LOOP;
      EXECUTE format('CREATE OR REPLACE FUNCTION oradb.decode(%s) RETURNS anycompatible IMMUTABLE LANGUAGE sql AS %L',
                     args, body || ' END)');
      EXECUTE format('CREATE OR REPLACE FUNCTION oradb.decode(%s, otherwise anycompatible) RETURNS anycompatible IMMUTABLE LANGUAGE sql AS %L',
                     args, body || ' ELSE otherwise END)');
    END LOOP;
  END LOOP;
END $$;

CREATE OR REPLACE FUNCTION oradb.to_char(d timestamp, fmt text DEFAULT NULL) RETURNS text STABLE LANGUAGE sql AS $$
  SELECT oradb.ora_to_char_date(d, fmt)
$$;
CREATE OR REPLACE FUNCTION oradb.to_char(v numeric, fmt text DEFAULT NULL) RETURNS text STABLE LANGUAGE sql AS $$
  SELECT oradb.ora_to_char_num(v, fmt)
$$;
CREATE OR REPLACE FUNCTION oradb.to_char(v numeric, fmt text, nls text) RETURNS text IMMUTABLE LANGUAGE sql AS $$
  SELECT oradb.ora_to_char_num(v, fmt, nls)
$$;
CREATE OR REPLACE FUNCTION oradb.to_char(v text) RETURNS text IMMUTABLE LANGUAGE sql AS $$
  SELECT nullif(v, '')
$$;
CREATE OR REPLACE FUNCTION oradb.to_date(t text, fmt text DEFAULT NULL) RETURNS timestamp STABLE LANGUAGE sql AS $$
  SELECT oradb.ora_to_date(t, fmt)
$$;
CREATE OR REPLACE FUNCTION oradb.to_number(t text) RETURNS numeric IMMUTABLE LANGUAGE sql AS $$
  SELECT oradb.ora_to_number(t)
$$;
CREATE OR REPLACE FUNCTION oradb.to_number(v numeric) RETURNS numeric IMMUTABLE LANGUAGE sql AS $$
  SELECT v
$$;
CREATE OR REPLACE FUNCTION oradb.trunc(d timestamp, fmt text DEFAULT '') RETURNS timestamp IMMUTABLE LANGUAGE sql AS $$
  SELECT oradb.ora_trunc_date(d, fmt)
$$;
CREATE OR REPLACE FUNCTION oradb.trunc(n numeric, places numeric DEFAULT 0) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_trunc_num(n, places)
$$;
CREATE OR REPLACE FUNCTION oradb.round(d timestamp, fmt text DEFAULT NULL) RETURNS timestamp IMMUTABLE LANGUAGE sql AS $$
  SELECT oradb.ora_round_date(d, fmt)
$$;
CREATE OR REPLACE FUNCTION oradb.round(n numeric, places numeric DEFAULT 0) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_round_num(n, places)
$$;
CREATE OR REPLACE FUNCTION oradb.substr(s text, pos numeric) RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_substr(s, pos)
$$;
CREATE OR REPLACE FUNCTION oradb.substr(s text, pos numeric, len numeric) RETURNS text IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_substr(s, pos, len)
$$;
CREATE OR REPLACE FUNCTION oradb.instr(s text, sub text, pos numeric DEFAULT 1, occ numeric DEFAULT 1) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_instr(s, sub, pos, occ)
$$;
CREATE OR REPLACE FUNCTION oradb.length(s text) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_length(s)
$$;
CREATE OR REPLACE FUNCTION oradb.lpad(s text, len numeric, fill text DEFAULT ' ') RETURNS text STABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_lpad(s, len, fill)
$$;
CREATE OR REPLACE FUNCTION oradb.rpad(s text, len numeric, fill text DEFAULT ' ') RETURNS text STABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_rpad(s, len, fill)
$$;
CREATE OR REPLACE FUNCTION oradb.last_day(d timestamp) RETURNS timestamp IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_last_day(d)
$$;
CREATE OR REPLACE FUNCTION oradb.add_months(d timestamp, months numeric) RETURNS timestamp IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_add_months(d, months)
$$;
CREATE OR REPLACE FUNCTION oradb.months_between(a timestamp, b timestamp) RETURNS numeric IMMUTABLE STRICT LANGUAGE sql AS $$
  SELECT oradb.ora_months_between(a, b)
$$;
