/*
 * Turns a panel's drawing calls into screen-space records and keeps the texture ids, popup window
 * states, HTML windows and kept pixels that go with them. BeginPaint sets the origin and clip
 * which the draw calls apply, and EndPaint clears them, so shapes and text drawn outside that pair
 * leave no record. Colour, texture, font and pen position are shared state, set beforehand and
 * read when a draw is made. Records pass through PushRecord into the journal. BeginFrame must run
 * before a frame's first draw, since it empties the journal and salvages its memory, and EndFrame
 * closes the frame with the cursor.
 */
#include "host/vgui/vguisurface.h"

#include "host/vgui/htmlwindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/iclientpanel.h"
#include "host/vgui/vguisystem.h"
#include "tier1/strtools.h"

void *CHostVGuiSurface::QueryInterface(const char *name)
{
	// The cast must come before the conversion to void *: the class has two interface bases, and
	// the second one's address may differ from the object's own.
	if (name && strcmp(name, MAT_SYSTEM_SURFACE_INTERFACE_VERSION) == 0)
		return static_cast<IMatSystemSurface *>(this);
	return nullptr;
}

vgui::EnginePanel CHostVGuiSurface::GetEmbeddedPanel()
{
	return m_System.m_Root;
}

void CHostVGuiSurface::DefineTexture(const char *name, int wide, int tall)
{
	// TextureByName makes an id for a name not met before, so a size can be given before anything
	// draws the texture. It answers a negative id only for a null or empty name, so the index
	// below has an entry for the name.
	if (TextureByName(name) < 0)
		return;
	// Every id bound to that file shares its size.
	for (vgui::TextureId id : m_IdsByName[name])
	{
		Texture &texture = m_Textures[id];
		texture.m_Wide = std::max(wide, 0);
		texture.m_Tall = std::max(tall, 0);
		texture.m_bDefined = true;
	}
}

void CHostVGuiSurface::BindName(vgui::TextureId id, const std::string &name)
{
	// Ids without a file, as CreateNewTextureID makes them, stay out of the index and cannot be
	// found by name.
	if (name.empty())
		return;
	std::vector<vgui::TextureId> &ids = m_IdsByName[name];
	// Inserting at the lower bound keeps the list ascending: 5 put into {2, 7} gives {2, 5, 7}.
	// DrawGetTextureId and DrawSetTextureFile rely on that order. Duplicates are not looked for,
	// so an id must be unbound before it is bound again.
	ids.insert(std::lower_bound(ids.begin(), ids.end(), id), id);
}

void CHostVGuiSurface::UnbindName(vgui::TextureId id, const std::string &name)
{
	auto found = m_IdsByName.find(name);
	if (found == m_IdsByName.end())
		return;
	std::vector<vgui::TextureId> &ids = found->second;
	ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
	// A name's entry goes with its last id, because DrawGetTextureId calls front() on whatever
	// list it finds and that needs at least one element.
	if (ids.empty())
		m_IdsByName.erase(found);
}

vgui::TextureId CHostVGuiSurface::DrawGetTextureId(const char *file)
{
	if (!file || !*file)
		return -1;
	auto found = m_IdsByName.find(file);
	return found == m_IdsByName.end() ? -1 : found->second.front();
}

vgui::TextureId CHostVGuiSurface::NewTextureId(const char *name)
{
	vgui::TextureId id;
	if (!m_FreeTextureIds.empty())
	{
		// Freed ids come back last freed, first used, so the table grows only when none is
		// waiting.
		id = m_FreeTextureIds.back();
		m_FreeTextureIds.pop_back();
		// Assigning a whole new Texture also puts m_bFree and m_bDefined back to false, so nothing
		// of the id's former use remains.
		m_Textures[id] = {name, 0, 0};
	}
	else
	{
		m_Textures.push_back({name, 0, 0});
		id = static_cast<vgui::TextureId>(m_Textures.size() - 1);
	}
	BindName(id, m_Textures[id].m_Name);
	return id;
}

vgui::TextureId CHostVGuiSurface::CreateNewTextureID(bool procedural)
{
	return NewTextureId("");
}

void CHostVGuiSurface::DestroyTextureID(vgui::TextureId id)
{
	// An id already freed is refused, since a second entry in the free list would hand the same id
	// to two users.
	if (id < 0 || id >= static_cast<int>(m_Textures.size()) || m_Textures[id].m_bFree)
		return;
	// The unbinding needs the old name, so it comes before the slot is wiped.
	UnbindName(id, m_Textures[id].m_Name);
	m_Textures[id] = {"", 0, 0};
	m_Textures[id].m_bFree = true;
	m_FreeTextureIds.push_back(id);
	// Deselecting the id keeps later draws from showing whatever texture is given the same number
	// next.
	if (m_Texture == id)
		m_Texture = -1;
}

void CHostVGuiSurface::DrawSetTextureFile(vgui::TextureId id, const char *file, bool hardwareFilter, bool forceReload)
{
	if (id < 0 || id >= static_cast<int>(m_Textures.size()) || !file || m_Textures[id].m_bFree)
		return;
	Texture &texture = m_Textures[id];
	// An id bound again to its own file (every panel's scheme binds its
	// default textures so) keeps its place among the file's ids; only the
	// reload below happens.
	const bool sameFile = texture.m_Name == file;
	if (!sameFile)
	{
		// The old name is still needed to find the id's entry, so the unbinding comes before the
		// name is overwritten.
		UnbindName(id, texture.m_Name);
		texture.m_Name = file;
	}
	// The size is forgotten even when the file is the same. If no other id shares the file, it
	// stays undefined and DrawGetTextureSize asks the texture source again.
	texture.m_Wide = texture.m_Tall = 0;
	texture.m_bDefined = false;
	// The id takes the size of the lowest other id bound to the file.
	auto found = m_IdsByName.find(texture.m_Name);
	if (found != m_IdsByName.end())
	{
		for (const vgui::TextureId otherId : found->second)
		{
			// The id meets itself here only when the file is unchanged; for a new file it is bound
			// after this search. The list is ascending, so the first other id is the lowest one.
			if (otherId == id)
				continue;
			const Texture &other = m_Textures[otherId];
			texture.m_Wide = other.m_Wide;
			texture.m_Tall = other.m_Tall;
			texture.m_bDefined = other.m_bDefined;
			break;
		}
	}
	if (!sameFile)
		BindName(id, texture.m_Name);
}

bool CHostVGuiSurface::DrawGetTextureFile(vgui::TextureId id, char *file, int fileSize)
{
	if (!file || fileSize <= 0)
		return false;
	file[0] = '\0';
	// A freed id has an empty name, so this test turns it away along with ids that never had a
	// file.
	if (id < 0 || id >= static_cast<int>(m_Textures.size()) || m_Textures[id].m_Name.empty())
		return false;
	// A name too long for the buffer is cut to fileSize - 1 bytes and terminated, and the answer
	// is still true.
	snprintf(file, static_cast<size_t>(fileSize), "%s", m_Textures[id].m_Name.c_str());
	return true;
}

vgui::TextureId CHostVGuiSurface::TextureByName(const char *name)
{
	if (!name || !*name)
		return -1;
	// Looking first lets callers that ask for the same name share one id; a new one is made only
	// when no id is bound to the name.
	if (const vgui::TextureId id = DrawGetTextureId(name); id >= 0)
		return id;
	return NewTextureId(name);
}

void CHostVGuiSurface::DrawGetTextureSize(vgui::TextureId id, int &wide, int &tall)
{
	wide = tall = 0;
	if (id < 0 || id >= static_cast<int>(m_Textures.size()))
		return;
	const Texture &texture = m_Textures[id];
	// Kept pixels come first, so a texture drawn by the surface's own users reports its buffer's
	// size even if DefineTexture gave another. KeptPixels leaves both outputs at 0 when it finds
	// nothing.
	if (KeptPixels(texture.m_Name, wide, tall))
		return;
	// A defined size is final, even 0 x 0. Without a source or a name there is nobody to ask, and
	// the stored size stands.
	if (texture.m_bDefined || !m_TextureSource || texture.m_Name.empty())
	{
		wide = texture.m_Wide;
		tall = texture.m_Tall;
		return;
	}
	// Only the size is wanted from the source here. When it has no such texture, anything it wrote
	// to the outputs is discarded.
	if (!m_TextureSource(texture.m_Name, wide, tall))
		wide = tall = 0;
}

void CHostVGuiSurface::BeginPaint(vgui::EnginePanel panel, bool paintInsideInsets)
{
	m_PaintPanel = panel;
	// The clip rectangle first: working it out remembers the position too.
	m_System.GetClipRect(panel, m_Clip[0], m_Clip[1], m_Clip[2], m_Clip[3]);
	m_System.GetAbsPos(panel, m_OriginX, m_OriginY);
	if (paintInsideInsets)
	{
		int left, top, right, bottom, wide, tall;
		m_System.GetInset(panel, left, top, right, bottom);
		m_System.GetSize(panel, wide, tall);
		// The far edges are taken from the panel's outer origin, so they must be worked out before
		// the origin moves. With origin 100, width 50 and insets 4 left and 6 right, x1 is 144 and
		// the origin becomes 104, leaving 104 to 144 to paint.
		int x1 = m_OriginX + wide - right;
		int y1 = m_OriginY + tall - bottom;
		m_OriginX += left;
		m_OriginY += top;
		// The inset rectangle is intersected with the clip and so can only shrink it; limits
		// already in the clip still hold.
		m_Clip[0] = std::max(m_Clip[0], m_OriginX);
		m_Clip[1] = std::max(m_Clip[1], m_OriginY);
		m_Clip[2] = std::min(m_Clip[2], x1);
		m_Clip[3] = std::min(m_Clip[3], y1);
	}
}

void CHostVGuiSurface::EndPaint(vgui::EnginePanel panel)
{
	// With no panel set, Add and the character draws drop what they are given. The empty clip
	// makes the rectangle, line and polygon draws give up earlier still.
	m_PaintPanel = 0;
	m_Clip[0] = m_Clip[1] = m_Clip[2] = m_Clip[3] = 0;
}

Color CHostVGuiSurface::WithAlphaMultiplier(Color color) const
{
	float alpha = static_cast<float>(color.a()) * m_AlphaMultiplier;
	// The clamp must precede the narrowing cast, or a multiplier above 1 could wrap the alpha
	// round to a low value. The cast then truncates: 255 at 0.5 gives 127.5, stored as 127.
	alpha = std::clamp(alpha, 0.0f, 255.0f);
	color[3] = static_cast<unsigned char>(static_cast<int>(alpha));
	return color;
}

void CHostVGuiSurface::BeginFrame()
{
	// The spare list only grows, so names beyond a short frame's length stay available for a
	// longer one.
	if (m_SpareNames.size() < m_Journal.size())
		m_SpareNames.resize(m_Journal.size());
	// Names go back to the position they came from, where PushRecord looks for them. Frames that
	// draw much the same things then find strings already long enough.
	for (size_t i = 0; i < m_Journal.size(); ++i)
	{
		m_SpareNames[i] = std::move(m_Journal[i].m_Texture);
		// Records that are not polygons own no corner storage and would only fill the spare list
		// with empty vectors.
		if (m_Journal[i].m_Polygon.capacity() != 0)
			m_SparePolygons.push_back(std::move(m_Journal[i].m_Polygon));
	}
	m_Journal.clear();
}

CHostVGuiSurface::DrawRecord &CHostVGuiSurface::PushRecord(RecordKind kind, int x0, int y0, int x1, int y1,
	Color color, std::string_view name)
{
	// The index is read before the record is appended, so it is the new record's own position.
	const size_t place = m_Journal.size();
	// Made in place, its name in the room an earlier frame's record left.
	DrawRecord &rec = m_Journal.emplace_back();
	rec.m_Kind = kind;
	rec.m_X0 = x0;
	rec.m_Y0 = y0;
	rec.m_X1 = x1;
	rec.m_Y1 = y1;
	rec.m_Color = color;
	// The swap takes over the old string's capacity, and the assign below replaces its text. The
	// slot is left with the new record's empty string until BeginFrame refills it.
	if (place < m_SpareNames.size())
		rec.m_Texture.swap(m_SpareNames[place]);
	rec.m_Texture.assign(name);
	// The reference is good only until the next record is pushed, as the journal may then move in
	// memory.
	return rec;
}

void CHostVGuiSurface::Add(RecordKind kind, int x0, int y0, int x1, int y1, const std::string *texture)
{
	// Callers that go on to fill in the new record compare the journal's size before and after,
	// because nothing is added here when no panel is being painted.
	if (!m_PaintPanel)
		return;
	PushRecord(kind, x0, y0, x1, y1, FinalColor(), texture ? std::string_view(*texture) : std::string_view());
}

namespace
{
// A panel coordinate in screen space, held to the int range (a caller may
// draw up to the int range's edge).
int ScreenSum(int origin, int coordinate)
{
	// The sum is made in 64 bits so that it cannot overflow before it is compared with the limits.
	const int64 sum = static_cast<int64>(origin) + coordinate;
	return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int>(sum);
}
} // namespace

void CHostVGuiSurface::AddClippedRect(RecordKind kind, int x0, int y0, int x1, int y1, const std::string *texture)
{
	// Each coordinate is trimmed so that adding the origin again stays within int. With origin 100
	// and x1 2147483647, the held sum is 2147483647 and x1 becomes 2147483547, so the additions
	// below cannot overflow.
	x0 = ScreenSum(m_OriginX, x0) - m_OriginX;
	y0 = ScreenSum(m_OriginY, y0) - m_OriginY;
	x1 = ScreenSum(m_OriginX, x1) - m_OriginX;
	y1 = ScreenSum(m_OriginY, y1) - m_OriginY;
	int sx0 = std::max(m_OriginX + x0, m_Clip[0]);
	int sy0 = std::max(m_OriginY + y0, m_Clip[1]);
	int sx1 = std::min(m_OriginX + x1, m_Clip[2]);
	int sy1 = std::min(m_OriginY + y1, m_Clip[3]);
	// Empty and inverted rectangles draw nothing.
	if (sx1 <= sx0 || sy1 <= sy0)
		return;
	// Add may drop the record, and then back() would be an earlier draw whose full rectangle must
	// not be overwritten.
	const size_t before = m_Journal.size();
	Add(kind, sx0, sy0, sx1, sy1, texture);
	if (m_Journal.size() != before)
	{
		DrawRecord &rec = m_Journal.back();
		// The unclipped rectangle is kept beside the clipped one so that a texture cut by the clip
		// is still mapped over its whole extent and not squeezed into the visible part.
		rec.m_FullX0 = m_OriginX + x0;
		rec.m_FullY0 = m_OriginY + y0;
		rec.m_FullX1 = m_OriginX + x1;
		rec.m_FullY1 = m_OriginY + y1;
	}
}

void CHostVGuiSurface::DrawFilledRect(int x0, int y0, int x1, int y1)
{
	AddClippedRect(RECORD_FILL, x0, y0, x1, y1, nullptr);
}

void CHostVGuiSurface::DrawOutlinedRect(int x0, int y0, int x1, int y1)
{
	AddClippedRect(RECORD_OUTLINE, x0, y0, x1, y1, nullptr);
}

void CHostVGuiSurface::DrawLine(int x0, int y0, int x1, int y1)
{
	// Liang-Barsky against the clip rectangle (exclusive right and bottom edges).
	float ax = static_cast<float>(m_OriginX + x0), ay = static_cast<float>(m_OriginY + y0);
	float dx = static_cast<float>(x1 - x0), dy = static_cast<float>(y1 - y0);
	float lo = 0.0f, hi = 1.0f;
	// For each edge (left, right, top, bottom), p is the movement towards the outside and q the
	// start point's distance inside it. The line meets the edge at t = q / p, with t running from
	// 0 at the start to 1 at the end.
	const float p[4] = {-dx, dx, -dy, dy};
	// The right and bottom limits are one less than the clip because the last pixel that may be
	// drawn lies just before the exclusive edge.
	const float q[4] = {ax - static_cast<float>(m_Clip[0]), static_cast<float>(m_Clip[2] - 1) - ax,
		ay - static_cast<float>(m_Clip[1]), static_cast<float>(m_Clip[3] - 1) - ay};
	if (m_Clip[2] <= m_Clip[0] || m_Clip[3] <= m_Clip[1])
		return;
	for (int i = 0; i < 4; ++i)
	{
		// The line runs parallel to this edge, so dividing would be by zero. It is either wholly
		// outside, and dropped, or not limited by this edge.
		if (p[i] == 0.0f)
		{
			if (q[i] < 0.0f)
				return;
			continue;
		}
		// A negative p means the line enters across this edge and raises lo; a positive one means
		// it leaves and lowers hi. For a clip of 0 to 100 and a line from x -50 to 50, the left
		// edge gives -50 / -100 = 0.5 and the right edge 149 / 100, so lo is 0.5, hi stays 1, and
		// x 0 to 50 is recorded.
		float t = q[i] / p[i];
		if (p[i] < 0.0f)
			lo = std::max(lo, t);
		else
			hi = std::min(hi, t);
		if (lo > hi)
			return;
	}
	Add(RECORD_LINE, static_cast<int>(ax + lo * dx), static_cast<int>(ay + lo * dy), static_cast<int>(ax + hi * dx),
		static_cast<int>(ay + hi * dy), nullptr);
}

void CHostVGuiSurface::DrawTexturedRect(int x0, int y0, int x1, int y1)
{
	// The placeholder keeps a draw without a selected texture visible in the journal. It is static
	// because the name is passed on by pointer.
	static const std::string kNone = "(none)";
	const std::string *name = &kNone;
	if (m_Texture >= 0 && m_Texture < static_cast<int>(m_Textures.size()))
		name = &m_Textures[m_Texture].m_Name;
	AddClippedRect(RECORD_TEXTURE, x0, y0, x1, y1, name);
}

bool CHostVGuiSurface::ShouldPaintChildPanel(vgui::EnginePanel child)
{
	// Popups are painted after the tree, from the root.
	return !m_System.IsPopup(child);
}

void CHostVGuiSurface::CreatePopup(vgui::EnginePanel panel, bool minimised, bool showTaskbarIcon, bool secondFlag,
	bool mouseInput, bool keyboardInput)
{
	m_System.MakePopup(panel);
	m_System.SetMouseInputEnabled(panel, mouseInput);
	m_System.SetKeyBoardInputEnabled(panel, keyboardInput);
}

void CHostVGuiSurface::MovePopupToFront(vgui::EnginePanel panel)
{
	m_System.MovePopupToFront(panel);
}

int CHostVGuiSurface::GetPopupCount()
{
	return static_cast<int>(m_System.Popups().size());
}

vgui::EnginePanel CHostVGuiSurface::GetPopup(int index)
{
	const std::vector<vgui::EnginePanel> &popups = m_System.Popups();
	// An index outside the list answers 0, the value for no panel.
	return index >= 0 && index < static_cast<int>(popups.size()) ? popups[static_cast<size_t>(index)] : 0;
}

bool CHostVGuiSurface::PopupTakesMouse()
{
	for (vgui::EnginePanel popup : m_System.Popups())
	{
		if (!m_System.IsMouseInputEnabled(popup))
			continue;
		bool shown = true;
		// The walk goes up through the parents and stops at the first hidden one, since a popup
		// under a hidden panel is not on screen even if it is itself visible.
		for (vgui::EnginePanel up = popup; up && shown; up = m_System.GetParent(up))
			shown = m_System.IsVisible(up);
		if (shown)
			return true;
	}
	return false;
}

void CHostVGuiSurface::SolveTraverse(vgui::EnginePanel panel, bool forceApplySchemeSettings)
{
	m_System.SolvePanel(panel);
}

void CHostVGuiSurface::EndFrame()
{
	int x, y;
	m_System.Services().GetCursorPos(x, y);
	// This goes straight to PushRecord, as Add would drop it with no panel being painted. The
	// cursor code travels in the m_X1 slot, which FormatJournal prints third.
	PushRecord(RECORD_CURSOR, x, y, m_Cursor, y, Color(), std::string_view());
}

std::string CHostVGuiSurface::FormatJournal() const
{
	std::string out;
	char line[512];
	snprintf(line, sizeof(line), "%d draw records\n", static_cast<int>(m_Journal.size()));
	out += line;
	// The names are indexed by m_Kind, so their order must match RecordKind; a new kind needs its
	// name at the same place.
	static const char *const kNames[] = {"fill", "outline", "line", "texture", "cursor", "char", "polygon"};
	for (const DrawRecord &rec : m_Journal)
	{
		const Color &c = rec.m_Color;
		if (rec.m_Kind == RECORD_CURSOR)
			snprintf(line, sizeof(line), "cursor %d %d %d\n", rec.m_X0, rec.m_Y0, rec.m_X1);
		else if (rec.m_Kind == RECORD_CHAR)
			snprintf(line, sizeof(line), "char %d %d %d %d %d %d %d %d %s\n", rec.m_X0, rec.m_Y0, rec.m_X1, rec.m_Y1,
				c.r(), c.g(), c.b(), c.a(), rec.m_Texture.c_str());
		else if (rec.m_Kind == RECORD_POLYGON)
		{
			// A polygon's corner count varies, so its line is written in pieces: the head without
			// a newline, then one piece for each corner.
			snprintf(line, sizeof(line), "polygon %s %d %d %d %d %d %d %d %d", rec.m_Texture.c_str(), rec.m_X0,
				rec.m_Y0, rec.m_X1, rec.m_Y1, c.r(), c.g(), c.b(), c.a());
			out += line;
			for (const vgui::SurfaceVertex &v : rec.m_Polygon)
			{
				snprintf(line, sizeof(line), " (%g %g %g %g)", v.m_X, v.m_Y, v.m_S, v.m_T);
				out += line;
			}
			// The head and corners are already in the output, so the buffer is left with just the
			// newline for the shared append at the end of the loop.
			line[0] = '\n';
			line[1] = '\0';
		}
		else if (rec.m_Kind == RECORD_TEXTURE && IsWholeTexture(rec))
			snprintf(line, sizeof(line), "texture %s %d %d %d %d %d %d %d %d\n", rec.m_Texture.c_str(), rec.m_X0,
				rec.m_Y0, rec.m_X1, rec.m_Y1, c.r(), c.g(), c.b(), c.a());
		else if (rec.m_Kind == RECORD_TEXTURE)
			snprintf(line, sizeof(line), "texture %s %d %d %d %d %d %d %d %d %g %g %g %g\n", rec.m_Texture.c_str(),
				rec.m_X0, rec.m_Y0, rec.m_X1, rec.m_Y1, c.r(), c.g(), c.b(), c.a(), rec.m_S0, rec.m_T0, rec.m_S1,
				rec.m_T1);
		else
			snprintf(line, sizeof(line), "%s %d %d %d %d %d %d %d %d\n", kNames[rec.m_Kind], rec.m_X0, rec.m_Y0,
				rec.m_X1, rec.m_Y1, c.r(), c.g(), c.b(), c.a());
		out += line;
	}
	return out;
}

int CHostVGuiSurface::GetFontTall(vgui::FontId font)
{
	return m_System.Services().FontTall(font);
}

const CHostGlyph *CHostVGuiSurface::GlyphOf(vgui::FontId font, int character)
{
	return m_System.Services().Fonts().Glyph(font, character);
}

void CHostVGuiSurface::GetCharABCwide(vgui::FontId font, int character, int &a, int &b, int &c)
{
	// A character without a glyph gets three zeros, and so a width of 0.
	a = b = c = 0;
	if (const CHostGlyph *glyph = GlyphOf(font, character))
	{
		a = glyph->m_A;
		b = glyph->m_B;
		c = glyph->m_C;
	}
}

int CHostVGuiSurface::GetCharacterWidth(vgui::FontId font, int character)
{
	int a, b, c;
	GetCharABCwide(font, character, a, b, c);
	// This is the same sum by which DrawUnicodeChar moves the pen, so text measured here takes up
	// the same room when drawn.
	return a + b + c;
}

void CHostVGuiSurface::DrawUnicodeChar(wchar character)
{
	const CHostGlyph *glyph = GlyphOf(m_TextFont, character);
	if (!glyph)
		return;
	const int tall = GetFontTall(m_TextFont);
	const int x0 = m_TextX + glyph->m_A;
	const int b = glyph->m_B;
	// The pen moves before the checks that may end the call, so characters that are blank, clipped
	// or drawn with no panel still take their room. With the pen at 10 and widths a 1, b 6, c 2,
	// the cell spans 11 to 17 and the pen ends at 19.
	m_TextX += glyph->m_A + glyph->m_B + glyph->m_C;
	if (!m_PaintPanel || tall <= 0 || b <= 0)
		return;
	int sx0 = std::max(m_OriginX + x0, m_Clip[0]);
	int sy0 = std::max(m_OriginY + m_TextY, m_Clip[1]);
	int sx1 = std::min(m_OriginX + x0 + b, m_Clip[2]);
	int sy1 = std::min(m_OriginY + m_TextY + tall, m_Clip[3]);
	if (sx1 <= sx0 || sy1 <= sy0)
		return;
	// One 16-bit unit needs at most three bytes in UTF-8, so eight leave room for the terminator.
	char utf8[8];
	if (character < 0x80)
	{
		// ASCII is its own UTF-8.
		utf8[0] = static_cast<char>(character);
		utf8[1] = '\0';
	}
	else
	{
		const char16_t wide[2] = {character, 0};
		V_WideToUtf8Bounded(wide, utf8, sizeof(utf8));
	}
	// PushRecord is called directly because Add would use the draw colour, while text has its own.
	// The panel check Add makes was done above.
	DrawRecord &rec = PushRecord(RECORD_CHAR, sx0, sy0, sx1, sy1, WithAlphaMultiplier(m_TextColor), utf8);
	rec.m_FullX0 = m_OriginX + x0;
	rec.m_FullY0 = m_OriginY + m_TextY;
	rec.m_FullX1 = rec.m_FullX0 + b;
	rec.m_FullY1 = rec.m_FullY0 + tall;
	rec.m_Font = m_TextFont;
	rec.m_Character = character;
}

void CHostVGuiSurface::DrawTexturedSubRect(int x0, int y0, int x1, int y1, float s0, float t0, float s1, float t1)
{
	const size_t before = m_Journal.size();
	DrawTexturedRect(x0, y0, x1, y1);
	// When the rectangle was dropped, the last record belongs to another draw and must not receive
	// these texture coordinates.
	if (m_Journal.size() == before)
		return;
	// Coordinates that are no numbers map nothing.
	if (!std::isfinite(s0) || !std::isfinite(t0) || !std::isfinite(s1) || !std::isfinite(t1))
		s0 = t0 = s1 = t1 = 0.0f;
	DrawRecord &rec = m_Journal.back();
	// The coordinates are stored as given, not adjusted for clipping, because they belong to the
	// record's full rectangle.
	rec.m_S0 = s0;
	rec.m_T0 = t0;
	rec.m_S1 = s1;
	rec.m_T1 = t1;
}

void CHostVGuiSurface::DrawTexturedPolygon(int count, const vgui::SurfaceVertex *vertices)
{
	// Fewer than three corners enclose no area, and eight is the size of the local corner array.
	if (!vertices || count < 3 || count > 8)
		return;
	// Bounds in screen space; far corners are held to a range the rasteriser's
	// floats still resolve.
	constexpr float kFar = 1.0e6f;
	float minX = kFar, minY = kFar, maxX = -kFar, maxY = -kFar;
	vgui::SurfaceVertex corners[8];
	for (int i = 0; i < count; ++i)
	{
		const vgui::SurfaceVertex &v = vertices[i];
		// One bad corner drops the whole polygon. Testing for finite values and range here also
		// keeps the later casts to int meaningful.
		if (!std::isfinite(v.m_X) || !std::isfinite(v.m_Y) || !std::isfinite(v.m_S) || !std::isfinite(v.m_T) ||
			std::fabs(v.m_X) > kFar || std::fabs(v.m_Y) > kFar)
			return;
		corners[i] = {v.m_X + static_cast<float>(m_OriginX), v.m_Y + static_cast<float>(m_OriginY), v.m_S, v.m_T};
		minX = std::min(minX, corners[i].m_X);
		minY = std::min(minY, corners[i].m_Y);
		maxX = std::max(maxX, corners[i].m_X);
		maxY = std::max(maxY, corners[i].m_Y);
	}
	// The bounds are rounded outwards so that partly covered pixels stay inside: 10.3 to 20.6
	// becomes 10 to 21.
	const int sx0 = std::max(static_cast<int>(std::floor(minX)), m_Clip[0]);
	const int sy0 = std::max(static_cast<int>(std::floor(minY)), m_Clip[1]);
	const int sx1 = std::min(static_cast<int>(std::ceil(maxX)), m_Clip[2]);
	const int sy1 = std::min(static_cast<int>(std::ceil(maxY)), m_Clip[3]);
	if (sx1 <= sx0 || sy1 <= sy0)
		return;
	static const std::string kNone = "(none)";
	const std::string *name = &kNone;
	if (m_Texture >= 0 && m_Texture < static_cast<int>(m_Textures.size()))
		name = &m_Textures[m_Texture].m_Name;
	const size_t before = m_Journal.size();
	Add(RECORD_POLYGON, sx0, sy0, sx1, sy1, name);
	if (m_Journal.size() == before)
		return;
	std::vector<vgui::SurfaceVertex> &polygon = m_Journal.back().m_Polygon;
	if (!m_SparePolygons.empty())
	{
		// The new record's list is still empty, so a spare list can replace it. The assign below
		// overwrites its old corners and reuses its storage.
		polygon = std::move(m_SparePolygons.back());
		m_SparePolygons.pop_back();
	}
	polygon.assign(corners, corners + count);
}

bool CHostVGuiSurface::DrawGetCharRenderInfo(wchar character, vgui::CharRenderInfo &info)
{
	// Clearing first means a failed call leaves none of the caller's earlier character behind.
	info = vgui::CharRenderInfo{};
	const CHostGlyph *glyph = GlyphOf(m_TextFont, character);
	const int tall = GetFontTall(m_TextFont);
	if (!glyph || tall <= 0)
		return false;
	const int64 x0 = static_cast<int64>(m_OriginX) + m_TextX + glyph->m_A;
	const int64 y0 = static_cast<int64>(m_OriginY) + m_TextY;
	// As in DrawUnicodeChar, the pen moves on, but here whether or not a panel is being painted;
	// the sum is held to the int range.
	m_TextX = ScreenSum(m_TextX, glyph->m_A + glyph->m_B + glyph->m_C);
	info.m_Font = m_TextFont;
	info.m_Character = character;
	// The alpha multiplier is applied now and travels with the info. DrawRenderCharFromInfo uses
	// the colour as it stands, so the multiplier is not applied twice.
	info.m_Color = WithAlphaMultiplier(m_TextColor);
	// The two vertices are the cell's top left and bottom right corners in screen space, with
	// texture coordinates from 0 to 1. They are not clipped, as the caller may move them before
	// drawing.
	info.m_Verts[0] = {static_cast<float>(x0), static_cast<float>(y0), 0.0f, 0.0f};
	info.m_Verts[1] = {static_cast<float>(x0 + glyph->m_B), static_cast<float>(y0 + tall), 1.0f, 1.0f};
	info.m_bValid = true;
	return true;
}

void CHostVGuiSurface::DrawRenderCharFromInfo(const vgui::CharRenderInfo &info)
{
	const CHostGlyph *glyph = info.m_bValid ? GlyphOf(info.m_Font, info.m_Character) : nullptr;
	const int tall = GetFontTall(info.m_Font);
	const vgui::CharRenderInfo::Vertex &top = info.m_Verts[0];
	const vgui::CharRenderInfo::Vertex &bottom = info.m_Verts[1];
	if (!m_PaintPanel || !glyph || tall <= 0 || glyph->m_B <= 0)
		return;
	// The band is the share of the glyph's height still shown. For a 20-pixel cell at y 100 cut to
	// its lower half, y runs from 110 to 120 and t from 0.5 to 1, so band is 0.5 and height 10.
	// The cell's top is then 110 - 0.5 * 10 / 0.5 = 100.
	const float band = bottom.m_T - top.m_T;
	const float height = bottom.m_Y - top.m_Y;
	// The negated comparisons also reject values that are not numbers, which a plain "<= 0" would
	// let through. The limit of 1.0e8 keeps the positions within int range when they are cast.
	if (!(band > 0.0f) || !(height > 0.0f) || !std::isfinite(top.m_X) || !std::isfinite(top.m_Y) ||
		!std::isfinite(bottom.m_Y) || std::fabs(top.m_X) > 1.0e8f || std::fabs(top.m_Y) > 1.0e8f ||
		std::fabs(bottom.m_Y) > 1.0e8f)
		return;
	// The whole cell the band was cut from: the glyph maps onto it.
	const int cellTop = static_cast<int>(std::floor(top.m_Y - top.m_T * height / band + 0.5f));
	// Horizontally only the first vertex counts: the width is the glyph's own, so moving the
	// second vertex sideways changes nothing.
	const int x0 = static_cast<int>(std::floor(top.m_X));
	const int sx0 = std::max(x0, m_Clip[0]);
	const int sy0 = std::max(static_cast<int>(std::floor(top.m_Y + 0.5f)), m_Clip[1]);
	const int sx1 = std::min(x0 + glyph->m_B, m_Clip[2]);
	const int sy1 = std::min(static_cast<int>(std::floor(bottom.m_Y + 0.5f)), m_Clip[3]);
	if (sx1 <= sx0 || sy1 <= sy0)
		return;
	const char16_t wide[2] = {info.m_Character, 0};
	char utf8[8];
	V_WideToUtf8Bounded(wide, utf8, sizeof(utf8));
	DrawRecord &rec = PushRecord(RECORD_CHAR, sx0, sy0, sx1, sy1, info.m_Color, utf8);
	rec.m_FullX0 = x0;
	// The full rectangle is the whole cell and not the band, so the glyph keeps its scale while
	// the record's own rectangle limits the rows shown.
	rec.m_FullY0 = cellTop;
	rec.m_FullX1 = x0 + glyph->m_B;
	rec.m_FullY1 = cellTop + tall;
	rec.m_Font = info.m_Font;
	rec.m_Character = info.m_Character;
}

void CHostVGuiSurface::DrawPrintText(const wchar *text, int length)
{
	// Printing ends at the length or at a terminating zero, whichever comes first; a null text
	// prints nothing.
	for (int i = 0; text && i < length && text[i]; ++i)
		DrawUnicodeChar(text[i]);
}

void CHostVGuiSurface::DrawPolyLine(int *x, int *y, int count)
{
	// Each point is joined to the next and the figure is not closed: four points give three lines.
	for (int i = 0; x && y && i + 1 < count; ++i)
		DrawLine(x[i], y[i], x[i + 1], y[i + 1]);
}

void CHostVGuiSurface::PlaySound(const char *fileName)
{
	m_System.Services().RecordRequest("sound", fileName);
}

CHostVGuiSurface::WindowState &CHostVGuiSurface::WindowOf(vgui::EnginePanel panel)
{
	for (auto &[owner, state] : m_Windows)
	{
		if (owner == panel)
			return state;
	}
	// The first change to a panel's window creates its state. The reference returned lasts only
	// until m_Windows next grows or loses an entry.
	m_Windows.emplace_back(panel, WindowState());
	return m_Windows.back().second;
}

const CHostVGuiSurface::WindowState *CHostVGuiSurface::FindWindow(vgui::EnginePanel panel) const
{
	for (const auto &[owner, state] : m_Windows)
	{
		if (owner == panel)
			return &state;
	}
	return nullptr;
}

void CHostVGuiSurface::ForgetWindow(vgui::EnginePanel panel)
{
	std::erase_if(m_Windows, [panel](const auto &window) { return window.first == panel; });
}

void CHostVGuiSurface::SetTitle(vgui::EnginePanel panel, const wchar *title)
{
	if (!panel)
		return;
	char utf8[512];
	m_System.Services().ConvertUnicodeToANSI(title ? title : u"", utf8, sizeof(utf8));
	WindowOf(panel).m_Title = utf8;
}

void CHostVGuiSurface::SetMinimized(vgui::EnginePanel panel, bool state)
{
	if (panel)
		WindowOf(panel).m_bMinimized = state;
}

bool CHostVGuiSurface::IsMinimized(vgui::EnginePanel panel)
{
	// FindWindow is used rather than WindowOf so that merely asking does not create a state; a
	// panel without one is not minimised.
	const WindowState *window = FindWindow(panel);
	return window && window->m_bMinimized;
}

void CHostVGuiSurface::FlashWindow(vgui::EnginePanel panel, bool state)
{
	if (!panel)
		return;
	WindowState &window = WindowOf(panel);
	window.m_bFlashing = state;
	// Only requests to start flashing are counted, and a repeated request counts again.
	if (state)
		++window.m_Flashes;
}

void CHostVGuiSurface::MovePopupToBack(vgui::EnginePanel panel)
{
	m_System.MovePopupToBack(panel);
}

void CHostVGuiSurface::SetPanelVisible(vgui::EnginePanel panel, bool state)
{
	m_System.SetVisible(panel, state);
}

void CHostVGuiSurface::GetWorkspaceBounds(int &x, int &y, int &wide, int &tall)
{
	if (m_bWorkspaceSet)
	{
		x = m_Workspace[0];
		y = m_Workspace[1];
		wide = m_Workspace[2];
		tall = m_Workspace[3];
		return;
	}
	x = y = 0;
	wide = m_ScreenWide;
	tall = m_ScreenTall;
}

void CHostVGuiSurface::SetWorkspaceBounds(int x, int y, int wide, int tall)
{
	m_bWorkspaceSet = true;
	m_Workspace[0] = x;
	m_Workspace[1] = y;
	m_Workspace[2] = wide;
	m_Workspace[3] = tall;
}

bool CHostVGuiSurface::SupportsFeature(int feature)
{
	return feature >= 0 && feature < 8 && m_Features[feature];
}

bool CHostVGuiSurface::SetFeature(int feature, bool state)
{
	if (feature != 3 && feature != 5 && feature != 7)
		return false;
	m_Features[feature] = state;
	return true;
}

void CHostVGuiSurface::DrawPanelIn3DSpace(vgui::EnginePanel panel, const float *panelToWorld, int pixelsWide,
	int pixelsHigh, float worldWidth, float worldHeight)
{
	if (!m_Panel3DDrawer || !panel || !panelToWorld || pixelsWide <= 0 || pixelsHigh <= 0 ||
		pixelsWide > MAX_3D_PANEL_SIDE || pixelsHigh > MAX_3D_PANEL_SIDE)
		return;
	// The panel paints into a journal of its own: the frame's records wait.
	std::vector<DrawRecord> frame;
	// Swapping sets the frame's records aside without copying them and leaves an empty journal for
	// the panel.
	frame.swap(m_Journal);
	m_System.PaintTraverse(panel, true, true);
	// The pixels start at zero, so places the panel does not draw on stay fully transparent.
	std::vector<uint8> rgba(static_cast<size_t>(pixelsWide) * static_cast<size_t>(pixelsHigh) * 4, 0);
	// DrawJournal reads m_Journal, so it must run before the frame's records are swapped back. The
	// panel's own records are then freed with the local vector.
	DrawJournal(rgba.data(), pixelsWide, pixelsHigh);
	m_Journal.swap(frame);
	m_Panel3DDrawer(rgba.data(), pixelsWide, pixelsHigh, panelToWorld, worldWidth, worldHeight);
}

// HTML windows and kept pixels.

CHostVGuiSurface::~CHostVGuiSurface()
{
	// The surface owns the windows it created and deletes those still open.
	for (CHostHTMLWindow *window : m_HTMLWindows)
		delete window;
}

vgui::IHTMLWindow *CHostVGuiSurface::CreateHTMLWindow(vgui::IHTMLEvents *events, vgui::EnginePanel panel)
{
	// A window takes the lowest number no live window has, and so the page
	// texture a deleted window left under that name: views opened and closed
	// again and again reuse a few textures instead of adding one each time.
	CHostHTMLWindow *window = new CHostHTMLWindow(m_System, events, panel, m_NextHTMLWindow);
	// The window is listed before the search so that its own number counts as taken and the loop
	// moves past it.
	m_HTMLWindows.push_back(window);
	auto taken = [this](int number) {
		return std::any_of(m_HTMLWindows.begin(), m_HTMLWindows.end(),
			[number](const CHostHTMLWindow *live) { return live->Number() == number; });
	};
	while (taken(m_NextHTMLWindow))
		++m_NextHTMLWindow;
	return window;
}

void CHostVGuiSurface::PaintHTMLWindow(vgui::IHTMLWindow *window)
{
	for (CHostHTMLWindow *known : m_HTMLWindows)
	{
		// The pointer is only compared, and painting goes through the surface's own entry, so a
		// window already deleted is ignored without being touched.
		if (known == window)
			known->Paint();
	}
}

void CHostVGuiSurface::DeleteHTMLWindow(vgui::IHTMLWindow *window)
{
	auto it = std::find(m_HTMLWindows.begin(), m_HTMLWindows.end(), window);
	if (it == m_HTMLWindows.end())
		return;
	CHostHTMLWindow *known = *it;
	m_HTMLWindows.erase(it);
	// This keeps m_NextHTMLWindow at the lowest free number. With windows 1, 2 and 3 open it is 4;
	// deleting 2 brings it back to 2, and the next window takes 2 and moves it past 3 to 4. The
	// number must be read before the window is deleted.
	m_NextHTMLWindow = std::min(m_NextHTMLWindow, known->Number());
	delete known;
}

CHostHTMLWindow *CHostVGuiSurface::HTMLWindowOf(vgui::EnginePanel panel)
{
	for (CHostHTMLWindow *window : m_HTMLWindows)
	{
		if (window->Panel() == panel)
			return window;
	}
	return nullptr;
}

vgui::FontId CHostVGuiSurface::HTMLFont(const char *face, int tall, int weight)
{
	// Weights fall into two groups, so 400 and 600 share one font for the same face and height,
	// and 700 and 900 share another.
	const bool bold = weight >= 700;
	const std::string key = std::string(face ? face : "") + "|" + std::to_string(tall) + (bold ? "|b" : "|n");
	auto found = m_HTMLFonts.find(key);
	if (found != m_HTMLFonts.end())
		return found->second;
	const vgui::FontId font = m_System.Services().Fonts().Add(face, tall, bold ? 700 : 400);
	m_HTMLFonts.emplace(key, font);
	return font;
}

uint8 *CHostVGuiSurface::ProvideTexturePixels(const std::string &name, int wide, int tall)
{
	if (wide <= 0 || tall <= 0)
	{
		// An empty size also drops any pixels kept under the name, so the texture source is asked
		// for it again.
		m_TexturePixels.erase(name);
		return nullptr;
	}
	Pixels &pixels = m_TexturePixels[name];
	pixels.m_Wide = wide;
	pixels.m_Tall = tall;
	// Bytes that fit the new size are kept as they were and only added ones are zero, so a caller
	// has to redraw after a change of size. The pointer returned is good until the name is given a
	// larger size or released.
	pixels.m_Data.resize(static_cast<size_t>(wide) * static_cast<size_t>(tall) * 4);
	return pixels.m_Data.data();
}

void CHostVGuiSurface::ReleaseTexturePixels(const std::string &name)
{
	m_TexturePixels.erase(name);
}

const uint8 *CHostVGuiSurface::KeptPixels(const std::string &name, int &wide, int &tall) const
{
	// The size outputs are left alone when the name has no kept pixels; DrawGetTextureSize counts
	// on this after setting them to 0.
	auto found = m_TexturePixels.find(name);
	if (found == m_TexturePixels.end())
		return nullptr;
	wide = found->second.m_Wide;
	tall = found->second.m_Tall;
	return found->second.m_Data.data();
}
