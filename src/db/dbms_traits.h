#pragma once

class OdbcSession;

// SQLite has no date type: it keeps dates as ISO text ("2024-05-01") and
// compares them as text, so a date written any other way matches wrongly
// without an error. True when the connected database is SQLite.
bool keepsDatesAsIsoText(OdbcSession &session);

// True when the connected database keeps a backslash in '…' as it stands:
// SQLite, and PostgreSQL, whose strings follow the standard. MariaDB and any
// database not known here may read it as an escape.
bool stringsKeepBackslashes(OdbcSession &session);
