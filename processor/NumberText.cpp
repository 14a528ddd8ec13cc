#include "NumberText.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace kestavon
{

juce::String exactFloatText(float value)
{
    std::string text;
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

} // namespace kestavon
