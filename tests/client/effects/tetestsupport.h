// What the temp-entity receivers' tests share: a filter naming one player
// (so predicted operations play), the tools recording into the host's
// recorder for the scope (each posted "TempEntity" record kept as a line),
// and the property names of a receive table, base tables flattened.
#pragma once

#include <string>
#include <vector>

#include "client/core/clienttools.h"
#include "client/core/receivetable.h"
#include "client/core/toolframework.h"
#include "engine/iclientenginetools.h"
#include "engine/irecipientfilter.h"
#include "game/clientclass.h"
#include "game_shared/core/factorylist.h"
#include "host/core/clientservices.h"
#include "tier1/interface.h"

class COnePlayerFilter final : public IRecipientFilter
{
public:
	bool SendsReliably() const override { return false; }
	bool IsInitialMessage() const override { return false; }
	int RecipientCount() const override { return 1; }
	int RecipientAt(int) const override { return 1; }
};

class CRecordingToolsScope
{
public:
	CRecordingToolsScope()
	{
		FactoryList_Get(m_Saved);
		s_pTools = &m_Tools;
		FactoryList factories = m_Saved;
		factories.engineFactory = Factory;
		FactoryList_Store(factories);
		ToolFrameworkClientSystem()->InitSystem();
		m_bWasRecording = ClientTools()->IsRecordingMode();
		ClientTools()->SetRecordingMode(true);
	}
	~CRecordingToolsScope()
	{
		ClientTools()->SetRecordingMode(m_bWasRecording);
		FactoryList_Store(m_Saved);
		ToolFrameworkClientSystem()->InitSystem();
		s_pTools = nullptr;
	}
	CRecordingToolsScope(const CRecordingToolsScope &) = delete;
	CRecordingToolsScope &operator=(const CRecordingToolsScope &) = delete;

	const std::vector<std::string> &Messages() const { return m_Tools.GetMessages(); }
	void Clear() { m_Tools.ClearMessages(); }

private:
	static void *Factory(const char *name, int32 *status)
	{
		const bool found = std::string(name) == VCLIENTENGINETOOLS_INTERFACE_VERSION;
		if (status)
			*status = found ? INTERFACE_STATUS_FOUND : INTERFACE_STATUS_NOT_FOUND;
		return found ? static_cast<IClientEngineTools *>(s_pTools) : nullptr;
	}
	static inline CHostClientEngineTools *s_pTools = nullptr;
	CHostClientEngineTools m_Tools;
	FactoryList m_Saved;
	bool m_bWasRecording = false;
};

// "name" for each value property, "table.name" through each embedded table
// ("DT_BaseBeam.m_nModelIndex"), in order.
inline void ReceivedPropNames(const ReceivePropTable *table, std::vector<std::string> &out,
	const std::string &prefix = "")
{
	for (int i = 0; table && i < table->GetNumProps(); i++)
	{
		const ReceiveProp *prop = table->GetProp(i);
		if (prop->GetDataTable())
			ReceivedPropNames(prop->GetDataTable(), out, std::string(prop->GetDataTable()->GetName()) + ".");
		else
			out.push_back(prefix + prop->GetName());
	}
}

inline std::vector<std::string> ReceivedPropNames(CClientClassRecord *record)
{
	std::vector<std::string> names;
	ReceivedPropNames(record ? record->GetTable() : nullptr, names);
	return names;
}
