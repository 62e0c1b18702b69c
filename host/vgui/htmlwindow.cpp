/*
 * Lays out HTML pages with litehtml and paints them into a texture that a panel shows as an image.
 * An address passes through Navigate, LocalName and ReadFile to LoadDocument, which builds the
 * document and has Relayout fit it to the window's width. Container is the side litehtml calls
 * back for fonts, drawing, style sheets and links, and it works on the window's own state. Mouse
 * input, scrolling and resizing mark the page dirty, and Paint then redraws the whole window. A
 * clicked link is queued during the callback and followed when the document call has returned.
 */
#include "host/vgui/htmlwindow.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

#include "engine/ifilesystem.h"
#include "host/core/journal.h"
#include "host/vgui/vguisystem.h"
#include "tier0/dbg.h"

namespace
{
// The default look of the elements (our own sheet: blocks, headings,
// lists, links, tables), under every page's own styles.
const char kMasterStyles[] = R"(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, h1, h2, h3, h4, h5, h6, ol, p, ul,
center, hr, pre, header, footer, nav, section, article, aside, main, figure, figcaption { display: block }
li { display: list-item }
head, script, style, title, link, meta, template { display: none }
table { display: table; border-spacing: 2px }
tr { display: table-row }
thead { display: table-header-group }
tbody { display: table-row-group }
tfoot { display: table-footer-group }
td, th { display: table-cell; padding: 1px }
caption { display: table-caption; text-align: center }
body { margin: 8px; color: black; font-family: sans-serif; font-size: 16px }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold }
h2 { font-size: 1.5em; margin: 0.75em 0; font-weight: bold }
h3 { font-size: 1.17em; margin: 0.83em 0; font-weight: bold }
h4 { margin: 1.12em 0; font-weight: bold }
h5 { font-size: 0.83em; margin: 1.5em 0; font-weight: bold }
h6 { font-size: 0.75em; margin: 1.67em 0; font-weight: bold }
p, blockquote, ul, ol, dl { margin: 1em 0 }
blockquote { margin-left: 40px; margin-right: 40px }
b, strong, th { font-weight: bold }
i, em, cite, var { font-style: italic }
pre, code, kbd, samp, tt { font-family: monospace }
pre { white-space: pre }
a { color: #0000ee; text-decoration: underline; cursor: pointer }
ul, ol { padding-left: 40px }
ul { list-style-type: disc }
ol { list-style-type: decimal }
hr { border-style: solid; border-width: 1px; border-color: gray; margin: 0.5em 0 }
center { text-align: center }
)";

// A UTF-8 text's code points; a malformed sequence gives U+FFFD for its
// first byte and goes on with the next.
template <class Visit> void ForEachCodePoint(const char *text, Visit visit)
{
	// Null text is walked as an empty string.
	const auto *p = reinterpret_cast<const unsigned char *>(text ? text : "");
	while (*p)
	{
		int cp = 0xfffd;
		int extra = 0;
		if (*p < 0x80)
			cp = *p;
		else if ((*p & 0xe0) == 0xc0)
			cp = *p & 0x1f, extra = 1;
		else if ((*p & 0xf0) == 0xe0)
			cp = *p & 0x0f, extra = 2;
		else if ((*p & 0xf8) == 0xf0)
			cp = *p & 0x07, extra = 3;
		// Stays 1 for a malformed sequence, so the bytes after its first are examined afresh. E2
		// 82 41 gives U+FFFD for E2, U+FFFD for the stray 82, then 'A'.
		int used = 1;
		if (extra)
		{
			int i = 1;
			// The terminating zero is not a continuation byte, so a sequence cut off by the end of
			// the text stops here without reading past it. E2 82 AC builds 0x02, 0x82, then
			// 0x20AC.
			for (; i <= extra && (p[i] & 0xc0) == 0x80; ++i)
				cp = (cp << 6) | (p[i] & 0x3f);
			if (i <= extra || cp > 0x10ffff)
				cp = 0xfffd;
			else
				used = extra + 1;
		}
		p += used;
		// Characters above U+FFFF are consumed whole but shown as a single U+FFFD.
		visit(cp > 0xffff ? 0xfffd : cp);
	}
}

// The family a page asks for, as one of the surface's three faces.
const char *FaceOf(const char *family)
{
	std::string first(family ? family : "");
	// Only the first family of the list counts: "Georgia, serif" is cut to "georgia" and ends as
	// DejaVu Sans.
	const size_t comma = first.find(',');
	if (comma != std::string::npos)
		first.resize(comma);
	for (char &c : first)
		c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
	if (first.find("mono") != std::string::npos || first.find("courier") != std::string::npos ||
		first.find("console") != std::string::npos)
		return "DejaVu Sans Mono";
	// The generic name "sans-serif" contains "serif" too, so "sans" has to rule it out.
	if ((first.find("serif") != std::string::npos && first.find("sans") == std::string::npos) ||
		first.find("times") != std::string::npos)
		return "DejaVu Serif";
	return "DejaVu Sans";
}

// The page image: the window's texture, painted where it is placed.
class CPageImage final : public vgui::IImage
{
public:
	CPageImage(vgui::ISurface &surface, const std::string &texture) : m_Surface(surface), m_Texture(texture) {}
	void PaintImage() override
	{
		m_Surface.DrawSetColor(m_Color);
		// Looked up by name at paint time, so the image can exist before the window has provided
		// any pixels.
		m_Surface.DrawSetTexture(m_Surface.TextureByName(m_Texture.c_str()));
		m_Surface.DrawTexturedRect(m_X, m_Y, m_X + m_Wide, m_Y + m_Tall);
	}
	void SetPosition(int x, int y) override
	{
		m_X = x;
		m_Y = y;
	}
	void ContentSize(int &wide, int &tall) override
	{
		wide = m_Wide;
		tall = m_Tall;
	}
	void CurrentSize(int &wide, int &tall) override { ContentSize(wide, tall); }
	void SetImageSize(int wide, int tall) override
	{
		m_Wide = wide;
		m_Tall = tall;
	}
	void SetImageColor(Color color) override { m_Color = color; }

private:
	// Held by reference: the surface must outlive the image.
	vgui::ISurface &m_Surface;
	std::string m_Texture;
	int m_X = 0, m_Y = 0, m_Wide = 0, m_Tall = 0;
	Color m_Color = Color(255, 255, 255, 255);
};

// x / 255 rounded to nearest without a division, for x from 0 to 255 * 255. 20000 gives 20128,
// then (20128 + 78) >> 8 = 78.
inline int Div255(int x)
{
	x += 128;
	return (x + (x >> 8)) >> 8;
}
} // namespace

// The document container: fonts from the panel system, drawing into the
// window's page pixels.
class CHostHTMLWindow::Container final : public litehtml::document_container
{
public:
	explicit Container(CHostHTMLWindow &window) : m_Window(window) { m_Context.load_master_stylesheet(kMasterStyles); }

	litehtml::context m_Context;
	std::shared_ptr<litehtml::document> m_Document;
	// The pixels drawn into (the surface's texture), their size.
	uint8 *m_pPixels = nullptr;
	int m_Wide = 0, m_Tall = 0;

	// Forgets the document and its fonts.
	void Reset()
	{
		// The document goes first, because it hands its fonts back through delete_font while it is
		// destroyed. Clearing the list then makes font handles start again at 1, so no document
		// may outlive this call.
		m_Document.reset();
		m_Fonts.clear();
	}

	litehtml::uint_ptr create_font(const litehtml::tchar_t *faceName, int size, int weight,
		litehtml::font_style italic, unsigned int decoration, litehtml::font_metrics *fm) override
	{
		const int tall = std::clamp(size, 1, 256);
		Font font;
		font.m_Id = m_Window.m_System.Surface().HTMLFont(FaceOf(faceName), tall, weight);
		// Asks the font for its height instead of using the requested one, so the metrics match
		// the glyphs that are drawn.
		font.m_Tall = m_Window.m_System.Services().Fonts().Tall(font.m_Id);
		font.m_Decoration = decoration;
		m_Fonts.push_back(font);
		if (fm)
		{
			fm->height = font.m_Tall;
			// The ascent is a fixed four fifths of the height: 16 gives ascent 12, descent 4 and
			// x-height 8. draw_text places the underline with the same share, so the two must
			// change together.
			fm->ascent = font.m_Tall * 4 / 5;
			fm->descent = font.m_Tall - fm->ascent;
			fm->x_height = font.m_Tall / 2;
			// Underlined or struck text needs its spaces drawn, or the line would break between
			// words.
			fm->draw_spaces = (decoration & (litehtml::font_decoration_underline | litehtml::font_decoration_linethrough)) != 0;
		}
		// The handle is the index plus one, so 0 stands for no font.
		return static_cast<litehtml::uint_ptr>(m_Fonts.size());
	}
	// Nothing to do for one font: the list is dropped as a whole in Reset, and removing an entry
	// would shift the handles after it.
	void delete_font(litehtml::uint_ptr) override {}
	int text_width(const litehtml::tchar_t *text, litehtml::uint_ptr handle) override
	{
		const Font *font = FontOf(handle);
		if (!font)
			return 0;
		int width = 0;
		CHostFonts &fonts = m_Window.m_System.Services().Fonts();
		ForEachCodePoint(text, [&](int cp) {
			// The same sum by which draw_text advances. If the two differed, words would overlap
			// or leave gaps, since the layout places text by this width.
			if (const CHostGlyph *glyph = fonts.Glyph(font->m_Id, cp))
				width += glyph->m_A + glyph->m_B + glyph->m_C;
		});
		return width;
	}
	void draw_text(litehtml::uint_ptr, const litehtml::tchar_t *text, litehtml::uint_ptr handle,
		litehtml::web_color color, const litehtml::position &at) override
	{
		const Font *font = FontOf(handle);
		if (!font)
			return;
		// Held before any addition, so a far-off position cannot overflow.
		const litehtml::position pos = Held(at);
		CHostFonts &fonts = m_Window.m_System.Services().Fonts();
		int x = pos.x;
		ForEachCodePoint(text, [&](int cp) {
			const CHostGlyph *glyph = fonts.Glyph(font->m_Id, cp);
			if (!glyph)
				return;
			DrawGlyph(*glyph, x + glyph->m_A, pos.y, color);
			x += glyph->m_A + glyph->m_B + glyph->m_C;
		});
		const int ascent = font->m_Tall * 4 / 5;
		// The underline is the row after the ascent: height 20 at y 100 has ascent 16 and fills
		// row 117. All three lines run from the start to the x reached by the last glyph.
		if (font->m_Decoration & litehtml::font_decoration_underline)
			Fill(pos.x, pos.y + ascent + 1, x, pos.y + ascent + 2, color);
		if (font->m_Decoration & litehtml::font_decoration_linethrough)
			Fill(pos.x, pos.y + font->m_Tall / 2, x, pos.y + font->m_Tall / 2 + 1, color);
		if (font->m_Decoration & litehtml::font_decoration_overline)
			Fill(pos.x, pos.y, x, pos.y + 1, color);
	}
	// Point sizes come from the page: computed wide and held to the int range.
	int pt_to_px(int pt) const override
	{
		// 96 pixels and 72 points to the inch: 12pt gives 16 pixels.
		const long long px = static_cast<long long>(pt) * 96 / 72;
		return static_cast<int>(std::clamp<long long>(px, INT_MIN, INT_MAX));
	}
	int get_default_font_size() const override { return 16; }
	const litehtml::tchar_t *get_default_font_name() const override { return "DejaVu Sans"; }
	void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker &marker) override
	{
		if (marker.marker_type == litehtml::list_style_type_none)
			return;
		const litehtml::position p = Held(marker.pos);
		// A circle is drawn as a hollow square of four one-pixel edges; the other marker types
		// fill the box.
		if (marker.marker_type == litehtml::list_style_type_circle)
		{
			Fill(p.x, p.y, p.right(), p.y + 1, marker.color);
			Fill(p.x, p.bottom() - 1, p.right(), p.bottom(), marker.color);
			Fill(p.x, p.y, p.x + 1, p.bottom(), marker.color);
			Fill(p.right() - 1, p.y, p.right(), p.bottom(), marker.color);
		}
		else
			Fill(p.x, p.y, p.right(), p.bottom(), marker.color);
	}
	// Images are not loaded: they take no room and draw nothing.
	void load_image(const litehtml::tchar_t *, const litehtml::tchar_t *, bool) override {}
	void get_image_size(const litehtml::tchar_t *, const litehtml::tchar_t *, litehtml::size &sz) override
	{
		sz.width = sz.height = 0;
	}
	void draw_background(litehtml::uint_ptr, const litehtml::background_paint &bg) override
	{
		const litehtml::position box = Held(bg.clip_box);
		// Only the background colour is painted, and over the clip box.
		Fill(box.x, box.y, box.right(), box.bottom(), bg.color);
	}
	void draw_borders(litehtml::uint_ptr, const litehtml::borders &borders, const litehtml::position &box, bool) override
	{
		const litehtml::position pos = Held(box);
		auto drawn = [](const litehtml::border &b) {
			return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
		};
		// Every drawn style becomes a plain filled strip. Left and right are painted last, so
		// their colours lie on top at the corners.
		if (drawn(borders.top))
			Fill(pos.x, pos.y, pos.right(), pos.y + HeldWidth(borders.top), borders.top.color);
		if (drawn(borders.bottom))
			Fill(pos.x, pos.bottom() - HeldWidth(borders.bottom), pos.right(), pos.bottom(), borders.bottom.color);
		if (drawn(borders.left))
			Fill(pos.x, pos.y, pos.x + HeldWidth(borders.left), pos.bottom(), borders.left.color);
		if (drawn(borders.right))
			Fill(pos.right() - HeldWidth(borders.right), pos.y, pos.right(), pos.bottom(), borders.right.color);
	}
	void set_caption(const litehtml::tchar_t *) override {}
	// A base given by the page is itself resolved, against the page's address while m_Base is
	// still empty. Relative links then start from it.
	void set_base_url(const litehtml::tchar_t *base) override
	{
		if (base)
			m_Window.m_Base = m_Window.Resolve(base);
	}
	void link(const std::shared_ptr<litehtml::document> &, const litehtml::element::ptr &) override {}
	void on_anchor_click(const litehtml::tchar_t *url, const litehtml::element::ptr &element) override
	{
		// A link to a place within the page is ignored.
		if (!url || !*url || *url == '#')
			return;
		const std::string resolved = m_Window.Resolve(url);
		const char *target = element ? element->get_attr("target") : nullptr;
		// The listener can veto the link here. This is the only question asked for a click, as
		// OnMouse goes straight to Navigate.
		if (m_Window.m_pEvents && !m_Window.m_pEvents->AllowNavigation(resolved.c_str(), target, false))
			return;
		// Opened once the click is handled: the document it came from is
		// still being walked.
		m_Window.m_PendingLink = resolved;
		m_Window.m_bHasPendingLink = true;
	}
	void set_cursor(const litehtml::tchar_t *cursor) override
	{
		// Only a change is reported, so moving the mouse about within one link does not repeat the
		// entered event.
		const bool overLink = cursor && strcmp(cursor, "pointer") == 0;
		if (overLink == m_Window.m_bOverLink)
			return;
		m_Window.m_bOverLink = overLink;
		if (m_Window.m_pEvents)
		{
			if (overLink)
				m_Window.m_pEvents->HandleLinkEntered();
			else
				m_Window.m_pEvents->HandleLinkExited();
		}
	}
	// Changes ASCII letters only, which leaves the bytes of longer UTF-8 characters intact.
	// Capitalising acts on the first character and on one after a space: "new map" becomes "New
	// Map".
	void transform_text(litehtml::tstring &text, litehtml::text_transform tt) override
	{
		bool start = true;
		for (char &c : text)
		{
			const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
			if (tt == litehtml::text_transform_uppercase && lower)
				c = static_cast<char>(c - 'a' + 'A');
			else if (tt == litehtml::text_transform_lowercase && upper)
				c = static_cast<char>(c - 'A' + 'a');
			else if (tt == litehtml::text_transform_capitalize && start && lower)
				c = static_cast<char>(c - 'a' + 'A');
			start = c == ' ';
		}
	}
	void import_css(litehtml::tstring &text, const litehtml::tstring &url, litehtml::tstring &baseurl) override
	{
		const std::string resolved = m_Window.Resolve(url);
		std::string name;
		// A sheet that is refused or missing counts as empty, and the page is shown without it.
		if (!m_Window.LocalName(resolved, name) || !m_Window.ReadFile(name, text))
			text.clear();
		// Addresses inside the sheet are relative to the sheet, not to the page.
		baseurl = resolved;
	}
	void set_clip(const litehtml::position &pos, const litehtml::border_radiuses &, bool, bool) override
	{
		m_Clips.push_back(Held(pos));
	}
	void del_clip() override
	{
		// A removal without a matching clip is ignored, since popping an empty vector is
		// undefined.
		if (!m_Clips.empty())
			m_Clips.pop_back();
	}
	void get_client_rect(litehtml::position &client) const override
	{
		client = litehtml::position(0, 0, m_Window.m_Wide, m_Window.m_Tall);
	}
	std::shared_ptr<litehtml::element> create_element(
		const litehtml::tchar_t *, const litehtml::string_map &, const std::shared_ptr<litehtml::document> &) override
	{
		// Null lets litehtml create its own element for the tag.
		return nullptr;
	}
	void get_media_features(litehtml::media_features &media) const override
	{
		media.type = litehtml::media_type_screen;
		media.width = m_Window.m_Wide;
		media.height = m_Window.m_Tall;
		m_Window.m_System.Surface().GetScreenSize(media.device_width, media.device_height);
		// Eight bits per colour channel.
		media.color = 8;
		media.resolution = 96;
	}
	void get_language(litehtml::tstring &language, litehtml::tstring &culture) const override
	{
		language = "en";
		culture.clear();
	}

	// Blends a colour over a rectangle of the pixels (clipped).
	void Fill(int x0, int y0, int x1, int y1, litehtml::web_color color)
	{
		if (color.alpha == 0 || !Clip(x0, y0, x1, y1))
			return;
		for (int y = y0; y < y1; ++y)
		{
			// Four bytes per pixel, rows packed without padding. The product is taken in size_t so
			// that it cannot overflow int.
			uint8 *pixel = m_pPixels + (static_cast<size_t>(y) * static_cast<size_t>(m_Wide) + static_cast<size_t>(x0)) * 4;
			for (int x = x0; x < x1; ++x, pixel += 4)
				Blend(pixel, color, color.alpha);
		}
	}

private:
	struct Font
	{
		vgui::FontId m_Id;
		int m_Tall;
		unsigned int m_Decoration;
	};
	// Null for handle 0 or one past the list; callers then measure nothing and draw nothing. The
	// pointer holds until the next create_font, which may move the vector.
	const Font *FontOf(litehtml::uint_ptr handle) const
	{
		return handle >= 1 && handle <= m_Fonts.size() ? &m_Fonts[handle - 1] : nullptr;
	}
	// A box from the layout held to a range whose edges and border widths add
	// up without leaving int: a page may ask for any length ("width:
	// 33030003000pt"), and only the part on the pixels is drawn anyway.
	static constexpr int kFar = 1 << 28;
	// With x and width at most 2^28 each, the right edge is at most 2^29, well inside int.
	// Negative widths and heights become 0.
	static litehtml::position Held(const litehtml::position &box)
	{
		litehtml::position held = box;
		held.x = std::clamp(box.x, -kFar, kFar);
		held.y = std::clamp(box.y, -kFar, kFar);
		held.width = std::clamp(box.width, 0, kFar);
		held.height = std::clamp(box.height, 0, kFar);
		return held;
	}
	static int HeldWidth(const litehtml::border &border) { return std::clamp(border.width, 0, kFar); }

	// The rectangle held to the pixels and the innermost clip; false when
	// nothing is left.
	bool Clip(int &x0, int &y0, int &x1, int &y1) const
	{
		// Trims the caller's rectangle in place, so DrawGlyph has to keep its unclipped origin to
		// find the matching coverage.
		x0 = std::max(x0, 0);
		y0 = std::max(y0, 0);
		x1 = std::min(x1, m_Wide);
		y1 = std::min(y1, m_Tall);
		if (!m_Clips.empty())
		{
			const litehtml::position &c = m_Clips.back();
			x0 = std::max(x0, c.x);
			y0 = std::max(y0, c.y);
			x1 = std::min(x1, c.right());
			y1 = std::min(y1, c.bottom());
		}
		// Without pixels nothing is drawn, which covers calls made outside Paint, where m_pPixels
		// is null.
		return m_pPixels && x1 > x0 && y1 > y0;
	}
	static void Blend(uint8 *pixel, litehtml::web_color color, int alpha)
	{
		if (alpha >= 255)
		{
			pixel[0] = color.red;
			pixel[1] = color.green;
			pixel[2] = color.blue;
			pixel[3] = 255;
			return;
		}
		const int keep = 255 - alpha;
		// Black at alpha 128 over white keeps 127 parts: Div255(255 * 127) = 127.
		pixel[0] = static_cast<uint8>(Div255(color.red * alpha + pixel[0] * keep));
		pixel[1] = static_cast<uint8>(Div255(color.green * alpha + pixel[1] * keep));
		pixel[2] = static_cast<uint8>(Div255(color.blue * alpha + pixel[2] * keep));
		// Over an opaque pixel the result stays opaque: 128 + Div255(255 * 127) = 255. Paint
		// starts from opaque white, so the page has no holes.
		pixel[3] = static_cast<uint8>(alpha + Div255(pixel[3] * keep));
	}
	void DrawGlyph(const CHostGlyph &glyph, int x, int top, litehtml::web_color color)
	{
		// x is already the left edge of the ink, with m_A added by the caller; top is the top of
		// the cell.
		int x0 = x, y0 = top + glyph.m_Top, x1 = x + glyph.m_B, y1 = top + glyph.m_Top + glyph.m_Rows;
		if (glyph.m_Coverage.empty() || !Clip(x0, y0, x1, y1))
			return;
		for (int y = y0; y < y1; ++y)
		{
			// Starts past what was clipped away: with x at -3 and x0 at 0, the first three columns
			// of each row are skipped.
			const uint8 *coverage = glyph.m_Coverage.data() +
									static_cast<size_t>(y - top - glyph.m_Top) * static_cast<size_t>(glyph.m_B) + (x0 - x);
			uint8 *pixel = m_pPixels + (static_cast<size_t>(y) * static_cast<size_t>(m_Wide) + static_cast<size_t>(x0)) * 4;
			for (int px = x0; px < x1; ++px, pixel += 4, ++coverage)
				Blend(pixel, color, Div255(*coverage * color.alpha));
		}
	}

	CHostHTMLWindow &m_Window;
	std::vector<Font> m_Fonts;
	std::vector<litehtml::position> m_Clips;
};

// The id becomes part of the texture name, so two windows on one surface need different ids or
// they would share pixels. The surface, the events object and the system are not owned.
CHostHTMLWindow::CHostHTMLWindow(CHostVGui &system, vgui::IHTMLEvents *events, vgui::EnginePanel panel, int id)
	: m_System(system), m_pEvents(events), m_Panel(panel), m_Number(id), m_TextureName("html/" + std::to_string(id))
{
	m_pContainer = std::make_unique<Container>(*this);
	m_pImage = std::make_unique<CPageImage>(system.Surface(), m_TextureName);
}

CHostHTMLWindow::~CHostHTMLWindow()
{
	// The document is released while the window is still whole, because its destruction calls back
	// into the container.
	m_pContainer->Reset();
	m_System.Surface().ReleaseTexturePixels(m_TextureName);
}

// Only leaves a journal entry, when there is a journal, and answers 0.
int CHostHTMLWindow::PassThrough(int which, const char *argument)
{
	if (CHostJournal *journal = m_System.Services().Journal())
		journal->Add("vgui").Set("op", "html").Set("pass", which).Set("argument", argument ? argument : "");
	return 0;
}

// Makes a link absolute by text alone. From "html/help/index.html", "b.html" becomes
// "html/help/b.html" and "/x.css" becomes "x.css". Parent steps ("..") are left in the result for
// the file system.
std::string CHostHTMLWindow::Resolve(const std::string &link) const
{
	if (link.find("://") != std::string::npos || link.empty())
		return link;
	if (link[0] == '/')
		return link.substr(1);
	// The page's own base goes before its address. Without a slash in either there is no directory
	// to put in front.
	const std::string &from = m_Base.empty() ? m_Url : m_Base;
	const size_t slash = from.rfind('/');
	return (slash == std::string::npos ? std::string() : from.substr(0, slash + 1)) + link;
}

bool CHostHTMLWindow::LocalName(const std::string &url, std::string &name)
{
	IFileSystem *files = m_System.Services().FileSystem();
	// What follows the seven characters of the prefix is a search-path name, unless it begins with
	// a slash and so is a disk path.
	if (url.rfind("file://", 0) == 0)
	{
		const std::string path = url.substr(7);
		if (path.empty())
			return false;
		if (path[0] != '/')
		{
			name = path;
			return true;
		}
		// A disk path is taken only inside the search paths.
		char relative[1024];
		if (!files || !files->FullPathToRelativePath(path.c_str(), relative, sizeof(relative)))
			return false;
		name = relative;
		return true;
	}
	// Any other colon marks a scheme such as http or mailto, which has no local file.
	if (url.find(':') != std::string::npos)
		return false;
	name = url;
	return !name.empty();
}

bool CHostHTMLWindow::ReadFile(const std::string &name, std::string &text)
{
	IFileSystem *files = m_System.Services().FileSystem();
	if (!files)
		return false;
	FileHandle_t file = files->Open(name.c_str(), "rb", nullptr);
	if (!file)
		return false;
	// Pages are bounded: a page past 16 MiB is not one.
	const unsigned int size = std::min(files->Size(file), 16u << 20);
	text.assign(size, '\0');
	const int read = size ? files->Read(text.data(), static_cast<int>(size), file) : 0;
	files->Close(file);
	// A short read shortens the text and a failed one empties it. The result is still true, so an
	// empty file gives an empty page and not the "Not found" one.
	text.resize(read > 0 ? static_cast<size_t>(read) : 0);
	return true;
}

namespace
{
// A text shown inside a page, with the HTML characters made plain.
std::string Escaped(const std::string &text)
{
	// One pass over the source characters, so the ampersand that an escape adds is not escaped
	// again.
	std::string out;
	for (char c : text)
	{
		switch (c)
		{
		case '<':
			out += "&lt;";
			break;
		case '>':
			out += "&gt;";
			break;
		case '&':
			out += "&amp;";
			break;
		case '"':
			out += "&quot;";
			break;
		default:
			out += c;
			break;
		}
	}
	return out;
}
} // namespace

// Asks the listener first, then navigates. m_bFirstLoad is passed on and cleared only in Navigate,
// so a vetoed first address leaves the next one still counted as the first.
void CHostHTMLWindow::OpenURL(const char *url)
{
	const std::string address(url ? url : "");
	if (m_pEvents && !m_pEvents->AllowNavigation(address.c_str(), nullptr, m_bFirstLoad))
		return;
	Navigate(address);
}

// Loads without asking, so callers must already have permission. Each outcome ends in LoadDocument
// with the requested address, so the listener hears of a finished load for refused and missing
// pages too.
void CHostHTMLWindow::Navigate(const std::string &url)
{
	m_bFirstLoad = false;
	std::string name, text;
	if (!LocalName(url, name))
	{
		if (CHostJournal *journal = m_System.Services().Journal())
			journal->Add("vgui").Set("op", "html").Set("url", url).Set("refused", 1);
		LoadDocument(url,
			"<html><body><h1>Not available</h1><p>The address " + Escaped(url) + " is not available here.</p></body></html>",
			"");
		return;
	}
	if (!ReadFile(name, text))
	{
		LoadDocument(url, "<html><body><h1>Not found</h1><p>The page " + Escaped(name) + " was not found.</p></body></html>",
			"");
		return;
	}
	LoadDocument(url, text, name);
}

// Shows text supplied by the caller without asking the listener or reading a file. The address
// serves to resolve the page's relative links and is reported in the load event.
void CHostHTMLWindow::ShowPage(const char *url, const std::string &text)
{
	LoadDocument(url ? url : "", text, "");
}

void CHostHTMLWindow::LoadDocument(const std::string &url, const std::string &text, const std::string &base)
{
	(void)base;
	m_Url = url;
	// Must be cleared before the document is created, because parsing the new page can set it
	// through set_base_url.
	m_Base.clear();
	m_bOverLink = false;
	m_pContainer->Reset();
	// The layout library throws on some malformed pages (an "@media" query
	// it cannot split, for one): such a page is reported and replaced by a
	// short page of its own, as a missing one is.
	try
	{
		m_pContainer->m_Document =
			litehtml::document::createFromUTF8(text.c_str(), m_pContainer.get(), &m_pContainer->m_Context);
		// No window width is negative, so -1 makes Relayout lay the new document out even when the
		// width is unchanged.
		m_LaidOutWide = -1;
		Relayout();
	}
	catch (const std::exception &error)
	{
		Warning("HTML: the page %s cannot be read (%s)\n", url.c_str(), error.what());
		// The failure may come after the document and some fonts were made, in layout for example,
		// so both are dropped before the replacement is built.
		m_pContainer->Reset();
		m_pContainer->m_Document = litehtml::document::createFromUTF8(
			("<html><body><h1>Not readable</h1><p>The page " + Escaped(url) + " cannot be read.</p></body></html>")
				.c_str(),
			m_pContainer.get(), &m_pContainer->m_Context);
		m_LaidOutWide = -1;
		Relayout();
	}
	if (m_pEvents)
	{
		// The listener is told last, when the new page is already laid out and its size can be
		// asked for.
		m_pEvents->HandleLoadFinished(m_Url.c_str());
		m_pEvents->HandlePageChanged();
	}
}

void CHostHTMLWindow::Relayout()
{
	// Set before the early return: a change of height alone needs no new layout but still a
	// repaint.
	m_bDirty = true;
	if (!m_pContainer->m_Document || m_LaidOutWide == m_Wide)
		return;
	m_LaidOutWide = m_Wide;
	// A window of width 0 is laid out one pixel wide.
	m_pContainer->m_Document->render(std::max(m_Wide, 1));
}

void CHostHTMLWindow::Resize(int xOffset, int yOffset, int wide, int tall)
{
	// Held before the comparison below, so repeating an oversized request does not lay the page
	// out again.
	wide = std::clamp(wide, 0, kMaxWidth);
	tall = std::clamp(tall, 0, kMaxHeight);
	// The offsets are the scroll position. Moving them repaints but keeps the layout.
	if (xOffset != m_X || yOffset != m_Y)
		m_bDirty = true;
	m_X = xOffset;
	m_Y = yOffset;
	if (wide != m_Wide || tall != m_Tall)
	{
		m_Wide = wide;
		m_Tall = tall;
		Relayout();
	}
}

void CHostHTMLWindow::GetPageSize(int &wide, int &tall)
{
	if (!m_pContainer->m_Document)
	{
		// -1 tells the caller that no page is loaded, as distinct from an empty one.
		wide = tall = -1;
		return;
	}
	wide = m_pContainer->m_Document->width();
	tall = m_pContainer->m_Document->height();
}

void CHostHTMLWindow::OnMouse(vgui::MouseCode code, int state, int x, int y)
{
	// This extra reference keeps the document alive through the calls below, even if a listener
	// loads another page from inside them.
	std::shared_ptr<litehtml::document> document = m_pContainer->m_Document;
	if (!document)
		return;
	litehtml::position::vector redraw;
	// litehtml wants both page and window positions: y 20 in a window scrolled down by 300 is page
	// y 320.
	const int pageX = x + m_X, pageY = y + m_Y;
	bool changed = false;
	// State 2 is a move, 1 a press and 0 a release. Only the left button reaches the page.
	if (state == 2)
		changed = document->on_mouse_over(pageX, pageY, x, y, redraw);
	else if (code == vgui::MOUSE_LEFT && state == 1)
		changed = document->on_lbutton_down(pageX, pageY, x, y, redraw);
	else if (code == vgui::MOUSE_LEFT && state == 0)
		changed = document->on_lbutton_up(pageX, pageY, x, y, redraw);
	if (changed || !redraw.empty())
		m_bDirty = true;
	if (m_bHasPendingLink)
	{
		// The flag is cleared and the link copied before navigating, since listeners called from
		// the load could cause another click and overwrite m_PendingLink.
		m_bHasPendingLink = false;
		const std::string link = m_PendingLink;
		Navigate(link);
	}
}

void CHostHTMLWindow::Paint()
{
	if (!m_pContainer->m_Document || !m_bDirty)
		return;
	m_bDirty = false;
	Container &container = *m_pContainer;
	// The container takes the size together with the pixels, because Clip relies on it to keep
	// drawing inside the buffer.
	container.m_Wide = m_Wide;
	container.m_Tall = m_Tall;
	container.m_pPixels = m_System.Surface().ProvideTexturePixels(m_TextureName, m_Wide, m_Tall);
	if (!container.m_pPixels)
		return;
	// The canvas is white, as a browser's is.
	memset(container.m_pPixels, 255, static_cast<size_t>(m_Wide) * static_cast<size_t>(m_Tall) * 4);
	litehtml::position clip(0, 0, m_Wide, m_Tall);
	// Negative offsets move the page up and left, so the scrolled-to part lands at the window's
	// origin.
	container.m_Document->draw(0, -m_X, -m_Y, &clip);
	// The pixels belong to the surface and are used only during this paint.
	container.m_pPixels = nullptr;
	m_pImage->SetImageSize(m_Wide, m_Tall);
}

// Null until a page is loaded. The window keeps ownership, so the image must not be used after the
// window is gone.
vgui::IImage *CHostHTMLWindow::GetPageImage()
{
	if (!m_pContainer->m_Document)
		return nullptr;
	m_pImage->SetImageSize(m_Wide, m_Tall);
	return m_pImage.get();
}
