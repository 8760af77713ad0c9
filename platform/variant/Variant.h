#pragma once
// A tagged value as the player and the slider library pass it around: empty, a text, a 16-bit
// or 32-bit integer, a single or a double (and the truth value of the slider's AEnabled).
// Arithmetic on variants converts numeric texts to numbers by the user's locale; empty counts
// as 0. A conversion that fails says why, so a caller can skip its step.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vornic {

enum class ConvError {
    None,
    TypeMismatch,  // a text that is not a number (the empty text included)
    Overflow,      // a number outside the target type
};

template <class T>
struct Converted {
    T value{};
    ConvError error = ConvError::None;
    bool Ok() const { return error == ConvError::None; }
    explicit operator bool() const { return Ok(); }
};

// The numeric conventions of the user's locale that the conversions use.
struct NumericLocale {
    char decimalSeparator = '.';
    // The locale of the environment (LC_ALL, LC_NUMERIC, LANG), read once.
    static const NumericLocale& User();
};

class Variant {
  public:
    enum class Kind { Empty, Text, Int16, Int32, Single, Double, Bool, Error };

    Variant() = default;  // empty
    static Variant Text(std::string text);
    static Variant Int16(int16_t v);
    static Variant Int32(int32_t v);
    static Variant Single(float v);
    static Variant Double(double v);
    static Variant Bool(bool v);
    // A value that stands for a failed operation (for instance an overflowing read).
    static Variant Error(ConvError why);

    Kind GetKind() const { return kind_; }
    bool IsEmpty() const { return kind_ == Kind::Empty; }
    bool IsError() const { return kind_ == Kind::Error; }
    bool IsNumber() const;

    // The raw payloads; only meaningful for the matching kind.
    const std::string& GetText() const { return text_; }
    double GetNumber() const { return number_; }
    ConvError GetError() const { return error_; }

    // Conversions. Empty gives 0; a text is read by the locale, blanks around it accepted.
    Converted<double> ToDouble(const NumericLocale& loc = NumericLocale::User()) const;
    Converted<float> ToSingle(const NumericLocale& loc = NumericLocale::User()) const;
    // Rounded to the nearest integer, halves to the even neighbour.
    Converted<int16_t> ToInt16(const NumericLocale& loc = NumericLocale::User()) const;
    Converted<int32_t> ToInt32(const NumericLocale& loc = NumericLocale::User()) const;
    Converted<bool> ToBool(const NumericLocale& loc = NumericLocale::User()) const;
    // The value as text: numbers in the general format (FormatGeneral), empty as "".
    Converted<std::string> ToText(const NumericLocale& loc = NumericLocale::User()) const;

    friend bool operator==(const Variant& a, const Variant& b);

  private:
    static Variant Number(Kind kind, double n);

    Kind kind_ = Kind::Empty;
    std::string text_;
    double number_ = 0;
    ConvError error_ = ConvError::None;
};

// Rounds to the nearest integer, a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double v);

// Reads a number written in the locale: optional blanks, sign, digits, the locale's decimal
// separator and a fraction, an exponent; blanks after it. Anything else is a type mismatch.
Converted<double> ParseNumber(std::string_view text,
                              const NumericLocale& loc = NumericLocale::User());

// The general decimal text: no leading blank, a minus sign when negative, the locale's decimal
// separator only before a fraction, up to 15 significant digits (2880 -> "2880", 0.5 -> "0.5").
std::string FormatGeneral(double v, const NumericLocale& loc = NumericLocale::User());

// An integer with one leading blank when zero or positive: 12 -> " 12", 0 -> " 0", -24 -> "-24".
std::string FormatSigned(int32_t v);

}  // namespace vornic
