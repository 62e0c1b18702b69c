/*
 * Draws electric arcs and small impact glows for named client effects. The registrations tie each
 * effect name to a callback, which checks its data and hands over to a drawing function. Arcs are
 * described in a BeamCreateParams and passed to g_pViewRenderBeams; FX_BuildTesla first traces
 * into the world to find where each arc should end, and adds a glow where the viewer can see the
 * hit. Gunship impacts and command pointers share one short-lived overlay that fades itself out
 * through KeepAlive.
 */
#include "client/effects/tesla.h"

#include <cmath>

#include "client/animation/baseanimating.h"
#include "client/core/cliententitylist.h"
#include "client/core/debugdraw.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/beams.h"
#include "client/effects/clienteffects.h"
#include "client/effects/particlemgr.h"
#include "client/effects/simpleemitter.h"
#include "client/view/viewrender.h"
#include "engine/contents.h"
#include "engine/iefx.h"
#include "engine/ienginetrace.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/effectparams.h"
#include "game_shared/util/traces.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/mathlib.h"
#include "vstdlib/random.h"

namespace
{
constexpr int kTeslaTries = 4;
// The most arcs one "TeslaHitboxes" effect draws (a magnitude is a count
// from the network).
constexpr int kMaxHitboxArcs = 64;
// KeepAlive's fade factor of 10 is the inverse of this life; change both together.
constexpr float kImpactOverlayLife = 0.1f;

// The angle reduced to 0..360 in steps of 360/65536, as a 16-bit angle.
float AngleMod(float angle)
{
	// An angle of -90 gives -16384 steps, which wraps to 49152 and comes back as 270. fmod keeps
	// the sign of its input, hence the correction below, and an infinite or NaN angle becomes 0.
	const double steps = std::trunc(static_cast<double>(angle) * (65536.0 / 360.0));
	double wrapped = std::isfinite(steps) ? std::fmod(steps, 65536.0) : 0.0;
	if (wrapped < 0.0)
		wrapped += 65536.0;
	return static_cast<float>(wrapped * (360.0 / 65536.0));
}

// A component in -1..1 from a full-range library draw.
float UnitCubeComponent()
{
	return RandomInt(0, 32767) * (1.0f / 32767.0f) * 2.0f - 1.0f;
}

C_BaseEntity *EntityAtIndex(int index)
{
	return cl_entitylist ? cl_entitylist->GetEntityAtIndex(index) : nullptr;
}

C_BaseEntity *EntityOfHandle(int handle)
{
	// -1 is the handle value for no entity, so it is never looked up.
	if (handle == -1 || !cl_entitylist)
		return nullptr;
	return cl_entitylist->GetEntityFromHandle(CBaseHandle(static_cast<uint32>(handle)));
}

// The glow and the splash where an arc hit a point the viewer sees.
void TeslaHitGlow(const Vector &hit)
{
	// This is the reverse of the view direction, not the line from the hit to the eye, so it is
	// the same for hits anywhere on the screen.
	const Vector toViewer = PrimaryViewForward() * -1.0f;
	// Pulled 8 units towards the viewer so that the sprite doesn't sink into the surface that was
	// hit.
	const Vector glowPoint = hit + toViewer * 8.0f;
	if (g_pClientEffects)
		g_pClientEffects->EnergySplash(glowPoint, toViewer, false);
	EffectRefPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("dust");
	if (!emitter)
		return;
	emitter->SetSortPosition(glowPoint);
	auto *p = static_cast<SimpleEmitterParticle *>(emitter->AddParticleAt(sizeof(SimpleEmitterParticle),
		emitter->FindMaterial("effects/tesla_glow_noz"), glowPoint));
	if (!p)
		return;
	p->m_flLifetime = 0.0f;
	p->m_flDieTime = RandomFloat(0.5f, 1.0f);
	p->m_vecVelocity.Init(0.0f, 0.0f, 0.0f);
	// Draws above 1 are cut to 1, so the conversion to a byte can't overflow and many glows are
	// fully white.
	const float grey = std::fmin(RandomFloat(0.75f, 1.25f), 1.0f);
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = static_cast<unsigned char>(grey * 255.0f);
	p->m_uchStartAlpha = 255;
	p->m_uchEndAlpha = 10;
	p->m_uchStartSize = static_cast<unsigned char>(RandomFloat(6.0f, 13.0f));
	// The start size is at least 6, so subtracting 2 can't wrap the byte.
	p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize - 2);
	p->m_flRoll = RandomFloat(0.0f, 360.0f);
	p->m_flRollDelta = 0.0f;
	p->m_iFlags = 0;
}

// The settings shared by the arcs of FX_TeslaBeam and TeslaZapCallback. The caller still has to
// fill in the end points, material, life, width, colour and flags.
BeamCreateParams TeslaBeamParams()
{
	BeamCreateParams beam;
	beam.m_nType = TE_BEAMTESLA;
	beam.m_flHaloScale = 0.0f;
	beam.m_flEndWidth = 1.0f;
	beam.m_flFadeLength = 0.3f;
	beam.m_flAmplitude = 16.0f;
	beam.m_flBrightness = 200.0f;
	beam.m_flSpeed = 0.0f;
	beam.m_nStartFrame = 0;
	beam.m_flFrameRate = 1.0f;
	beam.m_nSegments = 20;
	beam.m_bRenderable = true;
	return beam;
}

ClientEffectRegistration s_TeslaZapEffect("TeslaZap", TeslaZapCallback);
ClientEffectRegistration s_TeslaHitboxesEffect("TeslaHitboxes", TeslaHitboxesCallback);
ClientEffectRegistration s_GunshipImpactEffect("GunshipImpact", GunshipImpactCallback);
ClientEffectRegistration s_CommandPointerEffect("CommandPointer", CommandPointerCallback);
} // namespace

// Without a handle, this traces from the point to the view origin and reports whether anything
// that blocks sight lies between. With a handle, it asks the pixel visibility query instead, and a
// point counts as hidden only when no part of its small proxy is visible.
bool IsPointOccluded(const Vector &point, PixelVisHandle *handle)
{
	if (!handle)
	{
		CTraceResult trace;
		UTIL_TraceLineIgnore(point, PrimaryViewOrigin(), MASK_BLOCKLOS, nullptr, 0, &trace);
		return trace.m_flFraction < 1.0f;
	}
	PixelVisQueryParams params;
	params.m_vecPosition = point;
	params.m_flProxySize = 2.0f;
	params.m_flProxyAspect = 1.0f;
	params.m_flFadeTime = 0.0625f;
	return QueryPixelVisibility(params, handle) <= 0.0f;
}

void FX_TeslaBeam(C_BaseEntity * /*source*/, const TeslaZapParams &params, const Vector &end, const char *material,
	float width, const Vector &colour, int flags, float life)
{
	if (!g_pViewRenderBeams)
		return;
	BeamCreateParams beam = TeslaBeamParams();
	beam.m_vecStart = params.m_vecOrigin;
	beam.m_vecEnd = end;
	beam.m_pszModelName = material;
	beam.m_nHaloIndex = -1;
	beam.m_flLife = life;
	beam.m_flWidth = width;
	// Colours arrive as fractions, while the beam takes 0 to 255.
	beam.m_flRed = colour.x * 255.0f;
	beam.m_flGreen = colour.y * 255.0f;
	beam.m_flBlue = colour.z * 255.0f;
	beam.m_nFlags = flags;
	g_pViewRenderBeams->MakePointBeam(beam);
}

// Sends out the requested number of arcs, each trying up to kTeslaTries directions until one hits
// something within the radius. About two thirds form a ring around the origin and the rest go in
// random directions: 8 beams give 5 in the ring and 3 random. A count of zero or less draws
// nothing and never reaches the division by beams.
void FX_BuildTesla(const TeslaZapParams &params)
{
	C_BaseEntity *source = EntityAtIndex(params.m_nEntIndex);
	const int beams = params.m_nBeams;
	const int ringArcs = 2 * beams / 3;
	// Drawn once for the whole burst, so the ring is turned at random but keeps its even spacing.
	const float yawOffset = RandomFloat(0.0f, 360.0f);
	for (int i = 0; i < beams; ++i)
	{
		CTraceResult trace{};
		trace.m_flFraction = 1.0f;
		Vector end = params.m_vecOrigin;
		for (int attempt = 0; attempt < kTeslaTries; ++attempt)
		{
			Vector direction;
			if (i < ringArcs)
			{
				QAngle angles = params.m_vecAngles;
				// The spacing is whole degrees: 8 beams stand 45 apart and 7 beams 51. A retry
				// keeps this yaw, so only the vertical part drawn below changes between attempts.
				angles.y = AngleMod(angles.y + static_cast<float>(i * (360 / beams)) + yawOffset);
				AnglesToForward(angles, direction);
				direction.z = RandomFloat(-1.0f, 1.0f);
			}
			else
			{
				direction.x = UnitCubeComponent();
				direction.y = UnitCubeComponent();
				direction.z = UnitCubeComponent();
			}
			VectorNormalize(direction);
			end = params.m_vecOrigin + direction * params.m_flRadius;
			// The source entity is ignored, otherwise an arc that starts inside it would hit it at
			// once.
			UTIL_TraceLineIgnore(params.m_vecOrigin, end, MASK_SHOT, source, 0, &trace);
			if (r_visualizetraces.GetInt() != 0)
				DebugDrawRaisedLine(trace.m_vecStart, trace.m_vecEnd, 255, 0, 0, true, -1.0f);
			if (trace.m_flFraction < 1.0f)
				break;
		}
		// The glow needs a real hit in plain view, but the beam is drawn in any case, up to where
		// the last trace ended.
		if (trace.m_flFraction < 1.0f && !IsPointOccluded(trace.m_vecEnd, nullptr))
			TeslaHitGlow(trace.m_vecEnd);
		FX_TeslaBeam(source, params, trace.m_vecEnd, params.m_pModelName, params.m_flBeamWidth, params.m_vColor,
			FBEAM_ONLYNOISEONCE, params.m_flTimeVisible);
	}
}

// Draws one arc from an attachment of the entity to the effect's origin. The start is given as an
// entity and attachment, not as a point, and the effect's scale serves as the width.
void TeslaZapCallback(const CEffectParams &data)
{
	C_BaseEntity *entity = EntityOfHandle(data.m_hEntity);
	if (!entity || !g_pViewRenderBeams)
		return;
	BeamCreateParams beam = TeslaBeamParams();
	beam.m_pStartEnt = entity;
	beam.m_nStartAttachment = data.m_nAttachmentIndex;
	beam.m_pEndEnt = nullptr;
	beam.m_vecEnd = data.m_vOrigin;
	beam.m_pszModelName = "sprites/physbeam.vmt";
	beam.m_flLife = 0.3f;
	beam.m_flWidth = data.m_flScale;
	beam.m_flRed = beam.m_flGreen = beam.m_flBlue = 255.0f;
	beam.m_nFlags = 0;
	g_pViewRenderBeams->MakeEntityPointBeam(beam);
}

// Rounds the magnitude to the nearest whole count: 2.4 gives 2, 2.5 gives 3, 0.4 gives 0 and 1000
// is held to 64.
int TeslaHitboxArcCount(float magnitude)
{
	// Held to the bound in floats before the conversion (NaN gives none).
	const float arcs = magnitude + 0.5f;
	if (!(arcs >= 1.0f))
		return 0;
	return static_cast<int>(std::fmin(arcs, static_cast<float>(kMaxHitboxArcs)));
}

void TeslaHitboxesCallback(const CEffectParams &data)
{
	C_BaseEntity *entity = EntityOfHandle(data.m_hEntity);
	C_BaseAnimating *animating = entity ? entity->AsAnimating() : nullptr;
	if (!animating)
		return;
	StudioModelHeader *model = animating->StudioHeader();
	const int set = animating->HitboxSet();
	// The arcs are attached to hitboxes, so a model without this hitbox set or an entity without a
	// bone cache has nowhere to place them.
	if (!model || set < 0 || !model->HitboxSetAt(set) || !animating->GetBoneCache())
		return;
	const int hitboxes = model->HitboxCount(set);
	if (hitboxes < 1)
		return;
	const int arcs = TeslaHitboxArcCount(data.m_flMagnitude);
	for (int i = 0; i < arcs; ++i)
	{
		// Hitboxes are numbered from 1 here, and both ends are drawn independently, so they may
		// land on the same one.
		const int start = RandomInt(1, hitboxes);
		const int end = RandomInt(1, hitboxes);
		FX_TeslaHitboxZap(animating, start, end, data.m_flScale, Vector(1.0f, 1.0f, 1.0f), RandomFloat(0.05f, 0.2f));
	}
}

// Draws an arc between two hitboxes, a second one to a nearby wall if a random probe finds one,
// and a brief bluish light. The beams and the light depend on separate interfaces, so either can
// appear without the other.
void FX_TeslaHitboxZap(C_BaseEntity *entity, int startHitbox, int endHitbox, float /*width*/, const Vector &colour,
	float /*timeVisible*/)
{
	if (!entity)
		return;
	if (g_pViewRenderBeams)
	{
		BeamCreateParams beam;
		beam.m_nType = TE_BEAMTESLA;
		beam.m_pszModelName = "sprites/lgtning.vmt";
		beam.m_flHaloScale = 8.0f;
		beam.m_flLife = 0.01f;
		beam.m_flWidth = RandomFloat(3.0f, 6.0f);
		beam.m_flEndWidth = 0.0f;
		beam.m_flFadeLength = 0.0f;
		beam.m_flAmplitude = static_cast<float>(RandomInt(16, 32));
		beam.m_flBrightness = 255.0f;
		beam.m_flSpeed = 32.0f;
		beam.m_nStartFrame = 0;
		beam.m_flFrameRate = 30.0f;
		beam.m_flRed = colour.x * 255.0f;
		beam.m_flGreen = colour.y * 255.0f;
		beam.m_flBlue = colour.z * 255.0f;
		beam.m_nSegments = 32;
		beam.m_bRenderable = true;
		beam.m_pStartEnt = entity;
		beam.m_nStartAttachment = startHitbox;
		beam.m_pEndEnt = entity;
		beam.m_nEndAttachment = endHitbox;
		// Makes the two attachment numbers above count as hitbox numbers.
		beam.m_nFlags = FBEAM_USE_HITBOXES;
		g_pViewRenderBeams->MakeEntityPointBeam(beam);

		// An arc out into the world where a surface is near.
		Vector direction(RandomFloat(-1.0f, 1.0f), RandomFloat(-1.0f, 1.0f), RandomFloat(-1.0f, 1.0f));
		VectorNormalize(direction);
		const Vector centre = entity->GetWorldCentre();
		CTraceResult trace;
		UTIL_TraceLineIgnore(centre, centre + direction * 100.0f, MASK_SOLID_BRUSHONLY, entity, 0, &trace);
		if (trace.m_flFraction < 1.0f)
		{
			beam.m_vecStart.Init(0.0f, 0.0f, 0.0f);
			// The same parameters are reused, so the arc still starts at startHitbox. The end
			// entity is cleared below because this arc ends at a point in the world.
			beam.m_vecEnd = trace.m_vecEnd;
			beam.m_flLife = 0.05f;
			beam.m_flWidth = RandomFloat(2.0f, 6.0f);
			beam.m_flAmplitude = static_cast<float>(RandomInt(16, 32));
			beam.m_pEndEnt = nullptr;
			beam.m_nEndAttachment = 0;
			g_pViewRenderBeams->MakeEntityPointBeam(beam);
		}
	}

	if (!effects)
		return;
	// The key is built from the entity index, so different entities get lights of their own.
	if (DynamicLight *light = effects->AllocateDynamicLight(0x10000000 + entity->GetEntityIndex()))
	{
		light->m_vecOrigin = entity->GetWorldCentre() +
			Vector(RandomFloat(-32.0f, 32.0f), RandomFloat(-32.0f, 32.0f), RandomFloat(-32.0f, 32.0f));
		light->m_Red = 235;
		light->m_Green = 235;
		light->m_Blue = 255;
		light->m_Exponent = 4;
		light->m_flRadius = static_cast<float>(RandomInt(32, 128));
		// Shrinks the light by ten times its radius per second, so it reaches nothing in the 0.1
		// seconds before it dies: a radius of 64 loses 640 a second.
		light->m_flDecay = light->m_flRadius * 10.0f;
		light->m_flDie = ParticleEffectTime() + 0.1f;
	}
}

// Ages the overlay by one frame and returns false once its life is over. At 0.05 seconds the fade
// is 0.5, and the early return keeps it from going below zero.
bool CImpactOverlay::KeepAlive()
{
	const float frameTime = ParticleEffectFrameTime();
	m_flLifetime += frameTime;
	if (m_flLifetime >= kImpactOverlayLife)
		return false;
	const float fade = 1.0f - m_flLifetime * 10.0f;
	for (int i = 0; i < m_nSprites; ++i)
	{
		// Scaled from the stored base colour, because fading the current colour again each frame
		// would compound.
		m_Sprites[i].m_vColor = m_vBaseColors[i] * fade;
		m_Sprites[i].m_flHorzSize += frameTime;
		m_Sprites[i].m_flVertSize += frameTime;
	}
	return true;
}

void FX_GunshipImpact(const Vector &origin, const Vector &normal, float r, float g, float b)
{
	CVProfScope scope("FX_GunshipImpact", 0, "Particle/Effect Rendering");
	// Not deleted here: after TurnOn the overlay lives on past this call, until KeepAlive returns
	// false.
	CImpactOverlay *overlay = new CImpactOverlay;
	overlay->m_flLifetime = 0.0f;
	// Lifted one unit along the normal, clear of the surface.
	overlay->m_vPos = origin + normal * 1.0f;
	overlay->m_nSprites = 1;
	overlay->m_vBaseColors[0] = Vector(r, g, b);
	overlay->m_Sprites[0].m_vColor = overlay->m_vBaseColors[0];
	overlay->m_Sprites[0].m_flHorzSize = 0.01f;
	overlay->m_Sprites[0].m_flVertSize = 0.01f;
	overlay->TurnOn();
}

void GunshipImpactCallback(const CEffectParams &data)
{
	// Only the position comes from the effect data; the normal is straight up and the colour is
	// fixed.
	FX_GunshipImpact(data.m_vOrigin, Vector(0.0f, 0.0f, 1.0f), 100.0f, 0.0f, 200.0f);
}

void CommandPointerCallback(const CEffectParams &data)
{
	// Indexed by the effect's colour number: red, blue, green, yellow. Numbers from 4 up draw
	// nothing, which keeps the lookup inside the table.
	static const Vector kColours[4] = {Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, 1, 0), Vector(1, 1, 0)};
	if (data.m_nColor >= 4)
		return;
	const Vector &colour = kColours[data.m_nColor];
	FX_GunshipImpact(data.m_vOrigin, Vector(0.0f, 0.0f, 1.0f), colour.x, colour.y, colour.z);
}
