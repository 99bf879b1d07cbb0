// The backend's parts: fonts, frames, the display check.

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/qt/application_setup.h"
#include "ui/qt/clock_fonts.h"
#include "ui/qt/display_check.h"
#include "ui/qt/frame_pictures.h"
#include "ui/qt/tests/window_fixture.h"
#include "ui/qt/window_icon.h"

namespace mekkoro::testing {
namespace {

using design::ClockBox;

// ---- Clock fonts ---------------------------------------------------------------

struct FontCase {
    ClockBox box;
    // The size at 15 twips per pixel; the scaling test works out its own expectation from it.
    int pixels;
    // Families that may turn up after font matching. One of them has to be installed where the
    // tests run.
    QStringList accepted;
    // The characters that need a glyph in the chosen face; a new character in the clock's text
    // belongs here too.
    QString sample;
};

// Runs once per clock box, so both boxes answer to the same rules with their own numbers.
class ClockFontTest : public ::testing::TestWithParam<FontCase> {};

// The box alone makes the name, so a second case for the same box would give a duplicate test
// name.
std::string FontCaseName(const ::testing::TestParamInfo<FontCase>& param) {
    return param.param.box == ClockBox::Date ? "Date" : "Time";
}

// 15 twips per pixel is 96 dpi, as an inch has 1440 twips.
TEST_P(ClockFontTest, ResolvesToAnAcceptedFaceAtTheDesignPixelSize) {
    const FontCase& c = GetParam();
    const QFont font = qt::ClockFont(c.box, 15);
    // QFont holds what was asked for, QFontInfo what the system matched. Family and size are read
    // from the match, so a silent substitution by some other face fails.
    const QFontInfo info(font);
    EXPECT_TRUE(c.accepted.contains(info.family())) << info.family().toStdString();
    EXPECT_EQ(info.pixelSize(), c.pixels);
    EXPECT_FALSE(info.italic());
    EXPECT_FALSE(font.underline() || font.strikeOut());
    // Every character the clock writes has a glyph of its own in the face:
    // no symbol font, no boxes.
    const QFontMetrics metrics(font);
    // The text is walked as whole code points and not as UTF-16 units, which is what inFontUcs4
    // expects.
    for (const char32_t ch : c.sample.toUcs4()) EXPECT_TRUE(metrics.inFontUcs4(ch)) << unsigned(ch);
}

// Fewer twips per pixel mean more pixels: 13 x 15 / 12 is 16.25 and rounds to 16, 19 x 15 / 12 is
// 23.75 and rounds to 24. Only the requested size is read here, so the result does not hang on the
// installed fonts.
TEST_P(ClockFontTest, ScalesWithTheScreensTwipsPerPixel) {
    const FontCase& c = GetParam();
    // 120 dpi: 12 twips per pixel.
    EXPECT_EQ(qt::ClockFont(c.box, 12).pixelSize(), qRound(c.pixels * 15.0 / 12.0));
}

INSTANTIATE_TEST_SUITE_P(
    BothBoxes, ClockFontTest,
    ::testing::Values(
        FontCase{ClockBox::Date, 13,
                 {"MS UI Gothic", "IPAGothic", "VL Gothic", "Noto Sans CJK JP"},
                 QStringLiteral("0123456789月日()日月火水木金土")},
        FontCase{ClockBox::Time, 19,
                 {"Impact", "Bebas Neue", "DejaVu Sans", "DejaVu Sans Condensed"},
                 QStringLiteral("0123456789:")}),
    FontCaseName);

// Checks just the head of each list, the face asked for first; the faces behind it may change
// without touching this test.
TEST(ClockFaces, StartWithTheDesignFace) {
    EXPECT_EQ(qt::ClockFaces(ClockBox::Date).front(), QStringLiteral("MS UI Gothic"));
    EXPECT_EQ(qt::ClockFaces(ClockBox::Time).front(), QStringLiteral("Impact"));
}

// ---- The clock boxes in the window ------------------------------------------------

TEST_F(QtWindowTest, ClockBoxesAreFlatEditableAndAligned) {
    for (QLineEdit* box : {&Date(), &Time()}) {
        EXPECT_FALSE(box->hasFrame());
        EXPECT_FALSE(box->isReadOnly());
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0, 0, 192));
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 255, 0));
    }
    // The mask drops the vertical bits, so the comparison holds whatever the vertical alignment
    // is.
    EXPECT_EQ(Date().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(Time().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(QFontInfo(Date().font()).pixelSize(), 13);
    EXPECT_EQ(QFontInfo(Time().font()).pixelSize(), 19);
    // Both sides are resolved by the system, so this holds with whichever face is installed: the
    // box must end up with the same one as ClockFont gives.
    EXPECT_EQ(QFontInfo(Time().font()).family(), QFontInfo(qt::ClockFont(ClockBox::Time, 15)).family());
}

// ---- Frames ----------------------------------------------------------------------

TEST_F(QtWindowTest, FramesAreDecodedOpaqueAndUnchanged) {
    // At ratio 1.0 the frames already have the sprite box's size, so nothing is scaled and the
    // pixels can be compared exactly.
    const auto frames = qt::LoadFrames(1.0);
    for (int k = 0; k < design::FrameCount; ++k) {
        SCOPED_TRACE(k);
        const QPixmap& pixmap = frames[static_cast<std::size_t>(k)];
        // Ends the test at the first frame of the wrong size, before the comparisons that rely on
        // it.
        ASSERT_EQ(pixmap.size(), QSize(230, 350));
        EXPECT_FALSE(pixmap.hasAlphaChannel());
        EXPECT_EQ(pixmap.devicePixelRatio(), 1.0);
        // Decodes the resource a second time, apart from LoadFrames, to have something independent
        // to compare with.
        QImageReader reader(QStringLiteral(":/mekkoro/frames/%1.gif").arg(k));
        EXPECT_EQ(reader.format(), QByteArray("gif"));
        const QImage decoded = reader.read().convertToFormat(QImage::Format_RGB32);
        // Images of different formats do not compare equal, so both sides are brought to RGB32
        // first.
        EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_RGB32), decoded);
    }
    // Distinct pictures, in index order.
    EXPECT_NE(frames[0].toImage(), frames[9].toImage());
}

// Mean difference per channel between two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
    // Both pictures must have the same size, since b is read at a's coordinates. If every pixel
    // differs by 3 in red alone, the result is 3 / 3 = 1.0. An empty picture would divide zero by
    // zero.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// Each ratio gets the set it should, made to the device pixels of the
// sprite box once, at load.
TEST_F(QtWindowTest, FramesForEachRatioComeFromTheRightSetAtDeviceSize) {
    struct Case {
        const char* name;
        qreal ratio;
        qt::FrameSet set;
        QSize pixels;
    };
    // The pixel sizes are 230 x 350 times the ratio, rounded: at 1.25 that is 287.5 x 437.5, so
    // 288 x 438. The change of set lies somewhere between 1.25 and 1.5; the table does not pin it
    // down further.
    const Case cases[] = {
        {"1x: the design frames as they are", 1.0, qt::FrameSet::Design, {230, 350}},
        {"1.25x: the design frames scaled up", 1.25, qt::FrameSet::Design, {288, 438}},
        {"1.5x: the 2x frames scaled down", 1.5, qt::FrameSet::Double, {345, 525}},
        {"2x: the 2x frames as they are", 2.0, qt::FrameSet::Double, {460, 700}},
        {"3x: the 2x frames scaled up", 3.0, qt::FrameSet::Double, {690, 1050}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qt::FrameSetFor(c.ratio), c.set);
        const auto frames = qt::LoadFrames(c.ratio);
        // Three frames stand for the set, as each one costs several decodes, scalings and walks
        // over all its pixels.
        for (int k : {0, 5, 9}) {
            SCOPED_TRACE(k);
            const QPixmap& pixmap = frames[static_cast<std::size_t>(k)];
            ASSERT_EQ(pixmap.size(), c.pixels);
            EXPECT_EQ(pixmap.devicePixelRatio(), c.ratio);
            // The rounding is needed at 1.25: 288 / 1.25 is 230.4 and 438 / 1.25 is 350.4, which
            // come back to 230 x 350.
            EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(230, 350));
            EXPECT_FALSE(pixmap.hasAlphaChannel());
            // Nearer the picture of its own set than the other set's.
            const QImage shown = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
            // Makes the picture a given set would yield at this size. Both sets go through the
            // same smooth scaling, so the two distances below can be compared with each other.
            auto from = [&](qt::FrameSet set) {
                QImageReader reader(qt::FrameResource(set, k));
                return reader.read().convertToFormat(QImage::Format_RGB32).scaled(
                    c.pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            };
            const qt::FrameSet other = c.set == qt::FrameSet::Double ? qt::FrameSet::Design : qt::FrameSet::Double;
            // Two distances are taken because closeness to its own set proves little by itself:
            // the sets look alike, so the other set must also be farther off by a clear margin.
            const double own = MeanDifference(shown, from(c.set)), foreign = MeanDifference(shown, from(other));
            EXPECT_LT(own, 0.5) << own;
            // Both sets show one robot: what lies between them is what their
            // two palettes make of it.
            EXPECT_GT(foreign, own + 0.25) << foreign;
            // Only the 2x row has this size. The frames are shown there as they are, so an exact
            // match replaces the tolerance.
            if (c.pixels == QSize(460, 700)) {
                QImageReader reader(qt::FrameResource(qt::FrameSet::Double, k));
                EXPECT_EQ(shown, reader.read().convertToFormat(QImage::Format_RGB32)) << "unscaled";
            }
        }
    }
}

// The null check comes first so that an icon that cannot be read fails with the reader's own
// message and not with a wrong size.
TEST_F(QtWindowTest, IconIsTheSixteenPixelResource) {
    QImageReader reader(qt::IconResource());
    const QImage icon = reader.read();
    ASSERT_FALSE(icon.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(icon.size(), QSize(16, 16));
}

// The window's icon: the design icon itself at 16 pixels, the rendered face
// (not the 16-pixel picture blown up) at every larger size.
TEST_F(QtWindowTest, WindowIconIsTheDesignIconAt16AndTheFaceAtEveryLargerSize) {
    const QIcon icon = Main().windowIcon();
    // Lists compare in order, so the icon must hold 16 first and then the desktop sizes in the
    // order of DesktopIconSizes. An added size belongs in that array and needs no change here.
    QList<QSize> expected{QSize(16, 16)};
    for (int size : qt::DesktopIconSizes) expected.append(QSize(size, size));
    EXPECT_EQ(icon.availableSizes(), expected);

    // ARGB32 keeps the transparency, so the clear parts of the icon are compared as well.
    const QImage design = QImageReader(qt::IconResource()).read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(design.size(), QSize(16, 16));
    // The ratio is given as 1.0 so that 16 means 16 device pixels, whatever the screen's own
    // scale.
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32), design);

    for (int size : qt::DesktopIconSizes) {
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        // QIcon does not enlarge its pictures, so a missing size would come back smaller. Stopping
        // here also keeps the pixel reads below inside the image.
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size << ": a clear ground around the face";
        // The centre must be fully opaque; together with the clear corner this rules out both an
        // empty picture and a filled square.
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
        // scaled() without a mode repeats the nearest pixels. The test rules out exactly that
        // enlargement; it does not compare the face with a reference picture.
        const QImage blownUp = design.scaled(size, size);
        EXPECT_NE(image, blownUp) << size;
    }
}

TEST_F(QtWindowTest, WindowIconForADoubleDensityTitleBarIsTheSharp32PixelFace) {
    // 16 logical pixels at ratio 2.0 ask for 32 device pixels, so the 32-pixel picture should be
    // taken over the 16-pixel one.
    const QPixmap sharp = Main().windowIcon().pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(sharp.size(), QSize(32, 32));
    QImageReader reader(QStringLiteral(":/mekkoro/icons/mekkoro-32.png"));
    const QImage face = reader.read();
    ASSERT_FALSE(face.isNull()) << reader.errorString().toStdString();
    // Pixmaps hold premultiplied pixels; compare both that way.
    QImage shown = sharp.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(1.0);
    EXPECT_EQ(shown, face.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// ---- The display check --------------------------------------------------------------

// The servers a case has: the Wayland sockets that answer and, for X, the
// screens of the server behind every display name (none: no server).
struct Servers {
    // Complete paths, as the check puts them together from the runtime folder and the socket name.
    std::vector<std::string> wayland;
    // Both the count of screens and the sign that a server is there: zero means the connection
    // fails.
    int xScreens = 0;
};

struct DisplayCase {
    const char* name;
    qt::DisplayEnvironment env;
    Servers servers;
    // The start of the one line, or null when the window can open.
    const char* problem;
};

class DisplayCheck : public ::testing::TestWithParam<DisplayCase> {};

std::string DisplayCaseName(const ::testing::TestParamInfo<DisplayCase>& param) {
    return param.param.name;
}

// Stands in for the real connections with answers from the servers struct, which each lambda
// copies to outlive the argument. Colour depth and kind are not set, so these cases run with
// XAnswer's defaults.
qt::DisplayProbes ProbesFor(const Servers& servers) {
    return {[servers](const std::string& path) {
                return std::find(servers.wayland.begin(), servers.wayland.end(), path) !=
                       servers.wayland.end();
            },
            [servers](const char* display) {
                qt::XAnswer answer;
                answer.Connected = servers.xScreens > 0;
                answer.ScreenCount = servers.xScreens;
                const std::string name(display);
                const auto dot = name.rfind('.');
                // Comparing with the last colon keeps dots in a host name from being read as a
                // screen: ":0.1" gives screen 1, "some.host:0" leaves the default. What follows
                // the dot must start with a number, or stoi throws.
                if (dot != std::string::npos && dot > name.rfind(':'))
                    answer.Screen = std::stoi(name.substr(dot + 1));
                return answer;
            }};
}

TEST_P(DisplayCheck, ComplainsInOneLineOnlyWhenNoPlatformCanOpenTheWindow) {
    const DisplayCase& c = GetParam();
    const auto problem = qt::DisplayProblem(c.env, ProbesFor(c.servers));
    // Compares presence first and prints an unexpected message. After it, problem and c.problem
    // are either both there or both missing.
    ASSERT_EQ(problem.has_value(), c.problem != nullptr) << problem.value_or("");
    if (problem) {
        // rfind limited to position 0 checks the beginning only, so a row may give just the start
        // of the expected line.
        EXPECT_EQ(problem->rfind(c.problem, 0), 0u) << *problem;
        EXPECT_EQ(problem->find('\n'), std::string::npos) << "one line";
    }
}

// Null means not set, "" means set but empty. The session type is last and optional because only
// the default-socket case needs it.
qt::DisplayEnvironment Env(const char* platform, const char* display, const char* wayland,
                           const char* session = nullptr) {
    qt::DisplayEnvironment env;
    env.QtQpaPlatform = platform;
    env.Display = display;
    env.WaylandDisplay = wayland;
    env.SessionType = session;
    env.RuntimeDir = "/run/user/7";
    return env;
}

const Servers NoServers{};
const Servers XOnly{{}, 1};
// Two sockets, so a case can show that the one named in WAYLAND_DISPLAY is tried and not only
// wayland-0.
const Servers WaylandOnly{{"/run/user/7/wayland-0", "/run/user/7/wayland-1"}, 0};
const Servers Both{{"/run/user/7/wayland-0"}, 2};

// An explicit platform narrows the check: "wayland" alone fails although X answers, and "xcb"
// without DISPLAY fails although a compositor answers. "wayland-egl:x" must still count as Wayland
// in spite of its suffix and argument. For "offscreen" no server is needed at all.
INSTANTIATE_TEST_SUITE_P(
    Environments, DisplayCheck,
    ::testing::Values(
        DisplayCase{"NothingSet", Env(nullptr, nullptr, nullptr), Both,
                    "mekkoro: no display found (DISPLAY is not set)"},
        DisplayCase{"AllEmpty", Env("", "", ""), Both,
                    "mekkoro: no display found (DISPLAY is not set)"},
        DisplayCase{"X11", Env(nullptr, ":0", nullptr), XOnly, nullptr},
        DisplayCase{"X11Dead", Env(nullptr, ":0", nullptr), NoServers,
                    "mekkoro: cannot open display :0;"},
        DisplayCase{"X11SecondScreen", Env(nullptr, ":0.1", nullptr), Both, nullptr},
        DisplayCase{"X11NoThirdScreen", Env(nullptr, ":0.2", nullptr), Both,
                    "mekkoro: display :0.2 names screen 2, but its X server has 2 screen(s)"},
        DisplayCase{"Wayland", Env(nullptr, nullptr, "wayland-1"), WaylandOnly, nullptr},
        DisplayCase{"WaylandDeadNoX", Env(nullptr, nullptr, "wayland-9"), WaylandOnly,
                    "mekkoro: cannot connect to the Wayland compositor at /run/user/7/wayland-9"},
        DisplayCase{"WaylandDeadXAlive", Env(nullptr, ":0", "wayland-9"), XOnly, nullptr},
        DisplayCase{"WaylandAbsolutePath", Env(nullptr, nullptr, "/run/user/7/wayland-0"),
                    WaylandOnly, nullptr},
        DisplayCase{"WaylandSessionDefaultSocket", Env(nullptr, nullptr, nullptr, "wayland"),
                    WaylandOnly, nullptr},
        DisplayCase{"WaylandChosenNoCompositor", Env("wayland", ":0", nullptr), XOnly,
                    "mekkoro: cannot connect to the Wayland compositor at /run/user/7/wayland-0"},
        DisplayCase{"WaylandChosenWithArguments", Env("wayland-egl:x", nullptr, "wayland-1"),
                    WaylandOnly, nullptr},
        DisplayCase{"ListFallsBackToX11", Env("wayland;xcb", ":0", nullptr), XOnly, nullptr},
        DisplayCase{"ListNothingAnswers", Env("wayland;xcb", ":0", nullptr), NoServers,
                    "mekkoro: cannot connect to the Wayland compositor"},
        DisplayCase{"XcbChosenNoDisplay", Env("xcb", nullptr, "wayland-0"), WaylandOnly,
                    "mekkoro: no display found (DISPLAY is not set)"},
        DisplayCase{"Offscreen", Env("offscreen", nullptr, nullptr), NoServers, nullptr},
        DisplayCase{"OffscreenOnly", Env("offscreen", "", ""), NoServers, nullptr}),
    DisplayCaseName);

TEST(DisplayCheckRuntimeDir, WaylandWithoutRuntimeFolderSaysWhy) {
    qt::DisplayEnvironment env = Env("wayland", nullptr, "wayland-0");
    // Env fills in a runtime folder, so it has to be taken away afterwards to reach this case.
    env.RuntimeDir = nullptr;
    const auto problem = qt::DisplayProblem(env, ProbesFor(WaylandOnly));
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("XDG_RUNTIME_DIR"), std::string::npos) << *problem;
}

// No display name, no Wayland name and no server that answers: the handed-over socket is the only
// reason this may pass.
TEST(DisplayCheckRuntimeDir, HandedOverWaylandSocketNeedsNoCheck) {
    qt::DisplayEnvironment env = Env("wayland", nullptr, nullptr);
    env.WaylandSocket = "5";
    EXPECT_FALSE(qt::DisplayProblem(env, ProbesFor(NoServers)).has_value());
}

// ---- The session bus for accessibility -------------------------------------------

struct BusCase {
    const char* name;
    const char* address;
    // The folder searched for a bus socket when no address is given; null stands for not set.
    const char* runtimeDir;
    // What the fake probe answers, whatever path it is asked about.
    bool socketThere;
    const char* expected;  // null: no bus, and none started
};

class SessionBus : public ::testing::TestWithParam<BusCase> {};

std::string BusCaseName(const ::testing::TestParamInfo<BusCase>& param) {
    return param.param.name;
}

// The probe lambda below captures nothing and reads this flag in its place, so each test has to
// set it before the call. That works because the tests of one process run one after another.
bool busSocketThere = false;

TEST_P(SessionBus, UsesTheDesktopsBusOrNone) {
    const BusCase& c = GetParam();
    busSocketThere = c.socketThere;
    const auto address = qt::SessionBusAddress(c.address, c.runtimeDir,
                                               [](const std::string&) { return busSocketThere; });
    // Printing the address helps when a bus turns up where none was expected. It also makes sure
    // c.expected is not null when it is compared below.
    ASSERT_EQ(address.has_value(), c.expected != nullptr) << address.value_or("");
    if (address) {
        EXPECT_EQ(*address, c.expected);
    }
}

// A given address wins and is passed on unchanged: in the first row the runtime folder is another
// one and its socket is there, yet the address stays. An empty address counts as none, so
// /run/user/7 yields unix:path=/run/user/7/bus. The relative folder is refused even though the
// probe would say yes.
INSTANTIATE_TEST_SUITE_P(
    Environments, SessionBus,
    ::testing::Values(
        BusCase{"AddressSet", "unix:path=/run/user/7/bus", "/run/user/9", true,
                "unix:path=/run/user/7/bus"},
        BusCase{"AddressSetNoRuntimeFolder", "unix:abstract=/tmp/dbus-x", nullptr, false,
                "unix:abstract=/tmp/dbus-x"},
        BusCase{"RuntimeFolderHasTheBus", nullptr, "/run/user/7", true,
                "unix:path=/run/user/7/bus"},
        BusCase{"EmptyAddressRuntimeFolderHasTheBus", "", "/run/user/7", true,
                "unix:path=/run/user/7/bus"},
        BusCase{"RuntimeFolderWithoutBus", nullptr, "/run/user/7", false, nullptr},
        BusCase{"RelativeRuntimeFolder", nullptr, "run/user/7", true, nullptr},
        BusCase{"Nothing", nullptr, nullptr, true, nullptr}),
    BusCaseName);

}  // namespace
}  // namespace mekkoro::testing
