-- Oracle functions that the windows' statements use with Oracle's results. They live in the
-- schema korbe_compat, which only its owner writes and which the database's search_path lists
-- after public (korbe.configura_banco), so statements call them unqualified, exactly as written
-- for Oracle; the server's own routines call them qualified, under a pinned search_path:
--   TO_CHAR(n, fmt, 'NLS_NUMERIC_CHARACTERS='',.''')   (the two-argument TO_CHAR is PostgreSQL's own)
--   TO_CHAR(x)   (a text or a number as text: the band filter of the label run compares so)
--   MONTHS_BETWEEN(d1, d2)

-- TO_CHAR of a number with an NLS parameter. In the format, D and G are the decimal and group
-- characters named by NLS_NUMERIC_CHARACTERS; "." and "," stay literal, as in Oracle (which does
-- not let the two styles meet in one format). Without the parameter, D is "." and G is ",".
-- As Oracle's: an empty format is null and gives null; a value too wide for the format gives
-- nothing but "#", one for each character of the format (FM aside) plus one for the sign.
CREATE FUNCTION korbe_compat.to_char(p_valor numeric, p_formato text, p_nls text)
RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE
SET lc_numeric = 'C'
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_caracteres text[];
    v_decimal    text := '.';
    v_grupo      text := ',';
    v_texto      text;
BEGIN
    IF p_formato = '' THEN
        RETURN NULL;
    END IF;
    v_texto := pg_catalog.to_char(p_valor, p_formato);
    IF pg_catalog.strpos(v_texto, '#') > 0 THEN
        RETURN pg_catalog.repeat('#', pg_catalog.length(pg_catalog.regexp_replace(p_formato, '^FM', '', 'i')) + 1);
    END IF;
    v_caracteres := pg_catalog.regexp_match(coalesce(p_nls, ''),
                                            'NLS_NUMERIC_CHARACTERS\s*=\s*''(.)(.)''', 'i');
    IF v_caracteres IS NOT NULL THEN
        v_decimal := v_caracteres[1];
        v_grupo := v_caracteres[2];
    END IF;
    -- Only D and G (outside double-quoted text) follow the NLS characters.
    IF pg_catalog.regexp_replace(coalesce(p_formato, ''), '"[^"]*"', '', 'g') ~* '[dg]' THEN
        v_texto := pg_catalog.translate(v_texto, '.,', v_decimal || v_grupo);
    END IF;
    RETURN v_texto;
END
$$;

CREATE FUNCTION korbe_compat.to_char(p_valor double precision, p_formato text, p_nls text)
RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN korbe_compat.to_char(CAST(p_valor AS numeric), p_formato, p_nls);

-- Dates: the NLS parameter (a date language) changes nothing here; an empty format is null.
CREATE FUNCTION korbe_compat.to_char(p_valor timestamp, p_formato text, p_nls text)
RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE
RETURN pg_catalog.to_char(p_valor, NULLIF(p_formato, ''));

-- TO_CHAR with one argument: a text as it is, a number in its shortest form (1.50 gives "1.5").
CREATE FUNCTION korbe_compat.to_char(p_valor text)
RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN p_valor;

CREATE FUNCTION korbe_compat.to_char(p_valor numeric)
RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN CAST(pg_catalog.trim_scale(p_valor) AS text);

-- MONTHS_BETWEEN: whole months when both days are the same day of the month or both are the
-- last day of their months; otherwise the difference of days and times over a 31-day month.
CREATE FUNCTION korbe_compat.months_between(p_data1 timestamp, p_data2 timestamp)
RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_meses   numeric;
    v_dia1    numeric := extract(day FROM p_data1);
    v_dia2    numeric := extract(day FROM p_data2);
    v_ultimo1 boolean := p_data1::date = (date_trunc('month', p_data1) + interval '1 month - 1 day')::date;
    v_ultimo2 boolean := p_data2::date = (date_trunc('month', p_data2) + interval '1 month - 1 day')::date;
    v_segundos numeric;
BEGIN
    v_meses := (extract(year FROM p_data1) - extract(year FROM p_data2)) * 12
             + (extract(month FROM p_data1) - extract(month FROM p_data2));
    IF v_dia1 = v_dia2 OR (v_ultimo1 AND v_ultimo2) THEN
        RETURN v_meses;
    END IF;
    v_segundos := (v_dia1 - v_dia2) * 86400
                + extract(epoch FROM p_data1::time) - extract(epoch FROM p_data2::time);
    RETURN v_meses + v_segundos / (31 * 86400.0);
END
$$;
