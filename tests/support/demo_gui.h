#pragma once
// GUI checks on the demo folder: a fresh demo working folder under OUTPUT_FOLDER/work, entered,
// with the demo client's connection, the window settings file there and every right granted.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/common/common_window.h"
#include "core/dictionary/globals.h"
#include "core/frame/frame.h"
#include "core/startup/startup.h"
#include "demo/demo_folder.h"
#include "runtime/qt/qt_display.h"
#include "runtime/ui/window.h"
#include "tests/support/screenshot_check.h"

namespace voq::test {

// The output folder (absolute) on success, empty after saying what went wrong.
inline std::string enterDemoFolder(const char* outputFolder, int salesLines, const char* workName = "work") {
    const std::string folder = std::filesystem::absolute(outputFolder).string();
    const std::string work = folder + "/" + workName;
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    if (std::string error = demo::prepareDemoFolder(work, {.salesLines = salesLines}); !error.empty()) {
        std::fprintf(stderr, "demo folder: %s\n", error.c_str());
        return {};
    }
    std::filesystem::current_path(work);
    GLO.ConnectString = demo::demoConnectString();
    GLO.Database = demo::kDemoDatabase;
    SetWindowSettingsFile(work + "/VOQKIVORANT.INI");
    SetRightsCheck({[](std::string_view, std::string_view) { return 1; }, [](std::string_view) {}});
    return folder;
}

// The main of a GUI check program: "PROGRAM OUTPUT_FOLDER"; the demo folder entered, then the
// program on the display while `schedule` takes the screenshots into the output folder.
inline int runDemoGuiCheck(int argc, char** argv, int salesLines, std::function<void()> program,
                           void (*schedule)(rt::qt::QtDisplay&, std::string), const char* workName = "work") {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 64;
    }
    const std::string folder = enterDemoFolder(argv[1], salesLines, workName);
    if (folder.empty()) return 1;
    return rt::qt::runDisplay(argc, argv, std::move(program),
                              [folder, schedule](rt::qt::QtDisplay& display) { schedule(display, folder); });
}

// The main of a GUI check of the whole program: the frame, logged in as the demo user, after
// `prepare` on the program thread (the procedures its menu starts registered, printers set up).
inline int runDemoFrameGuiCheck(int argc, char** argv, std::function<void()> prepare,
                                void (*schedule)(rt::qt::QtDisplay&, std::string), const char* workName) {
    // The file dialogs keep their last folder in Qt's settings: those of the check stay in its
    // output folder, so that the folder chosen there is no other program's start.
    if (argc >= 2) {
        const auto config = std::filesystem::absolute(argv[1]) / "config";
        std::filesystem::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    return runDemoGuiCheck(
        argc, argv, 10,
        [prepare = std::move(prepare)] {
            prepare();
            FrameHooks hooks;
            hooks.login = [](rt::String<30>& id) {
                id = "DEMO";
                return rt::Byte{1};
            };
            setFrameHooks(hooks);
            setMainProcedure(Main);
            ProgramModuleInit();
            ProgramMain();
            ProgramModuleCleanUp();
        },
        schedule, workName);
}

// The open window of a procedure, 0 when it has none.
inline rt::WindowId windowOf(const std::string& procedure) {
    for (const auto& w : rt::openWindows())
        if (w.procedure == procedure) return w.id;
    return 0;
}

// Chooses the enabled menu entry of the frame's window with that text; false when there is none.
inline bool chooseMenuEntry(QWidget* frame, const QString& text) {
    for (QAction* action : frame->window()->findChildren<QAction*>())
        if (action->text() == text && action->isEnabled()) {
            action->trigger();
            return true;
        }
    return false;
}

// The shown top-level widget of that type (a dialog, a box), null while there is none.
template <class T>
T* shownTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// The step that answers the open or save dialog with a file.
inline std::function<GuiStep()> chooseFile(std::string file) {
    return [file] {
        auto* dialog = shownTopLevel<QFileDialog>();
        if (!dialog) return GuiStep::Wait;
        // The name typed into the dialog's folder, as the user does it.
        const QFileInfo info(QString::fromStdString(file));
        dialog->setDirectory(info.absolutePath());
        dialog->selectFile(info.fileName());
        if (auto* name = dialog->findChild<QLineEdit*>()) name->setText(info.fileName());
        static_cast<QDialog*>(dialog)->accept();  // as "Save" or "Open" does
        // A dialog still reading its folder may not take the name yet: then once more.
        return dialog->isVisible() ? GuiStep::Wait : GuiStep::Done;
    };
}

// The step that closes the frame once the procedure's window has gone.
inline GuiStep closeFrameAfter(const char* procedure) {
    if (windowOf(procedure)) return GuiStep::Wait;
    rt::post(rt::Event::CloseWindow, 0, windowOf("Main"));
    return GuiStep::Done;
}

}  // namespace voq::test
