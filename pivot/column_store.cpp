#include "pivot/column_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

#include "runtime/text/strings.h"

namespace pivot {

double parseNumber(std::string_view text) {
    text = rt::trimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return kNull;
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return kNull;
    return v;
}

const std::vector<double>& Column::dictNumbers() const {
    // Parsed once per distinct text, when a text column is first used as a measure.
    if (dictNum_.size() != dict.size()) {
        dictNum_.resize(dict.size());
        dictNum_[0] = kNull;
        for (size_t i = 1; i < dict.size(); ++i) dictNum_[i] = parseNumber(dict[i]);
    }
    return dictNum_;
}

int decimalsOf(double v, int least) {
    const double a = std::fabs(v);
    if (!std::isfinite(a) || a == 0) return least;
    double scaled = a;
    for (int i = 0; i < least; ++i) scaled *= 10;
    for (int d = least; d < 15; ++d, scaled *= 10) {
        // Digits beyond the fifteenth significant one are the binary remainder, not the number's.
        if (scaled >= 1e15 || std::fabs(scaled - std::nearbyint(scaled)) <= std::max(1.0, scaled) * 1e-12) return d;
    }
    return 15;
}

int Column::decimals() const {
    const std::vector<double>& values = numeric ? num : dictNumbers();
    if (decimalsOver_ != values.size()) {
        int most = 0;
        for (double v : values) {
            if (!isNull(v)) most = decimalsOf(v, most);
            if (most >= 15) break;
        }
        decimals_ = most;
        decimalsOver_ = values.size();
    }
    return decimals_;
}

namespace {

std::string_view unqualified(std::string_view name) {
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace

int ColumnStore::find(std::string_view name) const {
    name = rt::trimBlanks(name);
    for (size_t i = 0; i < columns_.size(); ++i)
        if (rt::equalsNoCase(columns_[i].name, name)) return int(i);
    for (size_t i = 0; i < columns_.size(); ++i)
        if (rt::equalsNoCase(unqualified(columns_[i].name), unqualified(name))) return int(i);
    // The engine hands column names cut to 29 characters: a longer field name matches its cut.
    constexpr size_t kCut = 29;
    std::string_view plain = unqualified(name);
    if (rt::charLength(plain) > kCut)
        for (size_t i = 0; i < columns_.size(); ++i) {
            std::string_view col = unqualified(columns_[i].name);
            if (rt::charLength(col) == kCut && rt::equalsNoCase(col, rt::cutChars(plain, kCut))) return int(i);
        }
    return -1;
}

void ColumnStore::clear() {
    columns_.clear();
    index_.clear();
    unread_.clear();
    rows_ = 0;
}

size_t ColumnStore::addColumn(std::string name, bool numeric) {
    Column c;
    c.name = std::move(name);
    c.numeric = numeric;
    if (!numeric) c.dict.emplace_back();
    columns_.push_back(std::move(c));
    index_.emplace_back();
    return columns_.size() - 1;
}

void ColumnStore::appendText(size_t col, std::string_view text) {
    Column& c = columns_[col];
    if (c.numeric) {
        c.num.push_back(parseNumber(text));
        return;
    }
    c.code.push_back(index_[col].codeOf(text, c.dict));
}

uint32_t ColumnStore::TextIndex::codeOf(std::string_view text, std::vector<std::string>& dict) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    const uint64_t hash = std::hash<std::string_view>{}(text)&0xFFFFFFFF00000000ull;
    const size_t mask = slots_.size() - 1;
    for (size_t i = size_t(hash >> 32) & mask;; i = (i + 1) & mask) {
        const uint64_t slot = slots_[i];
        if (slot == 0) {
            const auto code = uint32_t(dict.size());
            dict.emplace_back(text);
            slots_[i] = hash | code;
            ++used_;
            return code;
        }
        if ((slot & 0xFFFFFFFF00000000ull) == hash && dict[uint32_t(slot)] == text) return uint32_t(slot);
    }
}

void ColumnStore::TextIndex::grow() {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), 0);
    const size_t mask = slots_.size() - 1;
    for (uint64_t slot : old) {
        if (slot == 0) continue;
        size_t i = size_t(slot >> 32) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void ColumnStore::appendNull(size_t col) {
    Column& c = columns_[col];
    if (c.numeric)
        c.num.push_back(kNull);
    else
        c.code.push_back(0);
}

}  // namespace pivot
