// Our texts (UTF-8 string views) as Qt takes them.
#pragma once

#include <QString>

#include <string_view>

namespace sonivex::ui {

inline QString qstr(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace sonivex::ui
