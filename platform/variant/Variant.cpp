#include "Variant.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace vornic {

// The static is filled on the first call and kept, so a later change of the environment has no
// effect on it.
const NumericLocale& NumericLocale::User() {
    static const NumericLocale user = [] {
        NumericLocale l;
        // The empty name selects the environment's locale. A locale object of its own leaves the
        // process's global locale as it is.
        locale_t loc = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
        if (loc == locale_t(0)) return l;  // an unknown locale name: keep the C conventions
        const char* radix = nl_langinfo_l(RADIXCHAR, loc);
        // The separator is a single char, so a radix of several bytes cannot be held and '.'
        // stays. The char is copied here because radix may not be read after freelocale.
        if (radix && radix[0] && !radix[1]) l.decimalSeparator = radix[0];
        freelocale(loc);
        return l;
    }();
    return user;
}

// A double holds each int16_t, int32_t and float value exactly, so the shared field loses nothing.
Variant Variant::Number(Kind kind, double n) {
    Variant v;
    v.kind_ = kind;
    v.number_ = n;
    return v;
}

Variant Variant::Text(std::string text) {
    Variant v;
    v.kind_ = Kind::Text;
    v.text_ = std::move(text);
    return v;
}

Variant Variant::Int16(int16_t v) {
    return Number(Kind::Int16, v);
}
Variant Variant::Int32(int32_t v) {
    return Number(Kind::Int32, v);
}
Variant Variant::Single(float v) {
    return Number(Kind::Single, v);
}
Variant Variant::Double(double v) {
    return Number(Kind::Double, v);
}
Variant Variant::Bool(bool v) {
    // True is stored as -1, so Bool(true).ToInt16() gives -1. ToBool and ToText only ask whether
    // the number is nonzero.
    return Number(Kind::Bool, v ? -1 : 0);
}

Variant Variant::Error(ConvError why) {
    Variant v;
    v.kind_ = Kind::Error;
    v.error_ = why;
    return v;
}

bool Variant::IsNumber() const {
    switch (kind_) {
        case Kind::Int16:
        case Kind::Int32:
        case Kind::Single:
        case Kind::Double:
        case Kind::Bool:
            return true;
        default:
            return false;
    }
}

// The kinds must match before payloads are compared: Int16(1) and Double(1) are unequal although
// both convert to 1.
bool operator==(const Variant& a, const Variant& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case Variant::Kind::Empty:
            return true;
        case Variant::Kind::Text:
            return a.text_ == b.text_;
        case Variant::Kind::Error:
            return a.error_ == b.error_;
        default:
            return a.number_ == b.number_;
    }
}

double RoundHalfEven(double v) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless
    // somebody changed it; do it by hand so the result never depends on that.
    double r = std::round(v);  // halves away from zero
    // Only an exact half gets here. Halving it leaves a fraction of .25 or .75, which round
    // settles without a tie: 2.5 becomes 1.25, then 1, then 2; 3.5 becomes 1.75, then 2, then 4.
    if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
    return r;
}

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
}  // namespace

Converted<double> ParseNumber(std::string_view text, const NumericLocale& loc) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);

    // Rewrite into the C form that from_chars reads, checking the shape as we go.
    std::string c;
    c.reserve(text.size());
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // A plus sign is accepted but not copied, since from_chars does not read one in front of a
        // number.
        if (text[i] == '-') c.push_back('-');
        ++i;
    }
    // Digits on both sides of the separator count together, so ".5" and "5." pass while "-", "."
    // and a blank text fail.
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') c.push_back(text[i++]), ++digits;
    if (i < text.size() && text[i] == loc.decimalSeparator) {
        c.push_back('.');
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            c.push_back(text[i++]), ++digits;
    }
    if (digits == 0) return {0, ConvError::TypeMismatch};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        c.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) c.push_back(text[i++]);
        size_t expDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            c.push_back(text[i++]), ++expDigits;
        // Without this check from_chars would read the 1 of "1e" and stop before the e.
        if (expDigits == 0) return {0, ConvError::TypeMismatch};
    }
    if (i != text.size()) return {0, ConvError::TypeMismatch};

    double v = 0;
    auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), v);
    // The shape is already known to be good here, so "1e999" is reported as too large and not as a
    // mismatch.
    if (ec == std::errc::result_out_of_range) return {0, ConvError::Overflow};
    if (ec != std::errc() || end != c.data() + c.size()) return {0, ConvError::TypeMismatch};
    return {v};
}

Converted<double> Variant::ToDouble(const NumericLocale& loc) const {
    switch (kind_) {
        case Kind::Empty:
            return {0};
        case Kind::Text:
            return ParseNumber(text_, loc);
        case Kind::Error:
            return {0, error_};
        default:
            return {number_};
    }
}

Converted<float> Variant::ToSingle(const NumericLocale& loc) const {
    auto d = ToDouble(loc);
    if (!d) return {0, d.error};
    // The range is tested before the cast because converting a double beyond the range of float is
    // undefined.
    if (std::fabs(d.value) > std::numeric_limits<float>::max()) return {0, ConvError::Overflow};
    return {static_cast<float>(d.value)};
}

namespace {
template <class Int>
Converted<Int> ToInteger(const Converted<double>& d) {
    if (!d) return {0, d.error};
    // Rounding comes before the range check, so the limit applies to the result: for int16_t,
    // 32767.4 becomes 32767 and fits, while 32767.5 becomes 32768 and overflows.
    double r = RoundHalfEven(d.value);
    // Written as a negated "in range" test so that a NaN, for which both comparisons are false, is
    // refused before the cast.
    if (!(r >= std::numeric_limits<Int>::min() && r <= std::numeric_limits<Int>::max()))
        return {0, ConvError::Overflow};
    return {static_cast<Int>(r)};
}
}  // namespace

Converted<int16_t> Variant::ToInt16(const NumericLocale& loc) const {
    return ToInteger<int16_t>(ToDouble(loc));
}

Converted<int32_t> Variant::ToInt32(const NumericLocale& loc) const {
    return ToInteger<int32_t>(ToDouble(loc));
}

// The words true and false are tried first, in any letter case; any other text must be a number.
Converted<bool> Variant::ToBool(const NumericLocale& loc) const {
    if (kind_ == Kind::Text) {
        std::string t(text_);
        while (!t.empty() && IsBlank(t.front())) t.erase(t.begin());
        while (!t.empty() && IsBlank(t.back())) t.pop_back();
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (t == "true") return {true};
        if (t == "false") return {false};
    }
    auto d = ToDouble(loc);
    if (!d) return {false, d.error};
    return {d.value != 0};
}

Converted<std::string> Variant::ToText(const NumericLocale& loc) const {
    switch (kind_) {
        case Kind::Empty:
            return {""};
        case Kind::Text:
            return {text_};
        case Kind::Error:
            return {"", error_};
        case Kind::Bool:
            return {number_ != 0 ? "True" : "False"};
        case Kind::Single:
            // A single prints with the digits a single holds, so 808.9f reads "808.9", and in
            // plain decimals: a window place of 100000 twips is "100000", never "1E+05".
            {
                // Room enough for fixed notation: the largest single has 39 digits, and the
                // smallest takes 47 characters.
                char buf[64];
                auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(number_),
                                       std::chars_format::fixed);
                std::string s(buf, r.ptr);
                for (char& ch : s)
                    if (ch == '.') ch = loc.decimalSeparator;
                return {s};
            }
        default:
            return {FormatGeneral(number_, loc)};
    }
}

std::string FormatGeneral(double v, const NumericLocale& loc) {
    if (v == 0) v = 0;  // no "-0"
    char buf[64];
    // Fifteen digits hide binary noise, so 808.9 stays "808.9". This format turns to an exponent
    // from 1e15 up and below 0.0001: 0.00001 gives "1E-05", which ParseNumber reads back.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    std::string s(buf, r.ptr);
    for (char& ch : s) {
        if (ch == '.') ch = loc.decimalSeparator;
        if (ch == 'e') ch = 'E';
    }
    return s;
}

std::string FormatSigned(int32_t v) {
    return v >= 0 ? " " + std::to_string(v) : std::to_string(v);
}

}  // namespace vornic
