// Every writer of cells, read back as a CSV or HTML reader reads it: one value gives exactly one
// cell holding that value (in the file's code page, with the formula guard where one is due),
// whatever bytes the value holds, Windows-1252 text and broken UTF-8 included.
//   byte 0: the writer; byte 1: the width of a TXT cell; the rest: the value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cubes/odbc/debug_queue.h"
#include "cubes/odbc/odbc_class.h"
#include "queries/exports/query_exports.h"
#include "runtime/text/strings.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// The cells of one line as a spreadsheet takes them apart: a cell opening with the quote runs to
// the quote that is not doubled and ends there; anything else runs to the next separator. A line
// that a reader could take apart in more than one way (text after a closing quote, a quote left
// open) gives nothing.
std::optional<std::vector<std::string>> readCsv(std::string_view line, char quote) {
    std::vector<std::string> cells(1);
    std::size_t i = 0;
    while (true) {
        std::string& cell = cells.back();
        if (i < line.size() && line[i] == quote) {
            for (++i;; ++i) {
                if (i >= line.size()) return std::nullopt;
                if (line[i] != quote) {
                    cell += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == quote) {
                    cell += quote;
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            if (i < line.size() && line[i] != ';') return std::nullopt;
        } else {
            for (; i < line.size() && line[i] != ';'; ++i) {
                if (line[i] == quote || line[i] == '\r' || line[i] == '\n') return std::nullopt;
                cell += line[i];
            }
        }
        if (i >= line.size()) return cells;
        ++i;  // the separator
        cells.emplace_back();
    }
}

// The text of one table cell as an HTML reader gets it: the markup around it, no tag inside,
// and only the entities the writer makes.
std::optional<std::string> readHtmlCell(std::string_view cell, std::string_view open, std::string_view close) {
    if (cell.substr(0, open.size()) != open || cell.size() < open.size() + close.size() ||
        cell.substr(cell.size() - close.size()) != close)
        return std::nullopt;
    const std::string_view inner = cell.substr(open.size(), cell.size() - open.size() - close.size());
    static const std::pair<std::string_view, char> entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string text;
    for (std::size_t i = 0; i < inner.size();) {
        if (inner[i] == '<' || inner[i] == '>') return std::nullopt;
        if (inner[i] != '&') {
            text += inner[i++];
            continue;
        }
        bool known = false;
        for (const auto& [entity, c] : entities) {
            if (inner.substr(i, entity.size()) == entity) {
                text += c;
                i += entity.size();
                known = true;
                break;
            }
        }
        if (!known) return std::nullopt;
    }
    return text;
}

// The value a CSV or HTML cell of the query export holds: without the blanks at either end.
std::string_view trimmedValue(std::string_view value) {
    return rt::clip(value.substr(std::min(value.size(), value.find_first_not_of(' '))));
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void checkQueryExport(std::string_view value, int width) {
    const std::string_view v = trimmedValue(value);
    // The file holds the line in the ANSI code page: that is what its readers get.
    const std::string expected = rt::toCp1252(v);
    const bool guarded = rt::needsFormulaGuard(v);

    const auto csv = readCsv(rt::toCp1252(FormatExportCell(value, "CSV", width)), '"');
    fuzz::require(csv && csv->size() == 2 && (*csv)[1].empty());
    fuzz::require((*csv)[0] == (guarded ? "'" + expected : expected));
    fuzz::require(!rt::needsFormulaGuard((*csv)[0]));

    for (const auto& [kind, open, close] : {std::tuple<const char*, const char*, const char*>{"HTML", "<td>", "</td>"},
                                            {"HTMLHeader", "<th>", "</th>"}}) {
        const auto html = readHtmlCell(rt::toCp1252(FormatExportCell(value, kind, width)), open, close);
        fuzz::require(html && *html == expected);
    }

    const std::string txt = FormatExportCell(value, "TXT", width);
    fuzz::require(txt.find_first_of("\r\n") == std::string::npos);
    fuzz::require(rt::charLength(txt) == static_cast<std::size_t>(std::max(width, 0)) + 1);
}

void checkQueueCsv(std::string_view value, char quote) {
    const std::string q(1, quote);
    const std::string line = QueueCsvText(value, q);
    const auto cells = readCsv(line, quote);
    fuzz::require(cells && cells->size() == 1 && (*cells)[0] == rt::formulaGuarded(rt::clip(value)));
    fuzz::require(!rt::needsFormulaGuard((*cells)[0]));
}

void checkResultCsv(std::string_view value) {
    const std::string cell = odbcCsvValue(value);
    const auto cells = readCsv(cell, '"');
    fuzz::require(cells && cells->size() == 1);
    const std::string& read = (*cells)[0];
    fuzz::require(!rt::needsFormulaGuard(read));
    if (value.empty() || !isAsciiLetter(value[0]) || value == "Y" || value == "N") {
        fuzz::require(read == rt::formulaGuarded(value));
    } else {
        // A letter text is cleaned: no control character, quote or brace stays, no blank at an end.
        for (const char c : read) fuzz::require(static_cast<unsigned char>(c) > 32 || c == ' ');
        fuzz::require(read.find_first_of("\"{}\\") == std::string::npos);
        fuzz::require(read == rt::trimBlanks(read));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int width = static_cast<int>(data[1] % 200) - 20;
    const std::string value(reinterpret_cast<const char*>(data + 2), size - 2);
    switch (data[0] % 4) {
    case 0: checkQueryExport(value, width); break;
    case 1: checkQueueCsv(value, data[1] % 2 ? '"' : '\''); break;
    case 2: checkResultCsv(value); break;
    default: {
        // The spreadsheet's XML takes well-formed UTF-8 only; well-formed text stays as it is.
        const std::string sheet = rt::wellFormedUtf8(value);
        fuzz::require(rt::isValidUtf8(sheet));
        fuzz::require(!rt::isValidUtf8(value) || sheet == value);
        break;
    }
    }
    return 0;
}
