#pragma once

#include "common/connection_place.h"

// The data sources' entries (odbc.ini, the user's and then the system's) and
// the registered drivers (odbcinst.ini), as the drivers themselves read them.
connection_place::OdbcIni odbcIni();
