// The running frame on the demo folder under a window manager, used as a person does with mouse
// and keys: "SQL-Scripte" from the menu on the demo's script file, "&Change" clicked, a click into
// the script box, a line typed at its end (the form grabbed into OUTPUT_FOLDER/TypedScript.png),
// "OK" clicked with the mouse. The script stored in the file, read back with sqlite3, is the text
// the box showed. Then the frame closes. Usage: app_typed_gui_check OUTPUT_FOLDER
#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/frame/frame.h"
#include "core/scripts/sql_scripts.h"
#include "core/startup/startup.h"
#include "runtime/qt/qt_display.h"
#include "runtime/ui/window.h"
#include "tests/support/command_output.h"
#include "tests/support/demo_gui.h"
#include "tests/support/screenshot_check.h"

namespace {

using voq::test::GuiStep;
using voq::test::windowOf;

GuiStep fail(const std::string& what) {
    std::fprintf(stderr, "typed GUI check: %s\n", what.c_str());
    return GuiStep::Failed;
}

// The button of that text in the procedure's window, clicked with the mouse.
GuiStep click(rt::qt::QtDisplay& display, const char* procedure, const QString& text) {
    if (!windowOf(procedure) || !display.windowWidget(windowOf(procedure))) return GuiStep::Wait;
    for (auto* button : display.windowWidget(windowOf(procedure))->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible() && button->isEnabled()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return GuiStep::Done;
        }
    return fail("no button " + text.toStdString());
}

// What the check found on its way: the record changed and the text the box showed.
struct Typed {
    std::string id;
    std::string text;
};

void schedule(rt::qt::QtDisplay& display, std::string folder) {
    const std::string file = (std::filesystem::current_path() / "Scripte.TPS").string();
    auto typed = std::make_shared<Typed>();
    voq::test::runGuiSteps(
        {[&display] {
             QWidget* frame = display.frameWidget();
             if (!frame || !frame->isVisible() || !windowOf("Main")) return GuiStep::Wait;
             if (!voq::test::chooseMenuEntry(frame, QStringLiteral("SQL-Scripte")))
                 return fail("no menu entry \"SQL-Scripte\"");
             return GuiStep::Done;
         },
         voq::test::chooseFile(file),
         [&display] { return click(display, "BrowseSQLScript", QStringLiteral("&Change")); },
         [&display, typed] {
             const rt::WindowId form = windowOf("EditSQLScripte");
             if (!form || !display.windowWidget(form)) return GuiStep::Wait;
             auto* box = qobject_cast<QPlainTextEdit*>(display.controlWidget(form, sqlscript::TextScript));
             auto* id = qobject_cast<QLineEdit*>(display.controlWidget(form, sqlscript::EntryId));
             if (!box || !id) return fail("the form has no script box or no ID");
             if (box->toPlainText().isEmpty()) return fail("the script box is empty");
             // Into the box with the mouse, to its end, then a new line typed.
             QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
             if (!box->hasFocus()) return fail("the click did not put the cursor into the script box");
             QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClick(box, Qt::Key_Return);
             QTest::keyClicks(box, QStringLiteral("-- gepr"));
             QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Udiaeresis, QStringLiteral("ü"), Qt::NoModifier);
             QTest::keyClicks(box, QStringLiteral("ft mit der Maus"));
             typed->id = id->text().trimmed().toStdString();
             typed->text = box->toPlainText().toStdString();
             if (typed->text.find("-- geprüft mit der Maus") == std::string::npos)
                 return fail("the typing did not reach the box");
             return GuiStep::Done;
         },
         [folder] {
             const std::string shot = folder + "/TypedScript.png";
             if (!QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(shot), "PNG") ||
                 !voq::test::looksLikeAWindow(shot, 300, 150))
                 return fail("no screenshot of the form");
             return GuiStep::Done;
         },
         [&display] { return click(display, "EditSQLScripte", QStringLiteral("OK")); },
         [file, typed] {
             if (windowOf("EditSQLScripte")) return GuiStep::Wait;
             // What the file holds, every byte of it, read by another program.
             const std::string stored =
                 voq::test::commandOutput("sqlite3 -readonly '" + file +
                                          "' \"SELECT hex(Script) FROM Scripte WHERE ID = " + typed->id + "\" 2>&1");
             const std::string wanted = QByteArray::fromStdString(typed->text).toHex().toUpper().toStdString();
             if (stored != wanted + "\n")
                 return fail("the file holds the script\n" +
                             QByteArray::fromHex(QByteArray::fromStdString(stored)).toStdString() +
                             "\nnot the typed\n" + typed->text);
             std::printf("typed GUI check: script %s stored as typed, the OK clicked with the mouse\n",
                         typed->id.c_str());
             rt::post(rt::Event::CloseWindow, 0, windowOf("BrowseSQLScript"));
             return GuiStep::Done;
         },
         [] { return voq::test::closeFrameAfter("BrowseSQLScript"); }},
        std::chrono::milliseconds(1000), std::chrono::seconds(150), "typed GUI check: a window did not show");
}

}  // namespace

int main(int argc, char** argv) {
    return voq::test::runDemoFrameGuiCheck(
        argc, argv, [] { registerFrameProcedure("BrowseSQLScript", [](const std::string&) { BrowseSQLScript(); }); },
        schedule, "typed-work");
}
