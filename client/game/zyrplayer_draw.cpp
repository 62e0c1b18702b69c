// The game player's drawing: the thermoptic camouflage, the local player's
// thermal and motion looks, the cloaked muzzle flash's light, the shadow
// rule, and the "PlayerTO" material proxy.
#include "client/game/zyrplayer.h"

#include <cmath>
#include <new>

#include "client/core/engineinterfaces.h"
#include "client/core/entitymaterialproxy.h"
#include "client/game/thermopticmaterial.h"
#include "client/game/zyrplayerproxy.h"
#include "client/game/zyrvisionlooks.h"
#include "client/view/clientleafsystem.h"
#include "client/world/refracttexture.h"
#include "engine/edict.h"
#include "engine/iefx.h"
#include "engine/ivmodelrender.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/game/zyrclassinfo.h"
#include "tier1/interface.h"

namespace
{
const int kShadowDynamicRenderToTexture = 3;
// The cloaked muzzle flash's light.
const int kCloakedFlashLightKey = 0x10000000;
const float kCloakedFlashLightRadius = 96.0f;
const float kCloakedFlashLightDecay = 192.0f;
// With a decay of 192 units a second, the radius shrinks from 96 to about 77 before the light ends
// at 0.1 s.
const float kCloakedFlashLightLife = 0.1f;
// The motion look's strength: the speed over 75, at most 4; the thermal
// look's heat.
const float kMotionPerSpeed = 0.013333334f;
// The cap is reached at 300 units a second (300 x 0.01333 = 4); a speed of 150 gives 2.
const float kMotionStrengthMax = 4.0f;
const float kThermalHeat = 3.0f;

void *CreatePlayerTOProxy()
{
	// The caller gets a void pointer, so the object is turned into its interface type first; a
	// failed allocation hands back null.
	return static_cast<IMaterialProxy *>(new (std::nothrow) CPlayerTOProxy);
}
InterfaceRegistration s_PlayerTOProxy(CreatePlayerTOProxy, "PlayerTO" IMATERIALPROXY_INTERFACE_SUFFIX);
} // namespace

void CPlayerTOProxy::OnBind(void *boundObject)
{
	C_BaseEntity *entity = BindArgToEntity(boundObject);
	if (!entity)
		return;
	C_ZYRPlayer *player = ToZYRPlayer(entity);
	if (!player)
		player = C_ZYRPlayer::LocalZYRPlayer();
	// The distortion stays within 0 and 1, so the result runs from 0 to 0.2.
	if (player)
		SetFloatResult(player->m_flThermopticDistortion * 0.2f);
}

int C_ZYRPlayer::DrawWithLook(int flags, IMaterial *look)
{
	// The override belongs to the shared model renderer, not to this player: left set, it would
	// also cover the models drawn next.
	modelrender->ForcedMaterialOverride(look);
	const int drawn = RenderStudioModel(flags);
	modelrender->ForcedMaterialOverride(nullptr);
	return drawn;
}

// Draws the normal model, or nothing when the local player is spectating through this player's
// eyes.
int C_ZYRPlayer::DrawPlainly(int flags)
{
	C_ZYRPlayer *local = LocalZYRPlayer();
	if (local && local->GetObserverModeValue() == OBS_MODE_IN_EYE &&
		ResolveClientHandle(local->m_hObserverTarget) == this)
		return 0;
	return C_BaseAnimating::DrawModel(flags);
}

// Chooses the look from this player's cloak and the local player's vision. A cloaked player seen
// with thermal vision takes neither of the first two branches and is drawn plainly. With shaders,
// a cloaked one seen with motion vision is drawn twice, first refracted and then with the motion
// look, whose result is returned.
int C_ZYRPlayer::DrawModelNow(int flags)
{
	C_ZYRPlayer *local = LocalZYRPlayer();
	if (local && local->GetTeamNumberValue() == GetTeamNumberValue())
		m_bDrawnAsTeammate = true;
	const bool shaders = SupportsPixelShaders20();
	int drawn = 0;
	bool hasDrawn = false;
	if (m_iThermoptic == 1 && local && local->m_iVision != ZYR_VISION_THERMAL)
	{
		// A pending flash shows as a blue light in place of the body for this one draw. The key
		// has the same value as that of the switch-on light in UpdateThermoptic, so the two share
		// one light per player.
		if (m_bMuzzleFlashLightPending)
		{
			m_bMuzzleFlashLightPending = false;
			const int key = EntityIndex() + kCloakedFlashLightKey;
			if (DynamicLight *light = effects ? effects->AllocateDynamicLight(key) : nullptr)
			{
				light->m_vecOrigin = GetAbsoluteOrigin();
				light->m_flRadius = kCloakedFlashLightRadius;
				light->m_flDecay = kCloakedFlashLightDecay;
				light->m_Red = 64;
				light->m_Green = 64;
				light->m_Blue = 255;
				light->m_Exponent = 10;
				light->m_flDie = gpGlobals->m_flCurTime + kCloakedFlashLightLife;
			}
			return 0;
		}
		// Without the shaders there is no refraction to draw, so the cloaked body is left out
		// altogether.
		if (!shaders)
			return 0;
		// The copy comes before the draw, so the refraction works on the scene as it stood without
		// this body.
		CopyViewToRefractTexture();
		UpdateThermopticMaterial(m_flThermopticDistortion);
		drawn = DrawWithLook(flags, ThermopticMaterial());
		hasDrawn = true;
	}
	else if (m_iThermoptic != 1 && local && local->m_iVision == ZYR_VISION_THERMAL && shaders)
	{
		IMaterial *thermal = FindVisionLookMaterial("dev/thermal");
		if (!thermal)
			return DrawPlainly(flags);
		Vector forward;
		AnglesToVectors(local->GetAbsoluteAngles(), &forward, nullptr, nullptr);
		SetVisionEyeVector(thermal, forward, kThermalHeat);
		return DrawWithLook(flags, thermal);
	}
	if (local && local->m_iVision == ZYR_VISION_MOTION && shaders)
	{
		IMaterial *motion = FindVisionLookMaterial("dev/motion");
		if (!motion)
			return DrawPlainly(flags);
		Vector forward;
		AnglesToVectors(local->GetAbsoluteAngles(), &forward, nullptr, nullptr);
		const float strength = std::fmin(CurrentAbsVelocity().Length() * kMotionPerSpeed, kMotionStrengthMax);
		SetVisionEyeVector(motion, forward, strength);
		return DrawWithLook(flags, motion);
	}
	// A flash still pending here is dropped, so that it does not light up a later cloak.
	m_bMuzzleFlashLightPending = false;
	return hasDrawn ? drawn : DrawPlainly(flags);
}

int C_ZYRPlayer::GetShadowKind()
{
	if (m_hRender == INVALID_CLIENT_RENDER_HANDLE || m_iThermoptic == 1)
		return 0;
	return kShadowDynamicRenderToTexture;
}
