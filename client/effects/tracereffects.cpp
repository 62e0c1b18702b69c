#include "client/effects/tracereffects.h"

#include <cmath>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectslist.h"
#include "client/player/basecombatweapon.h"
#include "client/player/baseplayer.h"
#include "engine/iengineclient.h"
#include "engine/imodelinfo.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"

namespace
{
// A tracer without a speed of its own, units a second.
constexpr float kDefaultTracerSpeed = 5000.0f;

C_BaseEntity *EffectEntity(const CEffectParams &data)
{
	if (data.m_hEntity == -1 || !cl_entitylist)
		return nullptr;
	return cl_entitylist->GetEntityFromHandle(CBaseHandle(static_cast<uint32>(data.m_hEntity)));
}

// The record's speed as whole units a second: a received speed that is not
// positive (or not a number) is the default, a huge one is held to what an
// integer holds before it is truncated.
int TracerSpeed(float scale)
{
	if (!(scale > 0.0f))
		return static_cast<int>(kDefaultTracerSpeed);
	return static_cast<int>(std::fmin(scale, 2147483520.0f));
}

void TracerCallback(const CEffectParams &data)
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	const Vector tracerStart = GetTracerOrigin(data);
	const bool whiz = (data.m_fFlags & 1) != 0;
	const int shooterIndex =
		data.m_hEntity == -1 ? 0 : CBaseHandle(static_cast<uint32>(data.m_hEntity)).GetEntryIndex();
	if (shooterIndex != 0 && shooterIndex == player->EntityIndex())
	{
		// The local player's own shot starts beside and just below the eye.
		QAngle angles(0.0f, 0.0f, 0.0f);
		if (engine)
			engine->GetViewAngles(angles);
		Vector forward, right, up;
		AnglesToVectors(angles, &forward, &right, &up);
		Vector start;
		VectorMultiplyAdd(data.m_vStart, 4.0f, right, start);
		start.z -= 0.5f;
		FX_PlayerTracer(start, data.m_vOrigin);
		return;
	}
	FX_Tracer(tracerStart, data.m_vOrigin, TracerSpeed(data.m_flScale), whiz);
}

void TracerSoundCallback(const CEffectParams &data)
{
	FX_TracerWhizSound(GetTracerOrigin(data), data.m_vOrigin, data.m_fFlags);
}

ClientEffectRegistration s_TracerEffect("Tracer", TracerCallback);
ClientEffectRegistration s_TracerSoundEffect("TracerSound", TracerSoundCallback);
} // namespace

Vector GetTracerOrigin(const CEffectParams &data)
{
	Vector start = data.m_vStart;
	if (!(data.m_fFlags & 2))
		return start;
	C_BaseEntity *entity = EffectEntity(data);
	if (!entity)
		return start;
	// A weapon the local player carries: the tracer leaves its view model.
	if (C_BaseCombatWeapon *weapon = entity->AsCombatWeapon(); weapon && weapon->IsCarriedByLocalPlayer())
	{
		if (C_BasePlayer *owner = weapon->OwnerPlayer())
		{
			if (C_BaseEntity *viewModel = owner->ViewModel(0))
				entity = viewModel;
		}
	}
	Vector attachment;
	QAngle angles;
	if (entity->GetAttachmentPlacement(data.m_nAttachmentIndex, attachment, angles))
		return attachment;
	const char *model = modelinfoclient ? modelinfoclient->GetModelName(entity->GetModelPointer()) : "";
	DevMsg("GetTracerOrigin: Couldn't find attachment %d on model %s\n", data.m_nAttachmentIndex, model);
	return start;
}
