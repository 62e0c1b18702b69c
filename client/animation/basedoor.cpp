/*
 * Sets up the receive table of a brush door, which adds m_flWaveHeight to the base entity's table,
 * and registers the class record whose create function makes a door and initialises it for an
 * entity index and serial number.
 */
#include "client/animation/basedoor.h"

#include <cstddef>

#include "client/core/receivetable.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_DoorProps[3];
ReceivePropTable s_Table;

struct Tables
{
	Tables()
	{
		MakeReceivePropInteger(s_DoorProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_DoorProps[1], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloat(s_DoorProps[2], "m_flWaveHeight", static_cast<int>(offsetof(C_BaseDoor, m_flWaveHeight)), 4, 0,
			ReceiveProxy_FloatToFloat);
		// Element 0 is a placeholder left out of the table, hence the start at 1 and the count of
		// 2.
		s_Table.Setup(s_DoorProps + 1, 2, "DT_BaseDoor");
	}
} s_Tables;

CClientClassRecord s_Class("CBaseDoor", C_BaseDoor::CreateNetworked, nullptr, &s_Table);
} // namespace

ReceivePropTable *C_BaseDoor::GetReceiveTable()
{
	return &s_Table;
}

CClientClassRecord *C_BaseDoor::GetNetworkClass()
{
	return &s_Class;
}

IClientNetworkable *C_BaseDoor::CreateNetworked(int entityIndex, int serialNumber)
{
	C_BaseDoor *entity = new C_BaseDoor;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}
