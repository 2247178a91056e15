/*
 * Takes the first record as a header only when there are at least two records and that first
 * record has fields. Each of those fields must be unquoted and read by cell_value::classify as
 * text.
 */
#include "header_line.h"

#include "cell_value.h"

bool startsWithHeaderLine(const CsvTable &table)
{
    if (table.recordCount() < 2 || table.fieldCount(0) == 0)
        return false;
    std::string number;
    double value = 0;
    for (std::size_t k = 0; k < table.fieldCount(0); ++k) {
        const CsvTable::Field &f = table.field(0, k);
        if (f.quoted || cell_value::classify(table.text(f), false, number, value) != cell_value::Kind::Text)
            return false;
    }
    return true;
}
