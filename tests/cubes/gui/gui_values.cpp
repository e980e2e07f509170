// The running frame on the demo folder under a window manager, used as a person would:
// "&Provisionsdaten", "&Neu" clicked with the mouse; into "Provision:" the user types 123456,7
// and the entry takes no more whole digits than the field holds (1234,7, grabbed into
// OUTPUT_FOLDER/ProvisionDigits.png). Then "abc" typed over it and "&OK" clicked with the mouse:
// the box names the field (ProvisionRefused.png), the form stays with the text; 12,5 typed and
// "&OK" clicked stores the key, which the list shows as "12,5". Then the frame closes.
// Usage: cubes_gui_values OUTPUT_FOLDER
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <cstdio>
#include <string>

#include "core/frame/frame.h"
#include "core/startup/startup.h"
#include "cubes/provkey/prov_key.h"
#include "runtime/qt/qt_display.h"
#include "runtime/ui/window.h"
#include "tests/support/demo_gui.h"
#include "tests/support/screenshot_check.h"

namespace {

using voq::test::GuiStep;
using voq::test::windowOf;

GuiStep fail(const std::string& what) {
    std::fprintf(stderr, "values GUI check: %s\n", what.c_str());
    return GuiStep::Failed;
}

QMessageBox* shownBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

bool grab(const std::string& file) {
    return QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(file), "PNG") &&
           voq::test::looksLikeAWindow(file, 300, 120);
}

// Clicks the window's push button of that text with the mouse; false when it has none.
bool clickButton(QWidget* window, const QString& text) {
    for (auto* button : window->findChildren<QPushButton*>())
        if (button->text() == text && button->isEnabled() && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    return false;
}

// Types into the entry as the user does: a click into it, everything selected, the keys.
void typeInto(QLineEdit* entry, const QString& text) {
    QTest::mouseClick(entry, Qt::LeftButton);
    QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(entry, text);
}

void schedule(rt::qt::QtDisplay& display, std::string folder) {
    auto form = [&display]() -> QWidget* {
        const rt::WindowId id = windowOf("EditProvKey");
        return id ? display.windowWidget(id) : nullptr;
    };
    auto rate = [&display]() {
        return qobject_cast<QLineEdit*>(display.controlWidget(windowOf("EditProvKey"), provkey::Commission));
    };
    voq::test::runGuiSteps(
        {[&display] {
             QWidget* frame = display.frameWidget();
             if (!frame || !frame->isVisible() || !windowOf("Main")) return GuiStep::Wait;
             if (!voq::test::chooseMenuEntry(frame, QStringLiteral("&Provisionsdaten")))
                 return fail("no menu entry \"&Provisionsdaten\"");
             return GuiStep::Done;
         },
         [&display] {
             const rt::WindowId list = windowOf("BrowseProvKey");
             if (!list || !display.windowWidget(list)) return GuiStep::Wait;
             return clickButton(display.windowWidget(list), QStringLiteral("&Neu")) ? GuiStep::Done
                                                                                    : fail("the list has no \"&Neu\"");
         },
         [] {
             // The employees' central database is not in the demo: its statement's error comes first.
             QMessageBox* box = shownBox();
             if (!box) return GuiStep::Wait;
             box->buttons().front()->click();
             return GuiStep::Done;
         },
         [form, rate] {
             if (!form() || !form()->isVisible() || !rate()) return GuiStep::Wait;
             typeInto(rate(), QStringLiteral("123456,7"));
             return GuiStep::Done;
         },
         [form, rate, folder] {
             // A step later, so that the screen shows what was typed.
             if (rate()->text() != QStringLiteral("1234,7"))
                 return fail("the rate took \"" + rate()->text().toStdString() + "\"");
             if (!grab(folder + "/ProvisionDigits.png")) return fail("no screenshot of the typed rate");
             typeInto(rate(), QStringLiteral("abc"));
             return clickButton(form(), QStringLiteral("&OK")) ? GuiStep::Done : fail("the form has no \"&OK\"");
         },
         [form, rate, folder] {
             QMessageBox* box = shownBox();
             if (!box) return GuiStep::Wait;
             if (!box->text().contains(QStringLiteral("\"Provision\"")))
                 return fail("a box says \"" + box->text().toStdString() + "\"");
             if (!grab(folder + "/ProvisionRefused.png")) return fail("no screenshot of the refusal");
             QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
             return GuiStep::Done;
         },
         [form, rate] {
             if (shownBox()) return GuiStep::Wait;
             if (!form() || rate()->text() != QStringLiteral("abc")) return fail("the form did not keep \"abc\"");
             typeInto(rate(), QStringLiteral("12,5"));
             return clickButton(form(), QStringLiteral("&OK")) ? GuiStep::Done : fail("the form has no \"&OK\"");
         },
         [&display, form] {
             if (form()) return GuiStep::Wait;
             const rt::WindowId list = windowOf("BrowseProvKey");
             auto* rows = qobject_cast<QTreeView*>(display.controlWidget(list, provkey::List));
             if (!rows || rows->model()->rowCount() != 1) return GuiStep::Wait;
             const QString shown = rows->model()->index(0, 5).data().toString().trimmed();
             if (shown != QStringLiteral("12,5")) return fail("the list shows \"" + shown.toStdString() + "\"");
             std::printf("values GUI check: the rate refused by name, then stored as typed\n");
             rt::post(rt::Event::CloseWindow, 0, list);
             return GuiStep::Done;
         },
         [] {
             if (windowOf("BrowseProvKey")) return GuiStep::Wait;
             rt::post(rt::Event::CloseWindow, 0, windowOf("Main"));
             return GuiStep::Done;
         }},
        std::chrono::milliseconds(800), std::chrono::seconds(150), "values GUI check: a window did not show");
}

}  // namespace

int main(int argc, char** argv) {
    return voq::test::runDemoGuiCheck(
        argc, argv, 10,
        [] {
            FrameHooks hooks;
            hooks.login = [](rt::String<30>& id) {
                id = "DEMO";
                return rt::Byte{1};
            };
            setFrameHooks(hooks);
            registerFrameProcedure("BrowseProvKey", [](const std::string&) { BrowseProvKey(); });
            setMainProcedure(Main);
            ProgramModuleInit();
            ProgramMain();
            ProgramModuleCleanUp();
        },
        schedule, "values-work");
}
