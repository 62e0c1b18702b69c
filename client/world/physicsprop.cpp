/*
 * Registers two entities with the networking layer and holds the drawing decision of each. At
 * static initialisation the receive tables are filled and then named by the class records, so that
 * received fields land in the members at the given offsets. The physics prop compares the received
 * awake flag with the one kept from its last completed draw to decide when its lighting is
 * computed again. The physics box picks its shadow from its effect bits alone.
 */
#include "client/world/physicsprop.h"

#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/physics/clientphysics.h"
#include "client/physics/ragdoll.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/view/clientshadowmgr.h"
#include "engine/idebugoverlay.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "engine/ivmodelrender.h"
#include "engine/ivrenderview.h"
#include "game/clientclass.h"
#include "game_shared/animation/studiomodelheader.h"
#include "tier1/convar.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

ConVar r_PhysPropStaticLighting("r_PhysPropStaticLighting", "1");
ConVar r_visualizeproplightcaching("r_visualizeproplightcaching", "0");
extern ConVar vcollide_wireframe;

namespace
{
ReceiveProp s_PhysicsPropProps[3];
ReceivePropTable s_PhysicsPropTable;
ReceiveProp s_PhysBoxProps[3];
ReceivePropTable s_PhysBoxTable;

struct PhysicsPropTables
{
	// Runs before the class records below are built, since objects in one source file are
	// initialised in order of definition.
	PhysicsPropTables()
	{
		ReceiveProp *p = s_PhysicsPropProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BreakableProp::GetReceiveTable());
		MakeReceivePropIntegerWithSetter<bool>(p[2], "m_bAwake", static_cast<int>(offsetof(C_PhysicsProp, m_bAwake)));
		// Starting at p + 1 leaves the placeholder p[0] out, so the table holds 2 of the 3
		// entries.
		s_PhysicsPropTable.Setup(p + 1, 2, "DT_PhysicsProp");

		p = s_PhysBoxProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloat(p[2], "m_mass", static_cast<int>(offsetof(C_PhysBox, m_mass)), 4, 0,
			ReceiveProxy_FloatToFloat);
		s_PhysBoxTable.Setup(p + 1, 2, "DT_PhysBox");
	}
} s_PhysicsPropTables;

CClientClassRecord s_PhysicsPropClass("CPhysicsProp", CreateNetworkedEntityOf<C_PhysicsProp>, nullptr,
	&s_PhysicsPropTable);
CClientClassRecord s_PhysBoxClass("CPhysBox", CreateNetworkedEntityOf<C_PhysBox>, nullptr, &s_PhysBoxTable);
} // namespace

int C_PhysicsProp::RenderStudioModel(int flags)
{
	const EngineModel *model = GetModelPointer();
	if (!model || !modelinfoclient || !modelrender)
		return 0;
	if (m_fEffects & EF_ITEM_BLINK)
		flags |= STUDIO_ITEM_BLINK;
	// Any other kind of model draws as the base entity draws it (a brush
	// model through the engine).
	if (modelinfoclient->GetModelType(model) != MODEL_TYPE_STUDIO)
		return C_BaseEntity::DrawModelNow(flags);
	if (!StudioHeader())
		return 0;
	// The lighting update and the draw below both take this instance's handle, so it is made
	// first.
	CreateModelInstanceHandle();

	const bool staticLighting = r_PhysPropStaticLighting.GetInt() != 0;
	const bool awake = m_bAwake;
	if (staticLighting && awake != (m_bAwakeLastTime != 0))
	{
		// If the update fails, the return leaves m_bAwakeLastTime at 1, so the next draw sees the
		// change again and retries.
		if (!awake)
		{
			// Just fell asleep: the lighting is computed once and kept.
			if (!modelrender->UpdateStaticLighting(GetModelInstanceHandle()))
				return 0;
			if (r_visualizeproplightcaching.GetInt() && render)
			{
				const float green[3] = {0.0f, 1.0f, 0.0f};
				render->SetColorModulation(green);
			}
		}
		else if (r_visualizeproplightcaching.GetInt() && render)
		{
			const float red[3] = {1.0f, 0.0f, 0.0f};
			render->SetColorModulation(red);
		}
	}
	// The flag follows the present state, not the change, so later draws of a sleeping prop keep
	// it.
	if (!awake && staticLighting)
		flags |= STUDIO_STATIC_LIGHTING;

	// Zeroed first, so that fields not assigned below are 0 rather than leftover stack contents.
	ModelRenderInfo info = {};
	info.flags = flags;
	info.pRenderable = this;
	info.instance = GetModelInstanceHandle();
	info.entity_index = m_nEntityIndex;
	info.pModel = model;
	info.origin = GetDrawOrigin();
	info.angles = GetDrawAngles();
	info.skin = m_nSkin;
	info.body = m_nBody;
	info.hitboxset = m_nHitboxSet;
	const int drawn = modelrender->DrawModel(info);

	if (vcollide_wireframe.GetInt())
	{
		if (IsRagdolled())
			m_pRagdoll->DrawCollisionWireframe();
		else
			DrawSingleCollisionSolid(this, false);
	}
	m_bAwakeLastTime = awake ? 1 : 0;
	return drawn;
}

int C_PhysBox::GetShadowKind()
{
	// Either bit is enough: effects of 0x24 masked with 0x30 leave 0x20, so no shadow.
	if (m_fEffects & (EF_NOSHADOW | EF_NODRAW))
		return SHADOWS_NONE;
	return SHADOWS_RENDER_TO_TEXTURE;
}

DEFINE_CLASS_RECORD_ACCESSORS(C_PhysicsProp, s_PhysicsPropClass, s_PhysicsPropTable)
DEFINE_CLASS_RECORD_ACCESSORS(C_PhysBox, s_PhysBoxClass, s_PhysBoxTable)
