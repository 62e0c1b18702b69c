#include "client/core/clientthinklist.h"

bool CClientThinkList::InitSystem()
{
	m_nIterEnum = 0;
	m_bInThinkLoop = false;
	return true;
}

void CClientThinkList::OnLevelLoadBeforeEntities()
{
	m_nIterEnum = 0;
}

CClientThinkList *ClientThinkList()
{
	static CClientThinkList s_ThinkList;
	return &s_ThinkList;
}
