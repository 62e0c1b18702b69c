// The water the view sees, the 3-D skybox and the world and sky fog: before
// a main scene the renderer decides whether the water in view is drawn
// cheaply or with reflection and refraction passes into textures, picks the
// scene variant for an eye above water, under water or with cheap water, and
// draws the 3-D skybox from the sky camera. Each pass is a scene pass
// (viewscene.cpp).
#include <cmath>
#include <cstdio>

#include "client/core/clientmode.h"
#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "client/view/glowoverlay.h"
#include "client/view/pixelvisibility.h"
#include "client/view/rendertargets.h"
#include "client/view/viewconvars.h"
#include "client/view/viewrender.h"
#include "engine/iengineclient.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/imaterialvar.h"
#include "engine/itexture.h"
#include "engine/ivrenderview.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/util/matrix4x4.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/appsystems.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

namespace
{
// How close to the water the near plane must come for the water to be
// taken as crossing it.
constexpr float kNearPlaneWaterMargin = 7.0f;
// The 3-D sky's view: its near and far distances.
constexpr float kSkyZNear = 0.5f;
constexpr float kSkyZFar = 18000.0f;
// A sky area of this number means the map has no 3-D sky.
constexpr int kNoSkyArea = 255;

// A missing hardware config counts as no fast clipping, so the scene variants then take the path
// that clips without moving the water height.
bool FastClipping()
{
	return g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->UseFastClipping();
}

bool IsIntegerHdr()
{
	return g_pMaterialSystemHardwareConfig && g_pMaterialSystemHardwareConfig->GetHDRType() == HDR_TYPE_INTEGER;
}

const char *TrueFalse(bool value)
{
	return value ? "true" : "false";
}

// A variable the material defines (null when it does not).
IMaterialVar *DefinedVar(IMaterial *material, const char *name)
{
	bool found = false;
	// The found flag decides the result, so whatever FindVar hands back for a name the material
	// lacks never reaches the callers.
	IMaterialVar *var = material->FindVar(name, &found, false);
	return found ? var : nullptr;
}

bool IsTextureVar(IMaterial *material, const char *name)
{
	// A variable that exists but holds another type, such as a plain number, counts as no texture
	// and so rules out the pass that would need it.
	IMaterialVar *var = DefinedVar(material, name);
	return var && var->GetType() == MATERIAL_VAR_TYPE_TEXTURE;
}

// The four bytes of a networked fog colour (red first).
void UnpackFogColour(uint32 packed, float *rgb)
{
	// The packed value 0x00204080 gives 128, 64, 32; the top byte is ignored. Results stay in
	// 0..255, and the callers scale them to 0..1 once blending is done.
	for (int i = 0; i < 3; ++i)
		rgb[i] = static_cast<float>((packed >> (8 * i)) & 0xFF);
}

// Three numbers of a fog_color-like variable; false when it does not hold
// three.
bool ReadColourVar(const ConVar &var, float *colour)
{
	// A failed read may already have written the first components: "10 20" stores two numbers and
	// still returns false.
	return sscanf(var.GetString(), "%f%f%f", &colour[0], &colour[1], &colour[2]) == 3;
}

// The primary and secondary colours blended by how much the player faces
// the primary direction (stored back normalised), or the primary alone.
void FogColourFromRecord(fogparams_t &fog, C_BasePlayer *player, const float *primary, const float *secondary,
	float *colour)
{
	// Without directional blending the secondary colour plays no part and the player's view
	// direction is not looked up.
	if (!fog.blend)
	{
		for (int i = 0; i < 3; ++i)
			colour[i] = primary[i];
		return;
	}
	Vector forward;
	AnglesToVectors(player->GetAbsoluteAngles(), &forward, nullptr, nullptr);
	// This writes to the player's own fog record, which is why the record is passed as a non-const
	// reference. The weight below stays in 0..1 only if the direction has unit length.
	VectorNormalize(fog.dirPrimary);
	// Maps the cosine from -1..1 to a weight from 0..1: facing the primary direction gives 1,
	// looking at right angles to it gives 0.5, and facing away gives 0, the pure secondary colour.
	const float t = (DotProduct(forward, fog.dirPrimary) + 1.0f) * 0.5f;
	for (int i = 0; i < 3; ++i)
		colour[i] = t * primary[i] + (1.0f - t) * secondary[i];
}

// A fog value while its blend runs: moved towards its target by the part of
// the blend that has passed.
float BlendTowards(float value, float target, const fogparams_t &fog)
{
	// A zero duration has to leave here, because the next step divides by it.
	if (value == target || fog.duration == 0.0f)
		return value;
	// lerptime is the moment the blend ends. With a duration of 4 and 1 second left, amount is
	// 0.75, so a value of 100 heading for 200 gives 175. The callers come here only while lerptime
	// is still ahead, which keeps amount below 1.
	const float amount = 1.0f - (fog.lerptime - Now()) / fog.duration;
	return value + amount * (target - value);
}

// A fog colour component (0..1, or what fog_color gave) as a byte.
uint8 ColourByte(float component)
{
	// The value is clamped before the cast, since converting a float outside the byte's range is
	// undefined in C++. Fractions are cut off: 0.5 becomes 127.
	const float scaled = component * 255.0f;
	return static_cast<uint8>(scaled >= 255.0f ? 255.0f : (scaled > 0.0f ? scaled : 0.0f));
}

void SetFogColour(const float *colour)
{
	g_pActiveMaterialSystem->FogColor3ub(ColourByte(colour[0]), ColourByte(colour[1]), ColourByte(colour[2]));
}

float OverriddenOr(const ConVar &var, float value)
{
	// Exactly -1 means "not overridden"; other values, zero and other negatives included, replace
	// the record's distance.
	const float overridden = var.GetFloat();
	return overridden == -1.0f ? value : overridden;
}
} // namespace

// ---------------------------------------------------------------------------
// Fog

bool WorldFogEnabled()
{
	// The order sets the priority: a missing player or the level overview turns fog off first,
	// then the client mode can forbid it, and only after that does fog_override replace the
	// player's own setting.
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player || cl_leveloverview.GetFloat() > 0.0f)
		return false;
	if (ActiveClientMode && !ActiveClientMode->AllowsFog())
		return false;
	if (fog_override.GetInt())
		return fog_enable.GetInt() != 0;
	return player->m_Local.m_fog.enable;
}

void WorldFogColour(float *colour)
{
	colour[0] = colour[1] = colour[2] = 0.0f;
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	// An override that does not parse as three numbers, or whose first number is -1, falls through
	// to the player's record. With no player either, there is no record to replace what is in
	// colour.
	if (fog_override.GetInt() && ReadColourVar(fog_color, colour) && colour[0] != -1.0f)
	{
		for (int i = 0; i < 3; ++i)
			colour[i] *= 1.0f / 255.0f;
		return;
	}
	if (!player)
		return;
	fogparams_t &fog = player->m_Local.m_fog;
	float primary[3], secondary[3];
	UnpackFogColour(fog.colorPrimary, primary);
	UnpackFogColour(fog.colorSecondary, secondary);
	// The blend over time runs on the 0..255 values and comes before the blend by view direction,
	// so both colours have moved towards their targets when they are mixed. Once lerptime has
	// passed, the record's own colours are used as they stand.
	if (fog.lerptime >= Now() && fog.duration != 0.0f)
	{
		const float amount = 1.0f - (fog.lerptime - Now()) / fog.duration;
		float primaryTo[3], secondaryTo[3];
		UnpackFogColour(fog.colorPrimaryLerpTo, primaryTo);
		UnpackFogColour(fog.colorSecondaryLerpTo, secondaryTo);
		for (int i = 0; i < 3; ++i)
		{
			if (primary[i] != primaryTo[i])
				primary[i] += amount * (primaryTo[i] - primary[i]);
			if (secondary[i] != secondaryTo[i])
				secondary[i] += amount * (secondaryTo[i] - secondary[i]);
		}
	}
	FogColourFromRecord(fog, player, primary, secondary, colour);
	for (int i = 0; i < 3; ++i)
		colour[i] *= 1.0f / 255.0f;
}

float WorldFogStart()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return 0.0f;
	const fogparams_t &fog = player->m_Local.m_fog;
	// The override is tested before the running blend, so a fog_start of -1 yields the record's
	// start itself, not the blended one.
	if (fog_override.GetInt())
		return OverriddenOr(fog_start, fog.start);
	if (fog.lerptime > Now())
		return BlendTowards(fog.start, fog.startLerpTo, fog);
	return fog.start;
}

float WorldFogEnd()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return 0.0f;
	const fogparams_t &fog = player->m_Local.m_fog;
	// Same priority as for the start distance: the override first, then a running blend, then the
	// plain record.
	if (fog_override.GetInt())
		return OverriddenOr(fog_end, fog.end);
	if (fog.lerptime > Now())
		return BlendTowards(fog.end, fog.endLerpTo, fog);
	return fog.end;
}

void ApplyWorldFog()
{
	if (!g_pActiveMaterialSystem)
		return;
	if (!WorldFogEnabled())
	{
		// The fog mode is state held by the material system, so disabled fog must be switched off
		// explicitly or the fog of an earlier pass would stay on.
		g_pActiveMaterialSystem->FogMode(0);
		return;
	}
	float colour[3];
	WorldFogColour(colour);
	g_pActiveMaterialSystem->FogMode(1);
	SetFogColour(colour);
	g_pActiveMaterialSystem->FogStart(WorldFogStart());
	g_pActiveMaterialSystem->FogEnd(WorldFogEnd());
}

// Gives the sky fog's colour in 0..1, black without a player. Unlike the world's colour it has no
// blend over time; only the blend by view direction applies.
void SkyboxFogColour(float *colour)
{
	colour[0] = colour[1] = colour[2] = 0.0f;
	if (fog_override.GetInt() && ReadColourVar(fog_colorskybox, colour) && colour[0] != -1.0f)
	{
		for (int i = 0; i < 3; ++i)
			colour[i] *= 1.0f / 255.0f;
		return;
	}
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return;
	fogparams_t &fog = player->m_Local.m_skybox3d.fog;
	float primary[3], secondary[3];
	UnpackFogColour(fog.colorPrimary, primary);
	UnpackFogColour(fog.colorSecondary, secondary);
	FogColourFromRecord(fog, player, primary, secondary, colour);
	for (int i = 0; i < 3; ++i)
		colour[i] *= 1.0f / 255.0f;
}

// The distance is returned in unscaled units; ApplySkyboxFog does the shrinking, so a caller that
// uses this directly must scale it too.
float SkyboxFogStart()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return 0.0f;
	const float start = player->m_Local.m_skybox3d.fog.start;
	return fog_override.GetInt() ? OverriddenOr(fog_startskybox, start) : start;
}

float SkyboxFogEnd()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player)
		return 0.0f;
	const float end = player->m_Local.m_skybox3d.fog.end;
	return fog_override.GetInt() ? OverriddenOr(fog_endskybox, end) : end;
}

void ApplySkyboxFog()
{
	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!player || !g_pActiveMaterialSystem)
		return;
	const sky3dparams_t &sky = player->m_Local.m_skybox3d;
	// The sky has its own switch and does not ask WorldFogEnabled, so neither the level overview
	// nor the client mode's veto affects it.
	const bool enabled = fog_override.GetInt() ? fog_enableskybox.GetInt() != 0 : sky.fog.enable;
	if (!enabled)
	{
		g_pActiveMaterialSystem->FogMode(0);
		return;
	}
	// The sky is drawn 1/scale the size: its fog distances shrink with it.
	const float scale = sky.scale > 0 ? 1.0f / static_cast<float>(sky.scale) : 1.0f;
	float colour[3];
	SkyboxFogColour(colour);
	g_pActiveMaterialSystem->FogMode(1);
	SetFogColour(colour);
	// With a sky scale of 16, a start of 1600 becomes 100. A scale of zero or less leaves the
	// distances as they are.
	g_pActiveMaterialSystem->FogStart(SkyboxFogStart() * scale);
	g_pActiveMaterialSystem->FogEnd(SkyboxFogEnd() * scale);
}

// ---------------------------------------------------------------------------
// The water decision

void ChooseWaterRendering(const VisibleFogVolumeInfo &fogInfo, float cheapWaterEnd, WaterRenderInfo &info)
{
	// The whole record is filled first, so each early return below leaves a complete answer.
	// m_bCheapWater in particular is set again only at the very end, so until then the value given
	// here stands.
	info = WaterRenderInfo{true, false, false, false, false, true};
	IMaterial *material = fogInfo.m_pFogVolumeMaterial;
	if (fogInfo.m_nVisibleFogVolume == -1 || !material)
		return;

	info.m_bDrawWaterSurface = mat_drawwater.GetInt() != 0;
	if (!info.m_bDrawWaterSurface)
	{
		// A surface that is not drawn cannot hide what lies behind it, so the water must not count
		// as opaque; otherwise the scene variants would leave out the far side.
		info.m_bOpaqueWater = false;
		return;
	}
	info.m_bOpaqueWater = !material->GetMaterialVarFlag(MATERIAL_VAR_TRANSLUCENT);

	if (!engine || engine->GetDXSupportLevel() < 80)
		return;

	// A non-zero $forcecheap beats both the convar and $forceexpensive. The latter is looked at
	// only when $forcecheap is absent or zero, and can add to the convar but not cancel it.
	bool forceExpensive = r_waterforceexpensive.GetInt() != 0;
	bool forceCheap = false;
	IMaterialVar *cheapVar = DefinedVar(material, "$forcecheap");
	if (cheapVar && cheapVar->GetIntValue() != 0)
	{
		forceCheap = true;
		forceExpensive = false;
	}
	else if (IMaterialVar *expensiveVar = DefinedVar(material, "$forceexpensive"))
	{
		forceExpensive = forceExpensive || expensiveVar->GetIntValue() != 0;
	}

	const bool debug = r_debugcheapwater.GetInt() != 0;
	if (debug)
	{
		Msg("Water material: %s dist to water: %f\nforcecheap: %s forceexpensive: %s\n", material->GetName(),
			fogInfo.m_flDistanceToWater, TrueFalse(forceCheap), TrueFalse(forceExpensive));
	}

	// Reflection happens only when expensive water is forced, whatever the distance; being near is
	// enough for refraction alone.
	info.m_bReflect = forceExpensive && r_WaterDrawReflection.GetInt() != 0 && IsTextureVar(material, "$reflecttexture");
	// Far water stays cheap unless it reflects. Forced cheap water cannot have m_bReflect set,
	// because forceCheap cleared forceExpensive above.
	if ((fogInfo.m_flDistanceToWater >= cheapWaterEnd && !info.m_bReflect) || forceCheap)
		return;

	info.m_bRefract = r_WaterDrawRefraction.GetInt() != 0 && IsTextureVar(material, "$refracttexture");
	// With refraction the far side is seen through the surface, so the material's own opacity no
	// longer lets it be skipped.
	if (info.m_bRefract)
		info.m_bOpaqueWater = false;
	if (info.m_bReflect)
	{
		IMaterialVar *reflectEntities = DefinedVar(material, "$reflectentities");
		info.m_bReflectEntities = r_waterforcereflectentities.GetInt() != 0 ||
			(reflectEntities && reflectEntities->GetIntValue() != 0);
	}
	// Near water ends up cheap after all when neither texture pass is possible, for instance when
	// the material has no refraction texture.
	info.m_bCheapWater = !info.m_bReflect && !info.m_bRefract;
	if (debug)
		Msg("refract: %s reflect: %s\n", TrueFalse(info.m_bRefract), TrueFalse(info.m_bReflect));
}

// Under fast clipping, keeps the water plane at least r_eyewaterepsilon from the eye without
// changing the side the eye is on. With water at 100, an eye at 103 and an epsilon of 10, the
// height becomes 93 and the adjustment -7; an eye at 98 gives 108 and +8. An eye exactly level
// counts as below.
void AdjustWaterHeightForEye(const VisibleFogVolumeInfo &fogInfo, const Vector &eye, bool fastClip,
	float &waterHeight, float &waterZAdjust)
{
	waterHeight = fogInfo.m_flWaterHeight;
	waterZAdjust = 0.0f;
	if (!fastClip)
		return;
	const float epsilon = r_eyewaterepsilon.GetFloat();
	if (fabsf(eye.z - waterHeight) < epsilon)
	{
		waterHeight = eye.z > waterHeight ? eye.z - epsilon : eye.z + epsilon;
		waterZAdjust = waterHeight - fogInfo.m_flWaterHeight;
	}
}

// Works from the view and projection matrices set in the material system at the time of the call,
// so the view being tested must be the current one. A matrix that cannot be inverted counts as no
// crossing.
bool NearPlaneCrossesWater(float waterHeight, int fogVolume)
{
	if (fogVolume == -1 || !g_pActiveMaterialSystem)
		return false;
	Matrix4x4 view, projection;
	g_pActiveMaterialSystem->GetMatrix(MATERIAL_VIEW, view.Base());
	g_pActiveMaterialSystem->GetMatrix(MATERIAL_PROJECTION, projection.Base());
	Matrix4x4 viewProjection, inverse;
	MultiplyMatrix4x4(projection, view, viewProjection);
	if (!InvertMatrix4x4(viewProjection, inverse))
		return false;

	// The bounds start inside out, so the first corner sets both the minimum and the maximum.
	Vector mins(1e30f, 1e30f, 1e30f), maxs(-1e30f, -1e30f, -1e30f);
	bool allAbove = true, allBelow = true;
	for (int corner = 0; corner < 4; ++corner)
	{
		// The two low bits of the counter pick the signs of x and y, giving the four corners of
		// the near plane at depth 0, which the inverse matrix takes back into the world.
		const Vector screen((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, 0.0f);
		Vector world;
		TransformPointProjective4x4(inverse, screen, world);
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = fminf(mins[axis], world[axis]);
			maxs[axis] = fmaxf(maxs[axis], world[axis]);
		}
		// With water at 100 there is no crossing if all corners are at 107 or higher, or all at 93
		// or lower. Corners on both sides, or one within the margin, go on to the box test.
		allAbove = allAbove && world.z >= waterHeight + kNearPlaneWaterMargin;
		allBelow = allBelow && world.z <= waterHeight - kNearPlaneWaterMargin;
	}
	if (allAbove || allBelow)
		return false;
	const Vector margin(kNearPlaneWaterMargin, kNearPlaneWaterMargin, kNearPlaneWaterMargin);
	// The height test treats the water as endless; the box test confirms that the near plane is
	// really next to this fog volume.
	return render && render->DoesBoxTouchFogVolume(mins - margin, maxs + margin, fogVolume);
}

// ---------------------------------------------------------------------------
// The scene variants

void CViewRender::DrawSceneForWater(bool drawSky, const CViewSetupRecord &view, int clearFlags)
{
	// The lock lasts to the end of the function and so covers every pass of the chosen variant.
	CModelCacheLock lock;
	// Without a render interface these values stand, and the null material makes
	// ChooseWaterRendering return its defaults.
	VisibleFogVolumeInfo fogInfo{-1, -1, false, 0.0f, 0.0f, nullptr};
	if (render)
		render->GetVisibleFogVolume(view.origin, fogInfo);
	WaterRenderInfo info;
	ChooseWaterRendering(fogInfo, m_flCheapWaterEnd, info);

	// One set of lists is borrowed for the whole variant, and its passes reuse it one after
	// another. It must outlive the calls below, which take it by reference.
	CScenePoolLease lease(*this);
	if (info.m_bCheapWater)
	{
		DrawSceneCheapWater(drawSky, view, clearFlags, lease.Lists(), fogInfo, info);
		return;
	}
	// The leaf is handed only to the reflection pass, which gets -1 unless r_ForceWaterLeaf is
	// set.
	if (!r_ForceWaterLeaf.GetInt())
		fogInfo.m_nVisibleFogVolumeLeaf = -1;
	if (fogInfo.m_bEyeInFogVolume)
		DrawSceneEyeUnderWater(drawSky, view, lease.Lists(), fogInfo, info);
	else
		DrawSceneEyeAboveWater(drawSky, view, lease.Lists(), fogInfo, info);
}

// Draws the texture passes first, because the main pass shows the water surface that uses them,
// and then at most one extra pass. Fog and clear colour are shared state that each step sets again
// before its pass.
void CViewRender::DrawSceneEyeAboveWater(bool drawSky, const CViewSetupRecord &view, ScenePassLists &lists,
	const VisibleFogVolumeInfo &fogInfo, const WaterRenderInfo &info)
{
	const bool fastClip = FastClipping();
	float waterHeight = 0.0f, waterZAdjust = 0.0f;
	AdjustWaterHeightForEye(fogInfo, view.origin, fastClip, waterHeight, waterZAdjust);

	if (info.m_bReflect)
	{
		const bool occlusion = r_visocclusion.GetInt() != 0;
		// Occlusion is off for the reflection pass only. It is put back as 0 or 1, so another
		// non-zero setting returns as 1.
		r_visocclusion.SetIntValue(0);
		ApplyWorldFog();
		DrawScenePass(view, lists, fogInfo.m_flWaterHeight, info.m_bReflectEntities ? 0x82D2E : 0x80D2E,
			VIEW_ID_REFLECTION, 0.0f, fogInfo.m_nVisibleFogVolumeLeaf);
		r_visocclusion.SetIntValue(occlusion ? 1 : 0);
		if (g_pActiveMaterialSystem)
			g_pActiveMaterialSystem->Flush();
	}

	int base = 0x84400;
	bool nearCross = false;
	uint8 fogColour[3] = {0, 0, 0};
	if (info.m_bRefract)
	{
		if (render)
			render->SetFogVolumeState(fogInfo.m_nVisibleFogVolume, true);
		ClearColourFromFog();
		// Read while the water volume's fog is in force: the near-plane pass at the end needs this
		// colour, and ApplyWorldFog replaces the fog before then.
		if (g_pActiveMaterialSystem)
			g_pActiveMaterialSystem->GetFogColor(fogColour);
		DrawScenePass(view, lists, waterHeight, 0x8F515, VIEW_ID_REFRACTION, waterZAdjust, -1);
		// Only needed without fast clipping; with it, the shifted water height already keeps the
		// plane away from the eye.
		if (!fastClip)
			nearCross = NearPlaneCrossesWater(fogInfo.m_flWaterHeight, fogInfo.m_nVisibleFogVolume);
		if (g_pActiveMaterialSystem)
			g_pActiveMaterialSystem->ClearColor4ub(0, 0, 0, 255);
		// After a refraction pass the main pass leaves out the base flags it would otherwise start
		// with.
		base = 0;
	}

	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->Flush();
	// The refraction pass ran with the water volume's fog, so the world's fog has to be set again
	// before the main pass.
	ApplyWorldFog();
	int flags = base | 0xA120;
	if (nearCross && !fastClip)
		flags |= DF_CLIP_Z | DF_CLIP_BELOW;
	// The skybox fills the background, so it takes the place of the colour clear.
	if (drawSky)
		flags = (flags & ~DF_CLEARCOLOR) | DF_DRAWSKYBOX;
	if (info.m_bDrawWaterSurface)
		flags |= DF_RENDER_WATER;
	// With no refraction texture, see-through water needs the underwater side drawn in this same
	// pass. Opaque water hides it, and a refraction pass has already supplied it.
	if (!info.m_bRefract && !info.m_bOpaqueWater)
		flags |= DF_RENDER_UNDERWATER;
	DrawScenePass(view, lists, waterHeight, flags, ActiveViewId(), waterZAdjust, -1);

	// When the plane was shifted, the underwater side is also drawn straight into the view.
	// Rendering that side is the only flag given, so the pass clears nothing already drawn.
	if (waterZAdjust != 0.0f && fastClip && info.m_bRefract)
	{
		DrawScenePass(view, lists, waterHeight, DF_RENDER_UNDERWATER, ActiveViewId(), waterZAdjust, -1);
	}
	else if (nearCross)
	{
		// Here the near plane cuts the surface: the last pass runs with the water's fog and clear
		// colour, and at the true water height.
		if (g_pActiveMaterialSystem)
			g_pActiveMaterialSystem->ClearColor4ub(fogColour[0], fogColour[1], fogColour[2], 255);
		if (render)
			render->SetFogVolumeState(fogInfo.m_nVisibleFogVolume, true);
		DrawScenePass(view, lists, fogInfo.m_flWaterHeight, 0x2014, VIEW_ID_NONE, 0.0f, -1);
	}
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->ClearColor4ub(0, 0, 0, 255);
}

// The counterpart for an eye in the water: the volume's fog rules the main pass, and the world's
// fog is used only for the refraction pass.
void CViewRender::DrawSceneEyeUnderWater(bool drawSky, const CViewSetupRecord &view, ScenePassLists &lists,
	const VisibleFogVolumeInfo &fogInfo, const WaterRenderInfo &info)
{
	const bool fastClip = FastClipping();
	float waterHeight = 0.0f, waterZAdjust = 0.0f;
	AdjustWaterHeightForEye(fogInfo, view.origin, fastClip, waterHeight, waterZAdjust);
	if (render)
		render->SetFogVolumeState(fogInfo.m_nVisibleFogVolume, true);
	if (g_pActiveMaterialSystem)
	{
		// The clear colour is taken from the volume's fog just set, so pixels that nothing covers
		// match the water's fog.
		uint8 fogColour[3];
		g_pActiveMaterialSystem->GetFogColor(fogColour);
		g_pActiveMaterialSystem->ClearColor4ub(fogColour[0], fogColour[1], fogColour[2], 255);
	}

	int base = 0x80400;
	if (info.m_bRefract)
	{
		ApplyWorldFog();
		DrawScenePass(view, lists, waterHeight, drawSky ? 0xCED2C : 0x8A52C, VIEW_ID_REFRACTION, waterZAdjust, -1);
		if (g_pActiveMaterialSystem)
		{
			ITexture *target = GetWaterRefractionTarget();
			// Copies the view's rectangle of the current render target into the refraction
			// texture. This must come before the main pass, which draws over that picture.
			const Rect_t source{view.x, view.y, view.width, view.height};
			g_pActiveMaterialSystem->CopyRenderTargetToTextureEx(target, &source, nullptr);
		}
		base = 0;
	}

	int flags = base | 0xB110;
	if (!fastClip)
		flags |= DF_CLIP_Z;
	if (info.m_bDrawWaterSurface)
		flags |= DF_RENDER_WATER;
	// The same rule as above water, with the sides swapped: the part above is drawn here only if
	// no refraction pass supplied it and the surface is not opaque.
	if (!info.m_bRefract && !info.m_bOpaqueWater)
		flags |= DF_RENDER_ABOVEWATER;
	if (render)
		render->SetFogVolumeState(fogInfo.m_nVisibleFogVolume, false);
	DrawScenePass(view, lists, waterHeight, flags, ActiveViewId(), waterZAdjust, -1);

	if (waterZAdjust != 0.0f && fastClip && info.m_bRefract)
		DrawScenePass(view, lists, waterHeight, DF_RENDER_ABOVEWATER, ActiveViewId(), waterZAdjust, -1);
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->ClearColor4ub(0, 0, 0, 255);
}

// Draws everything in a single pass with no water textures. The caller's clear flags are honoured
// only here; the other two variants do not receive them.
void CViewRender::DrawSceneCheapWater(bool drawSky, const CViewSetupRecord &view, int clearFlags,
	ScenePassLists &lists, const VisibleFogVolumeInfo &fogInfo, const WaterRenderInfo &info)
{
	int base = (clearFlags & VIEW_CLEAR_COLOR) ? 0x86400 : 0x82400;
	if (clearFlags & VIEW_CLEAR_DEPTH)
		base |= DF_CLEARDEPTH;
	int flags = base | DF_RENDER_UNDERWATER | DF_RENDER_ABOVEWATER;
	// Opaque water hides its far side, so only the eye's side is drawn. If the near plane cuts the
	// surface, both sides can be in view at once and both stay in.
	if (info.m_bOpaqueWater && !NearPlaneCrossesWater(fogInfo.m_flWaterHeight, fogInfo.m_nVisibleFogVolume))
		flags = base | (fogInfo.m_bEyeInFogVolume ? DF_RENDER_UNDERWATER : DF_RENDER_ABOVEWATER);
	if (info.m_bDrawWaterSurface)
		flags |= DF_RENDER_WATER;

	if (fogInfo.m_bEyeInFogVolume)
	{
		if (render)
			render->SetFogVolumeState(fogInfo.m_nVisibleFogVolume, false);
		if (g_pActiveMaterialSystem)
		{
			uint8 fogColour[3];
			g_pActiveMaterialSystem->GetFogColor(fogColour);
			g_pActiveMaterialSystem->ClearColor4ub(fogColour[0], fogColour[1], fogColour[2], 255);
		}
		// Under water the colour is cleared to the fog even if the caller did not ask for it, and
		// no sky is requested whatever drawSky says.
		flags |= DF_CLEARCOLOR;
	}
	else
	{
		ApplyWorldFog();
		if (drawSky)
			flags |= DF_DRAWSKYBOX;
	}
	DrawScenePass(view, lists, 0.0f, flags, ActiveViewId(), 0.0f, m_nForcedViewLeaf);
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->ClearColor4ub(0, 0, 0, 255);
}

// ---------------------------------------------------------------------------
// The start and end of each pass

void CViewRender::BeginWaterPass(const CViewSetupRecord &view, int clearFlags, float waterHeight, int drawFlags)
{
	// The clip plane is moved 2 units off the surface: for water at 100 it lies at 102 with
	// DF_FUDGE_UP and at 98 without.
	float clipZ = (drawFlags & DF_FUDGE_UP) ? waterHeight + 2.0f : waterHeight - 2.0f;
	int clipMode = 0;
	if ((drawFlags & DF_CLIP_Z) && mat_clipz.GetInt())
		clipMode = (drawFlags & DF_CLIP_BELOW) ? 1 : 2;

	if (drawFlags & (DF_RENDER_REFRACTION | DF_RENDER_REFLECTION))
	{
		// If both texture flags are set, refraction wins.
		const bool reflection = !(drawFlags & DF_RENDER_REFRACTION);
		ITexture *texture = reflection ? GetWaterReflectionTarget() : GetWaterRefractionTarget();
		// The fog height keeps this value even when the clip height is raised for the mirrored eye
		// below.
		const float fogZ = clipZ;
		CViewSetupRecord textureView = view;
		textureView.x = 0;
		textureView.y = 0;
		textureView.width = texture ? texture->GetActualWidth() : 0;
		textureView.height = texture ? texture->GetActualHeight() : 0;
		if (reflection)
		{
			// Mirrors the camera in the water plane: pitch and roll change sign and yaw stays. An
			// eye at 150 over water at 100 moves to 50.
			textureView.angles.x = -textureView.angles.x;
			textureView.angles.z = -textureView.angles.z;
			textureView.origin.z -= 2.0f * (textureView.origin.z - waterHeight);
			const float epsilon = r_eyewaterepsilon.GetFloat();
			// Fast clipping needs the plane at least epsilon above the mirrored eye. With water at
			// 100, the plane at 98, the mirrored eye at 99 and an epsilon of 10, the plane rises
			// to 109.
			if (FastClipping() && clipZ - epsilon < textureView.origin.z)
				clipZ = textureView.origin.z + epsilon;
		}
		if (g_pActiveMaterialSystem)
		{
			g_pActiveMaterialSystem->SetFogZ(fogZ);
			g_pActiveMaterialSystem->SetHeightClipZ(clipZ);
			g_pActiveMaterialSystem->SetHeightClipMode(clipMode);
		}
		if (render)
		{
			render->Push3DView(textureView, clearFlags, texture, &m_FrustumPlanes);
			RefreshWorldToScreenMatrix();
		}
		if (reflection && IsIntegerHdr() && g_pActiveMaterialSystem)
		{
			// The old scale is kept in m_SavedToneMapScale, where a non-negative first value also
			// tells EndWaterPass that there is something to restore.
			g_pActiveMaterialSystem->GetToneMappingScaleLinear(m_SavedToneMapScale);
			const float quarter[3] = {m_SavedToneMapScale[0] * 0.25f, m_SavedToneMapScale[1] * 0.25f,
				m_SavedToneMapScale[2] * 0.25f};
			g_pActiveMaterialSystem->SetToneMappingScaleLinear(quarter);
		}
		return;
	}

	if (!g_pActiveMaterialSystem)
		return;
	// A pass without a texture draws in the view already set, so it clears the buffers itself; the
	// texture passes hand their clear flags to Push3DView.
	if (clearFlags & (VIEW_CLEAR_COLOR | VIEW_CLEAR_DEPTH))
		g_pActiveMaterialSystem->ClearBuffers((clearFlags & VIEW_CLEAR_COLOR) != 0, (clearFlags & VIEW_CLEAR_DEPTH) != 0);
	g_pActiveMaterialSystem->SetHeightClipMode(clipMode);
	if (clipMode != 0)
		g_pActiveMaterialSystem->SetHeightClipZ(clipZ);
}

void CViewRender::EndWaterPass(int drawFlags)
{
	// Clipping goes off after every kind of pass, or the next drawing would still be cut at the
	// water.
	if (g_pActiveMaterialSystem)
		g_pActiveMaterialSystem->SetHeightClipMode(0);
	if (!(drawFlags & (DF_RENDER_REFRACTION | DF_RENDER_REFLECTION)))
		return;
	if (render)
	{
		render->PopView(&m_FrustumPlanes);
		RefreshWorldToScreenMatrix();
	}
	if (m_SavedToneMapScale[0] >= 0.0f)
	{
		if (g_pActiveMaterialSystem)
			g_pActiveMaterialSystem->SetToneMappingScaleLinear(m_SavedToneMapScale);
		// Marks the saved scale as used up, so that a later pass that saved nothing does not
		// restore an old one.
		m_SavedToneMapScale[0] = m_SavedToneMapScale[1] = m_SavedToneMapScale[2] = -1.0f;
	}
}

// ---------------------------------------------------------------------------
// The 3-D skybox

void CViewRender::Draw3dSkyboxworld(const CViewSetupRecord &view, int &clearFlags, bool &drewSky, bool &skyVisible)
{
	// The early returns below leave clearFlags untouched and drewSky false, so the caller's scene
	// then clears as it had planned.
	CVProfScope scope("CViewRender::Draw3dSkyboxworld", 0, "3D Skybox");
	drewSky = false;
	skyVisible = render ? render->IsSkyboxVisibleFromPoint(view.origin) : true;

	C_BasePlayer *player = C_BasePlayer::LocalPlayer();
	if (!r_3dsky.GetInt() || !player)
		return;
	const sky3dparams_t &sky = player->m_Local.m_skybox3d;
	if (sky.area == kNoSkyArea)
		return;

	// Only the sky's own area is seen from the sky camera.
	const uint8 *savedAreaBits = render ? render->GetAreaBits() : nullptr;
	uint8 skyAreaBits[32] = {};
	// A networked area outside the array's bits sees no area.
	if (sky.area >= 0 && sky.area < 32 * 8)
		skyAreaBits[sky.area >> 3] = static_cast<uint8>(1u << (sky.area & 7));
	if (render)
		render->SetAreaBits(skyAreaBits);

	CViewSetupRecord skyView = view;
	skyView.zNear = kSkyZNear;
	skyView.zFar = kSkyZFar;
	if (sky.scale > 0)
		skyView.origin = skyView.origin * (1.0f / static_cast<float>(sky.scale));
	ApplySkyboxFog();
	skyView.origin += sky.origin;

	if (render)
	{
		// Visibility is worked out from the sky camera and must be set before the world lists are
		// built below.
		render->ViewSetupVis(false, 1, &skyView.origin);
		render->Push3DView(skyView, clearFlags, nullptr, &m_FrustumPlanes);
		RefreshWorldToScreenMatrix();
	}
	// Changed only after the sky's own view was pushed with the caller's flags. The following
	// scene must keep the sky's colours but clear its depth, which was measured at another scale
	// and would wrongly hide the world.
	clearFlags = (clearFlags & ~(VIEW_CLEAR_COLOR | VIEW_CLEAR_STENCIL)) | VIEW_CLEAR_DEPTH;

	SetActiveView(skyView.origin, skyView.angles, VIEW_ID_3DSKY);
	GameSystems_PreRenderAll();
	{
		CScenePoolLease lease(*this);
		ScenePassLists &lists = lease.Lists();
		BuildWorldRenderLists(nullptr, lists.m_WorldLists, true, true, m_nForcedViewLeaf);
		// Both sides of the water are kept, so the sky gets no separate water passes.
		FilterLeavesByWaterSide(lists.m_WorldLists, DF_RENDER_UNDERWATER | DF_RENDER_ABOVEWATER, lists.m_Leaves);
		CollectRenderables(nullptr, lists.m_Leaves, lists.m_RenderList);

		// The sky's flags are added to the member only while its world and entities are drawn; the
		// old value returns at the end of this block.
		const int savedDrawFlags = m_nDrawFlags;
		const int skyFlags = r_skybox.GetInt() ? 0x870 : 0x70;
		m_nDrawFlags |= skyFlags;
		DrawWorld(lists.m_WorldLists, skyFlags, 0.0f);
		DrawOpaqueEntities(lists.m_RenderList);
		DrawTranslucentEntities(lists.m_WorldLists, lists.m_Leaves, lists.m_RenderList, skyFlags, true);

		if (g_pActiveMaterialSystem)
			g_pActiveMaterialSystem->FogMode(0);
		UpdateSkyGlowOverlays(skyView.zFar, view.cacheSceneState);
		PixelVisibilityEndView();
		if (render)
			render->SetAreaBits(savedAreaBits);
		GameSystems_AfterRenderAll();
		m_nDrawFlags = savedDrawFlags;
	}
	if (render)
	{
		render->PopView(&m_FrustumPlanes);
		RefreshWorldToScreenMatrix();
	}
	drewSky = true;
}
