// The data set's statement window in the Qt front end, used as a person does: the statement
// edited in its box and "&Ok" clicked with the mouse runs the edited statement, not the old one.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <string>

#include "cubes/odbc/odbc_class.h"
#include "tests/runtime/qt/qt_display_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace qttest;

enum { LIST = 1, EDIT };

class StatementWindow : public QtDisplayTest {
protected:
    void SetUp() override {
        connect_ = voq::test::sqliteConnectString(dir_.file("k.db"));
        for (const char* s : {"CREATE TABLE k (Name VARCHAR(50), Anzahl INTEGER)", "INSERT INTO k VALUES ('Müller', 3)",
                              "INSERT INTO k VALUES ('Schulz', 5000)"})
            ASSERT_EQ(voq::test::execSql(connect_, s), "");
    }

    voq::test::TempDir dir_;
    std::string connect_;
};

// A results window whose button opens the statement window; the statement it ran is noted.
void resultsProcedure(Log& log, const std::string& connect) {
    OdbcConnection con;
    con.Connect(connect);
    OdbcDataSet ds;
    rt::Window w("QtResults", "Ergebnisse");
    w.setPosition(0, 0, 300, 200);
    w.add(LIST, rt::ControlKind::List).setPosition(4, 4, 292, 170);
    w.add(EDIT, rt::ControlKind::Button).setText("Query-String").setPosition(4, 180, 60, 14);
    ds.Init(&con, w, LIST, "Ergebnis");
    ds.QUERY = "SELECT Name FROM k ORDER BY Name";
    ds.Clear();
    ds.Open(LIST);
    while (auto e = w.accept())
        if (e.event == rt::Event::Accepted && e.control == EDIT) {
            ds.EditQuery();
            log.note(std::string(ds.QUERY.str()));
        }
    ds.DetachList();  // the window goes first: its list reads no more from the data set
}

TEST_F(StatementWindow, TheEditedStatementRunsWhenOkIsClickedWithTheMouse) {
    Log& log = log_;
    rt::startThread([&log, connect = connect_] { resultsProcedure(log, connect); });
    const rt::WindowId results = waitWindow("QtResults");
    ASSERT_NE(results, 0u);
    auto* list = widget<QTreeView>(results, LIST);
    ASSERT_TRUE(list);
    ASSERT_TRUE(pumpUntil([&] { return list->model()->rowCount() == 2; }));
    display_->windowWidget(results)->activateWindow();
    QTest::mouseClick(widget<QPushButton>(results, EDIT), Qt::LeftButton);

    const rt::WindowId edit = waitWindow("EditQuery");
    ASSERT_NE(edit, 0u);
    QWidget* window = display_->windowWidget(edit);
    window->activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return window->isActiveWindow(); }));
    auto* box = widget<QPlainTextEdit>(edit, 2);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->toPlainText(), "SELECT Name FROM k ORDER BY Name");
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return box->hasFocus(); }));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "SELECT Name FROM k WHERE Anzahl > 100");
    auto* ok = widget<QPushButton>(edit, 3);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), "&Ok");
    QTest::mouseClick(ok, Qt::LeftButton);

    ASSERT_TRUE(pumpUntil([&] { return !log.notes().empty(); }));
    EXPECT_EQ(log.notes().back(), "SELECT Name FROM k WHERE Anzahl > 100");
    EXPECT_TRUE(pumpUntil([&] {
        return list->model()->rowCount() == 1 && list->model()->index(0, 0).data().toString().trimmed() == "Schulz";
    }));
}

}  // namespace
