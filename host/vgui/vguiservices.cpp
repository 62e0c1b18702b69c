/*
 * Holds what panels look up by name (schemes, images, localized texts, user records, registry
 * integers) and the desktop state they share, such as focus, keys, clipboard and input language.
 * Scheme and token files take the same path: read whole, parsed as KeyValues, copied into vectors,
 * and the parsed tree destroyed. A scheme id is its position plus one and a token index is its
 * position, so reloading updates entries in place. The services own the schemes, images and user
 * records they create and free them in the destructor.
 */
#include "host/vgui/vguiservices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/ifilesystem.h"
#include "host/core/journal.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

// The first entry of the name wins. LoadScheme appends BaseSettings after Colors, so a name
// present in both gives the colour from Colors.
Color CHostScheme::GetColor(const char *name, Color defaultColor)
{
	if (!name)
		return defaultColor;
	for (const NamedColor &entry : m_Colors)
	{
		if (V_CompareNoCase(entry.m_Name.c_str(), name) == 0)
			return entry.m_Color;
	}
	return defaultColor;
}

// The same font is returned whether or not proportional is set; 0 means that the scheme has no
// font of that name.
vgui::FontId CHostScheme::GetFont(const char *name, bool proportional)
{
	if (!name)
		return 0;
	for (const NamedFont &font : m_Fonts)
	{
		if (V_CompareNoCase(font.m_Name.c_str(), name) == 0)
			return font.m_Font;
	}
	return 0;
}

// The reverse of GetFont. When several names share a font the first one loaded is reported, and an
// unknown font gives an empty text, not null.
const char *CHostScheme::GetFontName(vgui::FontId font)
{
	for (const NamedFont &named : m_Fonts)
	{
		if (named.m_Font == font)
			return named.m_Name.c_str();
	}
	return "";
}

CHostScheme::~CHostScheme()
{
	for (CHostBorder *border : m_Borders)
		delete border;
}

// Finds a border whether it is defined or not. ReadBorder depends on that to refill one that a
// reload switched off, while HasBorder and GetBorder also demand m_bDefined.
CHostBorder *CHostScheme::FindBorder(const char *name) const
{
	for (CHostBorder *border : m_Borders)
	{
		if (name && V_CompareNoCase(border->GetName(), name) == 0)
			return border;
	}
	return nullptr;
}

bool CHostScheme::HasBorder(const char *name) const
{
	const CHostBorder *border = FindBorder(name);
	return border && border->m_bDefined;
}

// The returned object lives as long as its scheme, even through reloads. If a reload no longer
// defines it, painting through an old pointer draws nothing.
vgui::IBorder *CHostScheme::GetBorder(const char *name)
{
	CHostBorder *border = FindBorder(name);
	return border && border->m_bDefined ? border : nullptr;
}

// Gives a BaseSettings value as it was written, so a setting that refers to a colour yields the
// colour's name here and the colour itself through GetColor.
const char *CHostScheme::GetResourceString(const char *name)
{
	for (const auto &[key, value] : m_Strings)
	{
		if (name && V_CompareNoCase(key.c_str(), name) == 0)
			return value.c_str();
	}
	return "";
}

bool CHostScheme::HasNamedColor(const char *name) const
{
	for (const NamedColor &named : m_Colors)
	{
		if (V_CompareNoCase(named.m_Name.c_str(), name) == 0)
			return true;
	}
	return false;
}

void CHostBorder::GetInset(int &left, int &top, int &right, int &bottom)
{
	left = m_Inset[0];
	top = m_Inset[1];
	right = m_Inset[2];
	bottom = m_Inset[3];
}

void CHostBorder::Paint(vgui::EnginePanel panel)
{
	if (!m_bDefined || !m_pSurface || !m_pPanels || !panel)
		return;
	int wide, tall;
	m_pPanels->GetSize(panel, wide, tall);
	// The rectangle starts at 0,0 and not at the panel's position, so the surface must already be
	// drawing relative to this panel.
	PaintRect(0, 0, wide, tall);
}

// Each side is a stack of one-pixel lines from the edge inwards, the first listed being the
// outermost. Where sides meet at a corner, the one drawn later covers the earlier one.
void CHostBorder::PaintRect(int x0, int y0, int x1, int y1)
{
	if (!m_bDefined || !m_pSurface)
		return;
	for (int side = 0; side < SIDE_COUNT; ++side)
	{
		for (size_t i = 0; i < m_Sides[side].size(); ++i)
		{
			const Line &line = m_Sides[side][i];
			const int in = static_cast<int>(i);
			m_pSurface->DrawSetColor(line.m_Color);
			switch (side)
			{
			case SIDE_LEFT:
				// For the rectangle 0,0 to 100,20, the second left line (in = 1) with start 1 and
				// end 2 fills x 1 to 2 and y 1 to 18. The matching right line fills x 98 to 99.
				m_pSurface->DrawFilledRect(x0 + in, y0 + line.m_Start, x0 + in + 1, y1 - line.m_End);
				break;
			case SIDE_RIGHT:
				m_pSurface->DrawFilledRect(x1 - 1 - in, y0 + line.m_Start, x1 - in, y1 - line.m_End);
				break;
			case SIDE_TOP:
				m_pSurface->DrawFilledRect(x0 + line.m_Start, y0 + in, x1 - line.m_End, y0 + in + 1);
				break;
			default:
				m_pSurface->DrawFilledRect(x0 + line.m_Start, y1 - 1 - in, x1 - line.m_End, y1 - in);
				break;
			}
		}
	}
}

CHostVGuiServices::CHostVGuiServices()
{
	// Takes id 1, so there is a scheme from the start. Loading a scheme named "Default" later
	// refills this one.
	m_Schemes.push_back(new CHostScheme("Default"));
}

CHostVGuiServices::~CHostVGuiServices()
{
	for (CHostScheme *scheme : m_Schemes)
		delete scheme;
	// KeyValues are released through Destroy(), not with delete like the other objects here.
	for (UserConfig &config : m_UserConfigs)
		config.m_pData->Destroy();
	for (NamedImage &image : m_Images)
		delete image.m_pImage;
}

namespace
{
// Four integers 0..255 separated by blanks, and nothing else.
bool ParseColor(const char *text, Color &out)
{
	int v[4];
	int used = 0;
	// %n stores the characters consumed without adding to the result, so success is 4. The blank
	// before it skips trailing blanks, and text[used] must then be the end: "255 0 0 255 " passes
	// and "255 0 0 255 1" fails.
	if (sscanf(text, " %d %d %d %d %n", &v[0], &v[1], &v[2], &v[3], &used) != 4 || text[used] != '\0')
		return false;
	for (int c : v)
	{
		if (c < 0 || c > 255)
			return false;
	}
	out = Color(v[0], v[1], v[2], v[3]);
	return true;
}
} // namespace

// Creates the named scheme or refills it, and returns its id or 0 for bad input. The text is
// parsed before old contents are cleared, so a text that is not a scheme leaves the loaded one
// untouched. A refilled scheme keeps both its id and its object, so callers may hold on to either.
vgui::SchemeId CHostVGuiServices::LoadScheme(const char *name, const char *text)
{
	if (!name || !*name || !text)
		return 0;
	KeyValues *data = new KeyValues("Scheme");
	if (!data->LoadFromText(name, text) || V_CompareNoCase(data->GetKeyNameText(), "Scheme") != 0)
	{
		Warning("vgui: scheme %s: not a scheme\n", name);
		data->Destroy();
		return 0;
	}
	vgui::SchemeId id = GetScheme(name);
	CHostScheme *scheme;
	if (id)
	{
		scheme = m_Schemes[id - 1];
		scheme->m_Colors.clear();
		scheme->m_Fonts.clear();
		scheme->m_Strings.clear();
		// Borders are switched off rather than deleted because GetBorder has handed out pointers
		// to them. ReadBorder switches on those the new text still contains.
		for (CHostBorder *border : scheme->m_Borders)
			border->m_bDefined = false;
	}
	else
	{
		scheme = new CHostScheme(name);
		m_Schemes.push_back(scheme);
		id = static_cast<vgui::SchemeId>(m_Schemes.size());
	}
	// Named colours first, then the settings that may refer to them.
	const char *const sections[] = {"Colors", "BaseSettings"};
	for (const char *section : sections)
	{
		KeyValues *block = data->LookupKey(section);
		// Comparing pointers is enough here, because section is read from this same array.
		const bool settings = section == sections[1];
		for (KeyValues *entry = block ? block->FirstValueChild() : nullptr; entry; entry = entry->NextValueSibling())
		{
			const char *value = entry->ReadString();
			if (settings)
			{
				// Each setting is kept as text before it is tried as a colour, so one with the
				// value "Blue" can end up in both m_Strings and m_Colors.
				scheme->m_Strings.emplace_back(entry->GetKeyNameText(), value);
				// A setting of one word that names no colour is a plain
				// setting (a size, a font name), not a bad colour.
				if (!strchr(value, ' ') && !scheme->HasNamedColor(value))
					continue;
			}
			Color color;
			// Colours are appended as they are read, so a value may name only a colour that comes
			// earlier. A bad one is warned about and skipped, and the rest of the scheme still
			// loads.
			if (SchemeColor(*scheme, value, color))
				scheme->m_Colors.push_back({entry->GetKeyNameText(), color});
		}
	}
	if (KeyValues *fonts = data->LookupKey("Fonts"))
	{
		for (KeyValues *font = fonts->FirstChild(); font; font = font->NextSibling())
		{
			KeyValues *first = font->FirstBlockChild();
			// The font's own value wins, then that of its first sub-block, then the fixed default:
			// tall 12 in the font and 20 in the sub-block gives 12, and neither gives 16. Further
			// sub-blocks are not read.
			int tall = font->ReadInt("tall", first ? first->ReadInt("tall", 16) : 16);
			const char *face = font->ReadString("name", first ? first->ReadString("name", "") : "");
			const int weight = font->ReadInt("weight", first ? first->ReadInt("weight", 0) : 0);
			const bool italic = font->ReadInt("italic", first ? first->ReadInt("italic", 0) : 0) != 0;
			// The Marlett symbol fonts are known by their scheme names too.
			if (!*face)
				face = font->GetKeyNameText();
			// Two tables are involved: the services' m_Fonts hands out the id, and the scheme's
			// m_Fonts maps the name to it. A reload clears only the scheme's.
			scheme->m_Fonts.push_back({font->GetKeyNameText(), m_Fonts.Add(face, tall, weight, italic)});
		}
	}
	// Borders are read last because their lines may name any colour gathered above.
	if (KeyValues *borders = data->LookupKey("Borders"))
	{
		for (KeyValues *border = borders->FirstChild(); border; border = border->NextSibling())
			ReadBorder(*scheme, border);
	}
	data->Destroy();
	return id;
}

// Tries four numbers first, then a colour name already in the scheme. On failure it warns and
// leaves color as it was, so callers must test the result.
bool CHostVGuiServices::SchemeColor(const CHostScheme &scheme, const char *value, Color &color)
{
	if (ParseColor(value, color))
		return true;
	for (const CHostScheme::NamedColor &named : scheme.m_Colors)
	{
		if (V_CompareNoCase(named.m_Name.c_str(), value) == 0)
		{
			color = named.m_Color;
			return true;
		}
	}
	Warning("vgui: scheme %s: bad colour %s\n", scheme.Name().c_str(), value);
	return false;
}

void CHostVGuiServices::ReadBorder(CHostScheme &scheme, KeyValues *block)
{
	// Reusing the existing object keeps pointers from GetBorder good across a reload.
	CHostBorder *border = scheme.FindBorder(block->GetKeyNameText());
	if (!border)
	{
		border = new CHostBorder(block->GetKeyNameText(), m_pSurface, m_pPanels);
		scheme.m_Borders.push_back(border);
	}
	border->m_bDefined = true;
	int inset[4] = {0, 0, 0, 0};
	// sscanf stops at the first value it cannot read and the others keep their zeros: "4 2" gives
	// left 4, top 2, right 0 and bottom 0.
	sscanf(block->ReadString("inset", ""), "%d %d %d %d", &inset[0], &inset[1], &inset[2], &inset[3]);
	for (int i = 0; i < 4; ++i)
		border->m_Inset[i] = std::clamp(inset[i], 0, 1 << 16);
	border->m_BackgroundType = block->ReadInt("backgroundtype", 0);
	// The names must stand in the order of the SIDE_ values, since the index selects the list that
	// PaintRect draws for that side.
	static const char *const kSides[CHostBorder::SIDE_COUNT] = {"Left", "Right", "Top", "Bottom"};
	for (int side = 0; side < CHostBorder::SIDE_COUNT; ++side)
	{
		// A reused border still holds its old lines, which would otherwise be painted along with
		// the new ones.
		border->m_Sides[side].clear();
		KeyValues *lines = block->LookupKey(kSides[side]);
		for (KeyValues *line = lines ? lines->FirstBlockChild() : nullptr; line; line = line->NextBlockSibling())
		{
			Color color;
			// A line's depth is its position in the list, so when one is dropped for a bad colour
			// the next line moves one pixel outwards.
			if (!SchemeColor(scheme, line->ReadString("color", ""), color))
				continue;
			int start = 0, end = 0;
			sscanf(line->ReadString("offset", ""), "%d %d", &start, &end);
			// Offsets may be negative, which lets a line reach past the corner. The limits of
			// 65536 either way keep the sums in PaintRect well inside an int for ordinary
			// coordinates.
			border->m_Sides[side].push_back(
				{color, std::clamp(start, -(1 << 16), 1 << 16), std::clamp(end, -(1 << 16), 1 << 16)});
		}
	}
}

vgui::SchemeId CHostVGuiServices::GetScheme(const char *name)
{
	if (!name)
		return 0;
	for (size_t i = 0; i < m_Schemes.size(); ++i)
	{
		if (V_CompareNoCase(m_Schemes[i]->Name().c_str(), name) == 0)
			return static_cast<vgui::SchemeId>(i + 1);
	}
	return 0;
}

vgui::IScheme *CHostVGuiServices::GetIScheme(vgui::SchemeId scheme)
{
	// Valid ids run from 1 to the number of schemes, and 0 must be refused before the subtraction
	// below.
	if (scheme == 0 || scheme > m_Schemes.size())
		return nullptr;
	return m_Schemes[scheme - 1];
}

// Scales from a layout 480 units tall to the screen, the same for each scheme. The product is
// formed in 64 bits so that it cannot overflow before the division. With m_ScreenTall at 1080, 10
// becomes 22, the half being cut off.
int CHostVGuiServices::GetProportionalScaledValue(vgui::SchemeId scheme, int value)
{
	return static_cast<int>(static_cast<int64>(value) * m_ScreenTall / 480);
}

// Not an exact inverse, since both directions cut fractions: at 1080, 22 comes back as 9 and not
// 10. m_ScreenTall must not be zero.
int CHostVGuiServices::GetProportionalNormalizedValue(vgui::SchemeId scheme, int value)
{
	return static_cast<int>(static_cast<int64>(value) * 480 / m_ScreenTall);
}

void CHostVGuiServices::SetKeyDown(vgui::KeyCode code, bool down)
{
	// sizeof counts bytes, so this bound equals the number of keys only while an entry of
	// m_KeysDown is one byte. Codes outside it, such as the -1 of an unknown key name, are
	// ignored.
	if (code >= 0 && code < static_cast<int>(sizeof(m_KeysDown)))
		m_KeysDown[code] = down;
}

bool CHostVGuiServices::IsKeyDown(vgui::KeyCode code)
{
	return code >= 0 && code < static_cast<int>(sizeof(m_KeysDown)) && m_KeysDown[code];
}

// One leading '#' is dropped, so "#OK" and "OK" are the same token. A known token has its text
// replaced in place, which keeps its index good, but a text pointer got from Find must not be held
// across this call.
void CHostVGuiServices::AddToken(const char *token, const wchar *text)
{
	if (!token || !text)
		return;
	if (*token == '#')
		++token;
	for (Token &entry : m_Tokens)
	{
		if (V_CompareNoCase(entry.m_Name.c_str(), token) == 0)
		{
			entry.m_Text = text;
			return;
		}
	}
	m_Tokens.push_back({token, text});
}

// Name and id together select a record, so one name with ids 1 and 2 gives two records. An unknown
// pair gets a new empty record. The services keep ownership, so the caller must not destroy the
// result.
KeyValues *CHostVGuiServices::GetUserConfigFileData(const char *name, int id)
{
	if (!name)
		return nullptr;
	for (UserConfig &config : m_UserConfigs)
	{
		if (config.m_Id == id && V_CompareNoCase(config.m_Name.c_str(), name) == 0)
			return config.m_pData;
	}
	m_UserConfigs.push_back({name, id, new KeyValues(name)});
	return m_UserConfigs.back().m_pData;
}

namespace
{
// A scheme image: the surface texture "vgui/<name>", drawn at its position
// in the panel being painted, at its own size until told another.
class CHostSchemeImage final : public vgui::IImage
{
public:
	CHostSchemeImage(vgui::ISurface *surface, const std::string &texture) : m_pSurface(surface)
	{
		m_Texture = surface->TextureByName(texture.c_str());
		// The texture's own size becomes the drawn size until SetImageSize changes it.
		surface->DrawGetTextureSize(m_Texture, m_Wide, m_Tall);
	}
	void PaintImage() override
	{
		// Colour and texture are surface state used by the next rectangle, so both are set again
		// at each paint.
		m_pSurface->DrawSetColor(m_Color);
		m_pSurface->DrawSetTexture(m_Texture);
		m_pSurface->DrawTexturedRect(m_X, m_Y, m_X + m_Wide, m_Y + m_Tall);
	}
	void SetPosition(int x, int y) override
	{
		m_X = x;
		m_Y = y;
	}
	// Asks the surface for the texture's own size, which SetImageSize does not affect; CurrentSize
	// gives the size being drawn.
	void ContentSize(int &wide, int &tall) override { m_pSurface->DrawGetTextureSize(m_Texture, wide, tall); }
	void CurrentSize(int &wide, int &tall) override
	{
		wide = m_Wide;
		tall = m_Tall;
	}
	void SetImageSize(int wide, int tall) override
	{
		m_Wide = wide;
		m_Tall = tall;
	}
	void SetImageColor(Color color) override { m_Color = color; }

private:
	vgui::ISurface *m_pSurface;
	vgui::TextureId m_Texture;
	int m_X = 0, m_Y = 0, m_Wide = 0, m_Tall = 0;
	Color m_Color = Color(255, 255, 255, 255);
};
} // namespace

// Each name is created once and then shared, so a position, size or colour set by one user shows
// for the others too. The result is the same with either value of hardwareFiltered, and the
// services own it.
vgui::IImage *CHostVGuiServices::GetImage(const char *name, bool hardwareFiltered)
{
	if (!name || !*name || !m_pSurface)
		return nullptr;
	for (NamedImage &image : m_Images)
	{
		if (V_CompareNoCase(image.m_Name.c_str(), name) == 0)
			return image.m_pImage;
	}
	m_Images.push_back({name, new CHostSchemeImage(m_pSurface, std::string("vgui/") + name)});
	return m_Images.back().m_pImage;
}

int CHostVGuiServices::FontTall(vgui::FontId font) const
{
	return m_Fonts.Tall(font);
}

const wchar *CHostVGuiServices::Find(const char *token)
{
	if (!token)
		return nullptr;
	if (*token == '#')
		++token;
	for (const Token &entry : m_Tokens)
	{
		if (V_CompareNoCase(entry.m_Name.c_str(), token) == 0)
			return entry.m_Text.c_str();
	}
	return nullptr;
}

// One panel can hold several of these roles at once, so each is tested separately. A role left
// behind would keep naming a panel that is gone.
void CHostVGuiServices::ForgetPanel(vgui::EnginePanel panel)
{
	if (m_Focus == panel)
		m_Focus = 0;
	if (m_Capture == panel)
		m_Capture = 0;
	if (m_Modal == panel)
		m_Modal = 0;
	if (m_MouseOver == panel)
		m_MouseOver = 0;
	if (m_AppModal == panel)
		m_AppModal = 0;
}

void CHostVGuiServices::RecordRequest(const char *operation, const char *file)
{
	// Null words become empty ones, since building a string from a null pointer is undefined:
	// "open" with no file is recorded as "open " with its blank.
	const char *op = operation ? operation : "";
	const char *name = file ? file : "";
	m_Requests.push_back(std::string(op) + " " + name);
	if (m_pJournal)
		m_pJournal->Add("vgui").Set("op", op).Set("file", name);
}

// Replaces the old text, stopping at textChars or at a zero unit, whichever comes first. A null
// text or a count of 0 or less just clears the clipboard.
void CHostVGuiServices::SetClipboardText(const wchar *text, int textChars)
{
	m_Clipboard.clear();
	if (!text || textChars <= 0)
		return;
	for (int i = 0; i < textChars && text[i]; ++i)
		m_Clipboard.push_back(text[i]);
}

int CHostVGuiServices::GetClipboardText(int offset, wchar *buffer, int bufferChars)
{
	if (!buffer || bufferChars <= 0)
		return 0;
	// Terminated before the offset is checked, so an offset outside the text leaves an empty
	// string and not old contents.
	buffer[0] = 0;
	const int held = static_cast<int>(m_Clipboard.size());
	if (offset < 0 || offset >= held)
		return 0;
	// One unit is held back for the terminator. With 10 units held, offset 4 and a buffer of 4,
	// min(6, 3) copies 3 units and returns 3.
	const int count = std::min(held - offset, bufferChars - 1);
	m_Clipboard.copy(buffer, static_cast<size_t>(count), static_cast<size_t>(offset));
	buffer[count] = 0;
	return count;
}

namespace
{
// The desktop's input languages of the scripted model, in cycling order.
struct ScriptedLanguage
{
	const char *m_pName;
	const char16_t *m_pWideName;
	const char16_t *m_pShortCode;
	int m_Handle;
};
const ScriptedLanguage kLanguages[] = {
	{"English", u"English", u"EN", CHostVGuiServices::kEnglishLanguage},
	{"Japanese", u"Japanese", u"JP", 1041},
	{"Korean", u"Korean", u"KO", 1042},
	{"Chinese", u"Chinese", u"ZH", 2052},
};
constexpr int kLanguageCount = static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0]));

int LanguageIndex(int handle)
{
	for (int i = 0; i < kLanguageCount; ++i)
	{
		if (kLanguages[i].m_Handle == handle)
			return i;
	}
	return -1;
}

// Copies a wide text into a terminated buffer, cut to fit.
void CopyWide(const char16_t *text, wchar *buffer, int bufferChars)
{
	if (!buffer || bufferChars <= 0)
		return;
	int i = 0;
	for (; text && text[i] && i < bufferChars - 1; ++i)
		buffer[i] = text[i];
	buffer[i] = 0;
}

// Returns the number of modes, not the number written: 5 modes with maxItems 3 fills 3 items and
// returns 5. A caller can pass null items to learn the size first.
int FillItems(const std::vector<CHostVGuiServices::ModeEntry> &modes, int active, vgui::InputMethodItem *items,
	int maxItems)
{
	const int count = static_cast<int>(modes.size());
	for (int i = 0; items && i < count && i < maxItems; ++i)
	{
		CopyWide(modes[static_cast<size_t>(i)].m_Name.c_str(), items[i].m_Name, 128);
		items[i].m_Handle = modes[static_cast<size_t>(i)].m_Handle;
		items[i].m_bActive = items[i].m_Handle == active;
	}
	return count;
}
} // namespace

int CHostVGuiServices::GetCurrentInputLanguage()
{
	return m_Language;
}

void CHostVGuiServices::SetInputLanguage(int handle)
{
	// A handle that is not in kLanguages is ignored and the current language stays.
	if (LanguageIndex(handle) >= 0)
		m_Language = handle;
}

void CHostVGuiServices::CycleInputLanguage(bool forward)
{
	// A current language missing from the table counts as the first entry, so cycling still has a
	// starting point.
	const int at = std::max(LanguageIndex(m_Language), 0);
	// Going back adds the count less one instead of subtracting one, so the remainder never sees a
	// negative number: from English (0) back is (0 + 3) % 4 = 3, Chinese.
	m_Language = kLanguages[(at + (forward ? 1 : kLanguageCount - 1)) % kLanguageCount].m_Handle;
}

void CHostVGuiServices::GetInputLanguageShortCode(wchar *buffer, int bufferChars)
{
	const int at = LanguageIndex(m_Language);
	CopyWide(at >= 0 ? kLanguages[at].m_pShortCode : u"", buffer, bufferChars);
}

// Like FillItems, returns the full count even when fewer items fit or items is null.
int CHostVGuiServices::GetInputLanguages(vgui::InputMethodItem *items, int maxItems)
{
	for (int i = 0; items && i < kLanguageCount && i < maxItems; ++i)
	{
		CopyWide(kLanguages[i].m_pWideName, items[i].m_Name, 128);
		items[i].m_Handle = kLanguages[i].m_Handle;
		items[i].m_bActive = kLanguages[i].m_Handle == m_Language;
	}
	return kLanguageCount;
}

int CHostVGuiServices::GetConversionModes(vgui::InputMethodItem *items, int maxItems)
{
	return FillItems(m_ConversionModes, m_ConversionMode, items, maxItems);
}

int CHostVGuiServices::GetSentenceModes(vgui::InputMethodItem *items, int maxItems)
{
	return FillItems(m_SentenceModes, m_SentenceMode, items, maxItems);
}

void CHostVGuiServices::GetCandidate(int index, wchar *buffer, int bufferChars)
{
	// An index outside the list gives the caller an empty text, so the buffer is written either
	// way.
	const bool known = index >= 0 && index < static_cast<int>(m_Candidates.size());
	CopyWide(known ? m_Candidates[static_cast<size_t>(index)].c_str() : u"", buffer, bufferChars);
}

// Full names are tried for all languages before any short code, both without regard to case. The
// current language changes only on a match.
bool CHostVGuiServices::SelectInputLanguage(const char *name)
{
	for (const ScriptedLanguage &language : kLanguages)
	{
		if (name && (V_CompareNoCase(name, language.m_pName) == 0))
		{
			m_Language = language.m_Handle;
			return true;
		}
	}
	if (!name)
		return false;
	for (const ScriptedLanguage &language : kLanguages)
	{
		// The short code is narrowed unit by unit because the comparison takes char text, which
		// works as the codes are plain ASCII. Seven characters and the terminator fit.
		char code[8];
		int i = 0;
		for (; language.m_pShortCode[i] && i < 7; ++i)
			code[i] = static_cast<char>(language.m_pShortCode[i]);
		code[i] = 0;
		if (V_CompareNoCase(name, code) == 0)
		{
			m_Language = language.m_Handle;
			return true;
		}
	}
	return false;
}

// The index serves GetValueByIndex, GetNameByIndex and ConstructString, and it stays good when a
// token's text is replaced, as AddToken does that in place.
int CHostVGuiServices::FindIndex(const char *token)
{
	if (!token)
		return -1;
	if (*token == '#')
		++token;
	for (size_t i = 0; i < m_Tokens.size(); ++i)
	{
		if (V_CompareNoCase(m_Tokens[i].m_Name.c_str(), token) == 0)
			return static_cast<int>(i);
	}
	return -1;
}

const wchar *CHostVGuiServices::GetValueByIndex(int index)
{
	// The range test lets the -1 of a failed FindIndex be passed straight in.
	return index >= 0 && index < static_cast<int>(m_Tokens.size()) ? m_Tokens[index].m_Text.c_str() : nullptr;
}

const char *CHostVGuiServices::GetNameByIndex(int index)
{
	return index >= 0 && index < static_cast<int>(m_Tokens.size()) ? m_Tokens[index].m_Name.c_str() : nullptr;
}

int CHostVGuiServices::ConvertANSIToUnicode(const char *text, wchar *buffer, int bufferBytes)
{
	if (!buffer || bufferBytes < static_cast<int>(sizeof(wchar)))
		return 0;
	// The buffer is measured in bytes, not units. The converter's count includes the terminator,
	// which is taken off here, so a failure and an empty text both return 0.
	int written = V_Utf8ToWideBounded(text ? text : "", buffer, bufferBytes);
	return written > 0 ? written - 1 : 0;
}

int CHostVGuiServices::ConvertUnicodeToANSI(const wchar *text, char *buffer, int bufferBytes)
{
	if (!buffer || bufferBytes < 1)
		return 0;
	// The narrow text is UTF-8 despite the name, so one wide character can take several bytes of
	// the buffer.
	int written = V_WideToUtf8Bounded(text ? text : u"", buffer, bufferBytes);
	return written > 0 ? written - 1 : 0;
}

void CHostVGuiServices::AddString(const char *token, const wchar *text, const char *fileName)
{
	AddToken(token, text);
}

// Copies a token's text into the buffer and replaces each "%name%" by that value from variables.
// With "Hi %who%" and who set to "Al" the result is "Hi Al". An unknown token leaves an empty
// string.
void CHostVGuiServices::ConstructString(wchar *buffer, int bufferBytes, int tokenIndex, KeyValues *variables)
{
	// Bytes to whole units, rounding down: 9 bytes hold 4 units, that is 3 of text and the
	// terminator.
	const int capacity = bufferBytes / static_cast<int>(sizeof(wchar));
	if (!buffer || capacity < 1)
		return;
	buffer[0] = 0;
	const wchar *text = GetValueByIndex(tokenIndex);
	if (!text)
		return;
	int out = 0;
	// Once the buffer is full further units are dropped without notice, which keeps the last place
	// free for the terminator.
	auto put = [&](wchar c) {
		if (out < capacity - 1)
			buffer[out++] = c;
	};
	while (*text)
	{
		// "%name%": the record's value of that name, when it has one.
		const wchar *close = nullptr;
		if (*text == u'%')
		{
			// The closing percent must lie within 64 units of the opening one, so a name has at
			// most 63 units; otherwise the percent is ordinary text.
			for (const wchar *scan = text + 1; *scan && scan - text <= 64; ++scan)
			{
				if (*scan == u'%')
				{
					close = scan;
					break;
				}
			}
		}
		// An empty name ("%%"), a missing record or a name without a value falls through to the
		// plain copy below. Only the first percent is copied then, so the closing one may open a
		// name of its own.
		if (close && close > text + 1 && variables)
		{
			char name[128];
			std::u16string wideName(text + 1, close);
			V_WideToUtf8Bounded(wideName.c_str(), name, sizeof(name));
			if (KeyValues *value = variables->FindChildBySymbol(KeyValuesSystem()->GetSymbolForString(name, false)))
			{
				// The value goes straight to the buffer and is not searched for names, so a
				// percent inside it stays as it is.
				for (const wchar *v = value->ReadWideString(nullptr, u""); *v; ++v)
					put(*v);
				text = close + 1;
				continue;
			}
		}
		put(*text++);
	}
	buffer[out] = 0;
}

// Returns the number of tokens taken, or -1 when the text is not a token file. A file whose tokens
// are all bad still gives 0, which AddFile counts as success.
int CHostVGuiServices::AddTokenFile(const char *fileName, const char *text)
{
	if (!fileName || !text)
		return -1;
	KeyValues *data = new KeyValues("lang");
	KeyValues *tokens = nullptr;
	if (data->LoadFromText(fileName, text))
		tokens = data->LookupKey("Tokens");
	// A failed parse leaves tokens null, so this one test covers bad text, a missing "Tokens"
	// block and a wrong root name.
	if (!tokens || V_CompareNoCase(data->GetKeyNameText(), "lang") != 0)
	{
		Warning("vgui: %s: not a token file\n", fileName);
		data->Destroy();
		return -1;
	}
	int added = 0;
	for (KeyValues *token = tokens->FirstValueChild(); token; token = token->NextValueSibling())
	{
		const char *name = token->GetKeyNameText();
		const char *value = token->ReadString(nullptr, "");
		wchar wide[4096];
		// Lookups drop one leading '#', so a name that begins with one could
		// never be found.
		const bool fits = strlen(name) <= 255 && name[0] != '#';
		// A name that is refused skips the conversion, so 0 here leads to the same warning as a
		// value that cannot be converted. The remaining tokens are still read.
		const int converted = fits ? V_Utf8ToWide(value, -1, wide, 4096) : 0;
		if (!fits || converted <= 0)
		{
			Warning("vgui: %s: bad token %s\n", fileName, name);
			continue;
		}
		AddToken(name, wide);
		++added;
	}
	data->Destroy();
	return added;
}

// The file is not put in m_TokenFiles, so ReloadLocalizationFiles rereads only what came through
// LoadTokenFile.
bool CHostVGuiServices::AddFile(const char *fileName, const char *pathID, bool includeFallback)
{
	if (!fileName || !*fileName || !m_pFileSystem)
		return false;
	// The engine's language is the engine client's: "english".
	std::string name = fileName;
	const std::string marker = "%language%";
	// Replaces each marker: "ui_%language%.txt" becomes "ui_english.txt". Searching again from the
	// same position ends, because "english" does not contain the marker.
	for (size_t at = name.find(marker); at != std::string::npos; at = name.find(marker, at))
		name.replace(at, marker.size(), "english");
	FileHandle_t file = m_pFileSystem->Open(name.c_str(), "rb", pathID);
	// The second try, without a path ID, is made only when the caller named one and allows the
	// fallback.
	if (!file && pathID && includeFallback)
		file = m_pFileSystem->Open(name.c_str(), "rb", nullptr);
	if (!file)
		return false;
	// Token files are small; a larger one is not read.
	constexpr unsigned int kMaxTokenFileBytes = 4u << 20;
	const unsigned int size = m_pFileSystem->Size(file);
	std::string text;
	if (size <= kMaxTokenFileBytes)
	{
		text.resize(size);
		const int read = size > 0 ? m_pFileSystem->Read(text.data(), static_cast<int>(size), file) : 0;
		// Cuts the text to what was really read, so a short read leaves no tail of zeros and a
		// failed one gives an empty text.
		text.resize(read > 0 ? static_cast<size_t>(read) : 0);
	}
	// Closed before the size is judged, so the handle is released on the refusal path as well.
	m_pFileSystem->Close(file);
	if (size > kMaxTokenFileBytes)
	{
		Warning("vgui: %s: too large for a token file\n", name.c_str());
		return false;
	}
	return AddTokenFile(name.c_str(), text.c_str()) >= 0;
}

// Files, reloads and the registry.

bool CHostVGuiServices::ReadWholeFile(IFileSystem *fileSystem, const char *fileName, std::string &text)
{
	// False means that the file could not be opened. An empty file or a failed read still returns
	// true with an empty text, which is left to the parser to judge.
	if (!fileSystem || !fileName)
		return false;
	FileHandle_t file = fileSystem->Open(fileName, "rb", nullptr);
	if (!file)
		return false;
	text.assign(fileSystem->Size(file), '\0');
	const int read = text.empty() ? 0 : fileSystem->Read(text.data(), static_cast<int>(text.size()), file);
	fileSystem->Close(file);
	text.resize(read > 0 ? static_cast<size_t>(read) : 0);
	return true;
}

vgui::SchemeId CHostVGuiServices::LoadSchemeFile(const char *name, const char *fileName)
{
	std::string text;
	if (!name || !ReadWholeFile(m_pFileSystem, fileName, text))
		return 0;
	bool known = false;
	// The pair is remembered once, compared exactly, and before the text is parsed, so a file with
	// a mistake in it is tried again by ReloadSchemes.
	for (const auto &entry : m_SchemeFiles)
		known = known || (entry.first == name && entry.second == fileName);
	if (!known)
		m_SchemeFiles.emplace_back(name, fileName);
	return LoadScheme(name, text.c_str());
}

void CHostVGuiServices::ReloadSchemes()
{
	// A copy: loading never adds to the list, but stays safe if it did.
	const auto files = m_SchemeFiles;
	for (const auto &entry : files)
	{
		std::string text;
		// A file that cannot be read now leaves its scheme as it was. Files are taken in the order
		// first loaded, so when two fill the same scheme the later one replaces the earlier.
		if (ReadWholeFile(m_pFileSystem, entry.second.c_str(), text))
			LoadScheme(entry.first.c_str(), text.c_str());
	}
}

int CHostVGuiServices::LoadTokenFile(const char *fileName)
{
	std::string text;
	if (!ReadWholeFile(m_pFileSystem, fileName, text))
		return -1;
	// Listed once however often it is loaded, and before parsing, so a file that fails now is
	// still reread by ReloadLocalizationFiles.
	if (std::find(m_TokenFiles.begin(), m_TokenFiles.end(), fileName) == m_TokenFiles.end())
		m_TokenFiles.emplace_back(fileName);
	return AddTokenFile(fileName, text.c_str());
}

// Goes on after a file that cannot be read and reports it as false at the end; a file that reads
// but does not parse does not change the result. A token no longer in its file keeps its old text,
// since AddToken only replaces or adds.
bool CHostVGuiServices::ReloadLocalizationFiles(IFileSystem *fileSystem)
{
	bool all = true;
	for (const std::string &file : m_TokenFiles)
	{
		std::string text;
		if (!ReadWholeFile(fileSystem ? fileSystem : m_pFileSystem, file.c_str(), text))
		{
			all = false;
			continue;
		}
		AddTokenFile(file.c_str(), text.c_str());
	}
	return all;
}

void CHostVGuiServices::SetRegistryInteger(const char *key, int value)
{
	if (!key)
		return;
	// An existing key is updated in place, so each key has one entry whatever its case.
	for (auto &entry : m_Registry)
	{
		if (V_CompareNoCase(entry.first.c_str(), key) == 0)
		{
			entry.second = value;
			return;
		}
	}
	m_Registry.emplace_back(key, value);
}

void CHostVGuiServices::RemoveRegistryInteger(const char *key)
{
	// The null test inside the condition makes a null key match nothing, so nothing is removed.
	m_Registry.erase(std::remove_if(m_Registry.begin(), m_Registry.end(),
						 [key](const auto &entry) { return key && V_CompareNoCase(entry.first.c_str(), key) == 0; }),
		m_Registry.end());
}

// When the key is absent value is left untouched, so callers must go by the result.
bool CHostVGuiServices::GetRegistryInteger(const char *key, int &value)
{
	for (const auto &entry : m_Registry)
	{
		if (key && V_CompareNoCase(entry.first.c_str(), key) == 0)
		{
			value = entry.second;
			return true;
		}
	}
	return false;
}
