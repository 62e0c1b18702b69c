// One of the host material system's settings ("host_render_threads",
// "host_mat_dxlevel", ...) set for a scope and put back after it.
//
//   CScopedSetting threads("host_render_threads", "8");
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/render/materialsystem.h"
#include "engine/icvar.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

class CScopedSetting
{
public:
	CScopedSetting(const char *name, const char *value)
		: m_bRegistered((CHostMaterialSystemHardwareConfig::RegisterSettings(true), true)),
		  m_pVar(GetCVarIF()->FindVar(name))
	{
		EXPECT_NE(m_pVar, nullptr) << name;
		if (m_pVar)
		{
			m_Old = m_pVar->GetString();
			m_pVar->SetStringValue(value);
		}
	}
	~CScopedSetting()
	{
		if (m_pVar)
			m_pVar->SetStringValue(m_Old.c_str());
		CHostMaterialSystemHardwareConfig::RegisterSettings(false);
	}

private:
	bool m_bRegistered;
	ConVar *m_pVar;
	std::string m_Old;
};
