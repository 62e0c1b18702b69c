/*
 * Checks the glyphs CHostFonts makes with its built-in test face and with FreeType. A font is
 * added by name, height and weight, and its id is then used to ask for glyphs, which are kept
 * until the face is switched. The test face gives exact numbers to compare, while the FreeType
 * checks compare glyphs with each other or with the cell they must fit.
 */
#include "host/vgui/hostfonts.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
// Sums the coverage, so a bolder glyph gives a larger number and a blank one 0. The int start
// value makes the sum an int, which a byte could not hold.
int Ink(const CHostGlyph &glyph)
{
	return std::accumulate(glyph.m_Coverage.begin(), glyph.m_Coverage.end(), 0);
}

TEST(HostFonts, TheTestFaceHasFixedMetricsAndAFramedGlyph)
{
	CHostFonts fonts;
	ASSERT_TRUE(fonts.UsesTestFace()) << "a new font list starts with the test face";
	const vgui::FontId tall16 = fonts.Add("DejaVu Sans", 16, 0);
	const vgui::FontId tall1 = fonts.Add("Tahoma", 1, 0);
	const vgui::FontId clamped = fonts.Add("Tahoma", 1000, 0);
	// A height of 1000 is cut to 256. Id 0 is no font and has height 0, and an id that was not
	// handed out gives a null glyph.
	EXPECT_EQ(fonts.Tall(clamped), 256);
	EXPECT_EQ(fonts.Tall(0), 0);
	EXPECT_EQ(fonts.Glyph(99, 'a'), nullptr);

	const CHostGlyph *a = fonts.Glyph(tall16, 'a');
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->m_A, 0);
	EXPECT_EQ(a->m_B, 8);
	EXPECT_EQ(a->m_C, 0);
	EXPECT_EQ(a->m_Rows, 16);
	// 'a' is 0x61: rows 1 (bit 0), 6 and 7 (bits 5 and 6) filled inside the frame.
	ASSERT_EQ(a->m_Coverage.size(), 8u * 16u);
	// Column 3 lies inside the frame, so it shows the character's bits: row y is filled for bit y
	// - 1, and rows 9 to 14 stay empty.
	for (int y = 1; y < 15; ++y)
		EXPECT_EQ(a->m_Coverage[y * 8 + 3], (y == 1 || y == 6 || y == 7) ? 255 : 0) << y;
	EXPECT_EQ(a->m_Coverage[15 * 8 + 3], 255) << "the frame's bottom row";
	EXPECT_EQ(Ink(*fonts.Glyph(tall16, ' ')), 0) << "a space has no ink";
	EXPECT_EQ(fonts.Glyph(tall16, ' ')->m_B, 8);
	EXPECT_EQ(fonts.Glyph(tall1, 'x')->m_B, 1);
	EXPECT_EQ(fonts.Glyph(tall16, 0x4E2D)->m_B, 8) << "characters past 255";
}

TEST(HostFonts, GlyphsAreMadeOnceAndRemadeForAnotherFace)
{
	CHostFonts fonts;
	const vgui::FontId font = fonts.Add("DejaVu Sans", 16, 0);
	const CHostGlyph *first = fonts.Glyph(font, 'W');
	EXPECT_EQ(fonts.Glyph(font, 'W'), first);
	fonts.Glyph(font, 0x263A);
	fonts.Glyph(font, 0x263A);
	// Four requests for two different characters made two glyphs; the repeats were answered from
	// the kept ones.
	EXPECT_EQ(fonts.GlyphsMade(), 2);
	fonts.SetTestFace(false);
	const CHostGlyph *freeType = fonts.Glyph(font, 'W');
	EXPECT_EQ(fonts.GlyphsMade(), 3);
	EXPECT_NE(freeType->m_B, 8) << "DejaVu's W is not the test face's";
}

TEST(HostFonts, FreeTypeGlyphsHaveTheirFacesWidthsAndInkInsideTheCell)
{
	CHostFonts fonts;
	fonts.SetTestFace(false);
	const vgui::FontId font = fonts.Add("DejaVu Sans", 16, 0);
	const vgui::FontId bold = fonts.Add("DejaVu Sans", 16, 700);
	const vgui::FontId mono = fonts.Add("Courier New", 16, 0);
	const CHostGlyph &l = *fonts.Glyph(font, 'l');
	const CHostGlyph &w = *fonts.Glyph(font, 'W');
	// The advance of a character is the sum of its three widths, not the ink width alone.
	EXPECT_LT(l.m_A + l.m_B + l.m_C, w.m_A + w.m_B + w.m_C);
	EXPECT_GT(l.m_B, 0);
	EXPECT_GT(Ink(l), 0);
	// Ink within the 16-row cell: the tall 'l' reaches from near the top to
	// the baseline, a 'g' hangs below it.
	EXPECT_GE(l.m_Top, 0);
	EXPECT_LE(l.m_Top + l.m_Rows, 16);
	const CHostGlyph &g = *fonts.Glyph(font, 'g');
	EXPECT_GT(g.m_Top + g.m_Rows, l.m_Top + l.m_Rows);
	EXPECT_LE(g.m_Top + g.m_Rows, 16);
	// A space advances without ink.
	const CHostGlyph &space = *fonts.Glyph(font, ' ');
	// Unlike the test face, whose space is 8 wide and blank, a FreeType space has no bitmap and
	// puts its advance in m_C.
	EXPECT_EQ(space.m_B, 0);
	EXPECT_GT(space.m_C, 0);
	// The bold and the monospaced faces.
	EXPECT_GT(Ink(*fonts.Glyph(bold, 'l')), Ink(l));
	const CHostGlyph &monoL = *fonts.Glyph(mono, 'l'), &monoW = *fonts.Glyph(mono, 'W');
	EXPECT_EQ(monoL.m_A + monoL.m_B + monoL.m_C, monoW.m_A + monoW.m_B + monoW.m_C);
}

TEST(HostFonts, MarlettCharactersAreDrawnAsTheirSymbols)
{
	CHostFonts fonts;
	fonts.SetTestFace(false);
	const vgui::FontId marlett = fonts.Add("Marlett", 16, 0);
	const vgui::FontId plain = fonts.Add("DejaVu Sans", 16, 0);
	// "t"/"u" are the up and down arrows, "w"/"4" left and right.
	const struct
	{
		int m_Character;
		int m_Symbol;
	} cases[] = {{'t', 0x25B2}, {'u', 0x25BC}, {'w', 0x25C0}, {'4', 0x25B6}, {'r', 0x2715}};
	for (const auto &c : cases)
	{
		EXPECT_EQ(CHostFonts::MarlettSymbol(c.m_Character), c.m_Symbol);
		const CHostGlyph &drawn = *fonts.Glyph(marlett, c.m_Character);
		const CHostGlyph &symbol = *fonts.Glyph(plain, c.m_Symbol);
		EXPECT_EQ(drawn.m_Coverage, symbol.m_Coverage) << static_cast<char>(c.m_Character);
		// The plain font must still draw the letter itself, or the match with the symbol would
		// prove nothing.
		EXPECT_NE(drawn.m_Coverage, fonts.Glyph(plain, c.m_Character)->m_Coverage);
	}
	EXPECT_EQ(CHostFonts::MarlettSymbol('Q'), 'Q') << "other characters are themselves";
}
} // namespace
