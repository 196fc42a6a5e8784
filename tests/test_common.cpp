// The platform layer's shared code, on every system: the title rule, the error
// box's period rule, the random generator, text conversions, and the texts of
// a picture that cannot be loaded, the choice of a stand-in face.
#include "TestMain.h"

#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/Fonts.h"
#include "platform/Picture.h"
#include "platform/Random.h"

#include <bmpfile.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace vcl;

namespace {

std::string utf8(const String& s) { return ToUtf8(s); }

}  // namespace

// The folder goes first, then everything from the first dot on: /x/Jogo.da.Memoria.exe gives Jogo.
// The first character keeps its case, so mEMORY becomes memory and not Memory. A name that begins
// with its dot leaves an empty title.
TEST_CASE("the title is the program file's name, cut at its first dot, the rest in lower case") {
    const struct {
        const char16_t* file;
        const char16_t* title;
    } rows[] = {
        {u"/usr/games/memorygame", u"memorygame"},
        {u"/opt/MemoryGame.bin", u"Memorygame"},
        {u"/x/Jogo.da.Memoria.exe", u"Jogo"},
        {u"/x/\u00C1RVORE.exe", u"\u00C1rvore"},
        {u"/x/CORA\u00C7\u00C3O", u"Cora\u00E7\u00E3o"},
        {u"mEMORY", u"memory"},
        {u"/bin/Q", u"Q"},
        {u"/home/u/.game", u""},
        {u"C:/Games/Project1.exe", u"Project1"},
#ifdef _WIN32
        // Both kinds of slash end a folder on Windows.
        {u"C:\\Games\\Project1.exe", u"Project1"},
        {u"D:\\MEMORY.EXE", u"Memory"},
        {u"C:\\Jogos/Jo\\Go.exe", u"Go"},
        {u"\\\\server\\share\\Jogo.exe", u"Jogo"},
#else
        // Only a slash ends a folder on Linux: a backslash is part of the name.
        {u"/usr/games/Jo\\Go", u"Jo\\go"},
        {u"C:\\Games\\Project1.exe", u"C:\\games\\project1"},
        {u"D:\\MEMORY.EXE", u"D:\\memory"},
#endif
    };
    for (const auto& row : rows) {
        // Names the row in a failure message, as the checks share one line in the loop. Both sides
        // are compared in UTF-8 so that the report can print them.
        INFO(utf8(row.file));
        CHECK(utf8(TitleFromFileName(row.file)) == utf8(row.title));
    }
}

// The rule compares the last character's code with the period's 46 and knows nothing of
// punctuation: a slash, 47, gets a period, while a hyphen, 45, does not. An accented capital lies
// far above 46 and gets one. An empty message has no last character and stays empty.
TEST_CASE("the error box adds a period after a character above the period's code") {
    const struct {
        const char16_t* message;
        const char16_t* shown;
    } rows[] = {
        {u"Stream read error", u"Stream read error."},
        {u"Done.", u"Done."},
        {u"Error 7", u"Error 7."},           // a digit, code 55
        {u"path/", u"path/."},               // 47
        {u"range -", u"range -"},            // 45
        {u"a,", u"a,"},                      // 44
        {u"venceu!!!!", u"venceu!!!!"},      // 33
        {u"file \"x\"", u"file \"x\""},      // 34
        {u"(.png)", u"(.png)"},              // 41
        {u"PARAB\u00C9NS", u"PARAB\u00C9NS."},
        {u"end ", u"end "},                  // 32
        {u"", u""},
    };
    for (const auto& row : rows) {
        INFO(utf8(row.message));
        CHECK(utf8(ErrorBoxText(row.message)) == utf8(row.shown));
    }
}

TEST_CASE("random numbers are uniform below the bound") {
    // A fixed seed makes the counts the same on each run, so the limits below cannot fail by
    // chance now and then.
    SetRandSeed(12345);
    int counts[6] = {};
    for (int i = 0; i < 60000; ++i) {
        const int r = Random(6);
        // These two stop the test at once, because a number out of range would index outside
        // counts on the next step.
        REQUIRE(r >= 0);
        REQUIRE(r < 6);
        ++counts[r];
    }
    for (int c : counts) {
        // 60000 draws over six values give 10000 expected for each, so the limits allow 600 either
        // way.
        CHECK(c > 9400);  // about 6 standard deviations
        CHECK(c < 10600);
    }
    CHECK(Random(1) == 0);
    // A bound of zero or below leaves no number to draw, and the answer is 0 rather than an error
    // or a division by zero.
    CHECK(Random(0) == 0);
    CHECK(Random(-3) == 0);
}

TEST_CASE("the same seed gives the same sequence") {
    // Seeds anew on each call, so a sequence depends on its seed alone and not on the draws made
    // before it.
    auto draws = [](std::uint32_t seed) {
        SetRandSeed(seed);
        std::vector<int> v;
        for (int i = 0; i < 32; ++i)
            v.push_back(Random(1000));
        return v;
    };
    CHECK(draws(7) == draws(7));
    // After 32 draws the seed still reads 7: RandSeed reports what was set, not a state that moves
    // on with the draws.
    CHECK(RandSeed() == 7u);
    CHECK(draws(7) != draws(8));
}

TEST_CASE("text converts between UTF-16 and UTF-8") {
    // Holds characters of one, two, three and four bytes in UTF-8; the last is a surrogate pair in
    // UTF-16, so a conversion that works unit by unit would break it.
    const String s = u"C:\\fotos\\cora\u00E7\u00E3o \u20AC \U0001F0A1.bmp";
    CHECK(FromUtf8(ToUtf8(s)) == s);
    CHECK(ToUtf8(u"\u00C9") == "\xC3\x89");
    CHECK(FromUtf8("\xF0\x9F\x82\xA1") == u"\U0001F0A1");
    // Malformed input becomes the replacement character, never a crash.
    CHECK(FromUtf8("a\xFF" "b") == u"a\uFFFDb");
    // One replacement character stands for each bad byte, here and in the next check, not one for
    // the whole broken sequence. A decoder that merges them would give a single one for E2 82.
    CHECK(FromUtf8("\xC0\xAF") == u"\uFFFD\uFFFD");  // overlong
    CHECK(FromUtf8("\xE2\x82") == u"\uFFFD\uFFFD");  // cut short
    // Half a surrogate pair has no UTF-8 form, so it too is written as the replacement character,
    // whose bytes are EF BF BD.
    CHECK(ToUtf8(String(1, char16_t(0xD800))) == "\xEF\xBF\xBD");
}

TEST_CASE("a picture that cannot be decoded raises the system's text") {
    // Gives the raised message, or an empty text when DecodeBitmap raises nothing, so success and
    // failure can be compared in one form.
    auto message = [](const bmpfile::Bytes& b) -> std::string {
        bmp::MemorySource file(b.data(), b.size());
        try {
            DecodeBitmap(file, {121, 127});
        } catch (const Exception& e) {
            return utf8(e.Message());
        }
        return "";
    };
    const bmpfile::Bytes good = bmpfile::flat(0x336699, 3, 3);
    CHECK(message(good) == "");
    // No bytes at all is not an error. The check on an empty source at the end shows that the
    // result is then an empty picture.
    CHECK(message({}) == "");
    // Thirteen bytes are one short of the 14-byte file header, so the length fails before any
    // content is looked at.
    CHECK(message(bmpfile::Bytes(good.begin(), good.begin() + 13)) == "Stream read error");
    // Eighteen bytes are enough for the file header and the header size field, which leaves the
    // swapped letters M B as the reason for the refusal.
    CHECK(message(bmpfile::bytes({'M', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) ==
          "Bitmap image is not valid");
    bmp::MemorySource empty(nullptr, 0);
    CHECK(DecodeBitmap(empty).empty());
}

TEST_CASE("only .bmp files are pictures; a refused load keeps the old picture") {
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&] { ++changes; };
    // A wrong extension, none at all, and a dot that belongs to the folder. The last must not
    // count as an extension, though the folder ends in .bmp.
    for (const char16_t* name : {u"C:\\imagens\\new.png", u"C:\\imagens\\new", u"C:\\imagens.bmp\\new"}) {
        INFO(utf8(name));
        std::string raised;
        try {
            picture.LoadFromFile(name);
        } catch (const EInvalidGraphic& e) {
            raised = utf8(e.Message());
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. If nothing was raised the text is still empty and the check fails.
        CHECK(raised.rfind("Unknown picture file extension (.", 0) == 0);
    }
    // A refusal must come before the picture is touched: no OnChange call, and the contents as
    // they were, here empty.
    CHECK(changes == 0);
    CHECK(picture.Empty());
    std::string raised;
    try {
        picture.LoadFromFile(u"C:\\imagens\\new.PnG");
    } catch (const EInvalidGraphic& e) {
        raised = utf8(e.Message());
    }
    // The message shows the extension in lower case, .PnG as .png.
    CHECK(raised == "Unknown picture file extension (.png)");
}

namespace {

// A machine's fonts as the face choice sees them: which faces it has, how wide
// each draws a character per pixel of height, and what it files under each
// kind, of the kind's width and of others.
class FakeFonts final : public detail::FontSystem {
public:
    std::map<String, double> width;  // of a character, per pixel of height
    int fixed = 0;                   // added to every width: hinted widths are not in proportion to the size
    std::map<detail::FaceKind, std::vector<String>> ofKind, otherWidth, unclassified;
    std::optional<detail::Face> Find(const String& face, const TFont&) override {
        if (!width.count(face))
            return std::nullopt;
        return detail::Face{face};
    }
    std::vector<detail::Face> OfKind(detail::FaceKind kind, const TFont&, bool other) override {
        std::vector<detail::Face> faces;
        for (const String& f : (other ? otherWidth : ofKind)[kind])
            faces.push_back({f});
        return faces;
    }
    std::vector<detail::Face> Unclassified(detail::FaceKind kind, const TFont&) override {
        std::vector<detail::Face> faces;
        for (const String& f : unclassified[kind])
            faces.push_back({f});
        return faces;
    }
    int TextWidth(const detail::Face& face, int pixels, const TFont&, const String& text) override {
        const auto it = width.find(face.family);
        const double perPixel = it != width.end() ? it->second : 0.6;  // the system's own face for a missing name
        return fixed + static_cast<int>(perPixel * pixels * static_cast<double>(text.size()) + 0.5);
    }
};

using Kind = detail::FaceKind;

}  // namespace

TEST_CASE("a missing face's stand-in is the first of its kind whose caption fits, else the one that keeps the most") {
    // "New Game" (8 characters) at 24 px in a 103 px button: a face fits at
    // up to 0.536 of a pixel a character per pixel of height.
    struct Row {
        const char* what;
        std::map<String, double> installed;
        std::map<Kind, std::vector<String>> ofKind, otherWidth;
        const char16_t* face;
        int pixels;
        std::map<Kind, std::vector<String>> unclassified = {};
    };
    const std::vector<Row> rows = {
        {"the named face, drawn smaller where it does not fit", {{u"Nueva Std Cond", 0.7}, {u"Arial Narrow", 0.4}},
         {}, {}, u"Nueva Std Cond", 18},
        {"the first installed stand-in that fits", {{u"Roboto Condensed", 0.45}, {u"Nimbus Sans Narrow", 0.44}}, {}, {},
         u"Roboto Condensed", 24},
        {"a stand-in too wide is passed over for a later one that fits",
         {{u"Arial Narrow", 0.6}, {u"DejaVu Sans Condensed", 0.5}}, {}, {}, u"DejaVu Sans Condensed", 24},
        {"the system's face of the kind after the stand-ins", {{u"Arial", 0.5}, {u"Ubuntu Condensed", 0.45}},
         {{Kind::CondensedSans, {u"Ubuntu Condensed"}}}, {}, u"Ubuntu Condensed", 24},
        {"a condensed face too wide is shrunk rather than a wider kind drawn",
         {{u"DejaVu Sans Condensed", 0.6}, {u"Arial", 0.5}}, {}, {}, u"DejaVu Sans Condensed", 21},
        {"with a stand-in installed, the system is not asked for faces of the kind",
         {{u"DejaVu Sans Condensed", 0.6}, {u"Ubuntu Condensed", 0.45}}, {{Kind::CondensedSans, {u"Ubuntu Condensed"}}}, {},
         u"DejaVu Sans Condensed", 21},
        {"with no face of the kind, the first fallback that fits", {{u"Segoe UI", 0.53}, {u"Arial", 0.5}}, {}, {},
         u"Segoe UI", 24},
        {"with no fallback that fits, the one that keeps the most of its size",
         {{u"Segoe UI", 0.7}, {u"Arial", 0.62}, {u"DejaVu Sans", 0.66}}, {}, {}, u"Arial", 20},
        {"the system's faces of its generic family at other widths after the fallbacks", {{u"Cantarell", 0.5}}, {},
         {{Kind::CondensedSans, {u"Cantarell"}}}, u"Cantarell", 24},
        {"with nothing of its generic family, an ordinary text face of another kind", {{u"Georgia", 0.5}}, {}, {},
         u"Georgia", 24},
        {"and among those, the system's own", {{u"Gelasio", 0.5}}, {{Kind::SlabSerif, {u"Gelasio"}}}, {},
         u"Gelasio", 24},
        {"nothing for text installed: the system's face for the name, made to fit", {}, {}, {}, u"Nueva Std Cond",
         21},
        // A face the system tells nothing of may be a display face that says
        // it is for text: any face known to be for text comes first.
        {"a face of another kind before one the system cannot tell", {{u"Georgia", 0.5}, {u"Mystery", 0.45}}, {}, {},
         u"Georgia", 24, {{Kind::CondensedSans, {u"Mystery"}}}},
        {"with no face known for text, the first the system cannot tell that fits",
         {{u"Mystery Wide", 0.7}, {u"Mystery", 0.5}}, {}, {}, u"Mystery", 24,
         {{Kind::CondensedSans, {u"Mystery Wide", u"Mystery"}}}},
    };
    for (const Row& row : rows) {
        INFO(row.what);
        FakeFonts fonts;
        fonts.width = row.installed;
        fonts.ofKind = row.ofKind;
        fonts.otherWidth = row.otherWidth;
        fonts.unclassified = row.unclassified;
        TFont font;
        font.Name = u"Nueva Std Cond";
        font.Height = -24;
        font.Style = fsBold;
        const detail::Face face = detail::ChooseFace(font, u"New Game", 103, fonts);
        const int pixels = detail::FittedSize(face, font, u"New Game", 103, fonts);
        CHECK(utf8(face.family) == utf8(row.face));
        CHECK(pixels == row.pixels);
        CHECK(fonts.TextWidth(face, pixels, font, u"New Game") <= 103);
        if (pixels < 24)  // the largest size that fits
            CHECK(fonts.TextWidth(face, pixels + 1, font, u"New Game") > 103);
    }
}

TEST_CASE("a face chosen for the designed room is kept at any other: only its size follows the room") {
    FakeFonts fonts;
    fonts.width = {{u"Roboto Condensed", 0.45}, {u"Nimbus Sans Narrow", 0.40}};
    TFont font;
    font.Name = u"Nueva Std Cond";
    font.Height = -24;
    font.Style = fsBold;
    // In a room of 80 px the later stand-in would be the first to fit.
    CHECK(utf8(detail::ChooseFace(font, u"New Game", 80, fonts).family) == "Nimbus Sans Narrow");
    const detail::Face face = detail::ChooseFace(font, u"New Game", 103, fonts);
    // The sizes below are worked out for this face's 0.45, so another face would make the whole
    // table meaningless.
    REQUIRE(utf8(face.family) == "Roboto Condensed");
    // The caption is 86 px wide at 24 px, so a room of 86 still holds it and 85 takes it down to
    // 23. The size stops at 6, even where a room of 5 cannot hold that. A room of 0 sets no limit
    // and leaves 24.
    const struct {
        int room, pixels;
    } rows[] = {{400, 24}, {103, 24}, {86, 24}, {85, 23}, {80, 22}, {40, 11}, {5, 6}, {0, 24}};
    for (const auto& row : rows) {
        INFO(row.room);
        CHECK(detail::FittedSize(face, font, u"New Game", row.room, fonts) == row.pixels);
    }
}

TEST_CASE("the fitted size is the largest that fits, however far the estimate in proportion is off") {
    // A part of every width that does not shrink with the size: in a small room
    // the size in proportion to the room is several sizes too big.
    FakeFonts fonts;
    fonts.width = {{u"Roboto Condensed", 0.45}};
    fonts.fixed = 40;
    TFont font;
    font.Name = u"Roboto Condensed";
    font.Height = -24;
    font.Style = fsBold;
    const detail::Face face{u"Roboto Condensed"};
    const String caption = u"New Game";
    auto width = [&](int px) { return fonts.TextWidth(face, px, font, caption); };
    bool steppedDownTwice = false;
    for (int room = 1; room <= 160; ++room) {
        INFO("room " << room);
        const int px = detail::FittedSize(face, font, caption, room, fonts);
        CHECK(px >= 6);
        CHECK(px <= 24);
        if (px > 6)
            CHECK(width(px) <= room);
        if (px < 24)
            CHECK(width(px + 1) > room);
        const int estimate = 24 * room / width(24);
        steppedDownTwice = steppedDownTwice || estimate - px >= 2;
    }
    CHECK(steppedDownTwice);  // the rooms above include one where the estimate is two sizes off
}

TEST_CASE("a font under the smallest size is never drawn larger than designed") {
    FakeFonts fonts;
    fonts.width = {{u"Roboto Condensed", 0.45}};
    TFont font;
    font.Name = u"Roboto Condensed";
    font.Height = -5;
    const detail::Face face{u"Roboto Condensed"};
    CHECK(fonts.TextWidth(face, 5, font, u"New Game") > 10);
    CHECK(detail::FittedSize(face, font, u"New Game", 10, fonts) == 5);
    CHECK(detail::FittedSize(face, font, u"New Game", 400, fonts) == 5);
    font.Height = -6;
    CHECK(detail::FittedSize(face, font, u"New Game", 10, fonts) == 6);
}

TEST_CASE("a face is chosen without measuring where there is no caption, and a cell height loses its leading") {
    FakeFonts fonts;
    // Georgia is far too wide for any caption and Cambria would fit, so a choice that measured
    // would take Cambria. Getting Georgia shows that the order alone decided.
    fonts.width = {{u"Georgia", 2.0}, {u"Cambria", 0.5}};
    TFont font;
    font.Name = u"ROCKWELL";  // names are case-blind
    font.Height = 30;         // a cell of 30 px: a character of 24
    const detail::Face face = detail::ChooseFace(font, u"", 103, fonts);
    CHECK(utf8(face.family) == "Georgia");
    CHECK(detail::FittedSize(face, font, u"", 103, fonts) == 24);
    font.Name = u"Some Face Of The Player's";
    // This name is handed back as it is, though the fake does not list it, other faces are
    // installed and the room is only 10 px.
    CHECK(utf8(detail::ChooseFace(font, u"New Game", 10, fonts).family) == "Some Face Of The Player's");
}
