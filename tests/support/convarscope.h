// Sets a console variable for the scope and puts its text back after.
//
//   CVarScope overview(cl_leveloverview, "1");
#pragma once

#include <string>

#include "tier1/convar.h"

class CVarScope
{
public:
	CVarScope(ConVar &var, const char *value) : m_Var(var), m_Saved(var.GetString()) { var.SetStringValue(value); }
	~CVarScope() { m_Var.SetStringValue(m_Saved.c_str()); }
	CVarScope(const CVarScope &) = delete;
	CVarScope &operator=(const CVarScope &) = delete;

private:
	ConVar &m_Var;
	std::string m_Saved;
};
