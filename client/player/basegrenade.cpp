/*
 * Ties the client grenade to networking and prediction. A file-local static object fills the
 * receive table when the program starts, giving each networked value its offset in C_BaseGrenade,
 * and the class record and class-map entry after it make the class creatable by its network name
 * and map name. The prediction description lists the fields that are saved and compared when
 * commands are run again.
 */
#include "client/core/entity/receiveproxies.h"
#include "client/player/basegrenade.h"

#include <cstddef>

#include "client/core/classmap.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define GRENADE_OFFSET(field) static_cast<int>(offsetof(C_BaseGrenade, field))

ReceiveProp s_GrenadeProps[8];
ReceivePropTable s_GrenadeTable;

struct GrenadeTables
{
	GrenadeTables()
	{
		// Entry 0 is a placeholder that stays out of the table: Setup starts at p + 1 and takes
		// the other 7 of the 8 entries. A new entry needs both numbers raised.
		ReceiveProp *p = s_GrenadeProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseCombatCharacter::GetReceiveTable());
		MakeReceivePropFloat(p[2], "m_flDamage", GRENADE_OFFSET(m_flDamage), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[3], "m_DmgRadius", GRENADE_OFFSET(m_DmgRadius), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropIntegerWithSetter<bool>(p[4], "m_bIsLive", GRENADE_OFFSET(m_bIsLive));
		MakeReceivePropIntegerWithProxy(p[5], "m_hThrower", GRENADE_OFFSET(m_hThrower), 4, ReceiveProxyEntityHandle);
		MakeReceivePropVector(p[6], "m_vecVelocity", GRENADE_OFFSET(m_vecVelocity), 12, 0, ReceiveLocalVelocityProxy);
		MakeReceivePropInteger(p[7], "m_fFlags", GRENADE_OFFSET(m_fFlags), 4);
		s_GrenadeTable.Setup(p + 1, 7, "DT_BaseGrenade");
	}
} s_GrenadeTables;

CClientClassRecord s_GrenadeClass("CBaseGrenade", CreateNetworkedEntityOf<C_BaseGrenade>, nullptr, &s_GrenadeTable);
CClassMapRegistration<C_BaseGrenade> s_GrenadeFactory("grenade", "CBaseGrenade");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_BaseGrenade, s_GrenadeClass, s_GrenadeTable)

// The radius is a float: it is copied and compared as one (a one-byte entry
// would carry a single byte of it).
BEGIN_PREDICTION_DESC(C_BaseGrenade)
	DEFINE_PRED_FIELD(m_hThrower, FIELD_EHANDLE, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_bIsLive, FIELD_BOOLEAN, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_DmgRadius, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flDamage, FIELD_FLOAT, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD_TOL(m_vecVelocity, FIELD_VECTOR, FTYPEDESC_INSENDTABLE, 0.5f),
	DEFINE_PRED_FIELD_TOL(m_flNextAttack, FIELD_FLOAT, FTYPEDESC_INSENDTABLE, 0.001f),
END_PREDICTION_DESC()

C_BaseGrenade::C_BaseGrenade()
{
	m_hThrower.Term();
	// The flag is set before the refresh, so that the interpolation amounts are worked out for an
	// entity simulated on every tick.
	m_bSimulatedEveryTick = true;
	RefreshInterpolationAmounts();
}

void C_BaseGrenade::PrecacheAssets()
{
	PrecacheScriptSound("BaseGrenade.Explode");
}

void C_BaseGrenade::SetThrower(C_BaseEntity *thrower)
{
	// The thrower is kept as a handle, not a pointer, so a grenade may outlive it. A null thrower
	// clears the handle.
	if (thrower)
		m_hThrower = thrower->GetRefEHandle();
	else
		m_hThrower.Term();
}
