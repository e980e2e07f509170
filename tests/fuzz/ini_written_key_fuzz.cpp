// A key written into a settings file is read back, whatever the file held before: any bytes,
// damaged lines, byte-order marks. The edit is the one the profile functions make: damaged
// lines dropped, the key set, the file written and read again.
//   parts: the file's content, the section, the key, the value (0x01 between them)
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/ini/ini_document.h"
#include "runtime/text/strings.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// A name the profile functions take (they refuse the others): no line break, "=", "[", "]" or
// ";" at its start, not blank; program text (UTF-8) without a byte-order mark.
bool takenName(const std::string& name) {
    const std::string_view n = rt::trimIniBlanks(name);
    return !n.empty() && name.find_first_of("\r\n=[]") == std::string::npos && n.front() != ';' && n.front() != '#' &&
           name.find('\0') == std::string::npos && rt::isValidUtf8(name) &&
           name.find("\xEF\xBB\xBF") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto p = fuzz::parts(data, size, 4);
    const std::string& section = p[1].empty() ? std::string("S") : p[1];
    const std::string& key = p[2].empty() ? std::string("k") : p[2];
    const bool plain = p[3].find_first_of("\r\n\"'\0", 0, 5) == std::string::npos && rt::isValidUtf8(p[3]);
    const std::string value(rt::trimIniBlanks(plain ? p[3] : "v"));
    if (!takenName(section) || !takenName(key)) return 0;

    rt::IniDocument doc = rt::IniDocument::parse(p[0]);
    if (doc.hadInvalidText()) doc.dropInvalidLines();
    doc.set(section, key, value);
    fuzz::require(doc.get(section, key) == value);
    const rt::IniDocument again = rt::IniDocument::parse(doc.serialize());
    fuzz::require(again.get(section, key) == value);
    return 0;
}
