// The engine services of the host for the client library.
#include "host/clientservices.h"

#include <cstring>

#include "host/hostclients.h"
#include "host/hostconsole.h"
#include "tier1/strtools.h"

bool CHostEngineClient::GetPlayerInfo(int clientIndex, EnginePlayerInfo *info)
{
	if (!m_pClients || !info || !m_pClients->IsConnected(clientIndex))
		return false;
	// Zeroed first, so the fields this host does not fill read as 0; a refused call returns
	// earlier and leaves the caller's record untouched.
	memset(info, 0, sizeof(*info));
	V_CopyString(info->m_szName, m_pClients->GetName(clientIndex), sizeof(info->m_szName));
	info->m_nUserID = m_pClients->GetUserId(clientIndex);
	return true;
}

void CHostEngineClient::ClientCmd(const char *text)
{
	if (!m_pConsole || !text)
		return;
	m_pConsole->AddText(text);
	// The newline ends the command; without it the next text added would run on in the same line.
	m_pConsole->AddText("\n");
}

int CHostEngineClient::Cmd_Argc()
{
	return m_pConsole ? m_pConsole->CurrentArgs().ArgC() : 0;
}

const char *CHostEngineClient::Cmd_Argv(int index)
{
	return m_pConsole ? m_pConsole->CurrentArgs().Arg(index) : "";
}
