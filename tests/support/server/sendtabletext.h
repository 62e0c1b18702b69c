// A send table as text, one property a line, for comparing the wire
// contract with a golden file: name, kind, bits, flags (hex), low and high
// value, and for a nested table its name.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "game/sendtable.h"

inline std::string SendTableText(const SendPropTable &table)
{
	static const char *const kKinds[] = {"int", "float", "vector", "string", "array", "table"};
	std::string out;
	for (int i = 0; i < table.m_nProps; ++i)
	{
		const SendProp &prop = table.m_pProps[i];
		const int type = prop.m_Type;
		char line[512];
		snprintf(line, sizeof(line), "%s %s bits=%d flags=0x%x low=%g high=%g%s%s%s%s\n",
			prop.m_pszName ? prop.m_pszName : "-", type >= 0 && type <= 5 ? kKinds[type] : "?", prop.m_nBits,
			static_cast<unsigned>(prop.m_nFlags), static_cast<double>(prop.m_flLowValue),
			static_cast<double>(prop.m_flHighValue), prop.m_pNestedTable ? " table=" : "",
			prop.m_pNestedTable && prop.m_pNestedTable->m_pszName ? prop.m_pNestedTable->m_pszName : "",
			prop.IsExcludeProp() ? " exclude=" : "", prop.IsExcludeProp() ? prop.GetExcludeDTName() : "");
		out += line;
	}
	return out;
}

// The golden file's text; empty when it cannot be read.
inline std::string ReadGoldenText(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}
