// For tests of temp entities: the client's tool framework takes a recording
// engine's tool hooks for the scope, the library's tools record, and every
// posted message is kept as a line ("0 TempEntity te=5 name=TE_MetalSparks
// time=0 originx=1 ..."). A one-player filter addresses the local client.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/core/clienttools.h"
#include "client/core/toolframework.h"
#include "engine/iclientenginetools.h"
#include "engine/irecipientfilter.h"
#include "game_shared/core/factorylist.h"
#include "host/core/clientservices.h"
#include "tier1/interface.h"

class CTempEntityRecordScope
{
public:
	CTempEntityRecordScope()
	{
		FactoryList_Get(m_Saved);
		s_pTools = &m_EngineTools;
		FactoryList factories = m_Saved;
		factories.engineFactory = Factory;
		FactoryList_Store(factories);
		m_bStarted = ToolFrameworkClientSystem()->InitSystem();
		ClientTools()->SetRecordingMode(true);
	}
	~CTempEntityRecordScope()
	{
		ClientTools()->SetRecordingMode(false);
		FactoryList_Store(m_Saved);
		ToolFrameworkClientSystem()->InitSystem();
		s_pTools = nullptr;
	}
	CTempEntityRecordScope(const CTempEntityRecordScope &) = delete;
	CTempEntityRecordScope &operator=(const CTempEntityRecordScope &) = delete;

	bool Started() const { return m_bStarted; }
	const std::vector<std::string> &Messages() const { return m_EngineTools.GetMessages(); }
	void Clear() { m_EngineTools.ClearMessages(); }

private:
	static void *Factory(const char *name, int32 *status)
	{
		const bool found = std::string(name) == VCLIENTENGINETOOLS_INTERFACE_VERSION;
		if (status)
			*status = found ? INTERFACE_STATUS_FOUND : INTERFACE_STATUS_NOT_FOUND;
		return found ? static_cast<IClientEngineTools *>(s_pTools) : nullptr;
	}

	static inline CHostClientEngineTools *s_pTools = nullptr;
	CHostClientEngineTools m_EngineTools;
	FactoryList m_Saved{};
	bool m_bStarted = false;
};

// A filter of the given players (none: an empty filter).
class CTestRecipientFilter final : public IRecipientFilter
{
public:
	explicit CTestRecipientFilter(std::vector<int> players = {1}) : m_Players(std::move(players)) {}
	bool SendsReliably() const override { return false; }
	bool IsInitialMessage() const override { return false; }
	int RecipientCount() const override { return static_cast<int>(m_Players.size()); }
	int RecipientAt(int slot) const override { return m_Players[static_cast<size_t>(slot)]; }

private:
	std::vector<int> m_Players;
};
