#include "client/hud/panelmetaclassmgr.h"

#include <algorithm>
#include <cctype>

#include "client/core/calljournal.h"
#include "engine/ifilesystem.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"

namespace
{
std::string Lowered(const char *text)
{
	std::string out = text ? text : "";
	for (char &c : out)
		c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
	return out;
}
} // namespace

CPanelMetaClassMgrImp *PanelMetaClassManagerInstance()
{
	static CPanelMetaClassMgrImp s_Manager;
	return &s_Manager;
}

void CPanelMetaClassMgrImp::InstallPanelType(const char *name)
{
	const std::string type = Lowered(name);
	if (!HasPanelType(type.c_str()))
		m_PanelTypes.push_back(type);
}

bool CPanelMetaClassMgrImp::HasPanelType(const char *name) const
{
	return std::find(m_PanelTypes.begin(), m_PanelTypes.end(), Lowered(name)) != m_PanelTypes.end();
}

std::vector<std::string> CPanelMetaClassMgrImp::ScreensOf(const char *path) const
{
	for (const LoadedFile &file : m_Files)
	{
		if (file.m_Path == path)
			return file.m_Screens;
	}
	return {};
}

void CPanelMetaClassMgrImp::LoadMetaClassFile(const char *path)
{
	CallJournal_Record("CPanelMetaClassMgrImp::LoadMetaClassFile");
	if (!path)
		return;
	m_Files.erase(std::remove_if(m_Files.begin(), m_Files.end(), [&](const LoadedFile &file) { return file.m_Path == path; }),
		m_Files.end());
	FileHandle_t file = g_pFullFileSystem ? g_pFullFileSystem->Open(path, "rb") : FILESYSTEM_INVALID_HANDLE;
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		Warning("Couldn't find metaclass definition file %s\n", path);
		return;
	}
	g_pFullFileSystem->Close(file);
	KeyValues *keys = new KeyValues(path);
	const bool parsed = keys->ReadFromFile(g_pFullFileSystem, path);
	LoadedFile loaded{path, {}};
	for (KeyValues *screen = keys->FirstBlockChild(); screen; screen = screen->NextBlockSibling())
		loaded.m_Screens.emplace_back(screen->GetKeyNameText());
	keys->Destroy();
	if (!parsed)
		Warning("Detected one or more errors parsing %s\n", path);
	m_Files.push_back(std::move(loaded));
}
