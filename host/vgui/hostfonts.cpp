/*
 * Turns a font request into a face file and height, and a character of that font into a coverage
 * bitmap with its widths. Add only records the choice; the file is opened when Glyph finds an
 * empty cache slot and goes through MakeGlyph to FaceOf. Fonts that agree on file and height share
 * one opened face. When no face can be had, the made-up test glyph takes its place. Cached glyphs
 * depend on the test-face switch, so changing it must empty the caches.
 */
#include "host/vgui/hostfonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tier0/dbg.h"

// One opened file at one height. An FT_Face carries a single current size, so the same file at two
// heights is opened twice. The FT_Face is a plain handle: the destructor of CHostFonts closes it,
// not this struct.
struct CHostFonts::Face
{
	std::string m_File;
	int m_Tall = 0;
	FT_Face m_Face = nullptr;
	int m_Baseline = 0; // rows from the cell's top to the baseline
};

namespace
{
bool NameHas(const std::string &lowerName, const char *part)
{
	return lowerName.find(part) != std::string::npos;
}

// Mono is tested first, so a name with both "sans" and "mono" gets the mono face. "Times New
// Roman" at weight 700 in italic gives DejaVuSerif-BoldItalic.ttf; a null name gives
// DejaVuSans.ttf.
std::string FaceFileFor(const char *faceName, int weight, bool italic)
{
	std::string name = faceName ? faceName : "";
	std::transform(name.begin(), name.end(), name.begin(),
		[](unsigned char c) { return static_cast<char>(tolower(c)); });
	const bool bold = weight >= 700;
	std::string family = "DejaVuSans";
	const char *slanted = "Oblique";
	if (NameHas(name, "mono") || NameHas(name, "courier") || NameHas(name, "console"))
		family = "DejaVuSansMono";
	else if ((NameHas(name, "serif") && !NameHas(name, "sans")) || NameHas(name, "times"))
	{
		family = "DejaVuSerif";
		slanted = "Italic";
	}
	if (bold && italic)
		return family + "-Bold" + slanted + ".ttf";
	if (bold)
		return family + "-Bold.ttf";
	if (italic)
		return family + "-" + slanted + ".ttf";
	return family + ".ttf";
}

bool IsMarlett(const char *faceName)
{
	return faceName && (strcasecmp(faceName, "Marlett") == 0 || strcasecmp(faceName, "MarlettSmall") == 0);
}

bool IsSpace(int character)
{
	// 0xA0 is the no-break space and 0x3000 the ideographic space.
	return character == ' ' || character == '\t' || character == '\n' || character == '\r' ||
		   character == 0xA0 || character == 0x3000;
}
} // namespace

CHostFonts::CHostFonts() = default;

CHostFonts::~CHostFonts()
{
	// Faces must close before the library: FT_Done_FreeType also destroys the faces still open in
	// it, and closing them afterwards would free them twice.
	for (const std::unique_ptr<Face> &face : m_Faces)
	{
		if (face->m_Face)
			FT_Done_Face(face->m_Face);
	}
	if (m_pLibrary)
		FT_Done_FreeType(static_cast<FT_Library>(m_pLibrary));
}

vgui::FontId CHostFonts::Add(const char *faceName, int tall, int weight, bool italic)
{
	auto font = std::make_unique<Font>();
	font->m_bMarlett = IsMarlett(faceName);
	// Symbol fonts take the sans face and drop italic, but keep their weight.
	font->m_FaceFile = FaceFileFor(font->m_bMarlett ? "DejaVu Sans" : faceName, weight, italic && !font->m_bMarlett);
	font->m_Tall = std::clamp(tall, 1, 256);
	m_Fonts.push_back(std::move(font));
	// The size after the push is the index plus one, which leaves 0 free to mean no font.
	return static_cast<vgui::FontId>(m_Fonts.size());
}

int CHostFonts::Tall(vgui::FontId font) const
{
	return font == 0 || font > m_Fonts.size() ? 0 : m_Fonts[font - 1]->m_Tall;
}

void CHostFonts::SetTestFace(bool testFace)
{
	if (testFace == m_bTestFace)
		return;
	m_bTestFace = testFace;
	ForgetGlyphs();
}

// Pointers handed out by Glyph dangle after this. Opened faces stay, since they do not depend on
// the switch.
void CHostFonts::ForgetGlyphs()
{
	for (std::unique_ptr<Font> &font : m_Fonts)
	{
		for (std::unique_ptr<CHostGlyph> &glyph : font->m_Low)
			glyph.reset();
		font->m_High.clear();
	}
}

const CHostGlyph *CHostFonts::Glyph(vgui::FontId font, int character)
{
	if (font == 0 || font > m_Fonts.size())
		return nullptr;
	Font &owner = *m_Fonts[font - 1];
	std::unique_ptr<CHostGlyph> *slot;
	if (character >= 0 && character < 256)
		slot = &owner.m_Low[character];
	else
		slot = &owner.m_High[character];
	// A glyph without ink is stored too, so a character that failed to load is not tried again.
	// Each glyph is its own allocation, so returned pointers survive growth of the map.
	if (!*slot)
	{
		auto glyph = std::make_unique<CHostGlyph>();
		MakeGlyph(owner, character, *glyph);
		*slot = std::move(glyph);
		++m_nGlyphsMade;
	}
	return slot->get();
}

int CHostFonts::MarlettSymbol(int character)
{
	switch (character)
	{
	case '0': return 0x2581; // minimise: a low bar
	case '1': return 0x25A1; // maximise: a square
	case '2': return 0x25A3; // restore: a square in a square
	case '3': return 0x25C0; // left triangle
	case '4': return 0x25B6; // right triangle
	case '5': return 0x25B2; // up triangle
	case '6': return 0x25BC; // down triangle
	case 'a': return 0x2713; // check mark
	case 'h': return 0x2713; // check mark (bold form)
	case 'i': return 0x2715; // small close
	case 'n': return 0x25CF; // radio dot
	case 'o': return 0x25E2; // size grip
	case 'p': return 0x25E2; // size grip
	case 'r': return 0x2715; // close
	case 't': return 0x25B2; // scroll up
	case 'u': return 0x25BC; // scroll down / drop arrow
	case 'w': return 0x25C0; // scroll left
	case 'x': return 0x25B6; // scroll right
	default: return character;
	}
}

// With tall 10 the cell is 5 by 10. 'A' is 65, bits 0 and 6, so rows 1 and 7 are filled inside the
// frame.
void CHostFonts::MakeTestGlyph(int tall, int character, CHostGlyph &glyph)
{
	glyph.m_A = glyph.m_C = 0;
	glyph.m_B = std::max(tall / 2, 1);
	glyph.m_Top = 0;
	glyph.m_Rows = tall;
	glyph.m_Coverage.assign(static_cast<size_t>(glyph.m_B) * static_cast<size_t>(tall), 0);
	if (IsSpace(character))
		return;
	for (int y = 0; y < tall; ++y)
	{
		for (int x = 0; x < glyph.m_B; ++x)
		{
			const bool frame = x == 0 || y == 0 || x == glyph.m_B - 1 || y == tall - 1;
			// Inside the frame, row y is filled when bit (y - 1) % 16 of the
			// character is set.
			if (frame || ((character >> ((y - 1) % 16)) & 1) != 0)
				glyph.m_Coverage[static_cast<size_t>(y) * glyph.m_B + x] = 255;
		}
	}
}

CHostFonts::Face *CHostFonts::FaceOf(const std::string &file, int tall)
{
	for (const std::unique_ptr<Face> &face : m_Faces)
	{
		if (face->m_Tall == tall && face->m_File == file)
			return face.get();
	}
	// Failures are remembered by file alone, so one failure bars further heights of that file.
	// Heights opened earlier are still found by the loop above.
	if (std::find(m_BadFiles.begin(), m_BadFiles.end(), file) != m_BadFiles.end())
		return nullptr;
	if (!m_pLibrary)
	{
		FT_Library library = nullptr;
		if (FT_Init_FreeType(&library) != 0)
			return nullptr;
		m_pLibrary = library;
	}
	const std::string path = std::string(kFontDirectory) + file;
	FT_Face ftFace = nullptr;
	if (FT_New_Face(static_cast<FT_Library>(m_pLibrary), path.c_str(), 0, &ftFace) != 0 || !FT_IS_SCALABLE(ftFace))
	{
		// The open may have succeeded on a face without scalable outlines, which must still be
		// closed.
		if (ftFace)
			FT_Done_Face(ftFace);
		Warning("vgui: cannot load font face %s\n", path.c_str());
		m_BadFiles.push_back(file);
		return nullptr;
	}
	// The height is the cell: ascender to descender.
	FT_Size_RequestRec request = {};
	request.type = FT_SIZE_REQUEST_TYPE_CELL;
	// FreeType sizes are in 1/64 pixel: tall 20 is asked for as 1280.
	request.height = static_cast<FT_Long>(tall) * 64;
	if (FT_Request_Size(ftFace, &request) != 0)
	{
		FT_Done_Face(ftFace);
		m_BadFiles.push_back(file);
		return nullptr;
	}
	auto face = std::make_unique<Face>();
	face->m_File = file;
	face->m_Tall = tall;
	face->m_Face = ftFace;
	const long cell = static_cast<long>(ftFace->ascender) - static_cast<long>(ftFace->descender);
	// Half a cell is added to round to nearest. Ascender 1900, descender -500 and tall 20 give
	// (38000 + 1200) / 2400 = 16.
	face->m_Baseline = cell > 0 ? static_cast<int>((static_cast<long>(ftFace->ascender) * tall + cell / 2) / cell) : tall;
	m_Faces.push_back(std::move(face));
	return m_Faces.back().get();
}

void CHostFonts::MakeGlyph(const Font &font, int character, CHostGlyph &glyph)
{
	Face *face = m_bTestFace ? nullptr : FaceOf(font.m_FaceFile, font.m_Tall);
	if (!face)
	{
		MakeTestGlyph(font.m_Tall, character, glyph);
		return;
	}
	const int code = font.m_bMarlett ? MarlettSymbol(character) : character;
	FT_Face ftFace = face->m_Face;
	if (code < 0 || FT_Load_Char(ftFace, static_cast<FT_ULong>(code), FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
		return; // no ink, no width
	const FT_GlyphSlot slot = ftFace->glyph;
	// The advance is in 1/64 pixel and rounded: 620 gives (620 + 32) >> 6 = 10.
	const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
	const FT_Bitmap &bitmap = slot->bitmap;
	const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.buffer && bitmap.width > 0 && bitmap.rows > 0;
	if (!gray || IsSpace(character))
	{
		// Without ink the whole advance goes into m_C, so the text position still moves on.
		glyph.m_A = 0;
		glyph.m_B = 0;
		glyph.m_C = std::max(advance, 0);
		return;
	}
	glyph.m_A = slot->bitmap_left;
	glyph.m_B = static_cast<int>(bitmap.width);
	// Chosen so that the three widths add up to the advance: advance 10, left 1 and width 8 leave
	// 1. It is negative when the ink reaches past the advance.
	glyph.m_C = advance - glyph.m_A - glyph.m_B;
	// bitmap_top counts rows up from the baseline: baseline 16 and top 14 put the ink 2 rows below
	// the cell's top.
	glyph.m_Top = face->m_Baseline - slot->bitmap_top;
	glyph.m_Rows = static_cast<int>(bitmap.rows);
	glyph.m_Coverage.resize(static_cast<size_t>(glyph.m_B) * static_cast<size_t>(glyph.m_Rows));
	for (int y = 0; y < glyph.m_Rows; ++y)
	{
		// The pitch can be larger than the width, so rows are copied one by one into the packed
		// coverage.
		const uint8 *row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
		std::copy(row, row + glyph.m_B, glyph.m_Coverage.begin() + static_cast<ptrdiff_t>(y) * glyph.m_B);
	}
}
