/*
 * Registers the particle entity base under its network class and as a particle effect factory, and
 * supplies its expiry, following and sort position. Static objects fill the receive table and
 * register both when the library loads. Expiry goes through the entity's think: ExpireAfter
 * schedules it and RunThink removes the entity.
 */
#include "client/effects/baseparticleentity.h"

#include <cmath>
#include <new>
#include <typeinfo>

#include "client/core/clienttools.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/core/toolframework.h"
#include "game/clientclass.h"
#include "tier1/keyvalues.h"

namespace
{
ReceiveProp s_Props[2];
ReceivePropTable s_Table;

struct Tables
{
	Tables()
	{
		MakeReceivePropInteger(s_Props[0], "should_never_see_this", 0, 4);
		// Element 0 is only a placeholder; the table starts at element 1, which chains to the base
		// entity's table.
		MakeReceivePropTable(s_Props[1], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		s_Table.Setup(s_Props + 1, 1, "DT_BaseParticleEntity");
	}
} s_Tables;

CClientClassRecord s_Class("CBaseParticleEntity", CreateNetworkedEntityOf<C_BaseParticleEntity>, nullptr, &s_Table);

IParticleEffect *CreateParticleEntityEffect()
{
	C_BaseParticleEntity *entity = new (std::nothrow) C_BaseParticleEntity;
	// The conversion to the effect base adjusts the pointer, since that is the second base class;
	// a null result stays null.
	return entity;
}

CParticleEffectFactoryRegistration s_EffectFactory(typeid(C_BaseParticleEntity).name(), CreateParticleEntityEffect);
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_BaseParticleEntity, s_Class, s_Table)

DataDescMap *C_BaseParticleEntity::GetPredictionDescription()
{
	static DataDescMap s_Map = {nullptr, 0, "CBaseParticleEntity", C_BaseEntity::BuildPredictionDescMap(), 0, 0, 0};
	return &s_Map;
}

C_BaseParticleEntity::~C_BaseParticleEntity()
{
	if (m_iToolEffectId != -1 && ClientTools()->IsRecordingMode())
	{
		KeyValues *message = new KeyValues("ParticleSystem_Destroy");
		message->WriteInt("id", m_iToolEffectId);
		ToolFrameworkClient_PostMessage(0, message);
		message->Destroy();
		m_iToolEffectId = -1;
	}
	// The binding member is destroyed next and detaches the effect.
}

const Vector &C_BaseParticleEntity::GetSortPosition()
{
	return RootOfParentChain()->GetAbsoluteOrigin();
}

void C_BaseParticleEntity::ExpireAfter(float seconds)
{
	// Exactly -1 clears the think; other values count from now, so 2.5 at time 10 expires at 12.5.
	ScheduleThink(seconds == -1.0f ? -1.0f : (gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + seconds);
}

void C_BaseParticleEntity::AttachTo(C_BaseEntity *entity)
{
	AttachAndFollow(entity, true);
	// Set after attaching, because the local position is relative to the parent just given.
	SetLocalPosition(Vector(0.0f, 0.0f, 0.0f));
}

void C_BaseParticleEntity::RunThink()
{
	RemoveNow();
}

void C_BaseParticleEntity::FollowAttachmentPlacement(C_BaseEntity *followed, int attachment, Vector &origin,
	QAngle &angles)
{
	if (!followed)
		return;
	// Attachment numbers start at 1, so 0 or less means the entity's own placement. Without an
	// entity the caller's origin and angles stay untouched.
	if (attachment > 0)
	{
		followed->GetRenderObject()->GetAttachmentPlacement(attachment, origin, angles);
		return;
	}
	origin = followed->GetAbsoluteOrigin();
	angles = followed->GetAbsoluteAngles();
}
