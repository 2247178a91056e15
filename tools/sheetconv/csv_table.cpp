#include "csv_table.h"

#include "common/codec.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

bool isValidUtf8(std::string_view s, bool &anyMultiByte)
{
    anyMultiByte = false;
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned long cp;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (p[k] & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        anyMultiByte = true;
        p += extra + 1;
    }
    return true;
}

std::string toUtf8(std::string bytes)
{
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    bool multiByte = false;
    if (bytes.compare(0, 3, kBom) == 0) {
        bytes.erase(0, 3);
        if (isValidUtf8(bytes, multiByte))
            return bytes;
        // Broken sequences would make the workbook's XML unreadable.
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString();
    }
    // Real CP932 text with kanji or kana is practically never valid UTF-8,
    // so a file that is can be taken as UTF-8 written without a mark.
    if (isValidUtf8(bytes, multiByte))
        return bytes;
    return codec::fromCp932(QByteArrayView(bytes.data(), qsizetype(bytes.size()))).toStdString();
}

} // namespace

CsvTable CsvTable::parse(std::string utf8)
{
    CsvTable t;
    t.text_ = std::move(utf8);
    std::string &s = t.text_;
    const std::size_t n = s.size();
    char *d = s.data();
    // Doubled quotes shrink the text, so fields are moved down in place: w never passes r.
    std::size_t r = 0, w = 0;
    bool recordOpen = false;
    t.fields_.reserve(n / 8 + 1);
    while (r < n) {
        const std::size_t start = w;
        bool quoted = false;
        if (d[r] == '"') {
            quoted = true;
            ++r;
            for (;;) {
                const void *hit = std::memchr(d + r, '"', n - r);
                const std::size_t q = hit ? std::size_t(static_cast<const char *>(hit) - d) : n;
                if (w != r)
                    std::memmove(d + w, d + r, q - r);
                w += q - r;
                r = q;
                if (r >= n)
                    break;  // an open quote runs to the end of the file
                if (r + 1 < n && d[r + 1] == '"') {
                    d[w++] = '"';
                    r += 2;
                    continue;
                }
                if (r + 1 >= n || d[r + 1] == ',' || d[r + 1] == '\r' || d[r + 1] == '\n') {
                    ++r;
                    break;
                }
                // A lone quote inside a quoted value is data: older exports
                // wrote double quotes without doubling them.
                d[w++] = '"';
                ++r;
            }
        }
        std::size_t q = r;
        while (q < n && d[q] != ',' && d[q] != '\r' && d[q] != '\n')
            ++q;
        if (w != r)
            std::memmove(d + w, d + r, q - r);
        w += q - r;
        r = q;
        if (!recordOpen) {
            t.recordStart_.push_back(std::uint32_t(t.fields_.size()));
            recordOpen = true;
        }
        t.fields_.push_back({std::uint32_t(start), std::uint32_t(w - start), quoted});
        if (r >= n)
            break;
        if (d[r] == ',') {
            ++r;
            if (r >= n)
                t.fields_.push_back({std::uint32_t(w), 0, false});
            continue;
        }
        r += (d[r] == '\r' && r + 1 < n && d[r + 1] == '\n') ? 2 : 1;
        recordOpen = false;
    }
    s.resize(w);
    return t;
}

std::size_t CsvTable::fieldCount(std::size_t record) const
{
    const std::size_t end = record + 1 < recordStart_.size() ? recordStart_[record + 1] : fields_.size();
    return end - recordStart_[record];
}

std::size_t CsvTable::width(std::size_t records) const
{
    std::size_t widest = 0;
    for (std::size_t i = 0; i < records && i < recordCount(); ++i)
        widest = std::max(widest, fieldCount(i));
    return widest;
}

Outcome readCsvFile(const std::string &path, CsvTable &table)
{
    const Failure cannotOpen = csvFailure("CSVファイルが開けません: " + path);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return cannotOpen;
    // Offsets are 32-bit; a sheet holds far less than this anyway.
    if (st.st_size > 0x7FFFFFFF / 2)
        return csvFailure("CSVファイルが大きすぎます: " + path);
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return cannotOpen;
    std::string bytes(std::size_t(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t n = std::fread(bytes.data() + got, 1, bytes.size() - got, file.get());
        if (n == 0)
            break;
        got += n;
    }
    if (std::ferror(file.get()))
        return csvFailure("CSVファイルが読めません: " + path);
    bytes.resize(got);
    table = CsvTable::parse(toUtf8(std::move(bytes)));
    return std::nullopt;
}
