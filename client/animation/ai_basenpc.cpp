/*
 * Declares, while static objects are built, which networked fields a non-player character receives
 * and where each lands in the object, then registers the class with CreateNetworked as its
 * factory. The received values steer two overrides: the death pose and frame choose how the bones
 * are set up, and the speed-modifier flag decides whether the entity asks to think every frame.
 * Both fall back on the base class for the ordinary work.
 */
#include "client/animation/ai_basenpc.h"

#include <cstddef>

#include "client/core/clientthinklist.h"
#include "client/core/receivetable.h"
#include "client/physics/deathpose.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define NPC_OFFSET(field) static_cast<int>(offsetof(C_AI_BaseNPC, field))

ReceiveProp s_Props[12];
ReceivePropTable s_Table;

struct Tables
{
	Tables()
	{
		ReceiveProp *p = s_Props;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseCombatCharacter::GetReceiveTable());
		MakeReceivePropInteger(p[2], "m_lifeState", NPC_OFFSET(m_lifeState), 1);
		MakeReceivePropIntegerWithSetter<bool>(p[3], "m_bPerformAvoidance", NPC_OFFSET(m_bPerformAvoidance));
		MakeReceivePropIntegerWithSetter<bool>(p[4], "m_bIsMoving", NPC_OFFSET(m_bIsMoving));
		MakeReceivePropIntegerWithSetter<bool>(p[5], "m_bFadeCorpse", NPC_OFFSET(m_bFadeCorpse));
		MakeReceivePropInteger(p[6], "m_iDeathPose", NPC_OFFSET(m_iDeathPose), 4);
		MakeReceivePropInteger(p[7], "m_iDeathFrame", NPC_OFFSET(m_iDeathFrame), 4);
		MakeReceivePropInteger(p[8], "m_iSpeedModRadius", NPC_OFFSET(m_iSpeedModRadius), 4);
		MakeReceivePropInteger(p[9], "m_iSpeedModSpeed", NPC_OFFSET(m_iSpeedModSpeed), 4);
		MakeReceivePropIntegerWithSetter<bool>(p[10], "m_bSpeedModActive", NPC_OFFSET(m_bSpeedModActive));
		MakeReceivePropIntegerWithSetter<bool>(p[11], "m_bImportanRagdoll", NPC_OFFSET(m_bImportanRagdoll));
		// The table starts at p[1]: the placeholder in p[0] stays out, so 11 of the 12 entries are
		// handed over. A new field needs both counts raised.
		s_Table.Setup(p + 1, 11, "DT_AI_BaseNPC");
	}
} s_Tables;

CClientClassRecord s_Class("CAI_BaseNPC", C_AI_BaseNPC::CreateNetworked, nullptr, &s_Table);
} // namespace

ReceivePropTable *C_AI_BaseNPC::GetReceiveTable()
{
	return &s_Table;
}

CClientClassRecord *C_AI_BaseNPC::GetNetworkClass()
{
	return &s_Class;
}

IClientNetworkable *C_AI_BaseNPC::CreateNetworked(int entityIndex, int serialNumber)
{
	C_AI_BaseNPC *entity = new C_AI_BaseNPC;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}

bool C_AI_BaseNPC::SetupBonesAtTimeForced(Matrix3x4 *out, float time)
{
	// Only -1 means that no death pose was chosen; 0 is a pose like the others and takes the path
	// below.
	if (m_iDeathPose == -1)
		return BaseClass::SetupBonesAtTimeForced(out, time);
	return SetupBonesWithDeathPose(this, out, time, m_iDeathPose, m_iDeathFrame);
}

void C_AI_BaseNPC::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (m_bSpeedModActive)
		ScheduleClientThink(CLIENT_THINK_ALWAYS);
}
