// The host's material system installed as the client's, for the view's
// post-processing (tests and benchmarks): a 640 x 480 back buffer, the
// host's hardware settings registered, its journal, and the small HDR
// targets the view creates at start-up. Materials come from the game folder
// given (its materials/ holds the .tmat files) or from text.
//
//	CPostProcessHost host(ZYR_SOURCE_DIR "/game");
//	TheViewRender->DrawNightVision(view); // draws with host.Materials()
//
// The destructor drops the client's render-target references and puts the
// client's material system, hardware configuration and the settings back.
// Hosts nest: the inner one is the client's while it lives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/view/rendertargets.h"
#include "client/view/viewpostprocess.h"
#include "engine/icvar.h"
#include "host/core/hostfilesystem.h"
#include "host/core/journal.h"
#include "host/render/materialsystem.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

class CPostProcessHost
{
public:
	// settings: name/value pairs applied before the targets are made (for
	// host_mat_refuse_hdr_targets); null-terminated.
	explicit CPostProcessHost(const char *gameDir, const char *const *settings = nullptr)
	{
		if (LiveHosts()++ == 0)
			CHostMaterialSystemHardwareConfig::RegisterSettings(true);
		for (const char *const *s = settings; s && s[0]; s += 2)
			Set(s[0], s[1]);
		if (gameDir)
			m_Files.AddSearchPath(gameDir, "GAME");
		m_Materials.SetFileSystem(&m_Files);
		m_Materials.SetHardwareConfig(&m_Config);
		m_Materials.SetJournal(&m_Journal);
		m_pSavedMaterials = g_pActiveMaterialSystem;
		m_pSavedConfig = g_pMaterialSystemHardwareConfig;
		g_pActiveMaterialSystem = &m_Materials;
		g_pMaterialSystemHardwareConfig = &m_Config;
		CreateSmallHdrRenderTargets();
	}
	~CPostProcessHost()
	{
		ReleaseAllRenderTargets();
		g_pActiveMaterialSystem = m_pSavedMaterials;
		g_pMaterialSystemHardwareConfig = m_pSavedConfig;
		for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
			it->first->SetStringValue(it->second.c_str());
		if (--LiveHosts() == 0)
			CHostMaterialSystemHardwareConfig::RegisterSettings(false);
	}
	CPostProcessHost(const CPostProcessHost &) = delete;
	CPostProcessHost &operator=(const CPostProcessHost &) = delete;

	// Sets a registered variable until the host goes.
	void Set(const char *name, const char *value)
	{
		ConVar *var = GetCVarIF()->FindVar(name);
		if (!var)
			return;
		m_Saved.emplace_back(var, var->GetString());
		var->SetStringValue(value);
	}

	CHostMaterialSystem &Materials() { return m_Materials; }
	CHostJournal &Journal() { return m_Journal; }
	const CHostJournal &Journal() const { return m_Journal; }

private:
	CHostFileSystem m_Files;
	CHostMaterialSystemHardwareConfig m_Config;
	CHostMaterialSystem m_Materials;
	CHostJournal m_Journal;
	IMaterialSystem *m_pSavedMaterials = nullptr;
	IMaterialSystemHardwareConfig *m_pSavedConfig = nullptr;
	// Hosts alive now: the settings stay registered while one is.
	static int &LiveHosts()
	{
		static int s_nLive = 0;
		return s_nLive;
	}

	std::vector<std::pair<ConVar *, std::string>> m_Saved;
};
