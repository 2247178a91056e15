#include "condfile/condition_file.h"

#include "common/codec.h"
#include "common/connection_string.h"
#include "common/regular_file.h"
#include "common/replacement_file.h"
#include "condfile/texts.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <limits>
#include <optional>

namespace {

enum Section {
    Start,
    Comment,
    DataSourceName,
    ConnectionString,
    CsvFileName,
    ExcelFileName,
    TableName,
    SelectedItems,
    SortKeys,
    Conditions,
    ShowStatement,
    WriteHeader,
    Sheet,
    ColumnPosition,
    RowPosition,
    MaxRecords,
    ClearToMax,
    End,
    SectionCount
};

const QString &sectionLine(Section section)
{
    static const std::array<QString, SectionCount> lines = {
        texts::sectionStart(),
        texts::commentSection(),
        texts::dataSourceSection(),
        texts::connectionStringSection(),
        texts::csvFileSection(),
        texts::workbookFileSection(),
        texts::tableSection(),
        texts::itemsSection(),
        texts::sortKeysSection(),
        texts::conditionsSection(),
        texts::showStatementSection(),
        texts::writeHeaderSection(),
        texts::sheetSection(),
        texts::columnSection(),
        texts::rowSection(),
        texts::maxRecordsSection(),
        texts::clearToMaxSection(),
        texts::sectionEnd(),
    };
    return lines[section];
}

std::optional<Section> sectionOf(QStringView line)
{
    for (int i = 0; i < SectionCount; ++i) {
        if (line == sectionLine(Section(i)))
            return Section(i);
    }
    return std::nullopt;
}

// Blanks around the number are ignored; the rest must be a plain decimal
// number, optionally signed, within the range of T.
template <typename T>
std::optional<T> toInteger(QStringView line)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isBlank(line[begin]))
        ++begin;
    while (end > begin && isBlank(line[end - 1]))
        --end;
    const bool negative = begin < end && line[begin] == u'-';
    if (begin < end && (line[begin] == u'-' || line[begin] == u'+'))
        ++begin;
    if (begin == end)
        return std::nullopt;
    const qint64 limit = qint64(std::numeric_limits<T>::max()) + 1;
    qint64 magnitude = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = line[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return std::nullopt;
    return T(value);
}

// A line ends at CR, and an LF right behind that CR belongs to the line end.
// A lone LF is an ordinary character: files with LF-only line ends are one line.
class LineReader {
public:
    // The whole file goes through one converter: opening one per line costs
    // more than the reading itself. CR is never part of a multi-byte
    // character, in CP932 or UTF-8, so the line ends stay where the bytes put
    // them. A CR added behind an unterminated last line makes a character cut
    // short by the end of the file decode like one cut short by a CR, instead
    // of vanishing.
    explicit LineReader(const QByteArray &bytes)
        : m_text(codec::decodeFileText(bytes.endsWith('\r') || bytes.endsWith("\r\n") ? bytes : bytes + '\r'))
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

    std::optional<QStringView> next()
    {
        if (atEnd())
            return std::nullopt;
        qsizetype cr = m_text.indexOf(u'\r', m_pos);
        if (cr < 0)
            cr = m_text.size();
        const QStringView line = QStringView(m_text).mid(m_pos, cr - m_pos);
        m_pos = cr + 1;
        if (m_pos < m_text.size() && m_text[m_pos] == u'\n')
            ++m_pos;
        return line;
    }

private:
    const QString m_text;
    qsizetype m_pos = 0;
};

// Each value is read from the next line; at the end of the file a field keeps
// what it held, and a value that does not convert leaves it alone too.
class Reader {
public:
    Reader(LineReader &lines, QueryDesign &design, Settings &settings)
        : m_lines(lines), m_design(design), m_settings(settings)
    {
    }

    // True when the end marker was met.
    bool readSections()
    {
        while (const std::optional<QStringView> line = m_lines.next()) {
            const std::optional<Section> section = sectionOf(*line);
            if (!section)
                continue;
            switch (*section) {
            case Start: // carries nothing further down
            case SectionCount:
                break;
            case Comment:
                text(m_design.comment);
                break;
            case DataSourceName:
                text(m_settings.dataSourceName);
                break;
            case ConnectionString:
                text(m_settings.connectionString);
                break;
            case CsvFileName:
                text(m_settings.csvFileName);
                break;
            case ExcelFileName:
                text(m_settings.excelFileName);
                break;
            case TableName:
                text(m_design.tableName);
                break;
            case SelectedItems:
                m_design.selectedItems = list<QString>([this](QString &item) { text(item); });
                break;
            case SortKeys:
                m_design.sortKeys = list<SortKeyRow>([this](SortKeyRow &key) {
                    text(key.columnName);
                    integer(key.orderIndex);
                });
                break;
            case Conditions:
                m_design.conditions = list<ConditionRow>([this](ConditionRow &condition) {
                    text(condition.columnName);
                    integer(condition.operatorIndex);
                    text(condition.value1);
                    text(condition.value2);
                    flag(condition.joinOr);
                });
                break;
            case ShowStatement:
                flag(m_settings.showStatement);
                break;
            case WriteHeader:
                flag(m_settings.writeHeader);
                break;
            case Sheet:
                text(m_settings.sheet);
                break;
            case ColumnPosition:
                integer(m_settings.columnPosition);
                break;
            case RowPosition:
                integer(m_settings.rowPosition);
                break;
            case MaxRecords:
                integer(m_settings.maxRecords);
                break;
            case ClearToMax:
                integer(m_settings.clearToMax);
                break;
            case End:
                return true;
            }
        }
        return false;
    }

private:
    void text(QString &field)
    {
        if (const std::optional<QStringView> line = m_lines.next())
            field = line->toString();
    }

    template <typename T>
    void integer(T &field)
    {
        if (const std::optional<QStringView> line = m_lines.next()) {
            if (const std::optional<T> value = toInteger<T>(*line))
                field = *value;
        }
    }

    void flag(bool &field)
    {
        qint16 value = field;
        integer(value);
        field = value != 0;
    }

    // A count that does not convert keeps the previous list's count, and a
    // negative one gives an empty list. Records are only made for lines the
    // file has, so a huge count in a short file costs nothing; a record cut
    // short by the end of the file is kept with its missing fields empty or 0.
    template <typename Record, typename ReadRecord>
    QList<Record> list(ReadRecord readRecord)
    {
        integer(m_count);
        QList<Record> records;
        for (qint16 i = 0; i < m_count && !m_lines.atEnd(); ++i) {
            Record record{};
            readRecord(record);
            records.append(record);
        }
        return records;
    }

    LineReader &m_lines;
    QueryDesign &m_design;
    Settings &m_settings;
    qint16 m_count = 0;
};

} // namespace

QByteArray conditionFileBytes(const QueryDesign &design, const Settings &settings)
{
    QString out;
    const auto text = [&out](const QString &value) {
        out += value;
        out += u"\r\n";
    };
    const auto section = [&text](Section s) { text(sectionLine(s)); };
    const auto integer = [&text](qint64 value) {
        text((value < 0 ? QString() : QStringLiteral(" ")) + QString::number(value) + u' ');
    };
    const auto count = [&text](qsizetype n) { text(u' ' + QString::number(n)); };

    section(Start);
    section(Comment);
    text(design.comment);
    section(DataSourceName);
    text(settings.dataSourceName);
    section(ConnectionString);
    // Condition files get copied and shared; the driver asks for the password again.
    text(connection_string::withoutPassword(settings.connectionString));
    section(CsvFileName);
    text(settings.csvFileName);
    section(ExcelFileName);
    text(settings.excelFileName);
    section(TableName);
    text(design.tableName);
    section(SelectedItems);
    count(design.selectedItems.size());
    for (const QString &item : design.selectedItems)
        text(item);
    section(SortKeys);
    count(design.sortKeys.size());
    for (const SortKeyRow &key : design.sortKeys) {
        text(key.columnName);
        integer(key.orderIndex);
    }
    section(Conditions);
    count(design.conditions.size());
    for (const ConditionRow &condition : design.conditions) {
        text(condition.columnName);
        integer(condition.operatorIndex);
        text(condition.value1);
        text(condition.value2);
        integer(condition.joinOr ? 1 : 0);
    }
    section(ShowStatement);
    integer(settings.showStatement ? 1 : 0);
    section(WriteHeader);
    integer(settings.writeHeader ? 1 : 0);
    section(Sheet);
    text(settings.sheet);
    section(ColumnPosition);
    integer(settings.columnPosition);
    section(RowPosition);
    integer(settings.rowPosition);
    section(MaxRecords);
    integer(settings.maxRecords);
    section(ClearToMax);
    integer(settings.clearToMax);
    section(End);
    return codec::encodeFileText(out);
}

qint16 readConditionBytes(const QByteArray &bytes, QueryDesign &design, Settings &settings, bool *complete)
{
    LineReader lines(bytes);
    const std::optional<QStringView> first = lines.next();
    if (!first || *first != sectionLine(Start))
        return -2;
    // Past the start marker nothing can fail, so the sections go straight into place.
    const bool sawEnd = Reader(lines, design, settings).readSections();
    if (complete)
        *complete = sawEnd;
    return 0;
}

qint16 WriteConditionFile(const QString &path, const QueryDesign &design, const Settings &settings)
{
    // A save that fails (a full disk) leaves the file saved before whole, and
    // fails the save, so that it is not taken for saved.
    ReplacementFile file(path);
    if (!file.open() || !file.write(conditionFileBytes(design, settings)) || !file.commit())
        return -1;
    return 0;
}

qint16 ReadConditionFile(const QString &path, QueryDesign &design, Settings &settings, bool *complete)
{
    RegularFile file;
    if (file.open(path) != RegularFile::Opened::Ok)
        return -1;
    // The start marker first: anything else is turned away before it is read.
    const QByteArray marker = sectionLine(Start).toLatin1();
    const std::optional<QByteArray> head = file.read(codec::kUtf8Bom.size() + marker.size() + 1);
    if (!head)
        return -1;
    const QByteArray start = head->startsWith(codec::kUtf8Bom) ? head->mid(codec::kUtf8Bom.size()) : *head;
    if (!start.startsWith(marker) || (start.size() > marker.size() && start[marker.size()] != '\r' && start[marker.size()] != '\n'))
        return -2;

    const std::optional<QByteArray> rest = file.read(kMaxConditionFileBytes + 1 - head->size());
    if (!rest)
        return -1;
    const QByteArray bytes = *head + *rest;
    if (bytes.size() > kMaxConditionFileBytes)
        return -3;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes.at(i) == '\r' || bytes.at(i) == '\n') {
            if (i - lineStart > kMaxConditionLineBytes)
                return -3;
            lineStart = i + 1;
        }
    }
    return readConditionBytes(bytes, design, settings, complete);
}

bool acceptableCsvName(const QString &name)
{
    if (name.isEmpty())
        return true;
    // A NUL would end the name the system sees before its extension.
    if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return false;
    if (!name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) && !name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return false;
    struct stat status {};
    return ::lstat(QFile::encodeName(name).constData(), &status) != 0 || !S_ISLNK(status.st_mode);
}

QString conditionFileReadMessage(qint16 result)
{
    switch (result) {
    case -2:
        return texts::notConditionFile();
    case -3:
        return texts::conditionFileTooLarge().arg(kMaxConditionFileBytes >> 20).arg(kMaxConditionLineBytes >> 20);
    default:
        return texts::conditionFileNotRead();
    }
}
