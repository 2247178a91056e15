#include "support/connected_app.h"

ConnectedApp::ConnectedApp(const Backend &backend)
{
    app.odbc.Odbc_Open();
    app.settings.connectionString = backend.connectionString;
    if (app.odbc.Odbc_Connect(app.settings) != 0)
        qFatal("cannot connect to the %s test database", qPrintable(backend.name));
}
