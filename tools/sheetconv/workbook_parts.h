#pragma once

#include "failure.h"

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ZipArchive;

// Parts read as trees: the content types, the relationships and the
// workbook part. Real ones stay under a few MB, even with tens of thousands
// of defined names; 16 MiB is several times that.
constexpr std::uint64_t kMaxTreePartBytes = 16 << 20;
// A tree costs pugixml 64 bytes a node and 40 an attribute on top of the
// text, up to 30 times the text for markup that is nothing but tags, so
// the trees together are held to 64 MiB, as the text foretells them.
constexpr std::uint64_t kMaxTreesBytes = 64 << 20;

// The small parts that say what a workbook holds: the workbook part with
// its sheet list, the workbook's relationships and the content types. They
// are edited as DOMs and written back only when changed.
class WorkbookParts {
public:
    struct Sheet {
        std::string name;
        std::string part;  // package part name, e.g. "xl/worksheets/sheet1.xml"
        bool worksheet;    // false for chart and dialog sheets
    };

    Outcome load(const ZipArchive &zip);

    const std::vector<Sheet> &sheets() const { return sheets_; }

    // Appends an empty worksheet to the list; its part is for the caller to write.
    const Sheet &addWorksheet(const std::string &name, const ZipArchive &zip);

    // The minimal XML of a new, empty worksheet.
    std::string emptySheetXml() const;

    // Excel recalculates every formula on opening, so those that read the block are current.
    void setFullCalcOnLoad();

    // Forgets the calculation chain (Excel rebuilds it); returns its part name, or empty.
    std::string dropCalcChain();

    bool save(ZipArchive &zip) const;

    // The stylesheet's part name; empty when the workbook has none.
    std::string stylesPart() const;
    // The workbook counts its dates from 1904 rather than 1900.
    bool date1904() const;

    // The parts that `part`'s relationships of a type ending in `typeEnd` point at (a sheet's tables).
    Outcome relatedParts(const ZipArchive &zip, const std::string &part, const char *typeEnd,
                         std::vector<std::string> &found);

    // The parts whose content type (as the package declares it part by part) ends in `typeEnd`.
    std::vector<std::string> partsOfType(const char *typeEnd) const;

    // Takes a part out of the content types, for a part that is removed.
    void dropContentType(const std::string &part);

    // An optional part parsed into `doc`, counted against the trees' memory;
    // a missing or unreadable one leaves `doc` empty.
    Outcome loadTree(const ZipArchive &zip, const std::string &part, pugi::xml_document &doc)
    {
        return parse(zip, part, doc, true);
    }

    static std::string xmlText(const pugi::xml_document &doc);

    // Gives each defined name the reference `change` returns for its name and text; nothing: unchanged.
    void editDefinedNames(const std::function<std::optional<std::string>(const std::string &, const std::string &)> &change);

    // Counts a part about to be parsed elsewhere (the stylesheet) against the
    // memory all the workbook's trees may take; a failure once it is spent.
    Outcome chargeTree(const std::string &part, std::string_view text);

private:
    // Parses the part into `doc`; an optional part may be missing or unreadable (an empty doc).
    Outcome parse(const ZipArchive &zip, const std::string &part, pugi::xml_document &doc, bool optional = false);

    pugi::xml_document types_, workbook_, rels_;
    std::uint64_t treeBytes_ = 0;
    std::string workbookPart_, relsPart_;
    std::vector<Sheet> sheets_;
    std::vector<std::string> addedParts_;
    bool typesChanged_ = false, relsChanged_ = false, workbookChanged_ = false;
};
