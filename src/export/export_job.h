#pragma once

#include "export/csv_export.h"

struct AppState;
class RunControl;
struct RunSeams;

// One export: the statement, the CSV file it goes to and the options, run on
// the program's session. torvel-batch runs it where it is called, and its
// interrupt watcher stops it; the designer runs it on a thread of its own
// (BackgroundWork), so that its windows paint and answer while the server
// works, and the progress window's cancel and the close box stop it.
class ExportJob {
public:
    ExportJob(AppState &app, ExportRequest request);

    // On a worker thread when the seams carry a RunControl, else on this
    // thread. Every failure has shown its message when this returns.
    ExportResult run(RunSeams &seams);

private:
    ExportResult runHere(RunSeams &seams);
    ExportResult runInBackground(RunSeams &seams, RunControl &control);

    AppState &m_app;
    ExportRequest m_request;
};

// After a run that left its connection to the driver: connects again with
// the connection string in use, on a worker thread, as the data source
// dialog's close does (texts::reconnectFailed() when it fails).
void reconnectAfterDiscard(AppState &app, RunControl &control);
