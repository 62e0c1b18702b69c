// The client's tools switched to recording for a scope, with a recording
// engine behind the tool framework: each message the client posts is kept
// as a line of text ("<handle> <name> key=value ..."). The factories, the
// framework's tools and the recording mode come back at the end.
#pragma once

#include <string>
#include <vector>

#include "client/core/clienttools.h"
#include "client/core/toolframework.h"
#include "engine/iclientenginetools.h"
#include "game_shared/core/factorylist.h"
#include "host/core/clientservices.h"
#include "tier1/interface.h"

class CRecordingClientTools
{
public:
	CRecordingClientTools()
	{
		FactoryList_Get(m_Saved);
		s_pEngineTools() = &m_EngineTools;
		FactoryList factories = m_Saved;
		factories.engineFactory = Factory;
		FactoryList_Store(factories);
		ToolFrameworkClientSystem()->InitSystem();
		m_bWasRecording = ClientTools()->IsRecordingMode();
		ClientTools()->SetRecordingMode(true);
	}
	~CRecordingClientTools()
	{
		ClientTools()->SetRecordingMode(m_bWasRecording);
		FactoryList_Store(m_Saved);
		ToolFrameworkClientSystem()->InitSystem();
		s_pEngineTools() = nullptr;
	}
	CRecordingClientTools(const CRecordingClientTools &) = delete;
	CRecordingClientTools &operator=(const CRecordingClientTools &) = delete;

	const std::vector<std::string> &Messages() const { return m_EngineTools.GetMessages(); }
	void Clear() { m_EngineTools.ClearMessages(); }

private:
	static CHostClientEngineTools *&s_pEngineTools()
	{
		static CHostClientEngineTools *s_pTools = nullptr;
		return s_pTools;
	}
	static void *Factory(const char *name, int32 *status)
	{
		const bool found = std::string(name) == VCLIENTENGINETOOLS_INTERFACE_VERSION && s_pEngineTools();
		if (status)
			*status = found ? INTERFACE_STATUS_FOUND : INTERFACE_STATUS_NOT_FOUND;
		return found ? static_cast<IClientEngineTools *>(s_pEngineTools()) : nullptr;
	}

	CHostClientEngineTools m_EngineTools;
	FactoryList m_Saved{};
	bool m_bWasRecording = false;
};
