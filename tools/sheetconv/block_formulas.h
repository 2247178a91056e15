#pragma once

#include "cell_ref.h"
#include "failure.h"

#include <string>
#include <string_view>
#include <unordered_map>

// What writing the block does to formulas. A cell of the block loses its
// formula; cells elsewhere that shared it get its text moved to their
// place; an array formula or data table reaching into the block but not
// lying inside it cannot be cut (as in Excel), which fails the conversion.
class BlockFormulas {
public:
    struct Formula {
        bool present = false;
        std::size_t begin = 0, end = 0;  // the <f> element within the sheet
        std::string_view type, ref, si, text;
        bool hasRef = false;
    };

    BlockFormulas(std::string_view xml, std::string_view prefix, const cell_ref::Range &area, bool active);

    // The <f> of the cell whose content spans [contentBegin, cellEnd).
    Formula find(std::size_t contentBegin, std::size_t cellEnd) const;

    Outcome retire(const Formula &f, int row, int column);
    Outcome check(const Formula &f) const;

    // The <f> element for a cell that shared a retired formula; empty when it needs none.
    std::string replacement(const Formula &f, int row, int column) const;

    bool anyRemoved() const { return removed_; }
    bool anyShared() const { return !retired_.empty(); }

private:
    struct Retired {
        std::string formula;
        int row, column;
    };
    std::string_view xml_;
    std::string prefix_, open_;
    cell_ref::Range area_;
    bool active_;
    bool removed_ = false;
    std::unordered_map<std::string, Retired> retired_;  // by shared index
};
