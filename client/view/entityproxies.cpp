/*
 * Sets material variables at draw time from the entity being drawn, the local player or the
 * current view. Init looks up the variables and settings a proxy needs and answers false when a
 * required one is missing; a later bind computes a value and writes it through what Init stored.
 * Most results are a pure function of the current game state, but the pupil proxy eases, and keeps
 * its progress in the material's own "$lighting" variable. Binds that lack an entity, a player or
 * a variable return early and leave the previous value standing.
 */
#include "client/view/entityproxies.h"

#include <cmath>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/player/baseplayer.h"
#include "client/view/viewrender.h"
#include "engine/edict.h"
#include "engine/iengineclient.h"
#include "engine/imaterial.h"
#include "engine/itexture.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier1/interface.h"
#include "tier1/keyvalues.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

namespace
{
// The strings are the names materials ask for, so renaming one breaks the materials that use it,
// while the class names can change freely.
REGISTER_MATERIAL_PROXY(CProxyHealth, "Health");
REGISTER_MATERIAL_PROXY(CPlayerProximityProxy, "PlayerProximity");
REGISTER_MATERIAL_PROXY(CPlayerViewProxy, "PlayerView");
REGISTER_MATERIAL_PROXY(CPlayerSpeedProxy, "PlayerSpeed");
REGISTER_MATERIAL_PROXY(CPlayerPositionProxy, "PlayerPosition");
REGISTER_MATERIAL_PROXY(CEntitySpeedProxy, "EntitySpeed");
REGISTER_MATERIAL_PROXY(CEntityRandomProxy, "EntityRandom");
REGISTER_MATERIAL_PROXY(CLampBeamProxy, "lampbeam");
REGISTER_MATERIAL_PROXY(CLampHaloProxy, "lamphalo");
REGISTER_MATERIAL_PROXY(CPupilProxy, "Pupil");
REGISTER_MATERIAL_PROXY(CBaseToggleTextureProxy, "ToggleTexture");
REGISTER_MATERIAL_PROXY(CCamoMaterialProxy, "Camo");

// The unit direction from the view being drawn to the entity's origin.
Vector DirectionFromView(C_BaseEntity *entity)
{
	// Measured from the view being drawn, not from the local player, so the result follows
	// whichever view is active.
	Vector direction = entity->GetAbsoluteOrigin() - ActiveViewOrigin();
	VectorNormalize(direction);
	return direction;
}

// The entity being drawn and the local player; false (nothing to do) when
// nothing is bound, the bound renderable is no entity or there is no local
// player yet.
bool EntityAndLocalPlayer(void *boundObject, C_BaseEntity *&entity, C_BasePlayer *&local)
{
	if (!boundObject)
		return false;
	// Both outputs stay untouched when nothing is bound, and either may be null on a false answer,
	// so callers use them only after true.
	local = C_BasePlayer::LocalPlayer();
	entity = BindArgToEntity(boundObject);
	return local && entity;
}

} // namespace

bool CProxyHealth::Init(IMaterial *material, KeyValues *keyValues)
{
	if (!CResultProxy::Init(material, keyValues))
		return false;
	return Started(m_Scale.Init(material, keyValues, "scale", 1.0f));
}

void CProxyHealth::OnBind(void *boundObject)
{
	// The scale input is asked for its value on every bind, unlike the scales that other proxies
	// read once in Init.
	if (C_BaseEntity *entity = BindArgToEntity(boundObject))
		SetFloatResult(entity->GetHealthFraction() * m_Scale.GetFloat());
}

bool CPlayerProximityProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	if (!CResultProxy::Init(material, keyValues))
		return false;
	// Read once: later binds use this stored number. With the default, a distance of 500 units
	// gives 1.0.
	m_Scale = keyValues->ReadFloat("scale", 0.002f);
	return true;
}

void CPlayerProximityProxy::OnBind(void *boundObject)
{
	C_BaseEntity *entity = nullptr;
	C_BasePlayer *local = nullptr;
	if (!EntityAndLocalPlayer(boundObject, entity, local))
		return;
	const Vector delta = entity->GetWorldCentre() - local->GetWorldCentre();
	SetFloatResult(delta.Length() * m_Scale);
}

bool CPlayerViewProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	if (!CResultProxy::Init(material, keyValues))
		return false;
	m_Scale = keyValues->ReadFloat("scale", 2.0f);
	return true;
}

void CPlayerViewProxy::OnBind(void *boundObject)
{
	C_BaseEntity *entity = nullptr;
	C_BasePlayer *local = nullptr;
	if (!EntityAndLocalPlayer(boundObject, entity, local))
		return;
	Vector direction = entity->GetWorldCentre() - local->GetWorldCentre();
	VectorNormalize(direction);
	Vector forward;
	AnglesToForward(local->GetAbsoluteAngles(), forward);
	// Both vectors have unit length, so the dot product is the cosine, -1 to 1. With the default
	// scale an entity straight ahead gives 2, one 60 degrees off gives 1, and one behind the
	// player gives a negative value.
	SetFloatResult(DotProduct(forward, direction) * m_Scale);
}

bool CPlayerSpeedProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	if (!CResultProxy::Init(material, keyValues))
		return false;
	m_Scale = keyValues->ReadFloat("scale", 0.005f);
	return true;
}

// The bound object is ignored, so the result is the same whatever is drawn. At the default scale a
// speed of 200 gives 1.0.
void CPlayerSpeedProxy::OnBind(void *)
{
	if (C_BasePlayer *local = C_BasePlayer::LocalPlayer())
		SetFloatResult(local->m_vecVelocity.Length() * m_Scale);
}

bool CPlayerPositionProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	if (!CResultProxy::Init(material, keyValues))
		return false;
	m_Scale = keyValues->ReadFloat("scale", 0.005f);
	return true;
}

void CPlayerPositionProxy::OnBind(void *)
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	// The vector is written straight to the result variable instead of through SetFloatResult, so
	// the pointer has to be tested here.
	if (!local || !m_pResult)
		return;
	const Vector &centre = local->GetWorldCentre();
	m_pResult->SetVecValue(centre.x * m_Scale, centre.y * m_Scale, centre.z * m_Scale);
}

void CEntitySpeedProxy::OnBind(void *boundObject)
{
	C_BaseEntity *entity = BindArgToEntity(boundObject);
	// The raw speed is written without a scale, so a material has to bring it into range itself.
	if (entity && m_pResult)
		m_pResult->SetFloatValue(entity->m_vecVelocity.Length());
}

bool CEntityRandomProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	if (!CResultProxy::Init(material, keyValues))
		return false;
	return Started(m_Scale.Init(material, keyValues, "scale", 1.0f));
}

void CEntityRandomProxy::OnBind(void *boundObject)
{
	C_BaseEntity *entity = BindArgToEntity(boundObject);
	if (entity && m_pResult)
		m_pResult->SetFloatValue(entity->GetProxyRandomValue() * m_Scale.GetFloat());
}

bool CLampBeamProxy::Init(IMaterial *material, KeyValues *)
{
	// The conditional keeps a null material from reaching the lookup; either way a null result
	// makes Init fail.
	m_pFadeValue = material ? FindRequiredVar(material, "$alpha") : nullptr;
	return m_pFadeValue != nullptr;
}

void CLampBeamProxy::OnBindEntity(C_BaseEntity *entity)
{
	if (!m_pFadeValue)
		return;
	// An entity level with the view has z = 0 and gets alpha 1; one directly above or below gets
	// 0. The absolute value makes both sides fade alike.
	m_pFadeValue->SetFloatValue(1.0f - std::fabs(DirectionFromView(entity).z));
}

bool CLampHaloProxy::Init(IMaterial *material, KeyValues *)
{
	m_pFadeValue = material ? FindRequiredVar(material, "$alpha") : nullptr;
	return m_pFadeValue != nullptr;
}

void CLampHaloProxy::OnBindEntity(C_BaseEntity *entity)
{
	if (!m_pFadeValue)
		return;
	const float along = std::fabs(DirectionFromView(entity).z);
	float fade = 0.0f;
	// The opposite of the beam: invisible near level, bright from above or below. For example 0.25
	// gives 0, 0.5 gives 0.3375, and 1.0 gives 1.0125, which the cap brings down to 1.
	if (along >= 0.25f)
	{
		fade = (along - 0.25f) * 1.35f;
		if (fade > 1.0f)
			fade = 1.0f;
	}
	m_pFadeValue->SetFloatValue(fade);
}

bool CPupilProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	// Cleared first and assigned only once all three lookups succeed, so after a failed Init the
	// bind finds a null texture variable and does nothing.
	m_pAnimatedTextureVar = nullptr;
	m_pAnimatedTextureFrameNumVar = nullptr;
	m_pLightingVar = nullptr;
	if (!material || !keyValues)
		return false;
	IMaterialVar *texture = FindQuietVar(material, keyValues->ReadString("TextureVar", ""));
	IMaterialVar *frame = FindQuietVar(material, keyValues->ReadString("TextureFrameNumVar", ""));
	if (!texture || !frame)
		return false;
	IMaterialVar *lighting = FindQuietVar(material, "$lighting");
	if (!lighting)
	{
		Warning("Materials using the pupil proxy must have a field called $lighting which has a value of 0.5!\n");
		return false;
	}
	m_flPupilCloseRate.Init(material, keyValues, "PupilCloseRate", 0.1f);
	m_flPupilOpenRate.Init(material, keyValues, "PupilOpenRate", 0.03f);
	m_pAnimatedTextureVar = texture;
	m_pAnimatedTextureFrameNumVar = frame;
	m_pLightingVar = lighting;
	return true;
}

void CPupilProxy::OnBindEntity(C_BaseEntity *entity)
{
	// The type is checked on every bind, before the value is read as a texture.
	if (!entity || !m_pAnimatedTextureVar || m_pAnimatedTextureVar->GetType() != MATERIAL_VAR_TYPE_TEXTURE)
		return;
	ITexture *texture = m_pAnimatedTextureVar->GetTextureValue();
	const int frames = texture ? texture->GetNumAnimationFrames() : 0;
	// A texture without frames has no frame to pick: the frame number and
	// the remembered light stay as they are.
	if (frames <= 0 || !engine)
		return;

	const Vector colour = engine->GetLightForPoint(entity->GetEyePoint(), false);
	// The weights are the usual luma weights and add up to 1, so the halving makes white light of
	// 1.0 come out as 0.5; only light of 2.0 or more reaches the upper clamp.
	float intensity = (0.299f * colour.x + 0.587f * colour.y + 0.114f * colour.z) * 0.5f;
	intensity = intensity < 0.0f ? 0.0f : (intensity > 1.0f ? 1.0f : intensity);
	// The value written by the previous bind is the starting point of this step.
	const float last = m_pLightingVar->GetFloatValue();
	if (intensity > last)
	{
		// Brighter: the pupil closes, at most the close rate a second.
		const float limit = last + m_flPupilCloseRate.GetFloat() * FrameTime();
		// Capping at the limit moves part of the way without overshooting. From 0.5 towards 1.0 at
		// rate 0.1 and a frame time of 0.02, the new value is 0.502.
		if (intensity > limit)
			intensity = limit;
	}
	else
	{
		// Darker: it opens, at most the open rate a second.
		const float limit = last - m_flPupilOpenRate.GetFloat() * FrameTime();
		if (intensity < limit)
			intensity = limit;
	}

	const float scaled = static_cast<float>(frames) * intensity;
	int frame = 0;
	// Intensity 1 would scale to the frame count itself, one past the last frame, so the top is
	// pinned. With 10 frames, 0.5 picks frame 5, and anything from 0.9 up picks frame 9.
	if (scaled >= static_cast<float>(frames - 1))
		frame = frames - 1;
	else if (scaled > 0.0f)
		frame = static_cast<int>(scaled);
	m_pAnimatedTextureFrameNumVar->SetIntValue(frame);
	// Stores the eased value, not the measured light; storing the latter would make the next bind
	// skip the easing.
	m_pLightingVar->SetFloatValue(intensity);
}

bool CBaseToggleTextureProxy::Init(IMaterial *material, KeyValues *keyValues)
{
	m_TextureVar = nullptr;
	m_TextureFrameNumVar = nullptr;
	if (!material || !keyValues)
		return false;
	IMaterialVar *texture = FindQuietVar(material, keyValues->ReadString("toggleTextureVar", ""));
	IMaterialVar *frame = FindQuietVar(material, keyValues->ReadString("toggleTextureFrameNumVar", ""));
	if (!texture || !frame)
		return false;
	m_TextureVar = texture;
	m_TextureFrameNumVar = frame;
	m_WrapAnimation = keyValues->ReadInt("toggleShouldWrap", 1) != 0;
	return true;
}

int ToggleTextureFrame(int frameIndex, int frames, bool wrap)
{
	// The remainder keeps the sign of the index, so -1 with 4 frames is -1 and the final clamp
	// turns it into 0. Index 6 of 4 frames gives 2 when wrapping and 3 when not.
	int index = frameIndex % frames;
	if (!wrap && frameIndex > frames)
		index = frames - 1;
	return index < 0 ? 0 : (index >= frames ? frames - 1 : index);
}

void CBaseToggleTextureProxy::OnBind(void *boundObject)
{
	if (!boundObject || !m_TextureVar || m_TextureVar->GetType() != MATERIAL_VAR_TYPE_TEXTURE)
		return;
	ITexture *texture = m_TextureVar->GetTextureValue();
	if (!texture)
		return;
	C_BaseEntity *entity = BindArgToEntity(boundObject);
	if (!entity)
		return;
	// A texture that reports no frames has none to choose from.
	const int frames = texture->GetNumAnimationFrames();
	// Must come before ToggleTextureFrame, which divides by the frame count.
	if (frames <= 0)
		return;
	m_TextureFrameNumVar->SetIntValue(ToggleTextureFrame(entity->m_iTextureFrameIndex, frames, m_WrapAnimation));
}
