// sheetconv CSV WORKBOOK -Sheet:S -Row:R -Col:C [-Max:M [-Clear]] [-Encoding:CP932|UTF-8] [-NoDisp] [-NoSave]
//
// Puts the records of a CSV file into a workbook from row R, column C of
// sheet S. The CSV file is CP932, or UTF-8 when it starts with a byte-order
// mark or -Encoding:UTF-8 says so. Exit code 0 on success; otherwise one line
// on stderr and 1 (command line), 2 (CSV file, a value too long for a
// cell, or a sheet name with a character no sheet name may hold) or 3
// (workbook). Interrupted by SIGINT, SIGTERM or SIGHUP, it dies of
// the signal with the workbook as it was.

#include "cell_ref.h"
#include "cell_value.h"
#include "command_line.h"
#include "common/version.h"
#include "csv_table.h"
#include "header_line.h"
#include "sheet_name.h"
#include "temp_file.h"
#include "texts.h"
#include "xlsx_creator.h"
#include "xlsx_editor.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace {

std::string lowerExtension(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    for (char &c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

Outcome checkWorkbookName(const std::string &path, bool &exists)
{
    const std::string ext = lowerExtension(path);
    if (ext == ".xls")
        return workbookFailure(texts::xlsNotSupported(path));
    if (ext != ".xlsx" && ext != ".xlsm")
        return workbookFailure(texts::extensionNotXlsx(path));
    struct stat st {};
    exists = ::stat(path.c_str(), &st) == 0;
    if (!exists)
        return std::nullopt;
    if (!S_ISREG(st.st_mode))
        return workbookFailure(texts::workbookNotOpened(path));
    // Renaming a new file into place would get around the file's write protection.
    if (!(st.st_mode & S_IWUSR))
        return workbookFailure(texts::workbookReadOnly(path));
    // An old binary workbook or an encrypted one is an OLE compound file.
    char magic[4] = {};
    std::ifstream(path, std::ios::binary).read(magic, 4);
    if (std::string(magic, 4) == "\xD0\xCF\x11\xE0")
        return workbookFailure(texts::compoundFileNotSupported(path));
    return std::nullopt;
}

Outcome makeBlock(const Options &o, const CsvTable &table, SheetBlock &block)
{
    block.table = &table;
    std::size_t records = table.recordCount();
    if (o.maxRecords > 0 && std::size_t(o.maxRecords) < records)
        records = std::size_t(o.maxRecords);
    if (o.row + std::int64_t(records) - 1 > cell_ref::kMaxRow)
        return argumentFailure(texts::rowsBeyondSheet(cell_ref::kMaxRow));
    const std::size_t width = table.width(records);
    if (o.column + std::int64_t(width) - 1 > cell_ref::kMaxColumn)
        return argumentFailure(texts::columnsBeyondSheet());
    block.records = int(records);
    block.firstRow = o.row;
    block.firstColumn = o.column;
    block.width = int(width);
    block.headerWritten = records > 0 && startsWithHeaderLine(table);
    if (o.clear && o.maxRecords > 0)
        block.clearToRow = int(std::min<std::int64_t>(o.row + o.maxRecords - 1, cell_ref::kMaxRow));
    return std::nullopt;
}

// Excel would refuse the workbook, or cut the value without a word.
Outcome checkCellLengths(const SheetBlock &block)
{
    const CsvTable &table = *block.table;
    for (int r = 0; r < block.records; ++r) {
        const std::size_t fields = std::min(table.fieldCount(std::size_t(r)), std::size_t(block.width));
        for (std::size_t k = 0; k < fields; ++k) {
            const std::string_view text = table.text(table.field(std::size_t(r), k));
            // UTF-8 takes at least as many bytes as UTF-16 takes units.
            if (text.size() <= cell_value::kMaxCellLength)
                continue;
            const std::size_t length = cell_value::cellLength(text);
            if (length > cell_value::kMaxCellLength) {
                const std::string cell = cell_ref::columnLetters(block.firstColumn + int(k))
                                       + std::to_string(block.firstRow + r);
                return csvFailure(texts::cellTooLong(cell, length, cell_value::kMaxCellLength));
            }
        }
    }
    return std::nullopt;
}

int report(const Failure &f)
{
    std::fprintf(stderr, "%s\n", f.message.c_str());
    return f.exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    removeTempFilesOnSignal();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(texts::usage, stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("sheetconv %s\n", version::fullVersion().toUtf8().constData());
        return 0;
    }
    Options options;
    if (Outcome f = parseCommandLine(args, options))
        return report(*f);
    // Such a name can be no sheet's, so it is refused before the workbook is read.
    if (std::string why = sheet_name::badCharacters(options.sheet.name); !why.empty())
        return report(sheetNameFailure(why));
    bool exists = false;
    if (Outcome f = checkWorkbookName(options.workbookPath, exists))
        return report(*f);
    CsvTable table;
    if (Outcome f = readCsvFile(options.csvPath, options.encoding, table))
        return report(*f);
    SheetBlock block;
    if (Outcome f = makeBlock(options, table, block))
        return report(*f);
    if (Outcome f = checkCellLengths(block))
        return report(*f);
    const Outcome f = exists ? editWorkbook(options.workbookPath, options.sheet, block)
                             : createWorkbook(options.workbookPath, options.sheet, block);
    return f ? report(*f) : 0;
}
