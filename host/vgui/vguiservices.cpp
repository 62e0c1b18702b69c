#include "host/vgui/vguiservices.h"

#include <cstdio>
#include <cstring>

#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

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

vgui::FontId CHostScheme::GetFont(const char *name, bool proportional)
{
	if (!name)
		return 0;
	for (size_t i = 0; i < m_Fonts.size(); ++i)
	{
		if (V_CompareNoCase(m_Fonts[i].c_str(), name) == 0)
			return static_cast<vgui::FontId>(i + 1);
	}
	return 0;
}

const char *CHostScheme::GetFontName(vgui::FontId font)
{
	if (font == 0 || font > m_Fonts.size())
		return "";
	return m_Fonts[font - 1].c_str();
}

bool CHostScheme::HasBorder(const char *name) const
{
	for (const std::string &border : m_Borders)
	{
		if (name && V_CompareNoCase(border.c_str(), name) == 0)
			return true;
	}
	return false;
}

CHostVGuiServices::CHostVGuiServices()
{
	m_Schemes.push_back(new CHostScheme("Default"));
}

CHostVGuiServices::~CHostVGuiServices()
{
	for (CHostScheme *scheme : m_Schemes)
		delete scheme;
	for (UserConfig &config : m_UserConfigs)
		config.m_pData->Destroy();
}

namespace
{
// Four integers 0..255 separated by blanks, and nothing else.
bool ParseColor(const char *text, Color &out)
{
	int v[4];
	int used = 0;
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
		scheme->m_Borders.clear();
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
		for (KeyValues *entry = block ? block->FirstValueChild() : nullptr; entry; entry = entry->NextValueSibling())
		{
			const char *value = entry->ReadString();
			Color color;
			if (!ParseColor(value, color))
			{
				bool found = false;
				for (const CHostScheme::NamedColor &named : scheme->m_Colors)
				{
					if (V_CompareNoCase(named.m_Name.c_str(), value) == 0)
					{
						color = named.m_Color;
						found = true;
						break;
					}
				}
				if (!found)
				{
					Warning("vgui: scheme %s: bad colour %s\n", name, value);
					continue;
				}
			}
			scheme->m_Colors.push_back({entry->GetKeyNameText(), color});
		}
	}
	if (KeyValues *fonts = data->LookupKey("Fonts"))
	{
		for (KeyValues *font = fonts->FirstChild(); font; font = font->NextSibling())
			scheme->m_Fonts.push_back(font->GetKeyNameText());
	}
	if (KeyValues *borders = data->LookupKey("Borders"))
	{
		for (KeyValues *border = borders->FirstChild(); border; border = border->NextSibling())
			scheme->m_Borders.push_back(border->GetKeyNameText());
	}
	data->Destroy();
	return id;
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
	if (scheme == 0 || scheme > m_Schemes.size())
		return nullptr;
	return m_Schemes[scheme - 1];
}

int CHostVGuiServices::GetProportionalScaledValue(vgui::SchemeId scheme, int value)
{
	return static_cast<int>(static_cast<int64>(value) * m_ScreenTall / 480);
}

int CHostVGuiServices::GetProportionalNormalizedValue(vgui::SchemeId scheme, int value)
{
	return static_cast<int>(static_cast<int64>(value) * 480 / m_ScreenTall);
}

void CHostVGuiServices::SetKeyDown(vgui::KeyCode code, bool down)
{
	if (code >= 0 && code < static_cast<int>(sizeof(m_KeysDown)))
		m_KeysDown[code] = down;
}

bool CHostVGuiServices::IsKeyDown(vgui::KeyCode code)
{
	return code >= 0 && code < static_cast<int>(sizeof(m_KeysDown)) && m_KeysDown[code];
}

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

void CHostVGuiServices::ForgetPanel(vgui::EnginePanel panel)
{
	if (m_Focus == panel)
		m_Focus = 0;
	if (m_Capture == panel)
		m_Capture = 0;
	if (m_Modal == panel)
		m_Modal = 0;
}
