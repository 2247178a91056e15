#pragma once

#include <QString>

class DesignerModel;
struct LoadedDesign;
struct QueryDesign;

// The value box (an object name such as "txtKey21") whose text a condition
// file cannot hold: a line break would split it over two fields, and the
// design would read back broken. lblMsg then says so. Empty when the design
// can be saved; lblMsg then loses that word from an earlier try.
QString refuseUnsavable(DesignerModel &designer);

// Capture the designer into AppState's design and its three option settings.
void captureDesign(DesignerModel &designer);

// Apply a design to the designer. Nothing happens when the design's table is
// not listed; items, sort keys and conditions whose columns the table no
// longer has are skipped.
void applyDesign(DesignerModel &designer, const QueryDesign &design);
// The same with AppState's design.
void applyDesign(DesignerModel &designer);

// After a condition file was applied: a CSV name the file held but may not
// write to leaves txtName empty, and lblMsg says why; one it may is marked as
// the file's (txtNameFromFile).
void applyLoadedCsvName(DesignerModel &designer, const LoadedDesign &loaded);

// After the designer connected anew, once refreshTables has emptied the
// table, the lists and the rows: the values typed for the data source it left
// go as well, and every row joins with "And" again, as at start. A disabled
// row would show them greyed, and choosing a column there would bring them
// back as the condition of a table they were never meant for.
void clearConditionValues(DesignerModel &designer);
