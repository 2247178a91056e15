#pragma once

class DesignerModel;

// Capture the designer into AppState's design and its three option settings.
void Ptn_Save(DesignerModel &designer);

// Apply AppState's design to the designer. Nothing happens when the design's
// table is not listed; items, sort keys and conditions whose columns the
// table no longer has are skipped.
void PTN_SET(DesignerModel &designer);
