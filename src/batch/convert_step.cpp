#include "batch/convert_step.h"

#include "batch/interrupt_watcher.h"
#include "batch/texts.h"
#include "core/settings.h"
#include "export/converter_command.h"
#include "export/converter_dialog_model.h"
#include "export/run_and_wait.h"
#include "export/run_seams.h"

#include <QCoreApplication>

namespace {

// Nothing to keep responsive: the wait only polls.
class NoEvents : public EventPump {
public:
    void yield() override {}
};

} // namespace

QString runStoredConversion(const Settings &settings, const QString &csvFile, bool &interrupted)
{
    Settings withConverter = settings;
    withConverter.converterPath = QCoreApplication::applicationDirPath() + QStringLiteral("/sheetconv");
    const ConverterCommand command = converterCommand(withConverter, csvFile);
    NoEvents events;
    const ProcessOutcome outcome = RunAndWait(command.program, command.arguments, events, &InterruptWatcher::interrupted);
    // A terminal's Ctrl-C reaches sheetconv as well, which may end before the wait sees the signal.
    interrupted = outcome.stopped || InterruptWatcher::interrupted();
    if (interrupted)
        return texts::interrupted();
    return outcome.succeeded() ? QString() : converterFailure(outcome, command.program);
}
