#include "runtime/classlib/form_controller.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "runtime/classlib/browse_manager.h"
#include "runtime/classlib/error_manager.h"
#include "runtime/text/picture.h"
#include "runtime/text/strings.h"
#include "runtime/thread/thread_state.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/window.h"

namespace rt {

namespace {

// The values of the last stored record per form and control, for this thread.
thread_local std::map<std::string, std::map<int, std::string>> fieldHistory;

bool isTextField(FieldType t) {
    return t == FieldType::String || t == FieldType::CString || t == FieldType::Memo || t == FieldType::Blob;
}

}  // namespace

FormController::FormController(Window& window, std::string procedure, RelationManager& table)
    : WindowController(window, std::move(procedure)), table_(table) {
    toolbar().setTarget(this);
}

FormController::~FormController() { toolbar().removeTarget(this); }

void FormController::bind(int control, std::string_view fieldLabel) { bind(control, table_.file(), fieldLabel); }

void FormController::bind(int control, FileManager& file, std::string_view fieldLabel) {
    int field = file.desc().find(fieldLabel);
    assert(field >= 0 && "form control bound to no field");
    bindings_.push_back(Binding{control, &file, field});
}

void FormController::showControl(const Binding& b) {
    if (!window().has(b.control) || refused_.count(b.control)) return;
    ControlRef c = window().control(b.control);
    const ControlState& s = c.state();
    const FieldDesc& f = b.file->desc().field(static_cast<std::size_t>(b.field));
    std::string text;
    if (isTextField(f.type))
        text = std::string(clip(b.file->desc().text(b.file->buffer(), static_cast<std::size_t>(b.field))));
    else if (s.kind == ControlKind::Check || s.kind == ControlKind::Option)
        text = b.file->desc().text(b.file->buffer(), static_cast<std::size_t>(b.field));
    else
        text = fieldDisplayText(*b.file, b.field, s.picture);
    if (s.kind == ControlKind::DropList && s.list) {
        int row = 0;
        for (std::size_t i = 0; i < s.list->rows.size(); ++i)
            if (!s.list->rows[i].cells.empty() && equalsTrimmed(s.list->rows[i].cells[0].text, text))
                row = static_cast<int>(i) + 1;
        c.setSelected(row);
    }
    c.setValue(text);
}

FormController::Refusal FormController::readControl(const Binding& b) {
    Refusal why = takeValue(b);
    if (why == Refusal::None)
        refused_.erase(b.control);
    else
        refused_.insert(b.control);
    return why;
}

FormController::Refusal FormController::takeValue(const Binding& b) {
    if (!window().has(b.control)) return Refusal::None;
    ControlRef c = window().control(b.control);
    const ControlState& s = c.state();
    const RecordDesc& desc = b.file->desc();
    std::size_t idx = static_cast<std::size_t>(b.field);
    const FieldDesc& f = desc.field(idx);
    const std::string& v = s.value;
    void* buffer = b.file->buffer();
    if (isTextField(f.type)) {
        if (charLength(clip(v)) > f.textCapacity()) return Refusal::TooLong;
        desc.setText(buffer, idx, v);
        return Refusal::None;
    }
    const PictureKind kind = pictureKind(s.picture);
    if (kind == PictureKind::Date || kind == PictureKind::Time) {
        const std::int64_t day = kind == PictureKind::Date ? deformatDate(v, s.picture) : deformatTime(v, s.picture);
        return desc.set(buffer, idx, FieldValue(day)) ? Refusal::None : Refusal::OutOfRange;
    }
    if (!f.isNumber() || (kind != PictureKind::Number && kind != PictureKind::Text && !s.picture.empty())) {
        desc.setText(buffer, idx, v);
        return Refusal::None;
    }
    // Numbers: one reading for every entry, and a value the field cannot hold is refused, never
    // wrapped, zeroed or rounded away.
    std::optional<DecimalValue> number = readPictureNumber(v, s.picture);
    if (!number) return Refusal::NotANumber;
    if (f.type != FieldType::Decimal) {
        // Whole-number fields take whole numbers only: 2,5 is no count of anything.
        if (DecimalValue(number->toInt64()) != *number) return Refusal::NotANumber;
    }
    if (!f.holds(*number)) return Refusal::OutOfRange;
    return desc.set(buffer, idx, FieldValue(*number)) ? Refusal::None : Refusal::OutOfRange;
}

std::string FormController::promptOf(int control) {
    auto caption = [](const std::string& text) {
        std::string out;
        for (char ch : text)
            if (ch != '&') out += ch;
        std::string_view t = trimBlanks(out);
        if (!t.empty() && t.back() == ':') t.remove_suffix(1);
        return std::string(t);
    };
    // The prompt that stands before the control names it as the user sees it; a box without
    // one is named by the page it fills.
    std::vector<int> ids = window().controlIds();
    for (std::size_t i = 1; i < ids.size(); ++i) {
        if (ids[i] != control) continue;
        const ControlState& prompt = window().control(ids[i - 1]).state();
        if (prompt.kind == ControlKind::Prompt) return caption(prompt.text);
        break;
    }
    const int parent = window().control(control).state().parent;
    if (parent && window().has(parent) && window().control(parent).state().kind == ControlKind::Tab)
        return caption(window().control(parent).state().text);
    return {};
}

std::string FormController::fieldCaption(const Binding& b) {
    std::string caption = promptOf(b.control);
    return caption.empty() ? b.file->desc().field(static_cast<std::size_t>(b.field)).name : caption;
}

bool FormController::textFits(int control, std::size_t limit, std::string_view name) {
    const std::string& value = window().control(control).value();
    if (charLength(clip(value)) <= limit) return true;
    std::string caption = promptOf(control);
    tellTooLong(control, caption.empty() ? std::string(name) : caption, limit);
    return false;
}

void FormController::tellTooLong(int control, const std::string& caption, std::size_t limit) {
    const std::string& value = window().control(control).value();
    tell(control, "Der Text im Feld \"" + caption + "\" ist mit " + std::to_string(charLength(clip(value))) +
                      " Zeichen zu lang.|Das Feld fasst höchstens " + std::to_string(limit) + " Zeichen.");
}

void FormController::tell(int control, std::string text) {
    text += "||Es wurde nichts gespeichert.";
    message(text, "Ungültige Eingabe", MessageIcon::Exclamation);
    // The user corrects the value where it stands: selected in its control.
    const std::string& value = window().control(control).value();
    window().select(control);
    window().control(control).setTextSelection({0, static_cast<int>(charLength(value))});
}

namespace {

// Numbers in messages as the user writes them: decimal comma.
std::string germanNumber(const DecimalValue& value) {
    std::string text = value.toString();
    for (char& ch : text)
        if (ch == '.') ch = ',';
    return text;
}

}  // namespace

void FormController::tellRefusal(const Binding& b, Refusal why) {
    const FieldDesc& f = b.file->desc().field(static_cast<std::size_t>(b.field));
    const std::string caption = "\"" + fieldCaption(b) + "\"";
    const std::string value = window().control(b.control).value();
    std::string text;
    switch (why) {
    case Refusal::NotANumber:
        text = "\"" + std::string(trimBlanks(value)) + "\" ist für das Feld " + caption +
               " keine gültige Zahl.|Bitte geben Sie eine Zahl ein";
        text += f.type == FieldType::Decimal && f.places > 0 ? " (Dezimalzeichen Komma)." : " (ganze Zahl).";
        break;
    case Refusal::OutOfRange:
        if (f.isNumber() && f.type != FieldType::Date && f.type != FieldType::Time)
            text = "Der Wert " + std::string(trimBlanks(value)) + " passt nicht in das Feld " + caption +
                   ".|Erlaubt sind Werte von " + germanNumber(f.lowest()) + " bis " + germanNumber(f.highest()) + ".";
        else
            text = "Der Wert " + std::string(trimBlanks(value)) + " passt nicht in das Feld " + caption + ".";
        break;
    case Refusal::TooLong: tellTooLong(b.control, fieldCaption(b), f.textCapacity()); return;
    case Refusal::None: return;
    }
    tell(b.control, std::move(text));
}

void FormController::limitControls() {
    for (const auto& b : bindings_) {
        if (!window().has(b.control)) continue;
        ControlRef c = window().control(b.control);
        if (!takesText(c.state().kind)) continue;
        const FieldDesc& f = b.file->desc().field(static_cast<std::size_t>(b.field));
        int limit = 0;
        if (f.isText() && f.textCapacity() != std::string_view::npos) {
            limit = static_cast<int>(f.textCapacity());
        } else if (f.isNumber() && pictureKind(c.state().picture) == PictureKind::Number) {
            limit = f.wholeDigits();
            if (int shown = pictureWholeDigits(c.state().picture); shown > 0) limit = std::min(limit, shown);
        }
        if (limit > 0 && c.state().maxChars != limit) c.edit().maxChars = limit;
    }
}

void FormController::showRecord() {
    for (const auto& b : bindings_) showControl(b);
}

bool FormController::readControls() {
    bool all = true;
    for (const auto& b : bindings_)
        if (readControl(b) != Refusal::None) all = false;
    return all;
}

bool FormController::takeControls() {
    const Binding* refused = nullptr;
    Refusal why = Refusal::None;
    for (const auto& b : bindings_) {
        Refusal r = readControl(b);
        if (r != Refusal::None && !refused) {
            refused = &b;
            why = r;
        }
    }
    if (!refused) return true;
    tellRefusal(*refused, why);
    return false;
}

int FormController::init() {
    if (int rc = WindowController::init(); rc != 0) return rc;
    FileManager& fm = table_.file();
    std::uint8_t m = mode();
    if (m == request::Insert) {
        saved_ = fm.saveBuffer();
        bool keep = keepBuffer_;
        keepBuffer_ = false;
        if (int rc = table_.primeRecord(keep); rc != 0) {
            errors().throwFile(rc, table_.label());
            fm.restoreBuffer(saved_);
            return rc;
        }
        primed_ = true;
        if (onPrimed) onPrimed();
    } else {
        saved_ = fm.saveBuffer();
    }
    if (modeTitle) {
        if (auto title = modeTitle(m)) window().setTitle(*title);
    }
    if (cancel_ && window().has(cancel_)) window().control(cancel_).edit().cancelButton = true;
    bool readOnly = m == request::View || m == request::Delete;
    for (const auto& b : bindings_)
        if (window().has(b.control)) window().control(b.control).setReadOnly(readOnly);
    limitControls();
    showRecord();
    window().alert(HistoryKey);
    setResponse(response::Cancelled);
    return 0;
}

bool FormController::store() {
    std::uint8_t m = mode();
    int rc = 0;
    if (m == request::Insert)
        rc = table_.insert();
    else if (m == request::Change)
        rc = table_.updateIfUnchanged();  // another station's change is reported, never overwritten
    else if (m == request::Delete)
        rc = table_.deleteRecord();
    if (rc != 0) {
        errors().throwFile(rc, table_.label());
        return false;
    }
    primed_ = false;
    stored_ = true;
    if (m != request::Delete) keepHistory();
    return true;
}

bool FormController::takeOk() {
    if (mode() == request::View) {
        done_ = true;
        close(response::Cancelled);
        return true;
    }
    // A deletion cannot be undone: the user confirms it first, and only a clear yes deletes.
    if (mode() == request::Delete && message(DeleteQuestion, DeleteTitle, MessageIcon::Question,
                                             button::Yes | button::No, button::No) != button::Yes)
        return false;
    if (mode() != request::Delete && !takeControls()) return false;
    if (mode() != request::Delete && validate && !validate()) return false;
    if (!store()) return false;
    done_ = true;
    close(response::Completed);
    return true;
}

void FormController::takeCancel() {
    if (done_) return;
    done_ = true;
    if (primed_) {
        table_.cancelReserved();
        primed_ = false;
    }
    table_.file().restoreBuffer(saved_);
    close(response::Cancelled);
}

void FormController::keepHistory() {
    auto& kept = fieldHistory[procedure()];
    readControls();
    for (const auto& b : bindings_) {
        if (!history_.empty() && !history_.count(b.control)) continue;
        if (window().has(b.control)) kept[b.control] = window().control(b.control).value();
    }
}

bool FormController::restoreHistory(int control) {
    if (!control) control = window().focus();
    if (!control || (!history_.empty() && !history_.count(control))) return false;
    if (mode() == request::View || mode() == request::Delete) return false;
    auto f = fieldHistory.find(procedure());
    if (f == fieldHistory.end()) return false;
    auto v = f->second.find(control);
    if (v == f->second.end()) return false;
    window().control(control).setValue(v->second);
    for (const auto& b : bindings_)
        if (b.control == control) readControl(b);
    return true;
}

bool FormController::takeEvent(const EventInfo& event) {
    if (event.event == Event::CloseWindow && !closing()) {
        // The close box: as cancel.
        takeCancel();
        return WindowController::takeEvent(event);
    }
    if (WindowController::takeEvent(event)) return true;
    switch (event.event) {
    case Event::Accepted:
        if (event.control == ok_ && ok_) {
            takeOk();
            return true;
        }
        if (event.control == cancel_ && cancel_) {
            takeCancel();
            return true;
        }
        for (const auto& b : bindings_) {
            if (b.control != event.control) continue;
            // A number taken shows as the lists show it ("1.234,5" for 1234,5 typed); one that
            // was not stays as typed, for OK to refuse it by name.
            if (readControl(b) == Refusal::None &&
                pictureKind(window().control(b.control).state().picture) == PictureKind::Number)
                showControl(b);
        }
        return false;
    case Event::NewSelection:
        for (const auto& b : bindings_)
            if (b.control == event.control) readControl(b);
        return false;
    case Event::AlertKey:
        if (event.keyCode == HistoryKey) {
            restoreHistory(event.control ? event.control : 0);
            return true;
        }
        return false;
    default: return false;
    }
}

bool FormController::takeToolbar(int button) {
    int move = vcr::None;
    switch (button) {
    case toolbar::History: restoreHistory(); return true;
    case toolbar::Top: move = vcr::Top; break;
    case toolbar::PageUp: move = vcr::PageUp; break;
    case toolbar::Up: move = vcr::Up; break;
    case toolbar::Down: move = vcr::Down; break;
    case toolbar::PageDown: move = vcr::PageDown; break;
    case toolbar::Bottom: move = vcr::Bottom; break;
    default: return true;  // the list's buttons do nothing on a form
    }
    if (mode() != request::Change) return true;
    if (takeOk()) ThreadVcrRequest = move;
    return true;
}

}  // namespace rt
