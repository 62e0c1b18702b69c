// The process command line: parameters by name, with their values.
#include "tier0/icommandline.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
// Holds the command line as a list of words plus one joined string. Creating, appending and
// removing change the list and then rebuild the string, so the two stay in step. Lookups by name
// go through FindParm, which skips slot 0, the program name's place, and can therefore return 0
// for "not found". Pointers handed out reach into these strings, so they hold good only until the
// next change.
class CCommandLine final : public ICommandLine
{
public:
	void CreateCmdLine(int argc, const char *const *argv) override
	{
		m_Parms.clear();
		for (int i = 0; i < argc; ++i)
			m_Parms.emplace_back(argv[i] ? argv[i] : "");
		Rebuild();
	}

	void CreateCmdLine(const char *commandline) override
	{
		m_Parms.clear();
		const char *p = commandline ? commandline : "";
		while (*p)
		{
			while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
				++p;
			if (!*p)
				break;
			std::string word;
			if (*p == '"')
			{
				// A quoted word runs to the next quote, or to the end of the text if none follows;
				// its spaces are kept, and an empty pair of quotes gives an empty parameter.
				++p;
				while (*p && *p != '"')
					word += *p++;
				if (*p == '"')
					++p;
			}
			else
			{
				while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
					word += *p++;
			}
			m_Parms.push_back(word);
		}
		Rebuild();
	}

	const char *GetCmdLine() const override { return m_Line.c_str(); }

	int FindParm(const char *name) const override
	{
		if (!name)
			return 0;
		for (size_t i = 1; i < m_Parms.size(); ++i)
		{
			if (strcasecmp(m_Parms[i].c_str(), name) == 0)
				return static_cast<int>(i);
		}
		return 0;
	}

	const char *CheckParm(const char *name, const char **value) const override
	{
		if (value)
			*value = nullptr;
		int i = FindParm(name);
		if (!i)
			return nullptr;
		if (value && i + 1 < static_cast<int>(m_Parms.size()))
		{
			const std::string &next = m_Parms[i + 1];
			// A next word starting with - or + is taken as another parameter: "-w -h 5" gives -w
			// no value and -h the value 5. A negative number is therefore not seen as a value.
			if (next.empty() || (next[0] != '-' && next[0] != '+'))
				*value = next.c_str();
		}
		return m_Parms[i].c_str();
	}

	const char *ParmValue(const char *name, const char *defaultValue) const override
	{
		const char *value = nullptr;
		// The default covers both a missing parameter and one present without a value.
		if (!CheckParm(name, &value) || !value)
			return defaultValue;
		return value;
	}

	int ParmValue(const char *name, int defaultValue) const override
	{
		const char *value = ParmValue(name, static_cast<const char *>(nullptr));
		// Text that is not a number gives 0 here, not the default.
		return value ? atoi(value) : defaultValue;
	}

	float ParmValue(const char *name, float defaultValue) const override
	{
		const char *value = ParmValue(name, static_cast<const char *>(nullptr));
		return value ? static_cast<float>(atof(value)) : defaultValue;
	}

	int ParmCount() const override { return static_cast<int>(m_Parms.size()); }

	const char *GetParm(int index) const override
	{
		if (index < 0 || index >= static_cast<int>(m_Parms.size()))
			return "";
		return m_Parms[index].c_str();
	}

	void AppendParm(const char *name, const char *value) override
	{
		if (!name)
			return;
		RemoveParm(name);
		// Fills slot 0 so that the new name lands at index 1, where FindParm can see it.
		if (m_Parms.empty())
			m_Parms.emplace_back("");
		m_Parms.emplace_back(name);
		if (value && *value)
			m_Parms.emplace_back(value);
		Rebuild();
	}

	void RemoveParm(const char *name) override
	{
		int i = FindParm(name);
		if (!i)
			return;
		// The range to erase is half-open; it grows by one when the next word counts as a value
		// under the same test as in CheckParm.
		size_t end = i + 1;
		if (end < m_Parms.size() && !m_Parms[end].empty() && m_Parms[end][0] != '-' && m_Parms[end][0] != '+')
			++end;
		m_Parms.erase(m_Parms.begin() + i, m_Parms.begin() + end);
		Rebuild();
	}

private:
	void Rebuild()
	{
		m_Line.clear();
		for (size_t i = 0; i < m_Parms.size(); ++i)
		{
			if (i)
				m_Line += ' ';
			bool quote = m_Parms[i].find(' ') != std::string::npos;
			if (quote)
				m_Line += '"';
			m_Line += m_Parms[i];
			if (quote)
				m_Line += '"';
		}
	}

	std::vector<std::string> m_Parms;
	std::string m_Line;
};

CCommandLine g_CommandLine;
} // namespace

ICommandLine *CommandLine_Tier0()
{
	return &g_CommandLine;
}
