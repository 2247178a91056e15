#pragma once

#include "failure.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A CSV file held as UTF-8 text with the position of every field, so that
// 65,536 records cost two allocations rather than one per value.
class CsvTable {
public:
    struct Field {
        std::uint32_t offset;
        std::uint32_t size;
        bool quoted;  // quoted fields are text even when they look like numbers
    };

    // Fields are read as RFC 4180 has them. Every line end closes a record,
    // so an empty line is a record with one empty field; a line end at the
    // end of the file opens none.
    static CsvTable parse(std::string utf8);

    std::size_t recordCount() const { return recordStart_.size(); }
    std::size_t fieldCount(std::size_t record) const;
    const Field &field(std::size_t record, std::size_t index) const { return fields_[recordStart_[record] + index]; }
    std::string_view text(const Field &f) const { return std::string_view(text_).substr(f.offset, f.size); }
    // The widest of the first `records` records.
    std::size_t width(std::size_t records) const;

private:
    std::string text_;
    std::vector<Field> fields_;
    std::vector<std::uint32_t> recordStart_;
};

// What a CSV file without a byte-order mark is written in.
enum class CsvEncoding { Cp932, Utf8 };

// Reads the file in the encoding it was written in: UTF-8 after a byte-order
// mark, otherwise the one given. The bytes are never used to guess: short
// CP932 text is often valid UTF-8 too (the half-width katakana TE SU, C3 BD, read as "ý").
Outcome readCsvFile(const std::string &path, CsvEncoding encoding, CsvTable &table);
