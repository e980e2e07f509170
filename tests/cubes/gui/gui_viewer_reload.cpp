// The pivot viewer on the demo's first cube in the Qt front end under a window manager: "Laden"
// pressed twice, the first group opened by its marker on the screen, then "Excel" with totals.
// The cells the screen shows must be the sheet's: the control on screen is the one that acts.
// Screenshots OUTPUT_FOLDER/ViewerReloaded.png and ViewerExported.png.
// Usage: cubes_gui_viewer_reload OUTPUT_FOLDER
#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/dictionary/dictionary.h"
#include "core/dictionary/globals.h"
#include "cubes/viewer/anzeige_cube.h"
#include "demo/demo_folder.h"
#include "pivot/nova_source.h"
#include "pivot/pivot_control.h"
#include "pivot/qt/pivot_view.h"
#include "runtime/qt/qt_display.h"
#include "runtime/thread/thread_state.h"
#include "tests/support/command_output.h"
#include "tests/support/demo_gui.h"
#include "tests/support/screenshot_check.h"

namespace {

using voq::test::GuiStep;
using voq::test::windowOf;

GuiStep fail(const std::string& what) {
    std::fprintf(stderr, "viewer reload GUI check: %s\n", what.c_str());
    return GuiStep::Failed;
}

bool grab(rt::qt::QtDisplay& display, const std::string& folder, const std::string& name) {
    const std::string file = folder + "/" + name + ".png";
    const bool ok = display.windowWidget(windowOf("AnzeigeCube"))->grab().save(QString::fromStdString(file), "PNG") &&
                    voq::test::looksLikeAWindow(file, 300, 150);
    if (!ok) std::fprintf(stderr, "%s: no proper grab\n", name.c_str());
    return ok;
}

pivot::qt::PivotView* shownView(rt::qt::QtDisplay& display) {
    const rt::WindowId w = windowOf("AnzeigeCube");
    if (!w) return nullptr;
    auto* view = qobject_cast<pivot::qt::PivotView*>(display.controlWidget(w, anzeige::Pivot));
    return view && view->isVisible() ? view : nullptr;
}

// A real click on a control of the viewer.
bool click(rt::qt::QtDisplay& display, int control) {
    auto* button = qobject_cast<QAbstractButton*>(display.controlWidget(windowOf("AnzeigeCube"), control));
    if (!button || !button->isEnabled()) return false;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    return true;
}

// The sheet's rows as openpyxl reads them, cells joined by ";", numbers with two decimals.
std::vector<std::vector<std::string>> sheetRows(const std::string& folder, const std::string& file) {
    const std::string script = folder + "/read_sheet.py";
    {
        std::ofstream py(script);
        py << "import sys, openpyxl\n"
              "ws = openpyxl.load_workbook(open(sys.argv[1], 'rb')).active\n"
              "for row in ws.iter_rows(values_only=True):\n"
              "    print(';'.join('' if v is None else v if isinstance(v, str) else '%.2f' % v for v in row))\n";
    }
    const std::string out = voq::test::commandOutput("/usr/bin/python3 '" + script + "' '" + file + "' 2>&1");
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = std::min(out.find('\n', at), out.size());
        std::vector<std::string> cells;
        std::string line = out.substr(at, end - at), cell;
        for (char c : line) {
            if (c == ';') {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell += c;
            }
        }
        cells.push_back(cell);
        rows.push_back(cells);
        at = end + 1;
    }
    return rows;
}

// A value as the screen writes it with two decimals, whatever its marks.
std::string twoDecimals(const QString& shown) {
    std::string digits;
    bool negative = false;
    for (QChar c : shown) {
        if (c.isDigit()) digits += char(c.toLatin1());
        if (c == QLatin1Char('-')) negative = true;
    }
    if (digits.empty()) return {};
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    std::string whole = digits.substr(0, digits.size() - 2);
    while (whole.size() > 1 && whole.front() == '0') whole.erase(0, 1);
    return (negative ? "-" : "") + whole + "." + digits.substr(digits.size() - 2);
}

// Every line in sight: its headings where the screen shows them and its values, against the
// sheet's row for that line (the sheet repeats the names the screen shows once per group).
std::string compareScreenWithSheet(pivot::qt::PivotView& view, const std::vector<std::vector<std::string>>& sheet,
                                   int& comparedCells) {
    auto* grid = view.grid();
    // The sheet: the page field and a blank row, two heading rows, then one row per line.
    constexpr std::size_t kFirstLine = 4;
    const int levels = 2;
    if (sheet.size() <= kFirstLine) return "the sheet holds no lines";
    const int columns = int(sheet[kFirstLine - 1].size()) - levels;
    const int sub = grid->headingWidth() / levels;
    const int hh = grid->headingHeight(), lh = grid->lineHeight();
    const int lines = (grid->viewport()->height() - hh) / lh;
    comparedCells = 0;
    for (int line = 0; line < lines; ++line) {
        const int y = hh + line * lh + lh / 2;
        const std::size_t row = kFirstLine + std::size_t(line);
        if (row >= sheet.size()) return {};
        const auto& cells = sheet[row];
        // A heading stands at its level, or at an outer one for a folded group or a total.
        for (int level = 0; level < levels; ++level) {
            const auto heading = grid->textAt(QPoint(level * sub + sub - 6, y));
            if (heading.whole.isEmpty()) continue;
            bool found = false;
            for (int outer = 0; outer <= level && std::size_t(outer) < cells.size(); ++outer)
                found = found || cells[std::size_t(outer)] == heading.whole.toStdString();
            if (!found)
                return "line " + std::to_string(line) + " shows \"" + heading.whole.toStdString() +
                       "\" where the sheet has \"" + (cells.empty() ? "" : cells[0]) + "\"";
            ++comparedCells;
        }
        int x = grid->headingWidth();
        for (int col = 1; col <= columns && x < grid->viewport()->width(); ++col) {
            const int width = grid->columnWidth(col);
            const auto value = grid->textAt(QPoint(x + width / 2, y));
            x += width;
            const std::size_t cell = std::size_t(levels + col - 1);
            const std::string screen = twoDecimals(value.whole);
            const std::string sheetValue = cell < cells.size() ? cells[cell] : std::string();
            if (screen != sheetValue)
                return "line " + std::to_string(line) + ", column " + std::to_string(col) + " shows " +
                       value.whole.toStdString() + " where the sheet has " + sheetValue;
            ++comparedCells;
        }
    }
    return {};
}

constexpr const char* kWork = "viewer";

void schedule(rt::qt::QtDisplay& display, std::string folder) {
    auto first = std::make_shared<QPointer<pivot::qt::PivotView>>();
    auto previous = std::make_shared<QPointer<pivot::qt::PivotView>>();
    // The export goes to the working folder, where the program stands.
    const std::string file = folder + "/" + kWork + "/" + demo::kDemoCubes[0] + ".XLS";
    auto loaded = [&display, previous] {
        pivot::qt::PivotView* view = shownView(display);
        return view && view != previous->data() && previous->isNull() ? view : nullptr;
    };
    voq::test::runGuiSteps(
        {[&display, first, previous] {
             pivot::qt::PivotView* view = shownView(display);
             if (!view) return GuiStep::Wait;
             *first = view;
             *previous = view;
             // The export with its totals, and no spreadsheet program started.
             if (!click(display, anzeige::InclSums) || !click(display, anzeige::StartExcel))
                 return fail("the Excel options cannot be clicked");
             return GuiStep::Done;
         },
         [&display] {
             if (!click(display, anzeige::Load)) return fail("\"Laden\" cannot be clicked");
             return GuiStep::Done;
         },
         [&display, loaded, previous] {
             // The old view goes, the new control's view takes its place.
             pivot::qt::PivotView* view = loaded();
             if (!view) return GuiStep::Wait;
             *previous = view;
             if (!click(display, anzeige::Load)) return fail("\"Laden\" cannot be clicked the second time");
             return GuiStep::Done;
         },
         [&display, loaded, first] {
             pivot::qt::PivotView* view = loaded();
             if (!view) return GuiStep::Wait;
             if (!first->isNull()) return fail("the first control's view is still there");
             // The layout changed on the screen: the first group opened by its marker.
             auto* grid = view->grid();
             if (grid->markerOf(0, 0) != '+') return fail("the first group is not folded");
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                               QPoint(8, grid->headingHeight() + grid->lineHeight() / 2));
             return GuiStep::Done;
         },
         [&display, folder, file] {
             pivot::qt::PivotView* view = shownView(display);
             if (!view || view->grid()->markerOf(0, 0) != '-') return fail("the first group's marker opened nothing");
             if (!grab(display, folder, "ViewerReloaded")) return GuiStep::Failed;
             std::filesystem::remove(file);
             if (!click(display, anzeige::Excel)) return fail("\"Excel\" cannot be clicked");
             return GuiStep::Done;
         },
         [file] { return std::filesystem::exists(file) ? GuiStep::Done : GuiStep::Wait; },
         [&display, folder, file] {
             pivot::qt::PivotView* view = shownView(display);
             if (!view) return fail("no view after the export");
             const auto sheet = sheetRows(folder, file);
             int compared = 0;
             if (std::string differs = compareScreenWithSheet(*view, sheet, compared); !differs.empty())
                 return fail("the screen is not what was exported: " + differs);
             if (compared < 20) return fail("too few cells compared: " + std::to_string(compared));
             std::fprintf(stderr, "viewer reload GUI check: %d cells on the screen are the sheet's\n", compared);
             if (!grab(display, folder, "ViewerExported")) return GuiStep::Failed;
             rt::post(rt::Event::CloseWindow, 0, windowOf("AnzeigeCube"));
             return GuiStep::Done;
         }},
        std::chrono::milliseconds(1200), std::chrono::seconds(150), "the viewer did not load, reload and export");
}

}  // namespace

int main(int argc, char** argv) {
    pivot::setEngineLibrary(NOVA_ENGINE_PATH);
    pivot::registerPivotControl();
    pivot::qt::registerPivotView();
    return voq::test::runDemoGuiCheck(
        argc, argv, 2000,
        [] {
            InitDictionary();
            GLO.Excelpfad = std::filesystem::current_path().string();
            rt::ThreadRequest = rt::request::None;
            AnzeigeCube(1);
            KillDictionary();
        },
        schedule, kWork);
}
