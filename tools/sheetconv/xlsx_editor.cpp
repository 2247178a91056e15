#include "xlsx_editor.h"

#include "date_styles.h"
#include "sheet_name.h"
#include "sheet_rewriter.h"
#include "workbook_parts.h"
#include "zip_archive.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The sheet is held twice while it is rewritten, as read and as written,
// so its XML is held to 192 MiB (some half a million rows of ten values):
// with the workbook's trees (64 MiB at most) a run stays within 512 MB.
constexpr std::uint64_t kMaxSheetPartBytes = 192 << 20;

// Finds the sheet, adding it (and, for a number, the sheets before it) when missing.
Outcome chooseSheet(WorkbookParts &parts, const ZipArchive &zip, const SheetSelector &selector,
                    WorkbookParts::Sheet &chosen, std::vector<std::string> &newParts)
{
    const int count = int(parts.sheets().size());
    const auto named = std::find_if(parts.sheets().begin(), parts.sheets().end(),
                                    [&](const auto &s) { return sheet_name::same(s.name, selector.name); });
    if (selector.number >= 1 && selector.number <= count) {
        chosen = parts.sheets()[std::size_t(selector.number - 1)];
    } else if (named != parts.sheets().end()) {
        chosen = *named;
    } else if (selector.number >= 1 && selector.number <= kMaxSheetNumber) {
        std::vector<std::string> names;
        for (const auto &s : parts.sheets())
            names.push_back(s.name);
        while (int(parts.sheets().size()) < selector.number) {
            names.push_back(sheet_name::forPosition(int(parts.sheets().size()) + 1, names));
            newParts.push_back(parts.addWorksheet(names.back(), zip).part);
        }
        chosen = parts.sheets().back();
    } else {
        if (std::string why = sheet_name::problem(selector.name); !why.empty())
            return workbookFailure(why);
        chosen = parts.addWorksheet(selector.name, zip);
        newParts.push_back(chosen.part);
    }
    if (!chosen.worksheet)
        return workbookFailure("ワークシートではないシートには書き込めません: " + chosen.name);
    return std::nullopt;
}

} // namespace

Outcome editWorkbook(const std::string &path, const SheetSelector &selector, const SheetBlock &block)
{
    // The new package is renamed over the real file, not over a link to it.
    std::string real = path;
    if (char *resolved = ::realpath(path.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    ZipArchive zip;
    switch (zip.open(real)) {
    case ZipArchive::OpenError::None: break;
    case ZipArchive::OpenError::NotZip: return workbookFailure("ブックの形式が不正です: " + path);
    default: return workbookFailure("ブックが開けません: " + path);
    }
    WorkbookParts parts;
    if (Outcome f = parts.load(zip)) {
        f->message += "（" + path + "）";
        return f;
    }
    WorkbookParts::Sheet sheet;
    std::vector<std::string> newParts;
    if (Outcome f = chooseSheet(parts, zip, selector, sheet, newParts))
        return f;

    const bool isNew = std::find(newParts.begin(), newParts.end(), sheet.part) != newParts.end();
    std::string source;
    if (isNew) {
        source = parts.emptySheetXml();
    } else if (const ZipArchive::ReadError e = zip.read(sheet.part, kMaxSheetPartBytes, source);
               e != ZipArchive::ReadError::None) {
        Failure f = partFailure(e, sheet.part, kMaxSheetPartBytes);
        f.message += "（" + path + "）";
        return f;
    }
    // Dates need a style that shows them as dates; without a stylesheet they stay text.
    DateStyles dates;
    bool datesStyled = false;
    const std::string stylesPart = parts.stylesPart();
    if (!stylesPart.empty()) {
        std::string styles;
        const ZipArchive::ReadError e = zip.read(stylesPart, kMaxTreePartBytes, styles);
        if (e == ZipArchive::ReadError::None) {
            if (Outcome f = parts.chargeTree(stylesPart, styles))
                return f;
            datesStyled = dates.load(styles);
        } else if (e != ZipArchive::ReadError::Missing) {
            return partFailure(e, stylesPart, kMaxTreePartBytes);
        }
    }
    dates.date1904 = parts.date1904();
    SheetBlock withDates = block;
    withDates.dates = datesStyled ? &dates : nullptr;
    SheetRewrite rewrite;
    if (Outcome f = rewriteSheet(source, withDates, rewrite)) {
        f->message += "（シート「" + sheet.name + "」）";
        return f;
    }
    source = std::string();

    if (rewrite.formulasRemoved) {
        const std::string chain = parts.dropCalcChain();
        if (!chain.empty())
            zip.remove(chain);
    }
    parts.setFullCalcOnLoad();
    bool ok = true;
    for (const std::string &p : newParts) {
        if (p != sheet.part)
            ok = zip.put(p, parts.emptySheetXml()) && ok;
    }
    ok = zip.put(sheet.part, std::move(rewrite.xml), true) && ok;
    if (dates.changed())
        ok = zip.put(stylesPart, dates.xml()) && ok;
    ok = parts.save(zip) && ok;
    std::string error;
    if (!ok || !zip.commit(error))
        return workbookFailure("ブックを保存できません: " + path + (error.empty() ? "" : "（" + error + "）"));
    return std::nullopt;
}
