// The console-variable registry: the engine's console-variable interface,
// which the libraries' accessors register their variables and commands with.
//
// The entries belong to the libraries, and each library carries its own copy
// of the console-variable code: the registry reaches them only through their
// virtual operations and inline members.
//
// Both game libraries register here. A variable registered under a name that
// a variable already has becomes that variable: it takes the first as its
// parent (every value operation acts on the parent) and is kept as a child of
// it; lookups find the first. Removing a parent whose children stay (their
// library is still loaded) hands the name to its first remaining child. A
// command, or a variable meeting a command of its name, is refused.
#include "vstdlib/cvar.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/icvar.h"
#include "tier0/icommandline.h"
#include "tier1/convar.h"

// Each library's entry classes keep their type information to themselves,
// so the sanitizers' dynamic-type check (which needs it) cannot run here.
#if defined(__clang__) || defined(__GNUC__)
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))
#else
#define NO_DYNAMIC_TYPE_CHECK
#endif

namespace
{
std::string FoldName(const char *name)
{
	std::string folded(name);
	for (char &c : folded)
	{
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c + ('a' - 'A'));
	}
	return folded;
}

char FoldChar(char c)
{
	return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Hashing and comparing names with ASCII case folded, so that a lookup by a
// caller's name needs no folded copy of it (variables are looked up by name
// every frame).
struct FoldedNameHash
{
	using is_transparent = void;
	size_t operator()(std::string_view name) const
	{
		uint64_t hash = 14695981039346656037ull;
		for (char c : name)
		{
			hash ^= static_cast<unsigned char>(FoldChar(c));
			hash *= 1099511628211ull;
		}
		return static_cast<size_t>(hash);
	}
};

struct FoldedNameEqual
{
	using is_transparent = void;
	bool operator()(std::string_view a, std::string_view b) const
	{
		if (a.size() != b.size())
			return false;
		for (size_t i = 0; i < a.size(); ++i)
		{
			if (FoldChar(a[i]) != FoldChar(b[i]))
				return false;
		}
		return true;
	}
};

class CCvar final : public ICvar
{
public:
	NO_DYNAMIC_TYPE_CHECK bool RegisterConCommandBase(ConCommandBase *entry) override
	{
		if (!entry)
			return false;
		const char *name = entry->GetCommandName();
		if (!name || !*name)
			return false;
		auto inserted = m_ByName.emplace(FoldName(name), entry);
		if (inserted.second)
		{
			m_Entries.push_back(entry);
			return true;
		}
		ConCommandBase *existing = inserted.first->second;
		if (existing == entry || IsChild(entry))
			return false;
		if (entry->IsExecutable() || existing->IsExecutable())
			return false;
		ConVar *child = static_cast<ConVar *>(entry);
		child->LinkToParent(static_cast<ConVar *>(existing));
		m_Children.push_back({child, static_cast<ConVar *>(existing)});
		return true;
	}

	NO_DYNAMIC_TYPE_CHECK void UnregisterConCommandBase(ConCommandBase *entry) override
	{
		auto child = std::find_if(m_Children.begin(), m_Children.end(),
			[entry](const Child &c) { return c.var == entry; });
		if (child != m_Children.end())
		{
			m_Children.erase(child);
			return;
		}
		auto it = std::find(m_Entries.begin(), m_Entries.end(), entry);
		if (it == m_Entries.end())
			return;
		m_Entries.erase(it);
		m_ByName.erase(FoldName(entry->GetCommandName()));
		PromoteChildOf(entry);
	}

	NO_DYNAMIC_TYPE_CHECK void UnregisterConCommandsWithFlags(int flags) override
	{
		// Children go by their own flags (a child's HasFlags asks its parent).
		for (auto it = m_Children.begin(); it != m_Children.end();)
		{
			if (it->var->GetOwnFlags() & flags)
				it = m_Children.erase(it);
			else
				++it;
		}
		std::vector<ConCommandBase *> removed;
		std::vector<ConCommandBase *> kept;
		kept.reserve(m_Entries.size());
		for (ConCommandBase *entry : m_Entries)
		{
			if (entry->HasFlags(flags))
			{
				m_ByName.erase(FoldName(entry->GetCommandName()));
				removed.push_back(entry);
			}
			else
				kept.push_back(entry);
		}
		m_Entries.swap(kept);
		for (ConCommandBase *entry : removed)
			PromoteChildOf(entry);
	}

	ConCommandBase *FindCommandBase(const char *name) override
	{
		if (!name)
			return nullptr;
		auto it = m_ByName.find(std::string_view(name));
		return it == m_ByName.end() ? nullptr : it->second;
	}

	NO_DYNAMIC_TYPE_CHECK ConVar *FindVar(const char *name) override
	{
		ConCommandBase *entry = FindCommandBase(name);
		if (!entry || entry->IsExecutable())
			return nullptr;
		return static_cast<ConVar *>(entry);
	}

	NO_DYNAMIC_TYPE_CHECK ConCommand *FindCommand(const char *name) override
	{
		ConCommandBase *entry = FindCommandBase(name);
		if (!entry || !entry->IsExecutable())
			return nullptr;
		return static_cast<ConCommand *>(entry);
	}

	int GetCommandBaseCount() const override { return static_cast<int>(m_Entries.size()); }

	ConCommandBase *GetCommandBase(int index) override
	{
		if (index < 0 || static_cast<size_t>(index) >= m_Entries.size())
			return nullptr;
		return m_Entries[static_cast<size_t>(index)];
	}

	void InstallGlobalChangeCallback(FnGlobalChangeCallback_t callback) override
	{
		if (!callback)
			return;
		if (std::find(m_GlobalCallbacks.begin(), m_GlobalCallbacks.end(), callback) == m_GlobalCallbacks.end())
			m_GlobalCallbacks.push_back(callback);
	}

	void RemoveGlobalChangeCallback(FnGlobalChangeCallback_t callback) override
	{
		auto it = std::find(m_GlobalCallbacks.begin(), m_GlobalCallbacks.end(), callback);
		if (it != m_GlobalCallbacks.end())
			m_GlobalCallbacks.erase(it);
	}

	void CallGlobalChangeCallback(ConVar *var, const char *oldValue) override
	{
		// By index: a callback may install or remove callbacks.
		for (size_t i = 0; i < m_GlobalCallbacks.size(); ++i)
			m_GlobalCallbacks[i](var, oldValue);
	}

	const char *GetCommandLineValue(const char *variableName) override
	{
		if (!variableName || !*variableName)
			return nullptr;
		// The word after "+name", unless that word is itself a parameter
		// ("+other", "-flag"); a negative number is a value.
		std::string parm = "+";
		parm += variableName;
		ICommandLine *commandLine = CommandLine_Tier0();
		int index = commandLine->FindParm(parm.c_str());
		if (!index || index + 1 >= commandLine->ParmCount())
			return nullptr;
		const char *value = commandLine->GetParm(index + 1);
		if (value[0] == '+')
			return nullptr;
		if (value[0] == '-' && !((value[1] >= '0' && value[1] <= '9') || value[1] == '.'))
			return nullptr;
		return value;
	}

private:
	// A variable linked to the first variable of its name.
	struct Child
	{
		ConVar *var;
		ConVar *parent;
	};

	bool IsChild(const ConCommandBase *entry) const
	{
		return std::any_of(m_Children.begin(), m_Children.end(), [entry](const Child &c) { return c.var == entry; });
	}

	// A parent leaves: its first remaining child takes the name (holding
	// its own value again), the other children follow it.
	NO_DYNAMIC_TYPE_CHECK void PromoteChildOf(ConCommandBase *parent)
	{
		ConVar *heir = nullptr;
		for (auto it = m_Children.begin(); it != m_Children.end();)
		{
			if (it->parent != parent)
			{
				++it;
				continue;
			}
			if (!heir)
			{
				heir = it->var;
				heir->LinkToParent(nullptr);
				it = m_Children.erase(it);
				continue;
			}
			it->var->LinkToParent(heir);
			it->parent = heir;
			++it;
		}
		if (heir)
		{
			m_ByName.emplace(FoldName(heir->GetCommandName()), heir);
			m_Entries.push_back(heir);
		}
	}

	std::vector<ConCommandBase *> m_Entries;
	std::vector<Child> m_Children;
	std::unordered_map<std::string, ConCommandBase *, FoldedNameHash, FoldedNameEqual> m_ByName;
	std::vector<FnGlobalChangeCallback_t> m_GlobalCallbacks;
};
} // namespace

ICvar *GetCVarIF()
{
	// Never destroyed: libraries may still change variables while the
	// process exits.
	static CCvar *s_pCvar = new CCvar;
	return s_pCvar;
}
