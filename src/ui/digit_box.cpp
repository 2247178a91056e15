#include "ui/digit_box.h"

#include "common/text_ops.h"

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QValidator>

#include <algorithm>

namespace ui {
namespace {

// A full-width digit (U+FF10 to U+FF19), as an input method or a copied
// Japanese text gives it, stands for its ASCII digit.
QChar asciiDigit(QChar c)
{
    if (c >= QChar(0xFF10) && c <= QChar(0xFF19))
        return QChar(u'0' + (c.unicode() - 0xFF10));
    return c;
}

bool allDigits(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The one gate of a number box. The line edit asks it after every change,
// whatever made it, and undoes a change it calls Invalid. What the change put
// in is the part between the longest head and tail it shares with the text
// shown before: blanks around that part (a copied cell's line end) are no
// part of the number; anything else that is no digit refuses the whole
// change. Keeping only the digits would make another number of it: "2,500"
// with a counter word after it is not 2500 items, nor 25.
class DigitValidator : public QValidator {
public:
    DigitValidator(QLineEdit *box, int length) : QValidator(box), m_length(length), m_shown(box->text()) {}

    State validate(QString &input, int &pos) const override
    {
        if (input == m_shown)
            return allDigits(input) && input.size() <= m_length ? Acceptable : Intermediate;
        const qsizetype shorter = std::min(m_shown.size(), input.size());
        qsizetype head = 0;
        while (head < shorter && m_shown.at(head) == input.at(head))
            ++head;
        qsizetype tail = 0;
        while (tail < shorter - head && m_shown.at(m_shown.size() - 1 - tail) == input.at(input.size() - 1 - tail))
            ++tail;
        const qsizetype end = input.size() - tail;
        qsizetype first = head;
        while (first < end && input.at(first).isSpace())
            ++first;
        qsizetype last = end;
        while (last > first && input.at(last - 1).isSpace())
            --last;
        QString added = input.mid(first, last - first);
        for (QChar &c : added)
            c = asciiDigit(c);
        const QString result = input.left(head) + added + input.right(tail);
        if (!allDigits(added) || (result.size() > m_length && result.size() > m_shown.size()))
            return Invalid;
        // The cursor keeps its place among the characters that stay.
        const qsizetype leading = first - head, trailing = end - last;
        if (pos > end)
            pos -= int(leading + trailing);
        else if (pos > last)
            pos = int(head + added.size());
        else if (pos > first)
            pos -= int(leading);
        else if (pos > head)
            pos = int(head);
        input = result;
        return Acceptable;
    }

    // The text the box shows now, which the next change is compared with.
    void shown(const QString &text) { m_shown = text; }

private:
    int m_length;
    QString m_shown;
};

// Typed keys and the input method, before the line edit sees them. A typed
// key that is no digit is discarded silently, as is one past the length; a
// committed text goes to the validator like any other.
class DigitKeys : public QObject {
public:
    DigitKeys(QLineEdit *box, int length) : QObject(box), m_box(box), m_length(length) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(static_cast<QKeyEvent *>(event));
        case QEvent::InputMethod: {
            // Only the committed text counts; a composition in progress shows nothing.
            const QString commit = static_cast<QInputMethodEvent *>(event)->commitString();
            if (!commit.isEmpty() && !m_box->isReadOnly())
                m_box->insert(commit);
            return true;
        }
        case QEvent::InputMethodQuery: {
            // The line edit answers that it takes the input method whatever
            // its attribute says, and Qt asks it again on every edit: after
            // the first key ibus would take the digits and compose them.
            auto *query = static_cast<QInputMethodQueryEvent *>(event);
            if (!(query->queries() & Qt::ImEnabled))
                return false;
            static_cast<QObject *>(m_box)->event(query);
            query->setValue(Qt::ImEnabled, false);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            if (drag->mimeData()->hasText() && !m_box->isReadOnly())
                return false;
            drag->ignore();
            return true;
        }
        case QEvent::Drop:
            drop(static_cast<QDropEvent *>(event));
            return true;
        default:
            return false;
        }
    }

private:
    bool keyPress(QKeyEvent *key)
    {
        if (key->matches(QKeySequence::Paste))
            return false;
        // Editing and moving keys are not characters; only typed text is filtered.
        const QString text = key->text();
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab
            || key->key() == Qt::Key_Delete) // X11 gives Delete a character; it is an editing key
            return false;
        int code = asciiDigit(text.at(0)).unicode();
        DigitKeyFilter(code);
        const qsizetype room = m_length - (m_box->text().size() - m_box->selectedText().size());
        return code == 0 || room <= 0;
    }

    // The line edit's own drop would be accepted as the drag proposed it,
    // a move among them, before its text is checked: the source would lose
    // text that this box refused. The text goes in as a copy, or not at all.
    void drop(QDropEvent *event)
    {
        const QString text = event->mimeData()->text();
        if (text.isEmpty() || m_box->isReadOnly()) {
            event->ignore();
            return;
        }
        bool refused = false;
        const auto watch = connect(m_box, &QLineEdit::inputRejected, this, [&refused] { refused = true; });
        m_box->deselect();
        m_box->setCursorPosition(m_box->cursorPositionAt(event->position().toPoint()));
        m_box->insert(text);
        disconnect(watch);
        if (refused) {
            event->setDropAction(Qt::IgnoreAction);
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

    QLineEdit *m_box;
    int m_length;
};

DigitValidator *validatorOf(QLineEdit *box)
{
    return box->findChild<DigitValidator *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

void acceptDigitsOnly(QLineEdit *box, int length)
{
    // An input method would compose full-width digits and kana out of the
    // keys. Debian's Qt passes no input method hints to ibus, so the box
    // takes no input method at all.
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->setInputMethodHints(Qt::ImhDigitsOnly);
    // The validator holds the length: a maximum length would cut a pasted
    // number short instead of refusing it.
    box->setMaxLength(32767);
    box->setAcceptDrops(true);
    auto *validator = new DigitValidator(box, length);
    box->setValidator(validator);
    QObject::connect(box, &QLineEdit::textChanged, validator, &DigitValidator::shown);
    QObject::connect(box, &QLineEdit::inputRejected, box, [] { QApplication::beep(); });
    box->installEventFilter(new DigitKeys(box, length));
}

void showDigits(QLineEdit *box, const QString &text)
{
    if (box->text() == text)
        return;
    if (DigitValidator *validator = validatorOf(box))
        validator->shown(text);
    box->setText(text);
}

} // namespace ui
