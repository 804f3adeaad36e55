// Parameter text: ParseValue of any text on every kind of parameter (the
// product's pitch among them), the text a parameter shows read back by
// ParseValue, getParamValueByString from a raw String128 on the product's
// component, and the UTF-8 / UTF-16 field helpers.
//
// Input: a mode byte, then what the mode reads.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugins/tonewarp/processor.h"
#include "tessel/bridge/build_component.h"
#include "tessel/param/builder.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"
#include "tessel/vst3/text.h"
#include "tests/fuzz/support/fuzz_check.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/support/com.h"

namespace {

using namespace tessel;
namespace vst3 = tessel::vst3;

// How closely a shown text gives back the plain value it shows.
enum class Shown { TwoDecimals, FourDigits, Exact };

struct Kind {
    std::shared_ptr<param::Parameter> p;
    Shown shown;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = [] {
        std::vector<Kind> k;
        k.push_back({tonewarp::processor(nullptr).Pitch(), Shown::FourDigits});
        k.push_back({param::Choice(2, "Mode",
                                   {{0, "Off", {"no", " None "}}, {1, "On", {"yes"}}, {2, "\xC3\x84uto", {"AUTO"}}})
                         .MustBuild(),
                     Shown::Exact});
        k.push_back({param::Builder(3, "Steps").Range(-2, 2).Steps(4).MustBuild(), Shown::Exact});
        k.push_back({param::Builder(4, "Gain").Range(-1e6, 1e6).MustBuild(), Shown::TwoDecimals});
        k.push_back({param::Builder(5, "Freq").Range(20, 20000).Logarithmic(1000, std::log1p(1000.0)).MustBuild(),
                     Shown::TwoDecimals});
        return k;
    }();
    return all;
}

void parse(const Kind& k, std::string_view text) {
    const Result<double> r = k.p->ParseValue(text);
    if (!r.ok()) return;
    FUZZ_CHECK(*r >= 0 && *r <= 1);
    if (k.p->StepCount > 0) {
        const double plain = k.p->Denormalize(*r);
        FUZZ_CHECK(plain >= k.p->Min && plain <= k.p->Max && plain == std::round(plain));
    }
}

// What a parameter shows, read back, is the value it showed.
void roundTrip(const Kind& k, double normalized) {
    const std::string text = k.p->FormatValue(normalized);
    const Result<double> r = k.p->ParseValue(text);
    FUZZ_CHECK(r.ok());
    const double shown = k.p->Denormalize(normalized);
    const double back = k.p->Denormalize(*r);
    switch (k.shown) {
        case Shown::Exact: FUZZ_CHECK(back == shown); break;
        case Shown::TwoDecimals: FUZZ_CHECK(std::fabs(back - shown) <= 0.005 + 1e-9 * std::fabs(shown)); break;
        case Shown::FourDigits: FUZZ_CHECK(std::fabs(back - shown) <= 5e-4 * std::fabs(shown) + 1e-12); break;
    }
}

// The product's component, reached only through its controller's table.
vst3::IEditController* productController() {
    static vst3::IEditController* controller = [] {
        vst3::FUnknown* object = bridge::buildComponentObject(std::make_unique<tonewarp::processor>(nullptr));
        FUZZ_CHECK(object != nullptr);
        auto* c = testhost::query<vst3::IEditController>(object, vst3::kIEditControllerIID);
        FUZZ_CHECK(c != nullptr);
        vst3::Release(object);
        return c;
    }();
    return controller;
}

void valueByString(fuzz::Input& in) {
    vst3::IEditController* c = productController();
    const auto id = in.range<vst3::ParamID>(0, 2);
    // A whole field from the host, zero or not.
    std::vector<vst3::char16> field(vst3::kString128Units);
    for (auto& u : field) u = in.integral<vst3::char16>();
    double value = -1;
    const vst3::tresult r = TESTHOST_CALL(c, getParamValueByString, id, field.data(), &value);
    FUZZ_CHECK(r == vst3::kResultOk || r == vst3::kResultFalse);
    if (r == vst3::kResultOk) FUZZ_CHECK(value >= 0 && value <= 1);
    if (id == tonewarp::kPitchParameterID) {
        const Result<double> direct = kinds()[0].p->ParseValue(vst3::FromString128(field.data()));
        FUZZ_CHECK(direct.ok() == (r == vst3::kResultOk));
        if (direct.ok()) FUZZ_CHECK(*direct == value);
    }

    // What the controller shows in a field reads back.
    const double shown = in.real();
    std::vector<vst3::char16> text(vst3::kString128Units, 0xFFFF);
    const vst3::tresult s = TESTHOST_CALL(c, getParamStringByValue, id, shown, text.data());
    if (s != vst3::kResultOk) return;
    FUZZ_CHECK(std::find(text.begin(), text.end(), 0) != text.end());
    FUZZ_CHECK(TESTHOST_CALL(c, getParamValueByString, id, text.data(), &value) == vst3::kResultOk);
}

bool highSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool lowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Units with every unpaired surrogate replaced by U+FFFD.
std::u16string paired(std::u16string_view u) {
    std::u16string out;
    for (size_t i = 0; i < u.size(); ++i) {
        if (highSurrogate(u[i]) && i + 1 < u.size() && lowSurrogate(u[i + 1])) {
            out += u[i];
            out += u[++i];
        } else if (highSurrogate(u[i]) || lowSurrogate(u[i])) {
            out += char16_t(0xFFFD);
        } else {
            out += u[i];
        }
    }
    return out;
}

void textHelpers(fuzz::Input& in) {
    const size_t n = in.range<size_t>(1, 140);
    const std::string text = in.text(400);
    constexpr size_t kGuard = 8;

    // An 8-bit field: a prefix of the text, never cut inside a character,
    // then zeros; nothing written past the field. (Zeros inside the text
    // are copied like any byte, so the prefix ends at the last non-zero.)
    std::vector<vst3::char8> chars(n + kGuard, char(0x5A));
    vst3::CopyToCharField(text, chars.data(), n);
    size_t cut = n;
    while (cut > 0 && chars[cut - 1] == 0) --cut;
    FUZZ_CHECK(cut <= n - 1);
    FUZZ_CHECK(std::memcmp(chars.data(), text.data(), cut) == 0);
    for (size_t i = n; i < chars.size(); ++i) FUZZ_CHECK(chars[i] == char(0x5A));
    if (text.find('\0') == std::string::npos) {
        if (text.size() <= n - 1) FUZZ_CHECK(cut == text.size());
        if (cut > 0 && cut < text.size()) FUZZ_CHECK((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80);
    }

    // A UTF-16 field: a prefix of the converted text without a split pair,
    // one zero unit, the units after it as they were. The guard is a lone
    // low surrogate, which no conversion produces.
    constexpr vst3::char16 kUntouched = 0xDFFF;
    const std::u16string units = vst3::UTF8ToUTF16(text);
    FUZZ_CHECK(paired(units) == units);
    std::vector<vst3::char16> field(n + kGuard, kUntouched);
    vst3::CopyToUTF16Field(text, field.data(), n);
    size_t kept = n;
    while (kept > 0 && field[kept - 1] == kUntouched) --kept;
    FUZZ_CHECK(kept >= 1);
    --kept;  // the zero unit
    FUZZ_CHECK(kept <= n - 1 && field[kept] == 0);
    FUZZ_CHECK(std::u16string_view(units).substr(0, kept) == std::u16string_view(field.data(), kept));
    FUZZ_CHECK(kept == 0 || !highSurrogate(field[kept - 1]));
    if (units.size() < n) FUZZ_CHECK(kept == units.size());
    if (units.size() >= n) FUZZ_CHECK(kept + 2 >= n);
    for (size_t i = kept + 1; i < field.size(); ++i) FUZZ_CHECK(field[i] == kUntouched);

    // UTF-8 through UTF-16 and back settles after one pass.
    const std::string once = vst3::UTF16ToUTF8(units);
    FUZZ_CHECK(vst3::UTF8ToUTF16(once) == units);

    // Raw host units read back as text: unpaired surrogates become U+FFFD,
    // and only the field's own units are read.
    const size_t m = in.range<size_t>(0, 140);
    std::unique_ptr<vst3::char16[]> raw(new vst3::char16[m == 0 ? 1 : m]);
    for (size_t i = 0; i < m; ++i) raw[i] = in.integral<vst3::char16>();
    const std::string read = vst3::FromUTF16Field(m == 0 ? nullptr : raw.get(), m);
    size_t len = 0;
    while (len < m && raw[len] != 0) ++len;
    FUZZ_CHECK(vst3::UTF8ToUTF16(read) == paired(std::u16string_view(raw.get(), len)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::TrapContainedPanics();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    switch (in.byte() % 4) {
        case 0: {
            const Kind& k = kinds()[in.range<size_t>(0, kinds().size() - 1)];
            const auto rest = in.rest();
            parse(k, std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
            break;
        }
        case 1: {
            const Kind& k = kinds()[in.range<size_t>(0, kinds().size() - 1)];
            roundTrip(k, in.real());
            break;
        }
        case 2: valueByString(in); break;
        default: textHelpers(in); break;
    }
    return 0;
}
