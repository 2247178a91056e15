#include "csv_table.h"
#include "date_styles.h"
#include "sheet_block.h"
#include "sheet_rewriter.h"
#include "workbook_parts.h"
#include "zip_archive.h"

#include <pugixml.hpp>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// The parts a workbook needs, in the order an input of parts gives them;
// what the input leaves out is taken from this minimal workbook.
const char *const kPartNames[] = {"xl/worksheets/sheet1.xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                  "[Content_Types].xml", "_rels/.rels", "xl/styles.xml"};
const char *const kDefaults[] = {
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)",
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)",
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)",
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)",
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)",
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><cellXfs count="1"><xf numFmtId="0"/></cellXfs></styleSheet>)",
};
constexpr std::string_view kSeparator = "\n--part--\n";

// An input of parts made into a stored package, so that mutations reach
// the XML rather than the deflate stream and the checksums.
std::string packageOf(std::string_view input)
{
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < std::size(kPartNames); ++k) {
        const std::size_t end = input.find(kSeparator);
        if (input.empty() && k > 0) {
            texts.emplace_back(kDefaults[k]);
            continue;
        }
        texts.emplace_back(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + kSeparator.size());
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t *z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!z) {
        zip_source_free(buffer);  // the reference kept
        zip_source_free(buffer);  // the one the archive did not take
        return {};
    }
    for (std::size_t k = 0; k < texts.size(); ++k) {
        zip_source_t *part = zip_source_buffer(z, texts[k].data(), texts[k].size(), 0);
        const zip_int64_t index = zip_file_add(z, kPartNames[k], part, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            zip_source_free(part);
        else
            zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    std::string package;
    if (zip_close(z) != 0)
        zip_discard(z);
    else if (zip_source_open(buffer) == 0) {
        char chunk[4096];
        zip_int64_t n;
        while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
            package.append(chunk, std::size_t(n));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return package;
}

bool wellFormed(std::string_view xml)
{
    pugi::xml_document doc;
    return doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
}

} // namespace

// Whatever the bytes, reading them as a workbook never crashes, never
// inflates a part past its bound, and a sheet that parses as XML is never
// written back broken. An input that starts as a zip does is taken as the
// package itself; any other as its parts, split at "--part--" lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int fd = memfd_create("workbook", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::string package = input.substr(0, 2) == "PK" ? std::string(input) : packageOf(input);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, package.data(), package.size(), 0) != ssize_t(package.size()))
        std::abort();

    ZipArchive zip;
    if (zip.open(path) != ZipArchive::OpenError::None)
        return 0;
    WorkbookParts parts;
    if (parts.load(zip))
        return 0;
    // Values that need escaping, dates that take a style, over cells that may
    // hold formulas, and rows cleared below.
    static const CsvTable table =
        CsvTable::parse("1,\"a&b<c>\"\r\n\"_x0041_\",2.5E3\r\n2024-01-31,\"2024/02/29 10:30\"\r\n");
    SheetBlock block;
    block.table = &table;
    block.records = 3;
    block.firstRow = 2;
    block.firstColumn = 2;
    block.width = 2;
    block.clearToRow = 5;
    DateStyles dates;
    if (std::string styles; zip.read("xl/styles.xml", kMaxTreePartBytes, styles) == ZipArchive::ReadError::None
                            && dates.load(styles))
        block.dates = &dates;
    constexpr std::uint64_t kMaxBytes = 1 << 20;
    for (const WorkbookParts::Sheet &sheet : parts.sheets()) {
        std::string xml;
        if (!sheet.worksheet || zip.read(sheet.part, kMaxBytes, xml) != ZipArchive::ReadError::None)
            continue;
        if (xml.size() > kMaxBytes)
            std::abort();
        SheetRewrite rewrite;
        if (!rewriteSheet(xml, block, rewrite) && wellFormed(xml) && !wellFormed(rewrite.xml))
            std::abort();
    }
    return 0;
}
