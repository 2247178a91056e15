#pragma once

#include <string>
#include <string_view>

// The formula as Excel has it when copied `rows` down and `columns` right:
// relative references move, $-fixed parts stay, and a reference pushed off
// the sheet becomes #REF!. Needed when a shared formula loses the cell that
// held its text and the cells that shared it must carry their own.
std::string shiftFormula(std::string_view formula, int rows, int columns);
