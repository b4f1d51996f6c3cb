#include "ui/form_font.h"

#include <QFontDatabase>

namespace sonivex::ui {

QString formFontFamily(bool designFamilyInstalled, const QString& desktopSans)
{
    return designFamilyInstalled ? QString::fromLatin1(DESIGN_FONT_FAMILY) : desktopSans;
}

QFont formFont(int pixelHeight)
{
    const QString family = formFontFamily(QFontDatabase::hasFamily(QString::fromLatin1(DESIGN_FONT_FAMILY)),
                                          QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

} // namespace sonivex::ui
