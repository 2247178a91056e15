#pragma once

#include <string>
#include <vector>

// Sheet names as Excel accepts and compares them.
namespace sheet_name {

// Empty when every character of the name may stand in a sheet name,
// otherwise why not: the name is no UTF-8, or it holds a control
// character, a noncharacter or one of : \ / ? * [ ], which no sheet of a
// sound workbook can have and which would break the workbook's XML or the
// formulas that name the sheet.
std::string badCharacters(const std::string &name);

// Empty when the name is acceptable for a new sheet, otherwise why it is not.
std::string problem(const std::string &name);

// Excel treats names that differ only in case, "Data" and "DATA", as the same sheet.
bool same(const std::string &a, const std::string &b);

// "SheetN" for position n, or the next free "SheetK" when that one is taken.
std::string forPosition(int n, const std::vector<std::string> &taken);

} // namespace sheet_name
