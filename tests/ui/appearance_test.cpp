/*
 * Checks font registration and the sizes derived from a font size, using a fake platform that
 * lists candidate font files and a frame driver that runs real toolkit frames. The registration
 * tests build FontDefinitions directly or through collect_system_fonts. They then read back the
 * names, order and count of the faces that were added. The size tests call apply_font_size on the
 * driver's appearance and read the resulting text styles and the global ImGui style. One test
 * measures glyph advances straight from each face file with FreeType and compares them with what
 * the toolkit lays out.
 */
#include "ui/appearance.h"

#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <cstring>
#include <fstream>
#include <iterator>

#include "support/fake_platform.h"
#include "support/frame_driver.h"

namespace mireldon {
namespace {

// A one-byte payload with face index 0. The registration tests check only the names, order and
// count that add_font_file produces, never the bytes.
FontData bytes(char tag) { return FontData{std::vector<char>{tag}, 0}; }

TEST(Fonts, RegistrationOrderAndNames) {
    struct Case {
        const char* name;
        bool with_cjk;
        int fallbacks;  // how many of the fall-back files are readable
        std::vector<std::string> proportional, monospace;
    };
    // The toolkit's default font stays registered in both lists, so every expected list contains
    // it.
    const std::string d = toolkit_default_font;
    // The rows show the rule. The primary face goes before the default in proportional but after
    // it in monospace, and each fall-back goes to the end of both lists. For example, one primary
    // file and then two fall-backs are named ext-0, ext-1 and ext-2 in call order, and
    // proportional becomes ext-0, default, ext-1, ext-2.
    const std::vector<Case> cases = {
        {"cjk and two fallbacks",
         true,
         2,
         {"ext-0", d, "ext-1", "ext-2"},
         {d, "ext-0", "ext-1", "ext-2"}},
        {"fallbacks only", false, 2, {d, "ext-0", "ext-1"}, {d, "ext-0", "ext-1"}},
        {"cjk only", true, 0, {"ext-0", d}, {d, "ext-0"}},
        {"nothing readable", false, 0, {d}, {d}},
    };
    for (const Case& c : cases) {
        FontDefinitions defs = default_font_definitions();
        // add_font_file names each face ext-N from this counter and advances it, so the counter
        // ends at the number of files added.
        int counter = 0;
        // The last argument marks the primary face. It is added before any fall-back here, so it
        // takes ext-0.
        if (c.with_cjk) add_font_file(counter, bytes('c'), defs, true);
        for (int i = 0; i < c.fallbacks; ++i) add_font_file(counter, bytes('f'), defs, false);
        EXPECT_EQ(defs.proportional, c.proportional) << c.name;
        EXPECT_EQ(defs.monospace, c.monospace) << c.name;
        EXPECT_EQ(counter, (c.with_cjk ? 1 : 0) + c.fallbacks) << c.name;
    }
}

// The primary candidates are an unreadable path, a real file and a second readable file. Only the
// real file, the first readable one, becomes primary, and the later readable candidate is dropped.
// Among the fall-backs the unreadable path is skipped and the readable one becomes ext-1, which
// leaves two faces in all.
TEST(Fonts, FirstReadableCandidateIsTheOnlyPrimaryAndUnreadableFilesAreSkipped) {
    // Needs at least one real CJK font on the machine that runs the test.
    auto real = fake::system_cjk_fonts();
    ASSERT_FALSE(real.empty());
    fake::state().cjk_fonts =
        std::vector<platform::FontFile>{{"/nonexistent/msyh.ttc", 0},
                                        real[0],
                                        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0}};
    fake::state().fallback_fonts = std::vector<platform::FontFile>{
        {"/nonexistent/seguisym.ttf", 0}, {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0}};
    FontDefinitions defs = collect_system_fonts();
    ASSERT_EQ(defs.font_data.size(), 2u);
    EXPECT_EQ(defs.font_data[0].first, "ext-0");
    EXPECT_EQ(defs.font_data[1].first, "ext-1");
    EXPECT_EQ(defs.proportional.front(), "ext-0");
    EXPECT_EQ(defs.proportional.back(), "ext-1");
}

// Every candidate is unreadable and there are no fall-backs, yet after two frames the appearance
// still holds a proportional font.
TEST(Fonts, NoFontAtAllStillStarts) {
    fake::state().cjk_fonts = std::vector<platform::FontFile>{{"/nonexistent/a.ttc", 0}};
    fake::state().fallback_fonts = std::vector<platform::FontFile>{};
    test::FrameDriver driver;
    App app;
    driver.frames(app, 2);
    EXPECT_NE(driver.appearance().proportional, nullptr);
}

TEST(Appearance, TextStylesAndSpacingFollowTheSize) {
    test::FrameDriver driver;
    struct Case {
        float size, small, body, heading, interact;
    };
    // Start-up derives from 13 although the base size is 12.
    const TextStyles& s = driver.appearance().text;
    EXPECT_EQ(s.small, 11);
    EXPECT_EQ(s.body, 13);
    EXPECT_EQ(s.button, 13);
    EXPECT_EQ(s.heading, 17);
    EXPECT_EQ(s.monospace, 13);
    EXPECT_EQ(s.interact_min_height, 34);
    // The rows fit body = button = monospace = size, small = max(size − 2, 8), heading = size + 4
    // and interact_min_height = max(2 × size + 8, 28). For example, size 9 gives 8, 9 and 13, and
    // 2 × 9 + 8 = 26 is raised to 28.
    for (const Case& c : {Case{12, 10, 12, 16, 32}, Case{24, 22, 24, 28, 56}, Case{9, 8, 9, 13, 28},
                          Case{10, 8, 10, 14, 28}, Case{13, 11, 13, 17, 34}}) {
        apply_font_size(driver.appearance(), c.size);
        EXPECT_EQ(driver.appearance().text.small, c.small) << c.size;
        EXPECT_EQ(driver.appearance().text.body, c.body) << c.size;
        EXPECT_EQ(driver.appearance().text.button, c.body) << c.size;
        EXPECT_EQ(driver.appearance().text.monospace, c.body) << c.size;
        EXPECT_EQ(driver.appearance().text.heading, c.heading) << c.size;
        EXPECT_EQ(driver.appearance().text.interact_min_height, c.interact) << c.size;
        // Item spacing and frame padding stay fixed whatever the text size.
        EXPECT_EQ(ImGui::GetStyle().ItemSpacing.x, 8);
        EXPECT_EQ(ImGui::GetStyle().ItemSpacing.y, 6);
        EXPECT_EQ(ImGui::GetStyle().FramePadding.x, 12);
        EXPECT_EQ(ImGui::GetStyle().FramePadding.y, 6);
    }
    // Applying the same size twice leaves the style as it was.
    apply_font_size(driver.appearance(), 15);
    // Snapshot after one application. The second call must leave every byte of ImGuiStyle equal,
    // which covers fields the checks above never read.
    ImGuiStyle once = ImGui::GetStyle();
    apply_font_size(driver.appearance(), 15);
    EXPECT_EQ(std::memcmp(&once, &ImGui::GetStyle(), sizeof(ImGuiStyle)), 0);
    // The visuals set at start-up survive a size change.
    EXPECT_EQ(ImGui::GetStyle().WindowRounding, 12);
    EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_WindowBg), IM_COL32(255, 255, 255, 255));
    // The pointer settings.
    EXPECT_EQ(ImGui::GetIO().MouseDragThreshold, 10);
    EXPECT_EQ(ImGui::GetIO().MouseDoubleClickTime, 0.5f);
}

// A character's advance at `em` points in the given face file, from its own metrics.
float face_advance(const platform::FontFile& file, char32_t c, float em) {
    // The whole file is read into memory. FreeType's memory face reads from this buffer without
    // copying it, so the vector must outlive the face, and here the face is freed first.
    // face_index selects the face inside a collection file.
    std::ifstream in(file.path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Face face = nullptr;
    // Stays −1 when the face or the character cannot be loaded. The caller asserts a positive
    // value, so that case fails the test.
    float advance = -1.0f;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), file.face_index, &face) == 0) {
        // FT_LOAD_NO_SCALE leaves the advance in font units, and scaling by em / units_per_EM
        // turns it into points. For example, an advance of 1000 units in a 1000-unit em at 24
        // gives 24.
        if (FT_Load_Char(face, c, FT_LOAD_NO_SCALE) == 0)
            advance = static_cast<float>(face->glyph->advance.x) * em /
                      static_cast<float>(face->units_per_EM);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return advance;
}

// A size is the em: a full-width character at size s advances s points, in the primary
// face and in the fall-back faces alike, as each face's own metrics say.
TEST(Fonts, ASizeIsTheEmOfEveryFace) {
    // Both lists must be non-empty on the test machine, because each glyph below is measured in
    // the first entry of one of them.
    const auto cjk = fake::system_cjk_fonts();
    const auto fallbacks = fake::system_fallback_fonts();
    ASSERT_FALSE(cjk.empty());
    ASSERT_FALSE(fallbacks.empty());
    test::FrameDriver driver;
    struct Glyph {
        char32_t c;
        const platform::FontFile* face;
    };
    // Each character is paired with the face file whose metrics give its expected advance: the
    // primary face for kana, kanji and Latin, and the first fall-back for the folder symbol.
    const std::vector<Glyph> glyphs = {
        {U'ヘ', &cjk[0]}, {U'日', &cjk[0]},
        {U'M', &cjk[0]},  {U'i', &cjk[0]},
        {U'0', &cjk[0]},  {U'\U0001F4C2', &fallbacks[0]},  // only the symbol face has it
    };
    for (float size : {12.0f, 13.0f, 24.0f}) {
        driver.frame([&] {
            ImGui::Begin("w");
            // A null font keeps the current font and pushes only a new size, so every check below
            // runs at that size.
            ImGui::PushFont(nullptr, size);
            // Laid out: three full-width characters are three ems wide.
            EXPECT_NEAR(ImGui::CalcTextSize("ヘルプ").x, 3.0f * size, 1.0f) << size;
            // Six full-width characters give 72 at size 12, with a wider 1.5-point tolerance for
            // the longer run.
            EXPECT_NEAR(ImGui::CalcTextSize("日本語の商品").x, 6.0f * size, 1.5f) << size;
            for (const Glyph& g : glyphs) {
                const float want = face_advance(*g.face, g.c, size);
                ASSERT_GT(want, 0.0f) << static_cast<unsigned>(g.c);
                // The baked font is the current font at the pushed size, and each advance must
                // match FreeType's within 0.75 point.
                EXPECT_NEAR(ImGui::GetFontBaked()->GetCharAdvance(static_cast<ImWchar>(g.c)), want,
                            0.75f)
                    << size << " U+" << std::hex << static_cast<unsigned>(g.c);
            }
            // Latin text as the face lays it out.
            float latin = 0.0f;
            // Sums the face's own advances for the eight Latin letters, and the laid-out width
            // must agree within 3 points.
            for (char c : std::string("Mireldon")) latin += face_advance(cjk[0], c, size);
            EXPECT_NEAR(ImGui::CalcTextSize("Mireldon").x, latin, 3.0f) << size;
            ImGui::PopFont();
            ImGui::End();
        });
    }
}

// An Appearance that was never set up has no context, and apply_font_size must then leave its text
// styles as they were.
TEST(Appearance, ApplyBeforeSetupDoesNothing) {
    Appearance appearance;
    ASSERT_EQ(appearance.context, nullptr);
    TextStyles before = appearance.text;
    apply_font_size(appearance, 20);
    EXPECT_EQ(appearance.text.body, before.body);
}

}  // namespace
}  // namespace mireldon
