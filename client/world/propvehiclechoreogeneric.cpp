/*
 * Receives a scripted vehicle's state from the server and turns it into view settings and limits
 * for its driver. Network decoding writes the seat's occupant and the view record into the entity;
 * the hooks before and after the update compare old and new occupant and copy two settings into
 * the smoothing record. AdjustCommandAngles reads the limits directly from the received record
 * whenever a command is built.
 */
#include "client/world/propvehiclechoreogeneric.h"

#include <cstddef>

#include "client/animation/basecombatcharacter.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/player/baseplayer.h"
#include "game/clientclass.h"
#include "game_shared/player/usercmd.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_ChoreoProps[17];
ReceivePropTable s_ChoreoTable;

#define CHOREO_OFFSET(field) static_cast<int>(offsetof(C_PropVehicleChoreoGeneric, field))

struct ChoreoTables
{
	ChoreoTables()
	{
		ReceiveProp *p = s_ChoreoProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_PhysicsProp::GetReceiveTable());
		MakeReceivePropIntegerWithProxy(p[n++], "m_hPlayer", CHOREO_OFFSET(m_hPlayer), 4, ReceiveProxyEntityHandle);
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bEnterAnimOn", CHOREO_OFFSET(m_bEnterAnimOn));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bExitAnimOn", CHOREO_OFFSET(m_bExitAnimOn));
		MakeReceivePropVector(p[n++], "m_vecEyeExitEndpoint", CHOREO_OFFSET(m_vecEyeExitEndpoint), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropInteger(p[n++], "m_vehicleView.bClampEyeAngles", CHOREO_OFFSET(m_vehicleView.bClampEyeAngles),
			1);
		const struct
		{
			const char *name;
			int offset;
		} floats[] = {
			{"m_vehicleView.flPitchCurveZero", CHOREO_OFFSET(m_vehicleView.flPitchCurveZero)},
			{"m_vehicleView.flPitchCurveLinear", CHOREO_OFFSET(m_vehicleView.flPitchCurveLinear)},
			{"m_vehicleView.flRollCurveZero", CHOREO_OFFSET(m_vehicleView.flRollCurveZero)},
			{"m_vehicleView.flRollCurveLinear", CHOREO_OFFSET(m_vehicleView.flRollCurveLinear)},
			{"m_vehicleView.flFOV", CHOREO_OFFSET(m_vehicleView.flFOV)},
			{"m_vehicleView.flYawMin", CHOREO_OFFSET(m_vehicleView.flYawMin)},
			{"m_vehicleView.flYawMax", CHOREO_OFFSET(m_vehicleView.flYawMax)},
			{"m_vehicleView.flPitchMin", CHOREO_OFFSET(m_vehicleView.flPitchMin)},
			{"m_vehicleView.flPitchMax", CHOREO_OFFSET(m_vehicleView.flPitchMax)},
		};
		// These nine entries follow the seven made above, so n ends at 16. Setup then gets 15,
		// since the placeholder at index 0 is left out. A field added to the list also needs room
		// in s_ChoreoProps.
		for (const auto &f : floats)
			MakeReceivePropFloat(p[n++], f.name, f.offset, 4, 0, ReceiveProxy_FloatToFloat);
		s_ChoreoTable.Setup(p + 1, n - 1, "DT_PropVehicleChoreoGeneric");
	}
} s_ChoreoTables;

CClientClassRecord s_ChoreoClass("CPropVehicleChoreoGeneric", CreateNetworkedEntityOf<C_PropVehicleChoreoGeneric>,
	nullptr, &s_ChoreoTable);

} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_PropVehicleChoreoGeneric, s_ChoreoClass, s_ChoreoTable)

DataDescMap *C_PropVehicleChoreoGeneric::GetDataDescription()
{
	return &m_DataMap;
}

BEGIN_SIMPLE_DATADESC_WITH_BASE(C_PropVehicleChoreoGeneric, C_BaseEntity)
	DEFINE_EMBEDDED(m_ViewSmoothingData),
END_DATADESC()

C_PropVehicleChoreoGeneric::C_PropVehicleChoreoGeneric()
{
	// The record points back at the entity that contains it, so it must not be used with another
	// vehicle or outlive this one.
	m_ViewSmoothingData.pVehicleEntity = this;
	m_ViewSmoothingData.flPitchCurveZero = 10.0f;
	m_ViewSmoothingData.flPitchCurveLinear = 45.0f;
	m_ViewSmoothingData.flRollCurveZero = 5.0f;
	m_ViewSmoothingData.flRollCurveLinear = 45.0f;
}

void C_PropVehicleChoreoGeneric::BeforeDataUpdate(int updateType)
{
	BaseClass::BeforeDataUpdate(updateType);
	// This copy has to be taken before decoding overwrites m_hPlayer; PostDataUpdate has no other
	// way to tell who was in the seat.
	m_hPreviousDriver = m_hPlayer;
}

void C_PropVehicleChoreoGeneric::PostDataUpdate(int updateType)
{
	BaseClass::PostDataUpdate(updateType);
	C_BaseEntity *previous = ResolveClientHandle(m_hPreviousDriver);
	// Only a seat that became empty counts as an exit. When one driver directly replaces another,
	// m_hPlayer still resolves and this is skipped, as it is when the former driver's entity no
	// longer exists.
	if (!ResolveClientHandle(m_hPlayer) && previous)
	{
		m_ViewSmoothingData.bWasRunningAnim = false;
		// The handle can name an entity that is not a player, hence the checked cast.
		if (auto *player = dynamic_cast<C_BasePlayer *>(previous))
			player->m_flOldPlayerZ = player->GetLocalPosition().z;
	}
	// The curves keep the constructor's values; only the clamp flag and the
	// field of view come from the server.
	m_ViewSmoothingData.bClampEyeAngles = m_vehicleView.bClampEyeAngles;
	m_ViewSmoothingData.flFOV = m_vehicleView.flFOV;
}

void C_PropVehicleChoreoGeneric::AdjustCommandAngles(C_BasePlayer *player, CUserCmd *command)
{
	Vector eyeOrigin;
	QAngle eyeAngles;
	VehicleEyePlacement(this, eyeOrigin, eyeAngles);
	// A reference, so the command itself is changed. The limits are offsets from the eye's present
	// angles: with an eye yaw of 90 and limits of -45 and 45, the yaw stays between 45 and 135.
	// Roll is left alone, and bClampEyeAngles is not consulted here.
	QAngle &view = command->viewangles;
	view.y = ClampAngleAbout(view.y, eyeAngles.y, m_vehicleView.flYawMin, m_vehicleView.flYawMax);
	view.x = ClampAngleAbout(view.x, eyeAngles.x, m_vehicleView.flPitchMin, m_vehicleView.flPitchMax);
}
