// The Qt display's dialogs with real widgets on the offscreen platform: the file, folder and colour
// choosers as the user answers them, the clipboard and the mouse pointer.
#include "tests/runtime/qt/qt_display_fixture.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QHeaderView>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>
#include <fstream>

namespace {

using namespace qttest;

QFileDialog* shownFileDialog() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) return d;
    return nullptr;
}

TEST_F(QtDisplayTest, FolderAndColourDialogsClipboardAndPointer) {
    voq::test::TempDir temp;
    const std::string start = temp.path().string();
    std::atomic<bool> done{false};
    rt::FileDialogResult folder;
    rt::ColorDialogResult colour;
    std::string clip;
    rt::startThread([&] {
        folder = rt::folderDialog("Verzeichnis für Excel-Exportdatei", start);
        colour = rt::colorDialog("Farbe", rt::rgb(206, 255, 206));
        rt::setClipboard("DRIVER=SQLite3;Database=demo.db");
        clip = rt::clipboard();
        rt::setPointer(rt::Pointer::Busy);
        done = true;
    });
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (dialog = shownFileDialog()) != nullptr; }));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath().toStdString(),
              QDir(QString::fromStdString(start)).canonicalPath().toStdString());
    static_cast<QDialog*>(dialog)->accept();

    QColorDialog* colours = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QColorDialog*>(top); d && d->isVisible()) colours = d;
        return colours != nullptr;
    }));
    EXPECT_EQ(colours->currentColor(), QColor(206, 255, 206));
    colours->setCurrentColor(QColor(64, 0, 64));
    colours->accept();
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    EXPECT_TRUE(folder.ok);
    EXPECT_EQ(QDir(QString::fromStdString(folder.path)).canonicalPath().toStdString(),
              QDir(QString::fromStdString(start)).canonicalPath().toStdString());
    EXPECT_TRUE(colour.ok);
    EXPECT_EQ(colour.color, rt::rgb(64, 0, 64));
    EXPECT_EQ(clip, "DRIVER=SQLite3;Database=demo.db");
    EXPECT_TRUE(pumpUntil([] { return QApplication::overrideCursor() != nullptr; }));
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    rt::qt::GuiInvoker::post([] { rt::display().setPointer(rt::Pointer::Arrow); });
    EXPECT_TRUE(pumpUntil([] { return QApplication::overrideCursor() == nullptr; }));
}

// A file that is opened or made takes a name that does not exist yet.
TEST_F(QtDisplayTest, AnOpenOrNewFileDialogTakesANewName) {
    voq::test::TempDir temp;
    Log& log = log_;
    rt::startThread([&log] {
        const auto r = rt::openOrNewFileDialog("SQL-Query-Datei", "", "SQL-Query|SQL*.TPS");
        log.note(std::string(r.ok ? "ok " : "cancel ") + r.path);
    });
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (dialog = shownFileDialog()) != nullptr; }));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // An open dialog for existing files only would refuse the name with a box of its own.
    ASSERT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
    const QString folder = QString::fromStdString(temp.path().string());
    dialog->setDirectory(folder);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name);
    name->setText("SQLNEU.TPS");                  // as the user types it
    QMetaObject::invokeMethod(dialog, "accept");  // with the dialog's own checks of the name
    ASSERT_TRUE(pumpUntil([&] { return !log.notes().empty(); }));
    EXPECT_EQ(log.notes().back(), "ok " + (folder + "/SQLNEU.TPS").toStdString());
}

// A file dialog lists a folder by the files' names alone: it opens none of them (opening and
// closing a table file the program has open would cost it its locks on it).
TEST_F(QtDisplayTest, AFileDialogOpensNoFileOfTheFolderItShows) {
    voq::test::TempDir temp;
    const std::string folder = temp.path().string();
    for (const char* name : {"DATEN.TPS", "Skript.sql", "Bericht.pdf", "ohne"}) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << "SQLite format 3" << std::string(1, '\0') << "etwas Inhalt";
    }
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);
    Log& log = log_;
    rt::startThread([&log, folder] {
        const auto r = rt::openFileDialog("Scriptdatei", folder + "/", "Alle Dateien|*");
        log.note(r.ok ? "ok" : "cancel");
    });
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (dialog = shownFileDialog()) != nullptr; }));
    // Listed, drawn with icons and types in the detail view.
    auto* view = dialog->findChild<QAbstractItemView*>("listView");
    ASSERT_TRUE(view);
    ASSERT_TRUE(pumpUntil([&] { return view->model()->rowCount(view->rootIndex()) == 4; }));
    auto* details = dialog->findChild<QToolButton*>("detailModeButton");
    ASSERT_TRUE(details);
    QTest::mouseClick(details, Qt::LeftButton);
    for (int i = 0; i < 20; ++i) {
        dialog->grab();
        QTest::qWait(25);
    }
    std::vector<std::string> opened;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            auto* ev = reinterpret_cast<inotify_event*>(p);
            if (ev->len && !(ev->mask & IN_ISDIR)) opened.emplace_back(ev->name);
            p += sizeof(inotify_event) + ev->len;
        }
    ::close(watch);
    EXPECT_TRUE(opened.empty()) << (opened.empty() ? std::string() : opened.front());
    dialog->reject();
    ASSERT_TRUE(pumpUntil([&] { return !log.notes().empty(); }));
}

// The details of a folder read in German, dates as the program writes them, and no column
// cuts its texts.
TEST_F(QtDisplayTest, AFileDialogShowsItsDetailsInGermanAndWhole) {
    voq::test::TempDir temp;
    const std::string folder = temp.path().string();
    std::filesystem::create_directory(folder + "/Verzeichnis mit langem Namen");
    {
        std::ofstream out(folder + "/Script.TPS", std::ios::binary);
        out << std::string(24 * 1024 + 300, 'x');
    }
    const QDateTime stamp(QDate(2026, 3, 9), QTime(14, 5));
    std::filesystem::last_write_time(folder + "/Script.TPS",
                                     std::filesystem::file_time_type::clock::from_sys(
                                         std::chrono::sys_seconds(std::chrono::seconds(stamp.toSecsSinceEpoch()))));
    Log& log = log_;
    rt::startThread([&log, folder] {
        const auto r = rt::openOrNewFileDialog("Scriptdatei", folder + "/", "Scripte|Script*.TPS");
        log.note(r.ok ? "ok" : "cancel");
    });
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (dialog = shownFileDialog()) != nullptr; }));
    auto* details = dialog->findChild<QToolButton*>("detailModeButton");
    ASSERT_TRUE(details);
    QTest::mouseClick(details, Qt::LeftButton);
    auto* view = dialog->findChild<QTreeView*>("treeView");
    ASSERT_TRUE(view);
    ASSERT_TRUE(pumpUntil([&] { return view->model()->rowCount(view->rootIndex()) == 2; }));
    QTest::qWait(50);
    QAbstractItemModel& model = *view->model();
    QModelIndex file;
    for (int row = 0; row < 2; ++row)
        if (model.index(row, 0, view->rootIndex()).data().toString() == "Script.TPS")
            file = model.index(row, 0, view->rootIndex());
    ASSERT_TRUE(file.isValid());
    EXPECT_EQ(file.siblingAtColumn(3).data().toString(), stamp.toString("dd.MM.yyyy hh:mm"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Größe");
    for (int column = 1; column < 4; ++column) {
        int wanted = view->header()->sectionSizeHint(column);
        for (int row = 0; row < 2; ++row)
            wanted = std::max(wanted, view->fontMetrics().horizontalAdvance(
                                          model.index(row, column, view->rootIndex()).data().toString()));
        EXPECT_GE(view->header()->sectionSize(column), wanted)
            << model.headerData(column, Qt::Horizontal).toString().toStdString();
    }
    dialog->reject();
    ASSERT_TRUE(pumpUntil([&] { return !log.notes().empty(); }));
}

}  // namespace
