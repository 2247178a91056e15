/*
 * Creates a workbook that does not exist yet, using libxlsxwriter. createWorkbook checks the
 * selector, opens a temporary file beside the target and has libxlsxwriter write into it. It adds
 * the sheets and writes the block onto the last one added. For a .xlsm path it then swaps the
 * content type inside that temporary package, and only then moves the file over `path`. writeBlock
 * classifies each field and writes it as a number, a date or date-time with its own number format,
 * or text.
 */
#include "xlsx_creator.h"

#include "cell_value.h"
#include "date_styles.h"
#include "sheet_name.h"
#include "system_error.h"
#include "temp_file.h"
#include "texts.h"
#include "workbook_parts.h"
#include "zip_archive.h"

#include <xlsxwriter.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// Only the characters of `s` are lowered, so `end` must be given in lowercase; "Book.XLSM" then
// matches ".xlsm".
bool endsWithIgnoringCase(const std::string &s, const char *end)
{
    const std::size_t n = std::strlen(end);
    if (s.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != end[i])
            return false;
    }
    return true;
}

// libxlsxwriter writes a macro-free package; Excel opens a .xlsm only with the macro-enabled type.
bool markMacroEnabled(const std::string &path)
{
    ZipArchive zip;
    if (zip.open(path) != ZipArchive::OpenError::None)
        return false;
    std::string types;
    if (zip.read("[Content_Types].xml", kMaxTreePartBytes, types) != ZipArchive::ReadError::None)
        return false;
    const std::string plain = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
    const std::string macro = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
    // Only the first occurrence is replaced; without the plain type the marking fails, and so does
    // the whole creation.
    const std::size_t at = types.find(plain);
    if (at == std::string::npos)
        return false;
    types.replace(at, plain.size(), macro);
    std::string error;
    return zip.put("[Content_Types].xml", std::move(types)) && zip.commit(error);
}

void writeBlock(lxw_workbook *workbook, lxw_worksheet *sheet, const SheetBlock &block)
{
    // Each call adds two formats to the workbook, which owns them until it is closed.
    lxw_format *date = workbook_add_format(workbook);
    format_set_num_format(date, DateStyles::kDateFormat);
    lxw_format *dateTime = workbook_add_format(workbook);
    format_set_num_format(dateTime, DateStyles::kDateTimeFormat);
    const CsvTable &table = *block.table;
    std::string number, text;
    for (int r = 0; r < block.records; ++r) {
        const std::size_t fields = table.fieldCount(std::size_t(r));
        // The block counts rows and columns from 1, libxlsxwriter from 0: firstRow 3 with r 0
        // gives row 2.
        const lxw_row_t row = lxw_row_t(block.firstRow - 1 + r);
        for (std::size_t k = 0; k < fields; ++k) {
            const CsvTable::Field &f = table.field(std::size_t(r), k);
            const lxw_col_t col = lxw_col_t(block.firstColumn - 1 + int(k));
            double value = 0;
            switch (cell_value::classify(table.text(f), f.quoted, number, value)) {
            // Nothing is written, so the cell stays absent from the sheet.
            case cell_value::Kind::Blank:
                break;
            case cell_value::Kind::Number:
                worksheet_write_number(sheet, row, col, value, nullptr);
                break;
            case cell_value::Kind::Date:
                worksheet_write_number(sheet, row, col, value, date);
                break;
            case cell_value::Kind::DateTime:
                worksheet_write_number(sheet, row, col, value, dateTime);
                break;
            case cell_value::Kind::Text:
                text.clear();
                cell_value::appendCellText(text, table.text(f));
                worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
                break;
            }
        }
    }
}

} // namespace

Outcome createWorkbook(const std::string &path, const SheetSelector &selector, const SheetBlock &block)
{
    // A number outside 1..kMaxSheetNumber means the sheet is chosen by name, so only then is the
    // name checked.
    const bool byNumber = selector.number >= 1 && selector.number <= kMaxSheetNumber;
    if (!byNumber) {
        if (std::string why = sheet_name::problem(selector.name); !why.empty())
            return workbookFailure(why);
    }
    TempBeside temp(path);
    // libxlsxwriter writes the file by its name.
    if (!temp.valid())
        return workbookFailure(texts::workbookNotCreated(path) + texts::parenthesized(systemErrorText(temp.error())));
    if (!temp.closeFile())
        return workbookFailure(texts::workbookNotCreated(path) + texts::parenthesized(systemErrorText(errno)));

    lxw_workbook_options options{};
    // Rows go to a temporary file as they are written, not into memory.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(temp.path().c_str(), &options);
    if (!workbook)
        return workbookFailure(texts::workbookNotCreated(path));
    lxw_worksheet *target = nullptr;
    if (byNumber) {
        // For number 3 this adds Sheet1, Sheet2 and Sheet3, leaving target at Sheet3; a failed add
        // leaves target null.
        for (int n = 1; n <= selector.number; ++n)
            target = workbook_add_worksheet(workbook, ("Sheet" + std::to_string(n)).c_str());
    } else {
        target = workbook_add_worksheet(workbook, selector.name.c_str());
    }
    if (target) {
        worksheet_activate(target);
        writeBlock(workbook, target, block);
    }
    // The workbook is closed even when no sheet could be added, so it is always freed before any
    // failure returns.
    const lxw_error error = workbook_close(workbook);
    if (!target || error != LXW_NO_ERROR)
        return workbookFailure(texts::workbookNotCreated(path) + texts::parenthesized(lxw_strerror(error)));
    // Marking works on the temporary file, so on failure the file at `path` is never touched.
    if (endsWithIgnoringCase(path, ".xlsm") && !markMacroEnabled(temp.path()))
        return workbookFailure(texts::workbookNotCreated(path));
    // The file at `path` appears only once it is complete.
    if (!temp.moveTo(path))
        return workbookFailure(texts::workbookNotCreated(path) + texts::parenthesized(systemErrorText(errno)));
    // An empty Outcome means success.
    return std::nullopt;
}
