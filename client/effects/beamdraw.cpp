// Beam drawing: a beam record turned into a sprite frame, a render mode and
// a colour and handed to the drawing routine of its kind, with the halo,
// laser and follow-trail preparations; the draw entry of a registered beam;
// and the drawing of a networked beam entity through a record on the stack.
#include <algorithm>
#include <cmath>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/beams.h"
#include "client/player/baseviewmodel.h"
#include "client/view/pixelvisibility.h"
#include "client/view/viewconvars.h"
#include "client/view/viewrender.h"
#include "client/world/beam.h"
#include "client/world/beamdraw.h"
#include "engine/edict.h"
#include "engine/idebugoverlay.h"
#include "engine/imodelinfo.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/geometry.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

ConVar r_DrawBeams("r_DrawBeams", "1", FCVAR_CHEAT, "0=Off, 1=Normal, 2=Wireframe");

namespace
{
constexpr float kShortestBeam = 0.1f;
// The core of a halo beam fades in between one width and this many widths from its line.
constexpr float kHaloCoreWidths = 4.0f;
constexpr float kHaloLargestAt = 0.5f;
constexpr float kHaloLargestFactor = 2.0f;
constexpr float kHaloFadeTime = 0.0625f;
constexpr int kHaloRenderMode = 3;
constexpr float kLaserFullStrength = 30.0f;
// One 64th per unit: past the full-strength distance of 30 a laser fades to nothing at 94 units.
constexpr float kLaserFallOff = 0.015625f;
constexpr float kLaserWeakest = 1.0f / 255.0f;
constexpr float kFollowPointDistance = 32.0f;
constexpr float kLargestHaloProxy = 8.0f;

C_BaseEntity *Resolve(const CBaseHandle &handle)
{
	// An unset handle, a handle whose entity is gone and a missing entity list all come out as
	// null, so callers need one test.
	return cl_entitylist && handle.IsValid() ? cl_entitylist->GetEntityFromHandle(handle) : nullptr;
}

// The beam's frame: frames run at the frame rate from the start frame and
// wrap at the frame count; a sprite without frames shows frame 0.
float BeamFrame(const Beam_t *beam)
{
	if (beam->frameCount <= 0)
		return 0.0f;
	// Computed as a double and bounded so that the cast to int is defined; NaN fails the
	// comparison too. At 10 frames a second, time 2.35 and start frame 0, raw is 23.5, and with 8
	// frames the result is 23 % 8 = 7.
	const double raw = static_cast<double>(Now()) * beam->frameRate + beam->frame;
	if (!(std::fabs(raw) < 2.0e9))
		return 0.0f;
	return static_cast<float>(static_cast<int>(raw) % beam->frameCount);
}

float DistanceToLine(const Vector &point, const Vector &start, const Vector &direction)
{
	Vector closest;
	ClosestPointOnLine(point, start, start + direction * 2.0f, closest, nullptr);
	return (point - closest).Length();
}
} // namespace

void CViewRenderBeams::DrawBeam(Beam_t *beam)
{
	if (!beam || r_DrawBeams.GetInt() == 0)
		return;
	if (beam->delta.Length() < kShortestBeam)
		return;
	if (beam->modelIndex < 0)
	{
		// A beam without a model can never be drawn, so its death time is set to now instead of
		// testing it again each frame.
		beam->die = Now();
		return;
	}
	const EngineModel *sprite = modelinfoclient ? modelinfoclient->GetModel(beam->modelIndex) : nullptr;
	if (!sprite)
		return;
	const EngineModel *haloSprite = modelinfoclient->GetModel(beam->haloIndex);

	const float frame = BeamFrame(beam);
	const int renderMode = (beam->flags & FBEAM_SOLID) ? 0 : 5;
	Vector baseColour(beam->r, beam->g, beam->b);
	// Fade-in wins if both flags are set. At t 0.25 a fade-in shows a quarter of the colour and a
	// fade-out three quarters.
	if (beam->flags & FBEAM_FADEIN)
		baseColour = baseColour * beam->t;
	else if (beam->flags & FBEAM_FADEOUT)
		baseColour = baseColour * (1.0f - beam->t);
	baseColour = baseColour * (1.0f / 255.0f);
	// Two colours go on from here: the base colour without brightness, used for the halo, and this
	// one with it, used for the beam. Red 255 at brightness 51 gives 1.0 and 0.2.
	const Vector colour = baseColour * (beam->brightness / 255.0f);

	switch (beam->type)
	{
	case TE_BEAMPOINTS:
		// Index 0 counts as no halo, and a halo model that does not load falls back to the plain
		// beam.
		if (beam->haloIndex > 0 && haloSprite)
		{
			DrawHaloBeam(beam, frame, renderMode, colour, baseColour, sprite, haloSprite, beam->m_flHDRColorScale);
			break;
		}
		DrawBeamSegments(NOISE_DIVISIONS, beam->rgNoise, sprite, frame, renderMode, beam->attachment[0],
			beam->delta, beam->width, beam->endWidth, beam->amplitude, beam->freq, beam->speed, beam->segments,
			beam->flags, colour, beam->fadeLength, beam->m_flHDRColorScale);
		break;
	case TE_BEAMDISK:
		DrawBeamDisc(NOISE_DIVISIONS, beam->rgNoise, sprite, frame, renderMode, beam->attachment[0], beam->delta,
			beam->width, beam->amplitude, beam->freq, beam->speed, beam->segments, colour, beam->m_flHDRColorScale);
		break;
	case TE_BEAMCYLINDER:
		DrawBeamCylinder(NOISE_DIVISIONS, beam->rgNoise, sprite, frame, renderMode, beam->attachment[0],
			beam->delta, beam->width, beam->amplitude, beam->freq, beam->speed, beam->segments, colour,
			beam->m_flHDRColorScale);
		break;
	case TE_BEAMFOLLOW:
		DrawFollowTrail(sprite, beam, frame, renderMode, (gpGlobals ? gpGlobals->m_flFrameTime : 0.0f), colour);
		break;
	case TE_BEAMRING:
	case TE_BEAMRINGPOINT:
		DrawBeamRing(NOISE_DIVISIONS, beam->rgNoise, FillFractalNoise, sprite, frame, renderMode,
			beam->attachment[0], beam->delta, beam->width, beam->amplitude, beam->freq, beam->speed,
			beam->segments, colour, beam->m_flHDRColorScale);
		break;
	case TE_BEAMSPLINE:
		DrawSplineBeamSegments(NOISE_DIVISIONS, beam->rgNoise, sprite, haloSprite, beam->haloScale, frame,
			renderMode, beam->numAttachments, beam->attachment, beam->width, beam->endWidth, beam->amplitude,
			beam->freq, beam->speed, beam->segments, beam->flags, colour, beam->fadeLength,
			beam->m_flHDRColorScale);
		break;
	case TE_BEAMLASER:
		DrawLaserBeam(beam, frame, renderMode, colour, sprite, haloSprite);
		break;
	case TE_BEAMTESLA:
		DrawTeslaBeam(beam, frame, renderMode, colour, sprite);
		break;
	default:
		DevWarning(1, "CViewRenderBeams::DrawBeam:  Unknown beam type %i\n", beam->type);
		break;
	}
}

void CViewRenderBeams::DrawHaloBeam(Beam_t *beam, float frame, int renderMode, const Vector &colour,
	const Vector &baseColour, const EngineModel *sprite, const EngineModel *haloSprite, float hdrColourScale)
{
	const float w = beam->width;
	const Vector &viewOrigin = ActiveViewOrigin();
	Vector direction = beam->delta;
	VectorNormalize(direction);
	Vector toView = viewOrigin - beam->attachment[0];
	VectorNormalize(toView);
	const float dot = DotProduct(toView, direction);
	// Stays 0 unless the viewer is on the side the beam points to. It reaches 1 when the beam is
	// 60 degrees off the viewer and 2 when it points straight at him.
	const float s = dot >= 0.0f ? 2.0f * dot : 0.0f;
	const float offset = DistanceToLine(viewOrigin, beam->attachment[0], direction);

	const float coreLimit = kHaloCoreWidths * w;
	float core = 1.0f;
	// The closer the viewer is to the beam's line, the fainter the beam, leaving the picture to
	// the halo. For width 10 the beam is whole from 40 units out, at half strength at 25 and gone
	// at 10.
	if (offset < coreLimit)
		core = std::clamp(1.0f - (offset - coreLimit) / (w - coreLimit), 0.0f, 1.0f);
	// A beam of no width has no core band: it is drawn whole.
	if (!std::isfinite(core))
		core = 1.0f;
	const bool ownShape = (beam->flags & FBEAM_HALOBEAM) != 0;
	// Without the halo-beam flag the beam is drawn as a plain strip, with the same width at both
	// ends and two segments.
	DrawBeamSegments(NOISE_DIVISIONS, beam->rgNoise, sprite, frame, renderMode, beam->attachment[0], beam->delta,
		w, ownShape ? beam->endWidth : w, beam->amplitude, beam->freq, beam->speed, ownShape ? beam->segments : 2,
		beam->flags, colour * core, beam->fadeLength, hdrColourScale);

	// The beam itself is already drawn; only the halo depends on facing the viewer and on the
	// visibility query below.
	if (s == 0.0f)
		return;
	PixelVisQueryParams params;
	params.m_vecPosition = beam->attachment[0];
	params.m_flProxySize = beam->m_haloProxySize;
	params.m_flProxyAspect = 1.0f;
	params.m_flFadeTime = kHaloFadeTime;
	params.m_bSizeInScreenspace = true;
	const float visible = QueryPixelVisibility(params, beam->m_queryHandleHalo ? &beam->m_queryHandleHalo : nullptr);
	if (!(visible > 0.0f))
		return;
	// Grows from 1 at four widths from the line to 2 at half a width. For width 10 that is 1 at 40
	// units, 1.5 at 22.5 and 2 at 5; the clamp below holds it there when nearer or farther.
	float factor = (offset - coreLimit) / (kHaloLargestAt * w - coreLimit) + 1.0f;
	if (!std::isfinite(factor))
		factor = 1.0f;
	const float size = std::clamp(factor, 1.0f, kHaloLargestFactor) * beam->haloScale;
	// Squaring s gives full alpha once the dot product reaches 0.5, while 0.25 gives only a
	// quarter.
	const float alpha = std::clamp(s * s, 0.0f, 1.0f) * visible;
	DrawBeamHalo(haloSprite, frame, kHaloRenderMode, beam->attachment[0], size, baseColour * alpha, hdrColourScale);
}

void CViewRenderBeams::DrawLaserBeam(Beam_t *beam, float frame, int renderMode, const Vector &colour,
	const EngineModel *sprite, const EngineModel * /*haloSprite*/)
{
	Vector direction = beam->delta;
	VectorNormalize(direction);
	Vector forward;
	AnglesToForward(ActiveViewAngles(), forward);
	const float dot = DotProduct(direction, forward);
	// Pointing away from the viewer: nothing to see.
	if (dot > 0.0f)
		return;
	// The dot product is 0 or negative here, and the even exponent makes the result positive.
	// Facing the viewer squarely gives 1, a dot of -0.9 gives 0.35, and -0.5 falls below the 1/255
	// cut-off and is not drawn.
	float strength = std::pow(dot, 10.0f);
	const float offset = DistanceToLine(ActiveViewOrigin(), beam->attachment[0], direction);
	if (offset > kLaserFullStrength)
	{
		// At 62 units from the line f is 0.5, so the cube leaves an eighth of the strength.
		const float f = 1.0f - (offset - kLaserFullStrength) * kLaserFallOff;
		if (f <= 0.0f)
			return;
		strength *= f * f * f;
	}
	if (strength < kLaserWeakest)
		return;
	DrawBeamSegments(NOISE_DIVISIONS, beam->rgNoise, sprite, frame, renderMode, beam->attachment[0], beam->delta,
		beam->width, beam->endWidth, beam->amplitude, beam->freq, beam->speed, beam->segments, beam->flags,
		colour * strength, beam->fadeLength, 1.0f);
}

void CViewRenderBeams::DrawFollowTrail(const EngineModel *sprite, Beam_t *beam, float frame, int renderMode,
	float frameTime, const Vector &colour)
{
	// Runs first because it may change both the beam's trail and the pool that new points are
	// taken from below.
	ReturnTrailPoints(beam, false);
	const float now = Now();
	float distance = 0.0f;
	bool laid = false;
	if (beam->flags & FBEAM_STARTENTITY)
	{
		bool take = false;
		if (beam->trail)
		{
			distance = (beam->trail->org - beam->attachment[0]).Length();
			// A new point is laid only after 32 units of travel from the newest one, and only
			// while the pool has a point left. When the pool is empty the trail is still drawn,
			// its near end at the attachment.
			take = distance >= kFollowPointDistance && m_pActiveTrails;
		}
		else
		{
			if (!m_pActiveTrails)
				return;
			take = true;
		}
		if (take)
		{
			// The list m_pActiveTrails serves as the pool of spare points here: its head is
			// unlinked and pushed to the front of the beam's trail, which therefore runs from
			// newest to oldest.
			BeamTrailPoint *point = m_pActiveTrails;
			m_pActiveTrails = point->next;
			point->org = beam->attachment[0];
			point->die = now + beam->amplitude;
			point->vel.Init();
			point->next = beam->trail;
			beam->trail = point;
			// For a follow beam the amplitude is a lifetime in seconds. Each new point renews the
			// beam's death time, so the beam lasts as long as its newest point.
			beam->die = now + beam->amplitude;
			laid = true;
		}
	}
	if (!beam->trail)
		return;

	Vector nearPoint;
	Vector nearScreen(0.0f, 0.0f, 0.0f);
	Vector farScreen(0.0f, 0.0f, 0.0f);
	// When the start has moved but no point was laid, the near end is the attachment itself, which
	// keeps the trail joined to its entity between points.
	if (!laid && distance != 0.0f)
	{
		nearPoint = beam->attachment[0];
		if (debugoverlay)
		{
			debugoverlay->ScreenPosition(nearPoint, nearScreen);
			debugoverlay->ScreenPosition(beam->trail->org, farScreen);
		}
	}
	else
	{
		// Otherwise the near end is the newest point, and one point alone makes no segment.
		if (!beam->trail->next)
			return;
		nearPoint = beam->trail->org;
		if (debugoverlay)
		{
			debugoverlay->ScreenPosition(nearPoint, nearScreen);
			debugoverlay->ScreenPosition(beam->trail->next->org, farScreen);
		}
	}
	DrawBeamFollowTrail(sprite, beam->trail, static_cast<int>(frame), renderMode, nearPoint, farScreen,
		nearScreen, beam->die, beam->attachment[0], beam->flags, beam->width, beam->amplitude, beam->freq, colour,
		1.0f);
	// Points move after drawing, so the drift shows from the next frame. Points laid above have
	// zero velocity and stay where they are.
	for (BeamTrailPoint *point = beam->trail; point; point = point->next)
		VectorMultiplyAdd(point->org, frameTime, point->vel, point->org);
}

void CViewRenderBeams::DrawTeslaBeam(Beam_t *beam, float frame, int renderMode, const Vector &colour,
	const EngineModel *sprite)
{
	DrawTeslaBeamSegments(NOISE_DIVISIONS, beam->rgNoise, sprite, frame, renderMode, beam->attachment[0],
		beam->delta, beam->width, beam->endWidth, beam->amplitude, beam->freq, beam->speed, beam->segments,
		beam->flags, colour, beam->fadeLength, beam->m_flHDRColorScale);
}

float BeamEntityHaloProxySize(float haloScale, float width, float endWidth)
{
	// Width 0 at the end gives the largest proxy, never a division by 0.
	if (endWidth == 0.0f)
		return kLargestHaloProxy;
	// Halo scale 2 with equal widths gives 3. A narrow end raises the value, and the clamp keeps
	// it between 1 and 8.
	const float proxy = haloScale / endWidth * width + 1.0f;
	return std::isnan(proxy) ? kLargestHaloProxy : std::clamp(proxy, 1.0f, kLargestHaloProxy);
}

int Beam_t::DrawModelNow(int /*flags*/)
{
	// Beams tied to a view model are skipped whenever view models are turned off or a screenshot
	// is being taken; one such entity in any slot is enough.
	if (ScreenshotInProgress || r_drawviewmodel.GetInt() == 0)
	{
		for (const CBaseHandle &handle : entity)
		{
			C_BaseEntity *attached = Resolve(handle);
			if (attached && dynamic_cast<C_BaseViewModel *>(attached))
				return 0;
		}
	}
	g_pViewRenderBeams->DrawBeam(this);
	return 0;
}

void CViewRenderBeams::DrawBeamEntity(C_Beam *beamEntity)
{
	if (!beamEntity)
		return;
	// The record lives only for this call. It is filled from the entity, advanced once and drawn,
	// so changes DrawBeam makes to it, such as a new death time, do not reach the entity.
	Beam_t beam;
	BeamCreateParams params;
	params.m_nType = TE_BEAMPOINTS;
	params.m_vecStart = beamEntity->ComputeStartPoint();
	params.m_vecEnd = beamEntity->ComputeEndPoint();
	params.m_nModelIndex = beamEntity->GetModelNumber();
	params.m_nHaloIndex = beamEntity->m_nHaloIndex;
	params.m_flHaloScale = beamEntity->m_fHaloScale;
	params.m_flLife = 0.0f;
	params.m_flWidth = beamEntity->m_fWidth;
	params.m_flEndWidth = beamEntity->m_fEndWidth;
	params.m_flFadeLength = beamEntity->m_fFadeLength;
	params.m_flAmplitude = beamEntity->m_fAmplitude;
	params.m_flBrightness = static_cast<float>(beamEntity->GetBlendAmount());
	params.m_flSpeed = beamEntity->m_fSpeed;
	params.m_nSegments = -1;
	params.m_nFlags = 0;
	// The fields set below come after this call so that the entity's own values stand in the
	// record.
	InitBeamFromParams(&beam, params);

	// A received start frame beyond an int's range would not convert.
	const float startFrame = beamEntity->m_fStartFrame;
	// The fraction is dropped, so 2.9 starts at frame 2; NaN and huge values start at 0.
	beam.frame = std::fabs(startFrame) < 2.0e9f ? static_cast<float>(static_cast<int>(startFrame)) : 0.0f;
	const uint32 colour = beamEntity->m_clrRender;
	// Red is the lowest byte: 0x00FF8040 gives red 64, green 128 and blue 255. The top byte is not
	// read.
	beam.r = static_cast<float>(colour & 0xFF);
	beam.g = static_cast<float>((colour >> 8) & 0xFF);
	beam.b = static_cast<float>((colour >> 16) & 0xFF);
	beam.frameRate = beamEntity->m_flFrameRate;

	if (beamEntity->m_nHaloIndex > 0)
	{
		beam.m_queryHandleHalo = *beamEntity->GetHaloQuery();
		beam.m_haloProxySize =
			BeamEntityHaloProxySize(beamEntity->m_fHaloScale, beamEntity->m_fWidth, beamEntity->m_fEndWidth);
	}

	// The received count of attachments fills at most the beam's slots.
	int count = beamEntity->m_nNumBeamEnts;
	// The spline case uses this as its slot count, so the clamp also keeps the copy loop below
	// within the arrays.
	count = count < 0 ? 0 : (count > MAX_BEAM_ENTS ? MAX_BEAM_ENTS : count);
	int kind = TE_BEAMPOINTS;
	// These defaults suit the entity and laser kinds: two slots, both ends following. The cases
	// change only what differs.
	int flags = FBEAM_STARTENTITY | FBEAM_ENDENTITY;
	int slots = 2;
	int attachments = count;
	switch (beamEntity->m_nBeamType)
	{
	case 1: // entity to point: each end that names an entity follows it
		// Both slots are still copied; the flags alone decide which end follows its entity.
		flags = (Resolve(beamEntity->m_hAttachEntity[0]) ? FBEAM_STARTENTITY : 0)
			| (Resolve(beamEntity->m_hAttachEntity[1]) ? FBEAM_ENDENTITY : 0);
		break;
	case 2: // entities
		break;
	case 4: // spline
		kind = TE_BEAMSPLINE;
		slots = count;
		break;
	case 5: // laser
		kind = TE_BEAMLASER;
		break;
	default: // points
		flags = 0;
		slots = 0;
		attachments = 0;
		break;
	}
	beam.type = kind;
	beam.flags = flags;
	for (int i = 0; i < slots; ++i)
	{
		beam.entity[i] = beamEntity->m_hAttachEntity[i];
		beam.attachmentIndex[i] = beamEntity->m_nAttachIndex[i];
	}
	beam.numAttachments = attachments;
	// Only bits 4 to 7 and bit 9 of the received flags pass the mask; the start and end flags come
	// from the switch above.
	beam.flags |= beamEntity->m_nBeamFlags & 0x2F0;

	C_BaseEntity *first = Resolve(beamEntity->m_hAttachEntity[0]);
	// A beam whose first entity is drawn as a view model is left out of the reflection view.
	if (first && ActiveViewId() == VIEW_ID_REFLECTION)
	{
		const int group = first->ChooseRenderGroup();
		if (group == RENDER_GROUP_VIEW_MODEL_OPAQUE || group == RENDER_GROUP_VIEW_MODEL_TRANSLUCENT)
			return;
	}
	beam.m_flHDRColorScale = beamEntity->m_flHDRColorScale;
	// The record has no earlier frame behind it, so it is brought up to date here before DrawBeam
	// reads it.
	AdvanceBeam(&beam, (gpGlobals ? gpGlobals->m_flFrameTime : 0.0f));
	DrawBeam(&beam);
}
