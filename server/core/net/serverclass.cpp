#include "server/core/net/serverclass.h"

#include "tier1/strtools.h"

// Zero-initialised before any static constructor runs, so records built at
// load in any order find a valid list.
CServerClassRecord *g_pServerClassHead = nullptr;

CServerClassRecord::CServerClassRecord(const char *networkName, SendPropTable *table)
	: m_pNetworkName(networkName), m_pTable(table), m_pNext(nullptr), m_ClassID(0), m_InstanceBaselineIndex(0xFFFF)
{
	// Before the head when the head sorts after this name; otherwise after
	// the last record that sorts before or equal to it, so equal names keep
	// their registration order.
	if (!g_pServerClassHead || V_CompareNoCase(g_pServerClassHead->m_pNetworkName, networkName) > 0)
	{
		m_pNext = g_pServerClassHead;
		g_pServerClassHead = this;
		return;
	}
	CServerClassRecord *prev = g_pServerClassHead;
	while (prev->m_pNext && V_CompareNoCase(prev->m_pNext->m_pNetworkName, networkName) <= 0)
		prev = prev->m_pNext;
	m_pNext = prev->m_pNext;
	prev->m_pNext = this;
}
