// What the user typed into a field is in the window's model before the event of whatever the
// user does next, however the field is left: every kind of field that takes typing, left in
// every way a person leaves it, with real mouse presses and keys (so the focus moves as it does
// for a person).
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/runtime/qt/qt_display_fixture.h"

namespace {

using namespace qttest;

enum { SHEET = 1, PAGE, DETAILS, ENTRY, TEXT, SPIN, COMBO, DATE, PICTURE, OTHER, LIST, REGION, OK, MENU, ITEM };

// Notes every event with the value the model holds for the field under test when the procedure
// takes it: "<event> <control>|<value>".
void typedProcedure(Log& log, int field) {
    using rt::ControlKind;
    rt::Window w("QtTyped", "Eingaben");
    w.setPosition(0, 0, 260, 130);
    w.add(SHEET, ControlKind::Sheet).setPosition(4, 4, 150, 110);
    w.add(PAGE, ControlKind::Tab, SHEET).setText("Abfrage");
    w.add(DETAILS, ControlKind::Tab, SHEET).setText("Details");
    w.add(ENTRY, ControlKind::Entry, PAGE).setPicture("@s40").setPosition(8, 20, 100, 11).setValue("alt");
    w.add(TEXT, ControlKind::Text, PAGE).setPosition(8, 34, 130, 30).setValue("alt");
    w.add(SPIN, ControlKind::Spin, PAGE).setRange(0, 999).setPosition(8, 68, 40, 12).setValue("1");
    w.add(COMBO, ControlKind::DropCombo, PAGE).setFrom("Alle|Shop").setPosition(56, 68, 60, 12).setValue("Alle");
    w.add(DATE, ControlKind::Entry, PAGE).setPicture("@d6").setPosition(8, 84, 60, 11).setValue("01.01.2026");
    w.add(PICTURE, ControlKind::Entry, PAGE).setPicture("@P###-##P").setPosition(72, 84, 50, 11).setValue("000-00");
    w.add(OTHER, ControlKind::Entry).setPosition(160, 4, 90, 11);
    w.add(LIST, ControlKind::List)
        .setPosition(160, 20, 90, 60)
        .setColumns({column("Name", 40), column("Wert", 40)})
        .setRows({row({"eins"}), row({"zwei"})});
    w.add(REGION, ControlKind::Region).setPosition(206, 100, 40, 14);
    w.add(OK, ControlKind::Button).setText("&OK").setPosition(160, 100, 40, 14).edit().defaultButton = true;
    w.add(MENU, ControlKind::Menu).setText("&Datei");
    w.add(ITEM, ControlKind::Item, MENU).setText("&Sichern");
    while (auto e = w.accept()) {
        log.add(e);
        log.note(std::to_string(static_cast<int>(e.event)) + " " + std::to_string(e.control) + "|" +
                 w[field].state().value);
    }
}

enum class Leave { Button, Field, Tab, List, Heading, Region, Menu, CloseBox, Mnemonic, TabKey, Enter };

struct Way {
    Leave leave;
    const char* name;
    rt::Event event;  // what the procedure gets from the way of leaving
    int control;      // 0: any other control
};

const Way kWays[] = {
    {Leave::Button, "mouse on a button", rt::Event::Accepted, OK},
    {Leave::Field, "mouse on another field", rt::Event::Selected, OTHER},
    {Leave::Tab, "mouse on a tab", rt::Event::TabChanging, SHEET},
    {Leave::List, "mouse on a list", rt::Event::Selected, LIST},
    {Leave::Heading, "mouse on a list's heading", rt::Event::HeaderPressed, LIST},
    {Leave::Region, "mouse on a region", rt::Event::Accepted, REGION},
    {Leave::Menu, "mouse on a menu item", rt::Event::Accepted, ITEM},
    {Leave::CloseBox, "the close box", rt::Event::CloseWindow, 0},
    {Leave::Mnemonic, "Alt+O", rt::Event::Accepted, OK},
    {Leave::TabKey, "Tab", rt::Event::Selected, 0},
    {Leave::Enter, "Enter", rt::Event::Accepted, OK},
};

struct Field {
    int control;
    const char* name;
    const char* typed;  // "\n" is the Return key
};

const Field kFields[] = {
    {ENTRY, "entry", "Umsatz 2026"}, {TEXT, "text box", "SELECT 1\nFROM x"}, {SPIN, "spin box", "42"},
    {COMBO, "combo", "Filiale"},     {DATE, "date entry", "24.12.2026"},     {PICTURE, "picture entry", "123-45"},
};

struct Noted {
    rt::Event event;
    int control;
    std::string value;
};

Noted parse(const std::string& note) {
    const auto space = note.find(' ');
    const auto bar = note.find('|');
    return {static_cast<rt::Event>(std::stoi(note.substr(0, space))),
            std::stoi(note.substr(space + 1, bar - space - 1)), note.substr(bar + 1)};
}

// Where a person clicks to type into the field.
QWidget* typingPart(QWidget* field) {
    if (auto* text = qobject_cast<QPlainTextEdit*>(field)) return text->viewport();
    if (auto* line = field->findChild<QLineEdit*>()) return line;
    return field;
}

bool focusIn(QWidget* field) {
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == field || field->isAncestorOf(focus));
}

class TypedTextTest : public QtDisplayTest {
protected:
    void leave(rt::WindowId id, const Way& way) {
        QWidget* window = display_->windowWidget(id);
        switch (way.leave) {
        case Leave::Button: QTest::mouseClick(widget<QPushButton>(id, OK), Qt::LeftButton); break;
        case Leave::Field: QTest::mouseClick(widget<QLineEdit>(id, OTHER), Qt::LeftButton); break;
        case Leave::Tab: {
            QTabBar* bar = widget<QTabWidget>(id, SHEET)->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
            break;
        }
        case Leave::List: {
            auto* list = widget<QTreeView>(id, LIST);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(1, 0)).center());
            break;
        }
        case Leave::Heading: {
            QHeaderView* heading = widget<QTreeView>(id, LIST)->header();
            QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                              QPoint(heading->sectionViewportPosition(1) + 4, heading->height() / 2));
            break;
        }
        case Leave::Region: QTest::mouseClick(display_->controlWidget(id, REGION), Qt::LeftButton); break;
        case Leave::Menu: {
            QMenuBar* bar = qobject_cast<QMainWindow*>(window)->menuBar();
            QAction* title = bar->actions().value(0);
            ASSERT_TRUE(title && title->menu());
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
            QMenu* menu = title->menu();
            ASSERT_TRUE(pumpUntil([&] { return menu->isVisible(); }));
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().value(0)).center());
            break;
        }
        case Leave::CloseBox: window->close(); break;
        case Leave::Mnemonic: QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier); break;
        case Leave::TabKey: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); break;
        case Leave::Enter: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); break;
        }
    }
};

TEST_F(TypedTextTest, WhatWasTypedIsInTheModelBeforeWhateverLeavesTheFieldActs) {
    for (const Field& f : kFields)
        for (const Way& way : kWays) {
            // A text box keeps Tab and Enter: they type.
            if (f.control == TEXT && (way.leave == Leave::TabKey || way.leave == Leave::Enter)) continue;
            SCOPED_TRACE(std::string(f.name) + " left by " + way.name);
            Log log;
            rt::startThread([&log, field = f.control] { typedProcedure(log, field); });
            const rt::WindowId id = waitWindow("QtTyped");
            ASSERT_NE(id, 0u);
            QWidget* window = display_->windowWidget(id);
            window->activateWindow();
            ASSERT_TRUE(pumpUntil([&] { return window->isActiveWindow(); }));

            QWidget* field = display_->controlWidget(id, f.control);
            ASSERT_TRUE(field);
            QTest::mouseClick(typingPart(field), Qt::LeftButton);
            ASSERT_TRUE(pumpUntil([&] { return focusIn(field); }));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            const std::string typed = f.typed;
            for (std::size_t from = 0; from <= typed.size();) {
                const std::size_t to = std::min(typed.find('\n', from), typed.size());
                QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(typed.substr(from, to - from)));
                if (to < typed.size()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                from = to + 1;
            }
            ASSERT_TRUE(waitEvent(
                log, [&](const rt::EventInfo& e) { return e.event == rt::Event::Selected && e.control == f.control; }));

            leave(id, way);
            const auto isTheWay = [&](const Noted& n) {
                return n.event == way.event && (way.control ? n.control == way.control : n.control != f.control);
            };
            ASSERT_TRUE(pumpUntil([&] {
                for (const auto& note : log.notes())
                    if (isTheWay(parse(note))) return true;
                return false;
            })) << "no "
                << rt::eventName(way.event);
            // Every event of another control since the user entered the field sees the typed text,
            // and the field accepts it once.
            bool entered = false;
            int accepted = 0;
            for (const auto& note : log.notes()) {
                const Noted n = parse(note);
                if (n.event == rt::Event::Selected && n.control == f.control) entered = true;
                if (entered && n.event == rt::Event::Accepted && n.control == f.control) ++accepted;
                const bool other = n.control != f.control && (n.control != 0 || n.event == rt::Event::CloseWindow);
                if (entered && other) {
                    EXPECT_EQ(n.value, typed) << rt::eventName(n.event) << " of control " << n.control;
                }
            }
            // A spin box accepts its value whenever Qt finishes its editing (its value reached the
            // model with every step already).
            if (f.control != SPIN) {
                EXPECT_LE(accepted, 1);
            }

            rt::post(rt::Event::CloseDown, 0, id);
            ASSERT_TRUE(pumpUntil([] { return rt::runningThreadCount() == 0; }, 10s));
        }
}

}  // namespace
