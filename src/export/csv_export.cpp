#include "export/csv_export.h"

#include "common/codec.h"
#include "common/prompts.h"
#include "core/app_state.h"
#include "core/query_design.h"
#include "db/odbc_session.h"
#include "export/run_seams.h"
#include "export/texts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr qsizetype kFlushAt = 256 * 1024;

enum class QuoteDecision { NotAsked, Replace, Keep };

// Switches the screen saver off for as long as it lives, on every way out.
class ScreenSaverOff {
public:
    explicit ScreenSaverOff(ScreenSaver &saver) : m_saver(saver) { m_saver.setActive(false); }
    ~ScreenSaverOff() { m_saver.setActive(true); }
    ScreenSaverOff(const ScreenSaverOff &) = delete;
    ScreenSaverOff &operator=(const ScreenSaverOff &) = delete;

private:
    ScreenSaver &m_saver;
};

// The CSV file, written in large blocks into the file that replaces the name
// at the end; a failed write is remembered and reported once, with the
// system's reason as it was then. Fields are written straight into the block
// through a pointer: room() makes space, used() moves the end past what was
// written, lineDone() ends a line.
class CsvFile {
public:
    CsvFile(const QString &name, ReplacementFile::Link link) : m_file(name, link) {}
    bool open() { return m_file.open(); }
    QString openError() const { return m_file.errorString(); }
    char *room(qsizetype bytes)
    {
        if (m_used + bytes > m_size) {
            flush();
            if (bytes > m_size) {
                // A value larger than a block: a block of its size, left
                // uninitialised, since only what is written is ever read.
                m_block.reset(new char[size_t(bytes)]);
                m_size = bytes;
            }
        }
        return m_block.get() + m_used;
    }
    void used(const char *end) { m_used = end - m_block.get(); }
    void append(QByteArrayView bytes) { used(std::copy(bytes.begin(), bytes.end(), room(bytes.size()))); }
    void lineDone()
    {
        char *w = room(2);
        *w++ = '\r';
        *w++ = '\n';
        used(w);
        keepWritten();
        if (m_used >= kFlushAt)
            flush();
    }
    // What is written so far stays even when the program ends on a fatal error.
    void keepWritten() { m_kept = m_file.size() + m_used; }
    bool flush()
    {
        if (m_used > 0)
            m_file.write(m_block.get(), m_used);
        m_used = 0;
        return !m_file.failed();
    }
    // The rows written take the name; after a failed write the name keeps
    // the file it had.
    bool close()
    {
        if (m_file.isOpen()) {
            flush();
            m_file.commit();
        }
        return !m_file.failed();
    }
    // Written whole, but the name keeps what it held.
    void discard()
    {
        m_used = 0;
        m_file.discard();
    }
    qint64 written() const { return m_file.size() + m_used; }
    bool failed() const { return m_file.failed(); }
    const QString &errorString() const { return m_file.errorString(); }

private:
    // A fatal error or a signal ends the process at once, possibly in the
    // middle of a line: the name gets every complete line before it, and no
    // part of the broken one, which a long value may already have pushed to
    // the disk.
    void closeAtLastLine()
    {
        if (!m_file.isOpen())
            return;
        m_used = std::clamp<qsizetype>(m_kept - m_file.size(), 0, m_used);
        flush();
        if (m_file.size() > m_kept)
            m_file.truncate(m_kept);
        m_file.commit();
    }

    ReplacementFile m_file;
    qsizetype m_size = kFlushAt + 64 * 1024;
    std::unique_ptr<char[]> m_block{new char[size_t(m_size)]};
    qsizetype m_used = 0;
    qint64 m_kept = 0; // bytes up to the end of the last complete line
    AtFatalEnd m_closeAtFatalEnd{[this] { closeAtLastLine(); }};
};

// A value a spreadsheet would take for a formula when the file is opened
// directly (OWASP's list of leading characters).
bool readAsFormula(QByteArrayView value)
{
    if (value.isEmpty())
        return false;
    switch (value.front()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r':
        return true;
    default:
        return false;
    }
}

// The character types of a result column as the driver describes it
// (CHAR, VARCHAR, LONGVARCHAR and their wide forms).
bool isCharacterType(short sqlType)
{
    return sqlType == 1 || sqlType == 12 || sqlType == -1 || sqlType == -8 || sqlType == -9 || sqlType == -10;
}

QString quoteQuestion(QByteArrayView value)
{
    return texts::quoteInData() + u'\r' + texts::replaceQuoteQuestion() + u'\r'
           + codec::fromOdbc(value);
}

} // namespace

ExportResult runExport(AppState &app, RunSeams &seams, const ExportRequest &request, const std::atomic<bool> &cancelled)
{
    ExportResult outcome;
    OdbcSession &session = app.odbc;
    Prompts &prompts = app.prompts;
    auto withDetails = [](const QString &message, const DbError &error) { return message + u'\r' + odbcErrorText(error); };

    DbResult<Cursor> opened = session.openCursor();
    if (!opened.ok()) {
        prompts.showMessage(withDetails(texts::cursorNotOpened(), opened.error()));
        return outcome;
    }
    // The progress window comes before the statement runs: its cancel is the
    // only way out of a statement the server takes long over.
    seams.progress.show();
    seams.progress.setCount(0);
    seams.events.yield();
    Cursor &cursor = opened.value();
    // The export stops at the limit itself; the driver and the server are
    // told as well, so that they stop early instead of reading the rest.
    if (request.rowLimit > 0)
        cursor.limitRows(quint64(request.rowLimit));
    // A warning counts as a failure here.
    if (const DbStatus executed = cursor.execute(request.statement); !executed.clean()) {
        seams.events.yield();
        seams.progress.unload();
        if (cancelled) {
            // Cancelled while it ran: nothing to report.
            cursor.close();
            outcome.result = 9;
            return outcome;
        }
        prompts.showMessage(withDetails(texts::statementFailed(), executed.error()));
        cursor.close();
        return outcome;
    }

    CsvFile file(request.fileName, request.link);
    if (!file.open()) {
        seams.progress.unload();
        cursor.close(); // a driver with one active statement would refuse the next run
        prompts.showMessage(texts::csvNotOpened() + u'\r' + request.fileName + u'\r'
                            + file.openError());
        outcome.fileNotOpened = true;
        return outcome;
    }

    qint32 rowCount = 0;
    bool fetchFailed = false;
    codec::Replacements &replacedChars = codec::t_replacements;
    replacedChars = {};
    // The writer notes the field of the first "?"; the line is seen at the
    // line's end, so that a field costs one store.
    qint64 line = 1;
    auto notePlace = [&] {
        if (Q_UNLIKELY(replacedChars.count != 0) && outcome.firstReplaced.line == 0)
            outcome.firstReplaced = {line, replacedChars.firstField, replacedChars.first};
        ++line;
    };
    {
        ScreenSaverOff screenSaverOff(seams.screenSaver);
        file.append(csv_format::preamble(request.encoding));
        file.keepWritten();

        if (request.writeHeader) {
            const DbResult<short> columns = cursor.columnCount();
            if (!columns.status().clean())
                endProgram(prompts, texts::columnCountFailed());
            for (short column = 1; column <= columns.value(); ++column) {
                const DbResult<QString> name = cursor.columnName(column);
                if (!name.status().clean())
                    endProgram(prompts, texts::columnDescriptionFailed());
                const QByteArray utf8 = codec::toOdbc(name.value());
                char *w = file.room(csv_format::fieldRoom(utf8) + 1);
                if (column > 1)
                    *w++ = ',';
                replacedChars.field = column;
                file.used(csv_format::writeField(w, utf8, false, request.encoding));
            }
            file.lineDone();
            notePlace();
        }

        // What each position writes, worked out once rather than per row.
        std::vector<char> quotedClass;
        for (const ListEntry &item : request.items)
            quotedClass.push_back(!design::isAggregateEntry(item.text) && csv_format::csvTypeClass(item.typeCode) == 1);
        const int positions = int(quotedClass.size());

        // The guard goes by the result's type, so that an aggregate over text is guarded as well.
        QList<bool> guarded;
        if (request.formulaGuard) {
            for (int k = 0; k < positions; ++k) {
                const DbResult<short> type = cursor.columnType(static_cast<unsigned short>(k + 1));
                guarded << (type.ok() && isCharacterType(type.value()));
            }
        }
        const bool guarding = guarded.contains(true);
        QByteArray guardedValue;

        if (request.blockFetch)
            cursor.fetchInBlocks(request.rowLimit);
        QuoteDecision decision = QuoteDecision::NotAsked;
        QByteArray replaced;
        for (;;) {
            seams.events.yield();
            const DbStatus fetched = cursor.fetch();
            const short rc = fetched.rc();
            if (rc == -1 || rc == kDriverFaultCode) { // SQL_ERROR, or the driver broke down
                seams.events.yield();
                if (cancelled)
                    break; // the fetch was cancelled: the rows so far stay, as on any cancel
                // The server went away in the middle, or the driver broke down
                // over it: the rows so far stay, and the user is told.
                prompts.showMessage(withDetails(texts::dataNotObtained(), fetched.error()));
                fetchFailed = true;
                break;
            }
            if (!fetched.ok() || cancelled)
                break;
            for (int k = 0; k < positions; ++k) {
                const ColumnReader::Value value = cursor.readValue(static_cast<unsigned short>(k + 1));
                if (value.rc != 0) // not SQL_SUCCESS
                    endProgram(prompts, withDetails(texts::dataNotObtained(), cursor.readFailure(value.rc).error()));
                QByteArrayView bytes = value.bytes;
                const bool quoted = quotedClass[size_t(k)];
                bool quoteInside = false;
                if (quoted && !bytes.isEmpty() && std::memchr(bytes.data(), '"', size_t(bytes.size()))) {
                    if (decision == QuoteDecision::NotAsked) {
                        seams.progress.hide();
                        decision = prompts.askYesNo(quoteQuestion(bytes)) == Answer::Yes ? QuoteDecision::Replace : QuoteDecision::Keep;
                        seams.progress.show();
                    }
                    if (decision == QuoteDecision::Replace) {
                        replaced = bytes.toByteArray().replace('"', '\'');
                        bytes = replaced;
                    } else {
                        quoteInside = true;
                    }
                }
                if (Q_UNLIKELY(guarding) && guarded[k] && readAsFormula(bytes)) {
                    guardedValue = '\'' + bytes.toByteArray();
                    bytes = guardedValue;
                }
                char *w = file.room(csv_format::fieldRoom(bytes) + 1);
                if (k > 0)
                    *w++ = ',';
                replacedChars.field = k + 1;
                // A quoted value just looked through for a double quote is
                // not looked through again.
                file.used(quoted && !quoteInside ? csv_format::writeQuotedWithoutQuotes(w, bytes, request.encoding)
                                                 : csv_format::writeField(w, bytes, quoted, request.encoding));
            }
            file.lineDone();
            notePlace();
            if (file.failed())
                break;
            ++rowCount;
            seams.progress.setCount(rowCount);
            seams.events.yield();
            if (request.rowLimit != 0 && rowCount >= request.rowLimit)
                break;
        }
        outcome.replaced = replacedChars.count;
        // A run the caller asked to hold to more leaves the name as it was.
        if (!cancelled && !fetchFailed && !file.failed()) {
            if (rowCount < request.minRows)
                outcome.withheld = Withheld::TooFewRows;
            else if (request.refuseReplaced && outcome.replaced > 0)
                outcome.withheld = Withheld::CharactersReplaced;
        }
        outcome.bytes = file.written();
        if (outcome.withheld == Withheld::None)
            file.close();
        else
            file.discard();
        seams.progress.unload();
    }

    if (!session.driverAbandoned() && !cursor.close().clean())
        endProgram(prompts, texts::cursorNotFreed());
    outcome.rows = rowCount;
    if (file.failed()) {
        prompts.showMessage(texts::csvNotWritten() + u'\r' + request.fileName + u'\r'
                            + file.errorString());
        return outcome;
    }
    if (fetchFailed || outcome.withheld != Withheld::None)
        return outcome;
    if (cancelled) {
        outcome.result = 9;
    } else if (rowCount > 0) {
        outcome.result = 0;
    } else {
        outcome.noRows = true;
        prompts.showMessage(texts::noMatchingRows());
    }
    return outcome;
}
