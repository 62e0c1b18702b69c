/*
 * Describes the thrown grenade to the network layer: a static builder fills its property table,
 * and the class record ties that table and a creation function to the class name.
 */
#include "client/game/gameentities.h"

#include <cstddef>

#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_GrenadeProjectileProps[3];
ReceivePropTable s_GrenadeProjectileTable;

struct GameEntityTables
{
	GameEntityTables()
	{
		MakeReceivePropInteger(s_GrenadeProjectileProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(s_GrenadeProjectileProps[1], "baseclass", 0, 0, C_BaseGrenade::GetReceiveTable());
		MakeReceivePropVector(s_GrenadeProjectileProps[2], "m_vInitialVelocity",
			static_cast<int>(offsetof(C_BaseGrenadeProjectile, m_vInitialVelocity)), 12, 0,
			ReceiveProxy_VectorToVector);
		// The table starts at the second element, so the placeholder in slot 0 stays out and the
		// count of 2 covers the base-class table and the velocity.
		s_GrenadeProjectileTable.Setup(s_GrenadeProjectileProps + 1, 2, "DT_BaseGrenadeProjectile");
	}
} s_GameEntityTables;

CClientClassRecord s_GrenadeProjectileClass("CBaseGrenadeProjectile", CreateNetworkedEntityOf<C_BaseGrenadeProjectile>,
	nullptr, &s_GrenadeProjectileTable);
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_BaseGrenadeProjectile, s_GrenadeProjectileClass, s_GrenadeProjectileTable)
