/*
 * Registers the prop's and the door's network tables and classes, then supplies the behaviour that
 * differs from a breakable prop: draw box, client animation and the door's shadow. The tables are
 * filled by a static object's constructor, before any update can be decoded. The door's ray test
 * works only once its creating update has made the shadow, since it traces against that shadow's
 * collision model.
 */
#include "client/world/dynamicprop.h"

#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/physics/clientphysics.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_DynamicPropProps[3];
ReceivePropTable s_DynamicPropTable;
ReceiveProp s_DoorProps[2];
ReceivePropTable s_DoorTable;

struct DynamicPropTables
{
	// Slot 0 of each array is a placeholder that Setup skips by taking p + 1, so the count passed
	// is one less than the array size: 3 slots, 2 properties. A new property needs both numbers
	// raised.
	DynamicPropTables()
	{
		ReceiveProp *p = s_DynamicPropProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BreakableProp::GetReceiveTable());
		MakeReceivePropIntegerWithSetter<bool>(p[2], "m_bUseHitboxesForRenderBox",
			static_cast<int>(offsetof(C_DynamicProp, m_bUseHitboxesForRenderBox)));
		s_DynamicPropTable.Setup(p + 1, 2, "DT_DynamicProp");

		p = s_DoorProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, &s_DynamicPropTable);
		s_DoorTable.Setup(p + 1, 1, "DT_BasePropDoor");
	}
} s_DynamicPropTables;

CClientClassRecord s_DynamicPropClass("CDynamicProp", CreateNetworkedEntityOf<C_DynamicProp>, nullptr,
	&s_DynamicPropTable);
CClientClassRecord s_DoorClass("CBasePropDoor", CreateNetworkedEntityOf<C_BasePropDoor>, nullptr, &s_DoorTable);
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_DynamicProp, s_DynamicPropClass, s_DynamicPropTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_BasePropDoor, s_DoorClass, s_DoorTable)

void C_DynamicProp::GetDrawBounds(Vector &mins, Vector &maxs)
{
	if (!m_bUseHitboxesForRenderBox || !GetModelPointer())
	{
		BaseClass::GetDrawBounds(mins, maxs);
		return;
	}
	if (!modelinfoclient || modelinfoclient->GetModelType(GetModelPointer()) != MODEL_TYPE_STUDIO ||
		GetSequence() == -1)
	{
		mins = maxs = Vector(0.0f, 0.0f, 0.0f);
		return;
	}
	const int frame = gpGlobals ? gpGlobals->m_nFrameCount : 0;
	// The cache starts at frame -1, so the first call evaluates the hitboxes; later calls in the
	// same frame reuse the box.
	if (m_iCachedFrameCount != frame)
	{
		// Hitboxes that cannot be evaluated give an empty box at the origin.
		if (!HitboxBounds(m_vecCachedRenderMins, m_vecCachedRenderMaxs))
			m_vecCachedRenderMins = m_vecCachedRenderMaxs = Vector(0.0f, 0.0f, 0.0f);
		m_iCachedFrameCount = frame;
	}
	mins = m_vecCachedRenderMins;
	maxs = m_vecCachedRenderMaxs;
}

bool C_DynamicProp::WantsClientAnimation()
{
	// The test for -1 comes first, so the cycle rate is not looked up for a missing sequence.
	if (GetSequence() == -1 || SequenceCycleRate(StudioHeader(), GetSequence()) == 0.0f)
		return false;
	return BaseClass::WantsClientAnimation();
}

void C_BasePropDoor::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
	{
		CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
		CreatePhysicsShadow(false, false);
		return;
	}
	const float tick = gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.0f;
	if (IPhysicsObject *shadow = PhysicsObject())
		shadow->UpdateShadow(GetAbsoluteOrigin(), GetAbsoluteAngles(), false, tick);
}

bool C_BasePropDoor::RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
{
	IPhysicsObject *shadow = PhysicsObject();
	const CPhysCollide *model = shadow ? shadow->GetCollisionModel() : nullptr;
	// A model implies a shadow, which is why the shadow can be read below without another test.
	if (!model || !StudioHeader() || !physcollision)
		return false;
	physcollision->TraceBox(ray, model, GetAbsoluteOrigin(), GetAbsoluteAngles(), &trace);
	// TraceBox has already written to the trace by now, so on false the caller must not read it as
	// a hit.
	if (trace.m_flFraction >= 1.0f && !trace.m_bAllSolid && !trace.m_bStartSolid)
		return false;
	trace.m_Surface.m_nSurfaceProps = static_cast<int16>(shadow->GetMaterialIndex());
	return true;
}
