// Every picture reads back what it shows: the value read from a shown text shows as the same
// text again, for any picture and value. Text that cannot show the value ("###") is exempt.
//   bytes 0-7: the value's units; byte 8: its places; the rest: the picture.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/text/decimal.h"
#include "runtime/text/picture.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) return 0;
    std::int64_t units = 0;
    std::memcpy(&units, data, sizeof units);
    const int scale = data[8] % (rt::DecimalValue::kMaxScale + 1);
    const std::string picture(reinterpret_cast<const char*>(data + 9), size - 9);
    const rt::PictureKind kind = rt::pictureKind(picture);
    if (kind == rt::PictureKind::Text || kind == rt::PictureKind::Invalid) return 0;

    const rt::DecimalValue value = rt::DecimalValue::fromUnits(units, scale);
    const std::string shown = rt::formatPicture(value, picture);
    if (!shown.empty() && shown.find_first_not_of('#') == std::string::npos) return 0;
    const rt::DecimalValue back = rt::deformatPicture(shown, picture).number;
    fuzz::require(rt::formatPicture(back, picture) == shown);
    return 0;
}
