/*
 * Finds a description for the current map and shows it in one of two child views, an HTML page or
 * a rich text, hiding the other. UpdateContents derives the map name from the level name and hands
 * it to ShowMapInfo, which keeps it in m_szMapName; ApplyScheme uses that stored name to repeat
 * the lookup after a scheme change. Showing the panel also resolves two key bindings, which
 * HandleKeyCodePressed tests before the frame gets the key.
 */
#include "client/menus/teammenu.h"

#include <cstring>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/menus/baseviewport.h"
#include "engine/iengineclient.h"
#include "engine/ifilesystem.h"
#include "engine/igameuifuncs.h"
#include "game_shared/core/gamesystem.h"
#include "panels/animvars.h"
#include "panels/html.h"
#include "panels/label.h"
#include "panels/messagemap.h"
#include "panels/richtext.h"
#include "tier0/platform.h"
#include "tier1/appsystems.h"
#include "tier1/strtools.h"

CTeamMenu::CTeamMenu(IViewPort *viewport) : vgui::Frame(nullptr, "team"), m_pViewPort(viewport)
{
	// A function-local static is initialised once, so the lambda registers the class on the first
	// construction and later instances skip it.
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CTeamMenu", "Frame", &CTeamMenu::StaticClassName);
		vgui::DeclarePanelAnimClass("CTeamMenu", "Frame", &CTeamMenu::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetTitle("", true);
	SetSchemeByName("ClientScheme");
	SetSizable(false);
	SetMovable(false);
	ShowCaptionBar(false);
	SetProportionalLayout(true);
	// Both views are made here unconditionally, because ApplyScheme and ShowMapInfo use the
	// pointers without a null test.
	m_pMapInfo = new vgui::RichText(this, "MapInfo");
	m_pMapInfoHTML = new vgui::HTML(this, "MapInfoHTML");
	LoadSettingsAndFocus("Resource/UI/TeamMenu.res");
	RequestLayout(false, false);
	m_szMapName[0] = 0;
}

vgui::PanelMessageMap *CTeamMenu::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CTeamMenu");
	return s_pMap;
}

vgui::PanelAnimVarMap *CTeamMenu::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CTeamMenu");
	return s_pMap;
}

void CTeamMenu::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Frame::ApplyScheme(scheme);
	m_pMapInfo->SetForegroundColor(SchemeColor("MapDescriptionText", Color(255, 255, 255, 0), scheme));
	if (m_szMapName[0])
	{
		// ShowMapInfo copies its argument into m_szMapName, so handing it the member itself would
		// copy a buffer onto itself; a local copy keeps source and target apart.
		char name[sizeof(m_szMapName)];
		V_CopyString(name, m_szMapName, sizeof(name));
		ShowMapInfo(name);
	}
}

void CTeamMenu::SetLabelText(const char *childName, const char *text)
{
	// The cast gives null for a missing child and for a child that is no label, so both cases are
	// ignored.
	if (auto *label = dynamic_cast<vgui::Label *>(FindChildNamed(childName)))
		label->AssignText(text);
}

void CTeamMenu::UpdateContents()
{
	const char *level = GameSystems_GetLevelName();
	char mapName[sizeof(m_szMapName)];
	V_FileBaseName(level ? level : "", mapName, sizeof(mapName));
	SetLabelText("mapname", mapName);
	ShowMapInfo(mapName);
}

void CTeamMenu::ShowMapInfo(const char *mapName)
{
	if (!mapName)
		mapName = "";
	// The buffer holds 31 characters and a terminator, and every file name below is built from
	// this stored copy.
	V_CopyString(m_szMapName, mapName, sizeof(m_szMapName));
	IFileSystem *files = g_pFullFileSystem;
	char language[64] = "";
	if (engine)
		engine->GetUILanguage(language, sizeof(language));

	char page[MAX_PATH];
	V_FormatToBuffer(page, sizeof(page), "resource/maphtml/%s_%s.html", m_szMapName, language);
	if (files && !files->FileExists(page))
		V_FormatToBuffer(page, sizeof(page), "resource/maphtml/%s_english.html", m_szMapName);
	if (files && files->FileExists(page))
	{
		files->GetLocalCopy(page);
		char path[MAX_PATH];
		if (files->GetLocalPath(page, path, sizeof(path)))
		{
			m_pMapInfo->SetVisibleState(false);
			m_pMapInfoHTML->SetVisibleState(true);
			char address[MAX_PATH + 8];
			V_FormatToBuffer(address, sizeof(address), "file://%s", path);
			m_pMapInfoHTML->OpenURL(address);
			RequestLayout(false, false);
			Repaint();
			return;
		}
	}

	m_pMapInfo->SetVisibleState(true);
	m_pMapInfoHTML->SetVisibleState(false);
	char textFile[MAX_PATH];
	V_FormatToBuffer(textFile, sizeof(textFile), "maps/%s.txt", m_szMapName);
	if (files && !files->FileExists(textFile))
		V_CopyString(textFile, "maps/default.txt", sizeof(textFile));
	FileHandle_t file = files && files->FileExists(textFile) ? files->Open(textFile, "r") : nullptr;
	if (!file)
	{
		// Clearing the text keeps the previous map's description from staying on screen.
		m_pMapInfo->SetTextFromString("");
		RequestLayout(false, false);
		Repaint();
		return;
	}
	const unsigned int size = files->Size(file);
	// Two zero bytes after the text end it as 8-bit and as wide text.
	std::vector<char> buffer(static_cast<size_t>(size) + 2, 0);
	const int read = files->Read(buffer.data(), static_cast<int>(size), file);
	files->Close(file);
	const int length = read > 0 ? read : 0;
	if (length >= 2 && static_cast<unsigned char>(buffer[0]) == 0xFF && static_cast<unsigned char>(buffer[1]) == 0xFE)
	{
		// UTF-16 (little-endian) after its mark; copied out so the wide
		// characters are aligned.
		const int count = (length - 2) / 2;
		// An odd last byte is dropped: 13 bytes read give (13 - 2) / 2 = 5 characters, and the
		// sixth element stays zero as the terminator.
		std::vector<wchar> wide(static_cast<size_t>(count) + 1, 0);
		memcpy(wide.data(), buffer.data() + 2, static_cast<size_t>(count) * sizeof(wchar));
		m_pMapInfo->AssignWideText(wide.data());
	}
	else
	{
		m_pMapInfo->SetTextFromString(buffer.data());
	}
	m_pMapInfo->MoveTextStart();
	RequestLayout(false, false);
	Repaint();
}

void CTeamMenu::ShowOrHide(bool show)
{
	if (!ShowOrHideViewportFrame(*this, m_pViewPort, show, [this] { BringUp(); }) || !show || !gameuifuncs)
		return;
	// A negative value means not resolved yet; a key found once is kept for later showings.
	if (m_iJumpKey < 0)
		m_iJumpKey = gameuifuncs->KeyCodeForBinding("jump");
	if (m_iScoreBoardKey < 0)
		m_iScoreBoardKey = gameuifuncs->KeyCodeForBinding("showscores");
}

void CTeamMenu::HandleKeyCodePressed(vgui::KeyCode code)
{
	// Testing for 0 or more first keeps an unresolved key, -1, from matching. A handled key
	// returns here and does not reach the frame.
	if (m_iJumpKey >= 0 && code == m_iJumpKey)
	{
		if (engine)
			engine->ClientCmd("jointeam 0");
		return;
	}
	if (m_iScoreBoardKey >= 0 && code == m_iScoreBoardKey)
	{
		if (m_pViewPort)
			m_pViewPort->ShowPanelByName("scores", true);
		return;
	}
	vgui::Frame::HandleKeyCodePressed(code);
}
