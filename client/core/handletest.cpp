/*
 * Tells the networking layer how a server entity's handle and flag land in the client object. A
 * file-scope object fills the property array and the receive table at load, and the class record
 * built after it ties that table to the factory that makes the entity. When data change, the
 * stored handle is resolved and the result printed.
 */
#include "client/core/entity/receiveproxies.h"
#include "client/core/handletest.h"

#include <cstddef>

#include "client/core/receivetable.h"
#include "game/clientclass.h"
#include "tier0/dbg.h"

namespace
{
ReceiveProp s_HandleTestProps[4];
ReceivePropTable s_HandleTestTable;

struct HandleTestTable
{
	HandleTestTable()
	{
		ReceiveProp *p = s_HandleTestProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropIntegerWithProxy(p[n++], "m_Handle", static_cast<int>(offsetof(C_HandleTest, m_Handle)), 4,
			ReceiveProxyEntityHandle);
		MakeReceivePropInteger(p[n++], "m_bSendHandle", static_cast<int>(offsetof(C_HandleTest, m_bSendHandle)), 1);
		// Setup gets the array from its second entry, so of the 4 properties 3 are in the table;
		// the placeholder at index 0 stays outside.
		s_HandleTestTable.Setup(p + 1, n - 1, "DT_HandleTest");
	}
} s_HandleTestTables;

CClientClassRecord s_HandleTestClass("CHandleTest", C_HandleTest::CreateNetworked, nullptr, &s_HandleTestTable);
} // namespace

ReceivePropTable *C_HandleTest::GetReceiveTable()
{
	return &s_HandleTestTable;
}

CClientClassRecord *C_HandleTest::GetNetworkClass()
{
	return &s_HandleTestClass;
}

IClientNetworkable *C_HandleTest::CreateNetworked(int entityIndex, int serialNumber)
{
	C_HandleTest *entity = new C_HandleTest;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}

void C_HandleTest::OnDataChanged(int updateType)
{
	// The entity's index, not its address: the line reads the same in every
	// run.
	const C_BaseEntity *entity = ResolveClientHandle(m_Handle);
	Msg("m_bSendHandle: %d, m_Handle.Get: %d\n", m_bSendHandle, entity ? entity->GetEntityIndex() : -1);
}
