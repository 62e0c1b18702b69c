/*
 * Moves a brush along a chain of corners with two alternating move-done callbacks. Next looks up
 * the corner named by m_target and sets off for it; Wait runs on arrival, copies that corner's own
 * target name into m_target and arms Next again. Start and Stop switch m_on and the take-damage
 * mode together, and ApplyDamage calls Stop on death.
 */
#include "server/mapents/guntarget.h"

#include "engine/icollideable.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/physics/props.h"

REGISTER_ENTITY_FACTORY(func_guntarget, CGunTarget);

BEGIN_DATADESC(CGunTarget)
	DEFINE_FIELD(m_on, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hTargetEnt, FIELD_EHANDLE),
	DEFINE_FUNCTION(Next),
	DEFINE_FUNCTION(Start),
	DEFINE_FUNCTION(Wait),
	DEFINE_INPUTFUNC(FIELD_VOID, "Start", InputStart),
	DEFINE_INPUTFUNC(FIELD_VOID, "Stop", InputStop),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_OUTPUT(m_OnDeath, "OnDeath"),
END_DATADESC()

namespace
{
constexpr float kDefaultSpeed = 100.0f;
constexpr float kStartDelay = 0.3f;
} // namespace

void CGunTarget::SpawnEntity()
{
	CollisionProp()->SetSolidKind(SOLID_BSP);
	SetMoveKind(MOVETYPE_PUSH);
	AssignModel(m_ModelName);
	if (m_flSpeed == 0.0f)
		m_flSpeed = kDefaultSpeed;
	StoreTakeDamageMode(DAMAGE_NO);
	AddEntityFlags(FL_NPC);
	m_on = false;
	// Remembers the spawn health, which Start needs for its refill after damage has lowered
	// m_iHealth.
	m_iMaxHealth = m_iHealth;
	if (m_spawnflags & SF_GUNTARGET_START_ON)
	{
		// Start borrows the move-done slot here; Next replaces it with Wait once the target runs.
		SetMoveDone(static_cast<BASEPTR>(&CGunTarget::Start));
		ScheduleMoveDone(kStartDelay);
	}
	BuildPhysicsObject();
}

bool CGunTarget::BuildPhysicsObject()
{
	CreatePhysicsShadow(false, false);
	return true;
}

void CGunTarget::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	CBaseEntity *corner = FindMyTarget();
	m_hTargetEnt = corner;
	if (corner)
	{
		const Vector origin = corner->CurrentAbsOrigin();
		// m_target still names this corner, so the first Next heads for the corner the brush
		// already stands on.
		TeleportTo(&origin, nullptr, nullptr);
	}
}

void CGunTarget::Start()
{
	StoreTakeDamageMode(DAMAGE_YES);
	AddEntityFlags(FL_AIMTARGET);
	m_on = true;
	m_hTargetEnt = FindMyTarget();
	if (!m_hTargetEnt.Get())
		return;
	StoreHealth(m_iMaxHealth);
	Next();
}

void CGunTarget::Next()
{
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(-1.0f);
	CBaseEntity *corner = FindMyTarget();
	m_hTargetEnt = corner;
	if (!corner)
	{
		Stop();
		return;
	}
	SetMoveDone(static_cast<BASEPTR>(&CGunTarget::Wait));
	MoveLinearTo(corner->GetLocalOrigin(), m_flSpeed);
}

void CGunTarget::Wait()
{
	// Re-read through the handle, because the corner may have been deleted while the brush
	// travelled.
	CBaseEntity *corner = m_hTargetEnt.Get();
	if (!corner)
	{
		Stop();
		return;
	}
	corner->ReceiveInput("InPass", this, this, variant_t(), 0);
	m_flWait = corner->GetActionDelay();
	// A last corner without a target leaves nothing to find, so the following Next ends in Stop.
	m_target = corner->m_target;
	SetMoveDone(static_cast<BASEPTR>(&CGunTarget::Next));
	if (m_flWait != 0.0f)
		ScheduleMoveDone(m_flWait);
	else
		Next();
}

void CGunTarget::Stop()
{
	SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	// Cancels the pending Next or Wait. m_target is kept, so a later Start resumes towards the
	// corner it names.
	ScheduleMoveDone(-1.0f);
	StoreTakeDamageMode(DAMAGE_NO);
	m_on = false;
}

void CGunTarget::InputStart(inputdata_t &data)
{
	Start();
}

void CGunTarget::InputStop(inputdata_t &data)
{
	Stop();
}

void CGunTarget::InputToggle(inputdata_t &data)
{
	if (m_on)
		Stop();
	else
		Start();
}

int CGunTarget::ApplyDamage(const CTakeDamageInfo &info)
{
	// A stopped target takes no damage (take-damage mode 0).
	if (m_takedamage == DAMAGE_NO || m_iHealth <= 0)
		return 0;
	SubtractHealth(info.GetDamage());
	// With 10 health, 10 damage leaves 0 and kills; 9 leaves 1 and the target runs on.
	if (m_iHealth >= 1)
		return 0;
	StoreHealth(0);
	// Stopped before the output fires, so m_on is already false when OnDeath goes out.
	Stop();
	m_OnDeath.FireWithoutValue(info.InflictorEntity(), this);
	return 0;
}
