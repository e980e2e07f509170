// A form takes what the user typed into its field whole, or refuses it by name: numbers at and
// beyond every numeric type's limits, texts at and beyond their fields' sizes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/classlib/form_controller.h"
#include "runtime/classlib/request.h"
#include "runtime/data/dictionary.h"
#include "runtime/thread/shared.h"
#include "runtime/thread/thread.h"
#include "runtime/thread/thread_state.h"
#include "runtime/ui/headless_display.h"
#include "runtime/ui/window.h"
#include "tests/support/test_support.h"

using namespace std::chrono_literals;

namespace {

struct AmountRecord {
    rt::Long ID = 0;
    rt::Long Count = 0;
    rt::Short Code = 0;
    rt::Byte Level = 0;
    rt::Decimal<5, 1> Rate;
    rt::Decimal<9, 2> Amount;
    rt::CString<11> Name;
    rt::String<5> Tag;
    rt::Memo<20> Note;
};

thread_local AmountRecord AMT;
rt::Shared<std::string> amountFile;

const rt::TableDef& amountTable() {
    using R = AmountRecord;
    static const rt::TableDef def = rt::TableBuilder<R>("Amounts", "AMT")
                                        .localFile([] { return amountFile.get(); })
                                        .create()
                                        .field(&R::ID, "ID", "@n-14")
                                        .field(&R::Count, "Count", "@n-14")
                                        .field(&R::Code, "Code", "@n-7")
                                        .field(&R::Level, "Level", "@n3")
                                        .field(&R::Rate, "Rate", "@n-8.`1")
                                        .field(&R::Amount, "Amount", "@n-13.`2")
                                        .field(&R::Name, "Name", "@s10")
                                        .field(&R::Tag, "Tag", "@s5")
                                        .field(&R::Note, "Note")
                                        .key("KeyID", {"ID"}, rt::Unique | rt::Primary, {}, 1)
                                        .build();
    return def;
}

enum {
    IdEntry = 1,
    CountPrompt,
    CountEntry,
    CodePrompt,
    CodeEntry,
    LevelPrompt,
    LevelEntry,
    RatePrompt,
    RateEntry,
    AmountPrompt,
    AmountEntry,
    NamePrompt,
    NameEntry,
    TagPrompt,
    TagEntry,
    NotePrompt,
    NoteBox,
    Ok,
    Cancel
};

// The form of one record: each field behind its prompt, as the program's forms stand.
void AmountForm() {
    if (!rt::relationManager("Amounts")) rt::threadDictionary().add(amountTable(), &AMT);
    rt::Window w("AmountForm", "Beträge");
    w.add(IdEntry, rt::ControlKind::Entry).setPicture("@n-14");
    auto row = [&](int prompt, int id, const char* caption, rt::ControlKind kind, const char* picture) {
        w.add(prompt, rt::ControlKind::Prompt).setText(caption);
        w.add(id, kind).setPicture(picture);
    };
    row(CountPrompt, CountEntry, "&Anzahl:", rt::ControlKind::Entry, "@n-14");
    row(CodePrompt, CodeEntry, "&Wert", rt::ControlKind::Entry, "@n-7");
    row(LevelPrompt, LevelEntry, "Stufe:", rt::ControlKind::Entry, "@n3");
    row(RatePrompt, RateEntry, "Provision:", rt::ControlKind::Entry, "@n-8.`1");
    row(AmountPrompt, AmountEntry, "Betrag:", rt::ControlKind::Entry, "@n-13.`2");
    row(NamePrompt, NameEntry, "Name:", rt::ControlKind::Entry, "@s20");
    row(TagPrompt, TagEntry, "Kürzel:", rt::ControlKind::Entry, "@s5");
    row(NotePrompt, NoteBox, "Notiz:", rt::ControlKind::Text, "");
    w.add(Ok, rt::ControlKind::Button).setText("OK");
    w.add(Cancel, rt::ControlKind::Button).setText("Abbrechen");
    rt::FormController form(w, "AmountForm", *rt::relationManager("Amounts"));
    const struct {
        int control;
        const char* field;
    } bindings[] = {{IdEntry, "AMT:ID"},       {CountEntry, "AMT:Count"}, {CodeEntry, "AMT:Code"},
                    {LevelEntry, "AMT:Level"}, {RateEntry, "AMT:Rate"},   {AmountEntry, "AMT:Amount"},
                    {NameEntry, "AMT:Name"},   {TagEntry, "AMT:Tag"},     {NoteBox, "AMT:Note"}};
    for (const auto& b : bindings) form.bind(b.control, b.field);
    form.setOkButton(Ok);
    form.setCancelButton(Cancel);
    form.run();
}

class FormValuesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rt::waitAllThreads(5s)); }
    // Each case on an empty table of its own.
    void freshTable() { amountFile.set(dir.file("AMOUNTS" + std::to_string(++tables) + ".TPS")); }
    void TearDown() override {
        display.shutdown();
        EXPECT_EQ(rt::runningThreadCount(), 0);
    }

    int startForm() {
        return rt::startThread([] {
            rt::ThreadRequest = rt::request::Insert;
            AmountForm();
        });
    }

    // The stored record's field as text; nullopt when no record was stored.
    std::optional<std::string> storedText(const char* field) {
        std::optional<std::string> out;
        int t = rt::startThread([&] {
            if (!rt::relationManager("Amounts")) rt::threadDictionary().add(amountTable(), &AMT);
            rt::FileManager& fm = *rt::fileManager("Amounts");
            fm.open();
            fm.setOrder("KeyID");
            if (fm.next() == 0) out = fm.desc().text(fm.buffer(), static_cast<std::size_t>(fm.desc().find(field)));
            fm.close();
        });
        user.waitThreadEnd(t);
        return out;
    }

    voq::test::TempDir dir;
    int tables = 0;
    rt::HeadlessDisplay display;
    rt::TestDriver user{display, 10s};
};

// Every numeric field type at its limits is stored as typed, every text as long as its field
// holds stored whole; one step beyond, a text longer than its field or text that is no number is
// refused by the field's prompt, the value selected in its control, nothing stored, never cut.
TEST_F(FormValuesTest, ValuesThatFitAreStoredOthersRefusedByName) {
    using Stored = std::optional<std::string>;
    const Stored refused;
    const struct {
        int control;
        const char* field;
        std::string typed;
        Stored storedAs;
        const char* named;
    } cases[] = {
        {CountEntry, "AMT:Count", "2147483647", "2147483647", "Anzahl"},
        {CountEntry, "AMT:Count", "-2147483648", "-2147483648", "Anzahl"},
        {CountEntry, "AMT:Count", "2147483648", refused, "Anzahl"},
        {CountEntry, "AMT:Count", "-2147483649", refused, "Anzahl"},
        {CodeEntry, "AMT:Code", "32767", "32767", "Wert"},
        {CodeEntry, "AMT:Code", "-32768", "-32768", "Wert"},
        {CodeEntry, "AMT:Code", "70000", refused, "Wert"},
        {CodeEntry, "AMT:Code", "-40000", refused, "Wert"},
        {CodeEntry, "AMT:Code", "2,5", refused, "Wert"},
        {LevelEntry, "AMT:Level", "255", "255", "Stufe"},
        {LevelEntry, "AMT:Level", "0", "0", "Stufe"},
        {LevelEntry, "AMT:Level", "256", refused, "Stufe"},
        {LevelEntry, "AMT:Level", "-1", refused, "Stufe"},
        {RateEntry, "AMT:Rate", "9.999,9", "9999.9", "Provision"},
        {RateEntry, "AMT:Rate", "-9999,9", "-9999.9", "Provision"},
        {RateEntry, "AMT:Rate", "12.5", "12.5", "Provision"},
        {RateEntry, "AMT:Rate", "123456,7", refused, "Provision"},
        {RateEntry, "AMT:Rate", "10000", refused, "Provision"},
        {RateEntry, "AMT:Rate", "abc", refused, "Provision"},
        {AmountEntry, "AMT:Amount", "9.999.999,99", "9999999.99", "Betrag"},
        {AmountEntry, "AMT:Amount", "-10.000.000", refused, "Betrag"},
        {NameEntry, "AMT:Name", std::string(10, 'x'), std::string(10, 'x'), "Name"},
        {NameEntry, "AMT:Name", "Straßenbahn", refused, "Name"},  // 11 characters, 12 bytes
        {TagEntry, "AMT:Tag", "ÄÖÜäö", "ÄÖÜäö", "Kürzel"},
        {TagEntry, "AMT:Tag", "abcdef", refused, "Kürzel"},
        {NoteBox, "AMT:Note", std::string(20, 'n') + "   ", std::string(20, 'n'), "Notiz"},
        {NoteBox, "AMT:Note", std::string(21, 'n'), refused, "Notiz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " " << c.typed);
        freshTable();
        int t = startForm();
        auto f = user.waitWindow("AmountForm");
        user.setValue(f, c.control, c.typed);
        if (c.storedAs) {
            user.press(f, Ok);
            user.waitThreadEnd(t);
            const Stored stored = storedText(c.field);
            EXPECT_EQ(stored ? Stored(std::string(rt::clip(*stored))) : stored, c.storedAs);
            continue;
        }
        user.queueMessageBoxAnswer(rt::button::Ok);
        user.press(f, Ok);
        user.settle(t);
        const std::string text = user.lastMessageBox().text;
        EXPECT_NE(text.find(std::string("\"") + c.named + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("nichts gespeichert"), std::string::npos) << text;
        ASSERT_TRUE(user.isOpen(f));
        EXPECT_EQ(user.window(f).focus, c.control);
        EXPECT_EQ(user.control(f, c.control).textSelection,
                  (rt::TextSelection{0, static_cast<int>(rt::charLength(c.typed))}));
        EXPECT_EQ(user.value(f, c.control), c.typed);
        user.press(f, Cancel);
        user.waitThreadEnd(t);
        EXPECT_EQ(storedText(c.field), refused);
    }
}

// Each control takes as the user types what its field holds: characters of a text, the whole
// digits of a number that its picture and its field both hold.
TEST_F(FormValuesTest, ControlsAreLimitedToTheirFields) {
    freshTable();
    int t = startForm();
    auto f = user.waitWindow("AmountForm");
    const struct {
        int control;
        int maxChars;
    } limits[] = {{CountEntry, 10}, {CodeEntry, 5},  {LevelEntry, 3}, {RateEntry, 4},
                  {AmountEntry, 7}, {NameEntry, 10}, {TagEntry, 5},   {NoteBox, 20}};
    for (const auto& l : limits) EXPECT_EQ(user.control(f, l.control).maxChars, l.maxChars) << l.control;
    user.press(f, Cancel);
    user.waitThreadEnd(t);
}

}  // namespace
