#include "ui/qt/clock_fonts.h"

#include <QFontDatabase>

#include <cmath>

namespace mekkoro::qt {

namespace {

struct Face {
    const char* Family;
    QFont::Weight Weight;
    const char* Style;  // where the weight alone picks the wrong member
};

// Bebas Neue is heavy and condensed in its "Regular" style (its "Book"
// is thin, and weight 400 would pick it); DejaVu needs its bold to come
// close to the design's heavy time face.
constexpr Face DateFaces[] = {
    {"MS UI Gothic", QFont::Normal, nullptr},
    {"IPAGothic", QFont::Normal, nullptr},
    {"VL Gothic", QFont::Normal, nullptr},
    {"Noto Sans CJK JP", QFont::Normal, nullptr},
};
constexpr Face TimeFaces[] = {
    {"Impact", QFont::Normal, nullptr},
    {"Bebas Neue", QFont::Normal, "Regular"},
    {"DejaVu Sans Condensed", QFont::Bold, nullptr},
};

template <std::size_t N>
const Face& FirstInstalled(const Face (&faces)[N]) {
    for (const Face& face : faces) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(face.Family))) return face;
    }
    return faces[N - 1];
}

}  // namespace

QStringList ClockFaces(design::ClockBox box) {
    QStringList list;
    if (box == design::ClockBox::Date) {
        for (const Face& face : DateFaces) list << QString::fromLatin1(face.Family);
    } else {
        for (const Face& face : TimeFaces) list << QString::fromLatin1(face.Family);
    }
    return list;
}

QFont ClockFont(design::ClockBox box, double twipsPerPixelY) {
    const design::FontDesign& designed = design::ClockBoxOf(box).Font;
    const Face& face =
        box == design::ClockBox::Date ? FirstInstalled(DateFaces) : FirstInstalled(TimeFaces);

    QFont font;
    // The chosen face first, the rest of the list behind it, so that even
    // a missing face never falls through to the system's substitutes.
    QStringList families{QString::fromLatin1(face.Family)};
    for (const QString& other : ClockFaces(box)) {
        if (other != families.front()) families << other;
    }
    // What the user types into the time box may be Japanese, which no
    // time face has: the date box's faces stand behind it.
    if (box == design::ClockBox::Time) families << ClockFaces(design::ClockBox::Date);
    font.setFamilies(families);
    font.setPixelSize(static_cast<int>(std::lround(designed.PointSize * TwipsPerPoint / twipsPerPixelY)));
    font.setWeight(face.Weight);
    if (face.Style != nullptr) font.setStyleName(QString::fromLatin1(face.Style));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // The date faces hold every character the date box can be given:
    // no merging from other fonts, and so no search for them. The time
    // faces hold the clock's own characters (the tests check it); the
    // user's others come from the faces behind them.
    if (box == design::ClockBox::Date) font.setStyleStrategy(QFont::NoFontMerging);
    // Whole-pixel advances: the time box's text then starts each second's
    // digits at the same fraction of a pixel whatever the minutes before
    // them, so the pictures of earlier seconds can be reused.
    if (box == design::ClockBox::Time) font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

std::optional<QFont> MenuFont(const QFont& desktop) {
    QStringList faces{desktop.family()};
    for (const QString& face : ClockFaces(design::ClockBox::Date)) {
        if (QFontDatabase::hasFamily(face)) faces << face;
    }
    if (faces.size() == 1) return std::nullopt;
    QFont font = desktop;
    font.setFamilies(faces);
    return font;
}

}  // namespace mekkoro::qt
