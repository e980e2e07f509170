// Entries and texts: one line and many lines typed by the user; the text cursor and selection of
// every control that takes text.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QValidator>
#include <algorithm>
#include <utility>

#include "runtime/qt/controls/control_kind.h"
#include "runtime/text/picture.h"

namespace rt::qt {

namespace {

// Qt counts positions in UTF-16 units, the procedure in characters.
int charsBefore(const QString& text, int units) {
    units = std::clamp(units, 0, static_cast<int>(text.size()));
    int chars = 0;
    for (int i = 0; i < units; ++i)
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())) ++chars;
    return chars;
}

int unitsBefore(const QString& text, int chars) {
    int i = 0;
    for (int n = 0; n < chars && i < text.size(); ++n)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return i;
}

// The line a one-line control types into: the entry itself, a spin box's or a combo's.
QLineEdit* lineEditOf(const QtControl& c) {
    if (auto* edit = qobject_cast<QLineEdit*>(c.widget)) return edit;
    if (auto* combo = qobject_cast<QComboBox*>(c.widget)) return combo->lineEdit();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(c.widget)) return spin->findChild<QLineEdit*>();
    return nullptr;
}

// Without a text picture or a field behind it an entry takes as much as Qt allows.
constexpr int kUnlimitedEntry = 32767;

// A number entry takes no more whole-number digits than its field holds: the key that would
// make one digit too many is refused as the user types. Whatever else is typed stays, for the
// form to read or refuse by name (an entry whose text a validator holds back would hand none).
class DigitsValidator : public QValidator {
public:
    explicit DigitsValidator(QObject* parent) : QValidator(parent) { setObjectName(QStringLiteral("rtDigits")); }
    std::string picture;
    int maxDigits = 0;

    State validate(QString& input, int&) const override {
        if (maxDigits <= 0) return Acceptable;
        const std::string text = input.toStdString();
        if (auto v = readPictureNumber(text, picture)) return v->integerDigits() > maxDigits ? Invalid : Acceptable;
        // Not yet a number ("-", "12,"): the digits before any mark count.
        int digits = 0;
        for (char ch : text) {
            if (ch == ',' || ch == '.') break;
            if (ch >= '0' && ch <= '9') ++digits;
        }
        return digits > maxDigits ? Invalid : Acceptable;
    }
};

// A text box takes no more characters than its field holds as the user types; a longer text
// pasted or set by the procedure stays whole, for the form to refuse by name (never cut).
class TypedLimit : public QObject {
public:
    explicit TypedLimit(QPlainTextEdit* edit) : QObject(edit), edit_(edit) {
        setObjectName(QStringLiteral("rtTypedLimit"));
    }
    int maxChars = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (maxChars <= 0 || event->type() != QEvent::KeyPress || edit_->isReadOnly()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QString typed = key->text();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) typed = QStringLiteral("\n");
        if (typed.isEmpty() ||
            !(typed.at(0).isPrint() || typed == QStringLiteral("\n") || typed == QStringLiteral("\t")))
            return false;
        const QString text = edit_->toPlainText();
        const QTextCursor cursor = edit_->textCursor();
        const int selected = charsBefore(text, cursor.selectionEnd()) - charsBefore(text, cursor.selectionStart());
        const int after = charsBefore(text, static_cast<int>(text.size())) - selected +
                          charsBefore(typed, static_cast<int>(typed.size()));
        if (after <= maxChars) return false;
        QApplication::beep();
        return true;
    }

private:
    QPlainTextEdit* edit_;
};

void createEntry(Core& core, QtWindow& w, QtControl& c, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    c.widget = edit;
    core.makeFocusable(c, edit);
    connectTextSelection(core, w, c);
    // Return accepts the text as it stands; leaving the field accepts it unless the leave (or a
    // button, menu or page turn before it) has handed it over already.
    core.onInput(w, c, edit, &QLineEdit::returnPressed, [](Core& core, QtWindow& win, QtControl& ctl) {
        if (auto* e = qobject_cast<QLineEdit*>(ctl.widget); e && !e->isReadOnly()) {
            core.sendValue(win, ctl, Event::Accepted, e->text().toStdString());
            ctl.flushedOnLeave = true;  // the editingFinished that follows
        }
    });
    core.onInput(w, c, edit, &QLineEdit::editingFinished, [](Core& core, QtWindow& win, QtControl& ctl) {
        if (std::exchange(ctl.flushedOnLeave, false)) return;
        if (auto* e = qobject_cast<QLineEdit*>(ctl.widget); e && !e->isReadOnly())
            core.sendValue(win, ctl, Event::Accepted, e->text().toStdString());
    });
    core.onInput(w, c, edit, &QLineEdit::textEdited,
                 [](Core& core, QtWindow& win, QtControl& ctl, const QString& text) {
                     if (ctl.state.immediate || win.props.immediate)
                         core.sendValue(win, ctl, Event::NewSelection, text.toStdString());
                 });
}

void entryLook(Core&, QtWindow&, QtControl& c) {
    const ControlState& s = c.state;
    if (auto* edit = static_cast<QLineEdit*>(c.widget)) {
        edit->setReadOnly(s.readOnly);
        edit->setEchoMode(s.password ? QLineEdit::Password : QLineEdit::Normal);
        const PictureKind kind = pictureKind(s.picture);
        int length = kind == PictureKind::Text ? pictureWidth(s.picture) : 0;
        if (kind != PictureKind::Number && s.maxChars > 0)
            length = length > 0 ? std::min(length, s.maxChars) : s.maxChars;
        edit->setMaxLength(length > 0 ? length : kUnlimitedEntry);
        auto* digits = static_cast<DigitsValidator*>(
            edit->findChild<QValidator*>(QStringLiteral("rtDigits"), Qt::FindDirectChildrenOnly));
        if (kind == PictureKind::Number && s.maxChars > 0) {
            if (!digits) digits = new DigitsValidator(edit);
            digits->picture = s.picture;
            digits->maxDigits = s.maxChars;
            edit->setValidator(digits);
        } else if (digits) {
            edit->setValidator(nullptr);
            delete digits;
        }
        edit->setAlignment(kind == PictureKind::Number ? Qt::AlignRight : Qt::AlignLeft);
    }
}

void entryValue(Core&, QtWindow&, QtControl& c) {
    const QString value = qs(c.state.value);
    auto* edit = static_cast<QLineEdit*>(c.widget);
    if (edit->text() == value) return;
    edit->setText(value);
    // A value longer than the field shows from its start, unless the user is in the field.
    if (!edit->hasFocus()) edit->setCursorPosition(0);
}

bool entryTyped(const QtControl& c, std::string& text) {
    text = static_cast<QLineEdit*>(c.widget)->text().toStdString();
    return true;
}

void createText(Core& core, QtWindow& w, QtControl& c, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    c.widget = edit;
    core.makeFocusable(c, edit);
    connectTextSelection(core, w, c);
    core.onInput(w, c, edit, &QPlainTextEdit::textChanged, [](Core& core, QtWindow& win, QtControl& ctl) {
        if (ctl.state.immediate || win.props.immediate)
            if (auto* e = qobject_cast<QPlainTextEdit*>(ctl.widget))
                core.sendValue(win, ctl, Event::NewSelection, e->toPlainText().toStdString());
    });
}

void textLook(Core&, QtWindow&, QtControl& c) {
    if (auto* edit = static_cast<QPlainTextEdit*>(c.widget)) {
        edit->setReadOnly(c.state.readOnly);
        edit->setLineWrapMode(c.state.wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        auto* limit = static_cast<TypedLimit*>(
            edit->findChild<QObject*>(QStringLiteral("rtTypedLimit"), Qt::FindDirectChildrenOnly));
        if (!limit && c.state.maxChars > 0) {
            limit = new TypedLimit(edit);
            edit->installEventFilter(limit);
        }
        if (limit) limit->maxChars = c.state.maxChars;
    }
}

void textValue(Core&, QtWindow&, QtControl& c) {
    const QString value = qs(c.state.value);
    if (auto* edit = static_cast<QPlainTextEdit*>(c.widget); edit->toPlainText() != value) edit->setPlainText(value);
}

bool textTyped(const QtControl& c, std::string& text) {
    text = static_cast<QPlainTextEdit*>(c.widget)->toPlainText().toStdString();
    return true;
}

}  // namespace

bool shownTextSelection(const QtControl& c, TextSelection& selection) {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(c.widget)) {
        // Plain text: the document's positions are those of its text.
        const QTextCursor cursor = edit->textCursor();
        const QString text = edit->toPlainText();
        selection = {charsBefore(text, cursor.anchor()), charsBefore(text, cursor.position())};
        return true;
    }
    QLineEdit* edit = lineEditOf(c);
    if (!edit) return false;
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    int anchor = cursor;
    if (edit->hasSelectedText()) {
        const int start = edit->selectionStart();
        anchor = cursor == start ? edit->selectionEnd() : start;
    }
    selection = {charsBefore(text, anchor), charsBefore(text, cursor)};
    return true;
}

void showTextSelection(QtControl& c) {
    const TextSelection& s = c.state.textSelection;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(c.widget)) {
        if (!edit->hasFocus()) return;
        const QString text = edit->toPlainText();
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(unitsBefore(text, s.anchor));
        cursor.setPosition(unitsBefore(text, s.cursor), QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        return;
    }
    QLineEdit* edit = lineEditOf(c);
    if (!edit || !(edit->hasFocus() || c.widget->hasFocus())) return;
    const QString text = edit->text();
    const int anchor = unitsBefore(text, s.anchor);
    const int cursor = unitsBefore(text, s.cursor);
    if (anchor == cursor)
        edit->setCursorPosition(cursor);
    else
        edit->setSelection(anchor, cursor - anchor);
}

void connectTextSelection(Core& core, QtWindow& w, QtControl& c) {
    auto report = [](Core& core, QtWindow& win, QtControl& ctl, auto&&...) { core.sendTextSelection(win, ctl); };
    if (auto* edit = qobject_cast<QPlainTextEdit*>(c.widget)) {
        core.onInput(w, c, edit, &QPlainTextEdit::cursorPositionChanged, report);
        core.onInput(w, c, edit, &QPlainTextEdit::selectionChanged, report);
    } else if (QLineEdit* line = lineEditOf(c)) {
        core.onInput(w, c, line, &QLineEdit::cursorPositionChanged, report);
        core.onInput(w, c, line, &QLineEdit::selectionChanged, report);
    }
}

const ControlKindOps kEntryOps{.create = createEntry, .look = entryLook, .value = entryValue, .typed = entryTyped};
const ControlKindOps kTextOps{.create = createText, .look = textLook, .value = textValue, .typed = textTyped};

}  // namespace rt::qt
