// The panel system's fonts: handles with a face name and a height, and the
// glyphs drawn for them, each made once and kept (the glyph cache), so that
// a frame never renders a glyph again.
//
// Faces. A font is drawn with FreeType from the DejaVu faces of
// fonts-dejavu-core (kFontDirectory): "DejaVu Sans Mono" and any name with
// "Mono", "Courier" or "Console" in it take DejaVuSansMono, names with
// "Serif" (and not "Sans") or "Times" take DejaVuSerif, every other name
// DejaVuSans; a "weight" of 700 or more takes the bold face, "italic" 1 the
// oblique (serif: italic) face. The height is
// the face's cell (ascender to descender) and the baseline lies at the
// ascender's share of it. Glyphs are rendered unhinted, so the same FreeType
// gives the same coverage on every machine.
// "Marlett" and "MarlettSmall" are symbol fonts: their letters and digits
// stand for window glyphs (minimise, arrows, check, close, size grip) and are
// drawn as the DejaVu characters of those symbols.
// A face file that cannot be read prints "vgui: cannot load font face %s\n"
// once and its fonts draw with the test face.
//
// The test face replaces every font while SetTestFace is on: a new font
// list starts with it (the panel tests' fixed metrics); the engine host
// turns it off, and zyrhost's "-testfont" on again. It has
// fixed metrics a = c = 0, b = max(tall / 2, 1), and a made-up glyph (a
// one-pixel frame of the cell with the character's low bits as filled rows
// inside; spaces have no ink), so pictures do not depend on FreeType.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/vgui/vguitypes.h"
#include "host/core/hostapi.h"
#include "tier0/platform.h"

// One character of one font: its a/b/c widths and its coverage (A8, m_B
// columns by m_Rows rows, starting m_Top rows below the cell's top; m_Top
// may be negative for ink above the cell).
struct CHostGlyph
{
	int m_A = 0, m_B = 0, m_C = 0;
	int m_Top = 0, m_Rows = 0;
	std::vector<uint8> m_Coverage;
};

class HOST_API CHostFonts
{
public:
	static constexpr const char *kFontDirectory = "/usr/share/fonts/truetype/dejavu/";

	CHostFonts();
	~CHostFonts();
	CHostFonts(const CHostFonts &) = delete;
	CHostFonts &operator=(const CHostFonts &) = delete;

	// A new font handle (counting from 1); tall is held to 1..256.
	vgui::FontId Add(const char *faceName, int tall, int weight, bool italic = false);
	// The height of a font, 0 for an unknown handle.
	int Tall(vgui::FontId font) const;
	// A character's glyph, made on first use; null for an unknown handle.
	const CHostGlyph *Glyph(vgui::FontId font, int character);
	// Every font draws with the test face (true) or its FreeType face.
	void SetTestFace(bool testFace);
	bool UsesTestFace() const { return m_bTestFace; }
	// Glyphs made so far (the cache's size).
	int GlyphsMade() const { return m_nGlyphsMade; }

	// The DejaVu character a "Marlett" character is drawn as.
	static int MarlettSymbol(int character);

private:
	struct Face;
	struct Font
	{
		std::string m_FaceFile;
		bool m_bMarlett;
		int m_Tall;
		// Characters below 256 directly, the rest by code.
		std::unique_ptr<CHostGlyph> m_Low[256];
		std::unordered_map<int, std::unique_ptr<CHostGlyph>> m_High;
	};
	void MakeGlyph(const Font &font, int character, CHostGlyph &glyph);
	static void MakeTestGlyph(int tall, int character, CHostGlyph &glyph);
	// The face of a file at a height, opened on first use; null when the
	// file cannot be read.
	Face *FaceOf(const std::string &file, int tall);
	void ForgetGlyphs();

	std::vector<std::unique_ptr<Font>> m_Fonts; // handle = index + 1
	void *m_pLibrary = nullptr;                 // FT_Library
	std::vector<std::unique_ptr<Face>> m_Faces;
	std::vector<std::string> m_BadFiles;
	bool m_bTestFace = true;
	int m_nGlyphsMade = 0;
};
