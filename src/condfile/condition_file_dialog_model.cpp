#include "condfile/condition_file_dialog_model.h"

#include "common/codec.h"
#include "common/connection_check.h"
#include "common/connection_place.h"
#include "common/regular_file.h"
#include "common/prompts.h"
#include "condfile/condition_file.h"
#include "condfile/texts.h"
#include "core/app_state.h"
#include "core/session_connect.h"
#include "core/texts.h"
#include "db/odbc_ini.h"
#include "sql/texts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace {

const QString kCopyPattern = QStringLiteral("*.tvd");

constexpr int kNameColumns = 16;

// Only the ASCII blank: a comment may start with an ideographic space on purpose.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

bool isNonEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.size() > 0;
}

// The fields of a file as a comma-separated reader takes them: a field ends
// at a comma or a line end (CR LF, CR or LF); blanks in front of it are
// skipped; a field in double quotes is taken whole, commas included. The
// delimiters lie below 0x40, so they never occur inside a CP932 or UTF-8
// character and the bytes can be cut before they are decoded.
class FieldReader {
public:
    explicit FieldReader(QIODevice &device) : m_device(device) {}

    bool next(QByteArray &field)
    {
        field.clear();
        char c = 0;
        if (!m_device.getChar(&c))
            return false;
        while (c == ' ') {
            if (!m_device.getChar(&c))
                return true;
        }
        if (c == '"') {
            while (m_device.getChar(&c) && c != '"' && !isLineEnd(c))
                field += c;
            // Whatever stands between the closing quote and the comma is dropped.
            while (c != ',' && !isLineEnd(c)) {
                if (!m_device.getChar(&c))
                    return true;
            }
        } else {
            while (c != ',' && !isLineEnd(c)) {
                field += c;
                if (!m_device.getChar(&c))
                    return true;
            }
        }
        if (c == '\r') {
            char lf = 0;
            if (m_device.peek(&lf, 1) == 1 && lf == '\n')
                m_device.getChar(&lf);
        }
        return true;
    }

private:
    static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

    QIODevice &m_device;
};

// The field after the comment section line, empty when there is none; nothing when the
// file cannot be read.
std::optional<QString> commentOf(const QString &path)
{
    // The comment sits near the start; a pipe, a device or a huge file among
    // the listed names must not hold up or swamp the listing.
    constexpr qint64 kCommentBytes = 64 * 1024;
    std::optional<QByteArray> head = readRegularFile(path, kCommentBytes);
    if (!head)
        return std::nullopt;
    QBuffer file(&*head);
    file.open(QIODevice::ReadOnly);
    // As condition files are written: UTF-8 behind a byte-order mark, CP932 otherwise.
    const bool utf8 = file.peek(codec::kUtf8Bom.size()) == codec::kUtf8Bom;
    if (utf8)
        file.skip(codec::kUtf8Bom.size());
    const auto decode = [utf8](const QByteArray &field) {
        return utf8 ? QString::fromUtf8(field) : codec::fromCp932(field);
    };
    FieldReader fields(file);
    QByteArray field;
    while (fields.next(field)) {
        if (decode(field) == texts::commentSection())
            return fields.next(field) ? decode(field) : QString();
    }
    return QString();
}

// A copy target typed in upper case gets a lower-case name. Only the name:
// the folders above it are named by the dialog and must stay as they are.
QString withLowerCaseName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return path.left(slash + 1) + path.mid(slash + 1).toLower();
}

// The same name in another letter case counts as the same file, as it does
// on Windows; so does another spelling of the same path, since the copy
// empties the target before it writes.
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo infoA(a);
    const QFileInfo infoB(b);
    if (QDir::cleanPath(infoA.absoluteFilePath()).compare(QDir::cleanPath(infoB.absoluteFilePath()), Qt::CaseInsensitive) == 0)
        return true;
    return infoB.exists() && infoA.canonicalFilePath() == infoB.canonicalFilePath();
}

} // namespace

ConditionFileDialogModel::ConditionFileDialogModel(AppState &app, Purpose purpose, ServerWait wait)
    : purpose(purpose),
      m_app(app),
      m_wait(std::move(wait)),
      m_openingSettings(app.settings),
      m_openingDesign(app.design),
      m_openedConnected(app.odbc.connected == 1)
{
    showFolderOrAncestor(app.settings.workFolder);
    folderChanged();
    if (purpose == Purpose::Load) {
        caption = texts::loadCaption();
        cmdGoCaption = texts::loadButton();
    } else {
        caption = texts::saveCaption();
        cmdGoCaption = texts::saveButton();
        txtFileEnabled = true;
        txtDetailEnabled = true;
    }
}

void ConditionFileDialogModel::folderChanged()
{
    lblMsg.clear();
    m_app.settings.workFolder = folder();
    listFiles();
}

void ConditionFileDialogModel::listFiles()
{
    lblFile.clear();
    lblMsg.clear();
    listed.clear();
    lstDetail.clear();
    lstDetailIndex = -1;
    const QFileInfoList files = QDir(dirDir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : files) {
        if (!info.fileName().endsWith(QStringLiteral(".tvd"), Qt::CaseInsensitive) || info.size() == 0)
            continue;
        const std::optional<QString> comment = commentOf(info.filePath());
        if (!comment)
            continue;
        listed.append({info.fileName(), *comment});
        lstDetail << info.fileName().leftJustified(kNameColumns, u' ', true) + QStringLiteral("  ") + *comment;
    }
}

void ConditionFileDialogModel::chooseDrive(int index)
{
    lblMsg.clear();
    if (showDrive(index))
        folderChanged();
}

bool ConditionFileDialogModel::openFolder(const QString &path)
{
    if (!showFolder(path))
        return false;
    folderChanged();
    return true;
}

void ConditionFileDialogModel::pickFile(int index)
{
    lblMsg.clear();
    if (index < 0 || index >= listed.size()) {
        lstDetailIndex = -1;
        lblFile.clear();
        return;
    }
    lstDetailIndex = index;
    m_app.settings.workFolder = folder();
    // The entry shows the name cut to 16 columns; the file is named by its whole name.
    lblFile = folder() + listed[index].name;
    txtFile = listed[index].name;
    txtDetail = trimBlanks(listed[index].comment);
}

void ConditionFileDialogModel::enterFileName()
{
    lblMsg.clear();
    m_app.settings.workFolder = folder();
    const QString name = trimBlanks(txtFile);
    if (name.contains(u'/')) {
        lblFile.clear();
        lblMsg = texts::fileNameHasSlash();
        return;
    }
    lblFile = folder() + name;
}

void ConditionFileDialogModel::confirm()
{
    lblMsg.clear();
    if (purpose == Purpose::Save) {
        m_app.settings.workFolder = folder();
        lblFile = folder() + txtFile;
        if (lblFile.right(4).toUpper() != QStringLiteral(".TVD")) {
            lblMsg = texts::conditionFileExtensionNeeded();
            // The input method types the full stop as U+3002 or U+FF0E: say which.
            const qsizetype stop = txtFile.indexOf(QRegularExpression(QStringLiteral("[\u3002\uFF0E]")));
            if (stop >= 0)
                lblMsg += texts::holdsFullWidth().arg(txtFile.at(stop));
            focusRequest = QStringLiteral("txtFile");
            return;
        }
        // A name with a folder in it would save outside the folder shown.
        if (txtFile.contains(u'/')) {
            lblFile.clear();
            lblMsg = texts::fileNameHasSlash();
            focusRequest = QStringLiteral("txtFile");
            return;
        }
    }

    const bool exists = QFileInfo(lblFile).isFile();
    if (!exists && purpose == Purpose::Load) {
        lblMsg = texts::selectFileFirst();
        return;
    }
    if (exists && purpose == Purpose::Save
        && m_app.prompts.askYesNo(texts::conditionFileExists() + u'\r' + texts::overwriteQuestion()) != Answer::Yes)
        return;

    if (purpose == Purpose::Load) {
        // Nothing of the file takes effect before its connection string passed.
        QueryDesign design = m_app.design;
        Settings settings = m_app.settings;
        const qint16 read = ReadConditionFile(lblFile, design, settings);
        if (read != 0) {
            lblMsg = conditionFileReadMessage(read);
            return;
        }
        QString refusal;
        if (const QString unsafe = connection_check::unsafeAttribute(settings.connectionString, m_app.odbc.registeredDrivers());
            !unsafe.isEmpty())
            refusal = connection_check::refusalMessage(unsafe);
        else if (const auto elsewhere = connection_place::check(settings.connectionString, odbcIni()))
            refusal = connection_place::refusalMessage(*elsewhere);
        if (!refusal.isEmpty() && m_app.prompts.askYesNo(refusal + u'\r' + texts::connectWithStringQuestion()) != Answer::Yes) {
            lblMsg = refusal;
            return;
        }
        // A name the file may not write to is not offered to the run; the
        // designer says so once the design is applied.
        const bool csvNameRefused = !acceptableCsvName(settings.csvFileName);
        if (csvNameRefused)
            settings.csvFileName.clear();
        m_app.design = design;
        m_app.settings = settings;
        if (m_app.odbc.connected == 1)
            m_app.odbc.Odbc_Disconnect();
        // The user gives the wait up by closing the window: that is its close button.
        bool givenUp = false;
        ServerWait watched;
        if (m_wait) {
            watched = [this, &givenUp](const std::function<void()> &call) {
                givenUp = !m_wait(call);
                return !givenUp;
            };
        }
        if (Odbc_Connect(m_app.odbc, m_app.prompts, m_app.settings.connectionString, watched) == -1) {
            m_connectFailed = true;
            if (givenUp) {
                close();
                return;
            }
            lblMsg = texts::connectFailed();
            return;
        }
        m_loaded = LoadedDesign{design, csvNameRefused};
        m_outcome = Outcome::Loaded;
    }
    if (purpose == Purpose::Save) {
        m_app.design.comment = txtDetail;
        // Closing as if saved would let the user leave believing the design is kept.
        if (WriteConditionFile(lblFile, m_app.design, m_app.settings) != 0) {
            lblMsg = texts::conditionFileNotSaved();
            return;
        }
        m_outcome = Outcome::Saved;
    }
    closed = true;
}

void ConditionFileDialogModel::close()
{
    m_outcome = Outcome::Closed;
    if (m_connectFailed)
        restoreOpeningState();
    closed = true;
}

void ConditionFileDialogModel::restoreOpeningState()
{
    // Left as it is, the opener would carry on without a connection, and its
    // next catalog call would end the program.
    Settings previous = m_openingSettings;
    previous.workFolder = m_app.settings.workFolder;
    m_app.settings = previous;
    m_app.design = m_openingDesign;
    if (m_openedConnected)
        Odbc_Restore(m_app.odbc, m_app.prompts, previous.connectionString, m_app.settings.connectionString);
}

void ConditionFileDialogModel::deleteFile()
{
    lblMsg.clear();
    if (!isNonEmptyFile(lblFile)) {
        lblMsg = texts::specifyFileName();
        return;
    }
    if (m_app.prompts.askYesNo(lblFile + texts::deleteFileQuestion()) != Answer::Yes)
        return;
    QFile::remove(lblFile); // the refilled list shows whether it went
    listFiles();
}

void ConditionFileDialogModel::copyFile()
{
    lblMsg.clear();
    if (!isNonEmptyFile(lblFile)) {
        lblMsg = texts::specifyFileName();
        return;
    }
    const QString source = lblFile;
    FileDialogRequest request;
    request.title = texts::copyTargetTitle();
    request.filters = {{texts::conditionFileFilter(), kCopyPattern}};
    request.initialPath = source;
    const QString chosen = m_app.prompts.chooseFile(request);
    if (chosen.isEmpty())
        return;
    const QString target = withLowerCaseName(chosen);
    if (sameFile(source, target)) {
        lblMsg = texts::copySourceIsTarget();
        return;
    }
    if (m_app.prompts.askYesNo(source + texts::copyFileJoin() + target + texts::copyFileQuestion()) != Answer::Yes)
        return;
    // Failures are not reported: the refilled list shows the outcome.
    if (QFileInfo(target).isFile())
        QFile::remove(target);
    QFile::copy(source, target);
    listFiles();
}

void ConditionFileDialogModel::makeFolder(const std::function<void()> &showFolderDialog)
{
    showFolderDialog();
    // Whatever happened in the dialog, the window follows the work folder it left.
    openFolder(m_app.settings.workFolder);
}
