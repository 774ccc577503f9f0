-- Settings of the psql session that loads the database: quiet, and no statement of it (passwords
-- included) in the server log, whatever the log settings.
\set ON_ERROR_STOP 1
\set QUIET 1
SET client_min_messages = warning;
SET log_statement = 'none';
SET log_min_error_statement = panic;
SET log_min_duration_statement = -1;
