#pragma once

#include <QString>

class QLineEdit;

namespace ui {

// Number boxes: digits only, without the input method; full-width digits
// count as digits. Every way text gets in (typed keys, an input method's
// commit, the paste shortcut, the context menu, the middle button's primary
// selection, a drop) passes the box's one validator: a text that is not all
// digits (blanks around it aside), or that would make the box longer than
// `length`, is refused whole, with a beep. A typed key that is no digit is
// only discarded, and typing stops at `length` without a sound.
void acceptDigitsOnly(QLineEdit *box, int length);

// The program puts a text into a number box: it shows whole, even when it is
// longer than the box takes by typing.
void showDigits(QLineEdit *box, const QString &text);

} // namespace ui
