#pragma once

#include <QString>

class DesignerModel;

inline const QString kLineBreakInValue = QStringLiteral("改行を含む値は条件ファイルに保存できません");

// The value box (an object name such as "txtKey21") whose text a condition
// file cannot hold: a line break would split it over two fields, and the
// design would read back broken. lblMsg then says so. Empty when the design
// can be saved; lblMsg then loses that word from an earlier try.
QString refuseUnsavable(DesignerModel &designer);

// Capture the designer into AppState's design and its three option settings.
void Ptn_Save(DesignerModel &designer);

// Apply AppState's design to the designer. Nothing happens when the design's
// table is not listed; items, sort keys and conditions whose columns the
// table no longer has are skipped.
void PTN_SET(DesignerModel &designer);
