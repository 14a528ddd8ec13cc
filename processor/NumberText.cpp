/*
 * Turns floats into locale-independent text and reads stored numbers back strictly. exactFloatText
 * formats under the classic locale at rising precision until the text parses back to the same
 * float. readStoredNumber takes numeric vars as they are when finite; it takes strings only after
 * trimming XML white space and passing isDecimalNumber, and then parses them under the classic
 * locale.
 */
#include "NumberText.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace kestavon
{

namespace
{
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// XML's white space (the only kind its attribute values can keep).
constexpr const char* whiteSpace = " \t\n\r";

// Whether `text` is [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits].
bool isDecimalNumber(const std::string& text)
{
    size_t i = 0;
    // Both lambdas share the cursor i: digitsFrom moves it past a run of digits and reports
    // whether it took any, and signAt skips one optional sign.
    const auto digitsFrom = [&] {
        const auto start = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        return i > start;
    };
    const auto signAt = [&] {
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
    };

    signAt();
    bool mantissa = digitsFrom();
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        // Either side of the point may supply the digits, so "5." and ".5" pass, while "." alone
        // and "-" fail.
        mantissa = digitsFrom() || mantissa;
    }
    if (!mantissa)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        signAt();
        // An exponent needs digits, so "1e" and "1e+" are refused.
        if (!digitsFrom())
            return false;
    }
    return i == text.size();
}
} // namespace

juce::String exactFloatText(float value)
{
    std::string text;
    // For 0.1f, six digits give "0.1", which reads back as 0.1f, so the loop stops at once. If no
    // precision matches, as with NaN, which never compares equal, the nine-digit text is returned.
    for (int digits = 6; digits <= 9; ++digits)
    {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << std::setprecision(digits) << value;
        text = out.str();

        std::istringstream in(text);
        in.imbue(std::locale::classic());
        float readBack = 0.0f;
        if ((in >> readBack) && readBack == value)
            break;
    }
    return text;
}

std::optional<double> readStoredNumber(const juce::var& value)
{
    if (value.isDouble() || value.isInt() || value.isInt64())
    {
        const auto number = static_cast<double>(value);
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (!value.isString())
        return std::nullopt;

    const auto stored = value.toString().toStdString();
    const auto first = stored.find_first_not_of(whiteSpace);
    if (first == std::string::npos)
        return std::nullopt;
    // The end is inclusive, so the length is last minus first plus one: " 2.5\n" becomes "2.5".
    const auto text = stored.substr(first, stored.find_last_not_of(whiteSpace) + 1 - first);
    if (!isDecimalNumber(text))
        return std::nullopt;

    // A number too large for a double fails to read and is refused with the rest.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double number = 0.0;
    // "1e999" passes the grammar, but extraction fails on overflow, so it is refused here.
    if (!(in >> number) || !std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace kestavon
