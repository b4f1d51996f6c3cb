/*
 * Picks one installed family for the window's text and builds regular fonts in it at the pixel
 * height asked for.
 */
#include "ui/form_font.h"

#include <QFontDatabase>

namespace sonivex::ui {

QString formFontFamily(const std::function<bool(const QString&)>& installed, const QString& desktopSans)
{
    // Array order decides: with Arimo and Liberation Sans installed but none of the first three,
    // Liberation Sans wins.
    for (const char* family : FONT_FAMILIES)
        if (installed(QString::fromLatin1(family)))
            return QString::fromLatin1(family);
    return desktopSans;
}

// The first call needs a running QGuiApplication, which the font database depends on.
QFont formFont(int pixelHeight)
{
    // Looked up once: the font database does not change while the program runs.
    static const QString family =
        formFontFamily([](const QString& f) { return QFontDatabase::hasFamily(f); },
                       QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

} // namespace sonivex::ui
