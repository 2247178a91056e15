#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// References to a table's columns by name (T_Data[qty], T_Data[[#This
// Row],[qty]], T_Data[[qty]:[price]], [@qty] inside the table), renamed
// when the columns are.
namespace structured_refs {

struct ColumnRenames {
    std::string table;  // the table's displayName
    std::vector<std::pair<std::string, std::string>> columns;  // old name, new name
};

// Table and column names as Excel compares them: without regard to case.
bool sameName(std::string_view a, std::string_view b);

enum class Result { Unchanged, Renamed, Impossible };

// The formula with every reference to a renamed column renamed into `out`.
// A reference without a table's name ([@qty]) is to `ownTable` (the table
// whose calculated column the formula is); with no own table, such a
// reference to a renamed name, or a reference to a renamed table that
// cannot be read, is Impossible: the formula cannot be kept right.
Result rename(std::string_view formula, const std::vector<ColumnRenames> &renames, const std::string &ownTable,
              std::string &out);

// A column name as it stands in brackets: [ ] # ' escaped by '.
std::string escapedColumn(std::string_view name);

} // namespace structured_refs
