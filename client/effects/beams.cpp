/*
 * Creates, advances and frees beam records, and works out their bounds, endpoints and noise. The
 * Make methods gather arguments in a BeamCreateParams, take a record through ObtainBeam, which
 * links it into the active list, and then set type, flags and endpoints. AdvanceBeams walks that
 * list, updating live beams and passing expired ones to ReleaseBeam, which keeps a limited number
 * for reuse. Trail points belong to one array allocated in StartUp and move between its free list
 * and the beams, so a beam must hand its points back before its record is cleared.
 */
#include "client/effects/beams.h"

#include <cmath>
#include <new>

#include "client/animation/baseanimating.h"
#include "client/core/calljournal.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/view/clientleafsystem.h"
#include "client/view/viewrender.h"
#include "engine/edict.h"
#include "engine/iengineclient.h"
#include "engine/imodelinfo.h"
#include "engine/studio.h"
#include "game_shared/animation/bonecache.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/geometry.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

namespace
{
// ReleaseBeam keeps at most this many cleared records for ObtainBeam; further ones are deleted.
constexpr int kMaxSpareBeams = 32;
constexpr int kDefaultTrailPoints = 2048;
// Floor for a size given on the command line: a request of 100 yields 512 points. The default
// applies just when the parameter is absent or negative.
constexpr int kLeastTrailPoints = 512;
// Subtracted from the current time in ReleaseEntityBeams, giving an expiry that already lies in
// the past.
constexpr float kEntityBeamFadeBack = 0.1f;

CViewRenderBeams s_ViewRenderBeams;

// Segments from the length: denser for noisy beams.
int SegmentsForLength(float length, float amplitude)
{
	// A length of 100 gives 100 * 0.075 + 3 = 10.5, so 10 segments, for amplitude 0, and 100 *
	// 0.25 + 3 = 28 for amplitude 0.5. A zero length still gives 3.
	const float density = amplitude >= 0.5f ? 0.25f : 0.075f;
	const float segments = length * density + 3.0f;
	// A length beyond any map (or NaN) must not overflow the conversion.
	if (!(segments < 1.0e6f))
		return 1000000;
	return static_cast<int>(segments);
}

// The low 12 bits of a packed reference are the entity index; the callers take the attachment
// number from the 4 bits above. For example 0x3005 means entity 5, attachment 3.
C_BaseEntity *EntityOfPacked(int packed)
{
	return cl_entitylist ? cl_entitylist->GetEntityAtIndex(packed & 0xFFF) : nullptr;
}

// Unlike a bare index, a handle is checked by the entity list, so beams store handles and resolve
// them again on each advance instead of holding entity pointers.
C_BaseEntity *EntityOfHandle(const CBaseHandle &handle)
{
	if (!cl_entitylist || !handle.IsValid())
		return nullptr;
	return cl_entitylist->GetEntityFromHandle(handle);
}

// A null entity becomes a default handle, which EntityOfHandle resolves to null again.
CBaseHandle HandleOf(C_BaseEntity *entity)
{
	return entity ? entity->GetRefEHandle() : CBaseHandle();
}
} // namespace

// Becomes null once the manager is destroyed, so code that may run during exit has to test it
// before use.
IViewRenderBeams *g_pViewRenderBeams = &s_ViewRenderBeams;
// Shared by all beams. AdvanceBeam reseeds it whenever it is called with a zero frame time, which
// is how the Make methods for entity beams call it.
CUniformRandomStream g_BeamRandomStream;

// ---------------------------------------------------------------------------
// Beam_t

Beam_t::Beam_t()
{
	Clear();
}

// Used for new and for recycled records. It drops next, trail and the render handle without
// undoing what they refer to, so a beam in use must first be unlinked, return its points and leave
// the leaf system, in the way ReleaseBeam does it.
void Beam_t::Clear()
{
	m_Mins.Init();
	m_Maxs.Init();
	m_queryHandleHalo = 0;
	m_haloProxySize = 0.0f;
	next = nullptr;
	type = 0;
	flags = 0;
	numAttachments = 0;
	for (Vector &point : attachment)
		point.Init();
	delta.Init();
	t = freq = die = 0.0f;
	width = endWidth = fadeLength = amplitude = life = 0.0f;
	r = g = b = brightness = 0.0f;
	speed = frameRate = frame = 0.0f;
	segments = 0;
	for (int i = 0; i < MAX_BEAM_ENTS; ++i)
	{
		entity[i] = CBaseHandle();
		attachmentIndex[i] = 0;
	}
	modelIndex = haloIndex = 0;
	haloScale = 0.0f;
	frameCount = 0;
	for (float &value : rgNoise)
		value = 0.0f;
	trail = nullptr;
	start_radius = end_radius = 0.0f;
	m_bCalculatedNoise = false;
	m_flHDRColorScale = 1.0f;
	m_hRenderHandle = INVALID_CLIENT_RENDER_HANDLE;
}

// Rings are drawn from the midpoint between their two attachments, other beams from the first
// attachment. UpdateBounds measures from this same point, so the two must change together.
const Vector &Beam_t::GetDrawOrigin()
{
	if (type == TE_BEAMRING || type == TE_BEAMRINGPOINT)
	{
		// The result is a reference to storage shared by all rings: the next call for a ring
		// overwrites it, so copy the value if it has to last.
		static Vector s_Centre;
		s_Centre = attachment[0] + delta * 0.5f;
		return s_Centre;
	}
	return attachment[0];
}

// Beam points are already in world axes, hence no rotation; the matrix below is likewise a pure
// translation.
const QAngle &Beam_t::GetDrawAngles()
{
	static const QAngle s_Zero(0.0f, 0.0f, 0.0f);
	return s_Zero;
}

const Matrix3x4 &Beam_t::GetRenderToWorldMatrix()
{
	// Shared by all beams, so the returned matrix holds good just until the next call.
	static Matrix3x4 s_Matrix;
	SetIdentityMatrix3x4(s_Matrix);
	VectorToMatrix3x4Column(GetDrawOrigin(), 3, s_Matrix);
	return s_Matrix;
}

// Computes the box relative to GetDrawOrigin, first from the shape for the beam's type and then
// widened to take in the trail. It reads delta and the attachments, so it has to run after
// AdvanceBeam has refreshed them.
void Beam_t::UpdateBounds()
{
	switch (type)
	{
	case TE_BEAMDISK:
	case TE_BEAMCYLINDER:
	{
		// A negative height still spans a box around the start.
		const float radius = std::fabs(delta.z) < 1.0e6f ? std::fabs(delta.z) : 1.0e6f;
		// The extent is cut to whole units: a delta.z of -40.7 gives a box from -40 to 40 on all
		// three axes. The cap above also catches NaN, because the comparison is then false.
		const float extent = static_cast<float>(static_cast<int>(radius));
		m_Mins.Init(-extent, -extent, -extent);
		m_Maxs.Init(extent, extent, extent);
		break;
	}
	case TE_BEAMRING:
	case TE_BEAMRINGPOINT:
	{
		// The attachments lie on opposite sides of the centre, so half their distance reaches from
		// the draw origin to either of them.
		const float half = delta.Length() * 0.5f;
		const float extent = half < 1.0e6f ? static_cast<float>(static_cast<int>(half)) : 1.0e6f;
		m_Mins.Init(-extent, -extent, -extent);
		m_Maxs.Init(extent, extent, extent);
		break;
	}
	case TE_BEAMSPLINE:
	{
		// Starts from an empty box at the first attachment, which is the draw origin here, so the
		// loop can begin at point 1.
		m_Mins.Init();
		m_Maxs.Init();
		// numAttachments may exceed the array, so it is capped before it is used as a loop bound.
		const int count = numAttachments < MAX_BEAM_ENTS ? numAttachments : MAX_BEAM_ENTS;
		for (int i = 1; i < count; ++i)
		{
			const Vector offset = attachment[i] - attachment[0];
			for (int axis = 0; axis < 3; ++axis)
			{
				if (offset[axis] < m_Mins[axis])
					m_Mins[axis] = offset[axis];
				if (offset[axis] > m_Maxs[axis])
					m_Maxs[axis] = offset[axis];
			}
		}
		break;
	}
	default:
		for (int axis = 0; axis < 3; ++axis)
		{
			// The box spans from the start to start + delta whatever the signs: a delta of (10,
			// -4, 0) gives mins (0, -4, 0) and maxs (10, 0, 0).
			m_Mins[axis] = delta[axis] < 0.0f ? delta[axis] : 0.0f;
			m_Maxs[axis] = delta[axis] > 0.0f ? delta[axis] : 0.0f;
		}
		break;
	}
	const Vector &origin = GetDrawOrigin();
	// Trail points are stored in world space and may lie far from the current endpoints, so the
	// box grows to hold them; without this a long trail could be culled while still in view.
	for (const BeamTrailPoint *point = trail; point; point = point->next)
	{
		const Vector offset = point->org - origin;
		for (int axis = 0; axis < 3; ++axis)
		{
			if (offset[axis] < m_Mins[axis])
				m_Mins[axis] = offset[axis];
			if (offset[axis] > m_Maxs[axis])
				m_Maxs[axis] = offset[axis];
		}
	}
}

// ---------------------------------------------------------------------------
// Noise

void FillSineNoise(float *noise, int divisions)
{
	const float step = 3.14159265358979f / static_cast<float>(divisions);
	for (int i = 0; i < divisions; ++i)
		noise[i] = std::sin(static_cast<float>(i) * step);
}

// Midpoint displacement: the middle entry becomes the average of both ends plus a random offset,
// then each half is treated the same way with half the scale. The caller must have set noise[0]
// and noise[divisions], so the array needs divisions + 1 entries. With 8 divisions, entry 4 moves
// by up to 1, entries 2 and 6 by up to 0.5, and the odd ones by up to 0.25.
void FillFractalNoise(float *noise, int divisions, float scale)
{
	const int half = divisions >> 1;
	if (divisions < 2)
		return;
	noise[half] = (noise[0] + noise[divisions]) * 0.5f + scale * g_BeamRandomStream.RandomFloat(-1.0f, 1.0f);
	if (half > 1)
	{
		// The order of the two calls fixes the order of the random draws, so swapping them would
		// change the pattern a given seed produces.
		FillFractalNoise(&noise[half], divisions - half, scale * 0.5f);
		FillFractalNoise(noise, half, scale * 0.5f);
	}
}

// ---------------------------------------------------------------------------
// Endpoints

namespace
{
// The main view's origin clamped into hit box (number - 1) of the model's
// current set, in world space; false without such a hit box or its bones.
bool HitboxPointNearestView(C_BaseAnimating *animating, int number, Vector &out)
{
	// Hit boxes are numbered from 1 here, so 0 or less means none was chosen and the caller falls
	// back to the entity's own position.
	if (!animating || number <= 0)
		return false;
	StudioModelHeader *model = animating->StudioHeader();
	const int set = animating->HitboxSet();
	if (!model || set < 0 || model->HitboxCount(set) < number)
		return false;
	const StudioHitbox *hitbox = model->HitboxAt(number - 1, set);
	if (!hitbox || hitbox->m_nBone < 0 || hitbox->m_nBone >= model->BoneCount())
		return false;
	CBoneCache *cache = animating->GetBoneCache();
	if (!cache)
		return false;
	// Zeroed first, so a bone that the cache does not fill in stays null and is caught by the test
	// below.
	const Matrix3x4 *bones[MAXSTUDIOBONES] = {};
	cache->MapBonesToTable(bones, MAXSTUDIOBONES);
	const Matrix3x4 *bone = hitbox->m_nBone < MAXSTUDIOBONES ? bones[hitbox->m_nBone] : nullptr;
	if (!bone)
		return false;
	Vector local, clamped;
	// The clamp has to happen in the bone's space, where the hit box is aligned to the axes; the
	// result is then carried back to world space. A view origin inside the box comes back as the
	// point itself.
	InverseTransformPoint3x4(PrimaryViewOrigin(), *bone, local);
	ClampPointToBox(hitbox->m_vecMins, hitbox->m_vecMaxs, local, clamped);
	TransformPoint3x4(clamped, *bone, out);
	return true;
}
} // namespace

// Fails just for a null entity, and then leaves out untouched, so a caller's previous position
// survives. With useHitboxes set, attachmentIndex is read as a hit box number instead of an
// attachment.
bool FindBeamEndpoint(C_BaseEntity *entity, int attachmentIndex, bool useHitboxes, Vector &out)
{
	if (!entity)
		return false;
	if (useHitboxes)
	{
		// The point of hit box (index - 1) nearest the main view.
		if (HitboxPointNearestView(entity->AsAnimating(), attachmentIndex, out))
			return true;
	}
	else
	{
		QAngle angles;
		if (entity->GetAttachmentPlacement(attachmentIndex, out, angles))
			return true;
	}
	// Reached when the hit box or attachment could not be found; it replaces whatever the failed
	// lookup may have written to out.
	out = entity->IsPlayerClass() ? entity->GetWorldCentre() : entity->GetDrawOrigin();
	return true;
}

// ---------------------------------------------------------------------------
// The manager

CViewRenderBeams::~CViewRenderBeams()
{
	// At library unload the leaf system may be gone already: the records
	// are only freed.
	DeleteAllRecords(false);
	delete[] m_pBeamTrails;
	m_pBeamTrails = nullptr;
	// Entities the program still deletes at exit (a static entity list going
	// after this object) find no beam manager rather than a destroyed one.
	if (g_pViewRenderBeams == this)
		g_pViewRenderBeams = nullptr;
}

// Sizes and allocates the trail pool, then drops all beam records and chains the pool. May be
// called again, since the old pool is deleted first.
void CViewRenderBeams::StartUp()
{
	CallJournal_Record("CViewRenderBeams::StartUp");
	const int requested = CommandLine_Tier0()->ParmValue("-particles", -1);
	if (requested < 0)
		m_nNumParticles = kDefaultTrailPoints;
	else
		m_nNumParticles = requested > kLeastTrailPoints ? requested : kLeastTrailPoints;
	delete[] m_pBeamTrails;
	m_pBeamTrails = new (std::nothrow) BeamTrailPoint[m_nNumParticles];
	if (!m_pBeamTrails)
	{
		Warning("CViewRenderBeams: no room for %d trail points\n", m_nNumParticles);
		// With a count of zero ChainTrailPool leaves the free list empty, so beams can still exist
		// but there are no trail points to hand out.
		m_nNumParticles = 0;
	}
	// The records have to go along with the old pool, because their trail pointers lead into the
	// array that was just deleted.
	DeleteAllRecords(true);
	ChainTrailPool();
}

void CViewRenderBeams::ShutDown()
{
	CallJournal_Record("CViewRenderBeams::ShutDown");
	delete[] m_pBeamTrails;
	m_pBeamTrails = nullptr;
	m_pActiveTrails = nullptr;
	m_nNumParticles = 0;
}

// Empties the active and the spare list. Trail points held by the beams are not handed back one by
// one, so a caller that keeps the pool must chain it afresh afterwards.
void CViewRenderBeams::DeleteAllRecords(bool leaveLeafSystem)
{
	for (Beam_t **list : {&m_pActiveBeams, &m_pFreeBeams})
	{
		while (*list)
		{
			Beam_t *beam = *list;
			*list = beam->next;
			// The record must be removed before the delete, since the handle is stored in the beam
			// itself.
			if (leaveLeafSystem && beam->GetRenderHandleRef() != INVALID_CLIENT_RENDER_HANDLE)
				ClientLeafSystem()->RemoveRenderableRecord(beam->GetRenderHandleRef());
			delete beam;
		}
	}
	m_nNumFreeBeams = 0;
}

// Deletes even the spare records, so beam pointers kept by callers are invalid afterwards.
void CViewRenderBeams::RemoveAllBeams()
{
	CallJournal_Record("CViewRenderBeams::RemoveAllBeams");
	// A deleted beam must not stay registered: the leaf system would draw
	// freed memory.
	DeleteAllRecords(true);
	ChainTrailPool();
}

// Links the whole array into one free list, with m_pActiveTrails as its head despite the name. It
// overwrites the next pointer of all points, so no beam may still hold any when it runs.
void CViewRenderBeams::ChainTrailPool()
{
	m_pActiveTrails = nullptr;
	if (m_pBeamTrails && m_nNumParticles > 0)
	{
		for (int i = 0; i < m_nNumParticles - 1; ++i)
			m_pBeamTrails[i].next = &m_pBeamTrails[i + 1];
		m_pBeamTrails[m_nNumParticles - 1].next = nullptr;
		m_pActiveTrails = m_pBeamTrails;
	}
}

int CViewRenderBeams::ActiveBeamCount() const
{
	int count = 0;
	for (const Beam_t *beam = m_pActiveBeams; beam; beam = beam->next)
		++count;
	return count;
}

// Walks the free list, so points currently held by beams are not counted.
int CViewRenderBeams::FreeTrailPointCount() const
{
	int count = 0;
	for (const BeamTrailPoint *point = m_pActiveTrails; point; point = point->next)
		++count;
	return count;
}

// Takes a spare record or allocates one, and puts it at the head of the active list. The record is
// in the cleared state either way, since ReleaseBeam clears before storing. Returns null when
// memory runs out.
Beam_t *CViewRenderBeams::ObtainBeam(bool renderable)
{
	Beam_t *beam = m_pFreeBeams;
	if (beam)
	{
		// The spare list uses the same next pointer as the active list, so the record leaves the
		// former before next is overwritten below.
		m_pFreeBeams = beam->next;
		--m_nNumFreeBeams;
	}
	else
	{
		beam = new (std::nothrow) Beam_t();
		if (!beam)
		{
			DevMsg("ERROR: failed to alloc Beam_t!\n");
			return nullptr;
		}
	}
	beam->next = m_pActiveBeams;
	m_pActiveBeams = beam;
	if (renderable)
		ClientLeafSystem()->RegisterRenderable(beam, RENDER_GROUP_TRANSLUCENT_ENTITY);
	else
		beam->GetRenderHandleRef() = INVALID_CLIENT_RENDER_HANDLE;
	return beam;
}

bool CViewRenderBeams::UnlinkActiveBeam(Beam_t *beam)
{
	// Walks the address of each link instead of the beam, so removing the head needs no special
	// case. False means the beam was not on the list, which is normal for a caller that unlinked
	// it already.
	for (Beam_t **link = &m_pActiveBeams; *link; link = &(*link)->next)
	{
		if (*link == beam)
		{
			*link = beam->next;
			beam->next = nullptr;
			return true;
		}
	}
	return false;
}

// With all false, just the points whose time has passed go back; one that expires exactly now
// stays. The link moves on only past a kept point, because after a removal it already leads to the
// next one.
void CViewRenderBeams::ReturnTrailPoints(Beam_t *beam, bool all)
{
	const float now = Now();
	BeamTrailPoint **link = &beam->trail;
	while (*link)
	{
		BeamTrailPoint *point = *link;
		if (all || point->die < now)
		{
			*link = point->next;
			point->next = m_pActiveTrails;
			m_pActiveTrails = point;
		}
		else
		{
			link = &point->next;
		}
	}
}

void CViewRenderBeams::ReleaseBeam(Beam_t *beam)
{
	if (!beam)
		return;
	// A beam still on the active list shares its link with the free list:
	// it is unlinked first, or both lists would be corrupted.
	UnlinkActiveBeam(beam);
	// Every point goes back: the beam's record is reused without them.
	ReturnTrailPoints(beam, true);
	// Has to come before Clear, which resets the handle and would leave the leaf system holding a
	// record for this beam.
	if (beam->GetRenderHandleRef() != INVALID_CLIENT_RENDER_HANDLE)
		ClientLeafSystem()->RemoveRenderableRecord(beam->GetRenderHandleRef());
	beam->Clear();
	if (m_nNumFreeBeams >= kMaxSpareBeams)
	{
		delete beam;
		return;
	}
	// Clear has set next to null, so the link to the spare list is made after it.
	beam->next = m_pFreeBeams;
	m_pFreeBeams = beam;
	++m_nNumFreeBeams;
}

// Copies the parameters into the record. When the model cannot be found nothing is written, and
// the beam keeps its cleared fields and the expiry set by MakeBeamFromParams.
void CViewRenderBeams::InitBeamFromParams(Beam_t *beam, BeamCreateParams &params)
{
	const EngineModel *model = modelinfoclient ? modelinfoclient->GetModel(params.m_nModelIndex) : nullptr;
	if (!model)
		return;
	beam->type = params.m_nType < 0 ? 0 : params.m_nType;
	beam->modelIndex = params.m_nModelIndex;
	beam->haloIndex = params.m_nHaloIndex;
	beam->haloScale = params.m_flHaloScale;
	beam->frame = 0.0f;
	beam->frameRate = 0.0f;
	beam->frameCount = modelinfoclient->GetModelFrameCount(model);
	const float now = Now();
	// The starting phase depends on the creation time; AdvanceBeam then adds the frame time to it.
	beam->freq = now * params.m_flSpeed;
	beam->die = now + params.m_flLife;
	beam->width = params.m_flWidth;
	beam->endWidth = params.m_flEndWidth;
	beam->fadeLength = params.m_flFadeLength;
	beam->amplitude = params.m_flAmplitude;
	beam->brightness = params.m_flBrightness;
	beam->speed = params.m_flSpeed;
	beam->life = params.m_flLife;
	beam->flags = 0;
	beam->attachment[0] = params.m_vecStart;
	beam->attachment[1] = params.m_vecEnd;
	beam->delta = params.m_vecEnd - params.m_vecStart;
	// A count of -1 asks for one derived from the length. Beams tied to entities start with both
	// ends at zero and so get 3 here, until AdvanceBeam recomputes it from the real endpoints.
	beam->segments = params.m_nSegments == -1 ? SegmentsForLength(beam->delta.Length(), beam->amplitude)
											   : params.m_nSegments;
}

// Adds flags to those already there, so a caller that assigns flags outright must do so before
// this call. It also replaces the zero frame and frame rate that InitBeamFromParams has set.
void CViewRenderBeams::SetBeamAttributes(Beam_t *beam, const BeamCreateParams &params, bool mayBeForever)
{
	beam->frame = static_cast<float>(params.m_nStartFrame);
	beam->frameRate = params.m_flFrameRate;
	beam->flags |= params.m_nFlags;
	beam->r = params.m_flRed;
	beam->g = params.m_flGreen;
	beam->b = params.m_flBlue;
	// A life of zero means no expiry: AdvanceBeams then keeps the beam whatever its die time says.
	if (mayBeForever && params.m_flLife == 0.0f)
		beam->flags |= FBEAM_FOREVER;
}

Beam_t *CViewRenderBeams::MakeBeamFromParams(BeamCreateParams &params)
{
	Beam_t *beam = ObtainBeam(params.m_bRenderable);
	if (!beam)
		return nullptr;
	// Set before the early return, so a record refused for its model index sits on the active list
	// already expired, and AdvanceBeams reclaims it.
	beam->die = Now();
	if (params.m_nModelIndex < 0)
		return nullptr;
	InitBeamFromParams(beam, params);
	return beam;
}

// Moves and recolours an existing beam without touching its model, widths, life or segment count.
// Flags can be added this way but not taken away.
void CViewRenderBeams::RefreshBeamFromParams(Beam_t *beam, BeamCreateParams &params)
{
	if (!beam)
		return;
	beam->attachment[0] = params.m_vecStart;
	beam->attachment[1] = params.m_vecEnd;
	beam->delta = params.m_vecEnd - params.m_vecStart;
	beam->frame = static_cast<float>(params.m_nStartFrame);
	beam->frameRate = params.m_flFrameRate;
	beam->flags |= params.m_nFlags;
	beam->r = params.m_flRed;
	beam->g = params.m_flGreen;
	beam->b = params.m_flBlue;
}

bool CViewRenderBeams::BeamPassesCull(const Vector &start, const Vector &end, bool visibleSetOnly)
{
	Vector mins, maxs;
	for (int axis = 0; axis < 3; ++axis)
	{
		if (start[axis] < end[axis])
		{
			mins[axis] = start[axis];
			maxs[axis] = end[axis];
		}
		else
		{
			mins[axis] = end[axis];
			maxs[axis] = start[axis];
		}
		// A flat side gets one unit of thickness so the box has volume: from (0, 0, 64) to (100,
		// 0, 64) the maxs become (100, 1, 65).
		if (mins[axis] == maxs[axis])
			maxs[axis] += 1.0f;
	}
	if (!engine || !engine->IsBoxInViewCluster(mins, maxs))
		return false;
	// MakePointBeam stops here, so a beam outside the view but in a visible cluster is still
	// created; AdvanceBeam goes on to the test against the view itself.
	if (visibleSetOnly)
		return true;
	return !engine->CullBox(mins, maxs);
}

// ---------------------------------------------------------------------------
// Creation

namespace
{
// The named model's index when the params give none.
void LookUpNames(BeamCreateParams &params)
{
	if (!modelinfoclient)
		return;
	if (params.m_nModelIndex == -1 && params.m_pszModelName)
		params.m_nModelIndex = modelinfoclient->GetModelIndex(params.m_pszModelName);
	if (params.m_nHaloIndex == -1 && params.m_pszHaloName)
		params.m_nHaloIndex = modelinfoclient->GetModelIndex(params.m_pszHaloName);
}

bool HasModel(C_BaseEntity *entity)
{
	return entity && entity->GetModelPointer();
}

// Type, endpoints, entities, flags and segment count are not set here; the overloads taking single
// values fill in what they need themselves.
void FillCommon(BeamCreateParams &params, int modelIndex, int haloIndex, float haloScale, float life, float width,
	float endWidth, float fadeLength, float amplitude, float brightness, float speed, int startFrame, float frameRate,
	float r, float g, float b)
{
	params.m_nModelIndex = modelIndex;
	params.m_nHaloIndex = haloIndex;
	params.m_flHaloScale = haloScale;
	params.m_flLife = life;
	params.m_flWidth = width;
	params.m_flEndWidth = endWidth;
	params.m_flFadeLength = fadeLength;
	params.m_flAmplitude = amplitude;
	params.m_flBrightness = brightness;
	params.m_flSpeed = speed;
	params.m_nStartFrame = startFrame;
	params.m_flFrameRate = frameRate;
	params.m_flRed = r;
	params.m_flGreen = g;
	params.m_flBlue = b;
}
} // namespace

Beam_t *CViewRenderBeams::MakePointBeam(BeamCreateParams &params)
{
	// A beam without expiry skips the test, since it may come into view long after its creation.
	if (params.m_flLife != 0.0f && !BeamPassesCull(params.m_vecStart, params.m_vecEnd, true))
		return nullptr;
	LookUpNames(params);
	Beam_t *beam = MakeBeamFromParams(params);
	if (!beam)
		return nullptr;
	SetBeamAttributes(beam, params, true);
	return beam;
}

Beam_t *CViewRenderBeams::MakePointBeam(const Vector &start, const Vector &end, int modelIndex, int haloIndex,
	float haloScale, float life, float width, float endWidth, float fadeLength, float amplitude, float brightness,
	float speed, int startFrame, float frameRate, float r, float g, float b)
{
	BeamCreateParams params;
	params.m_nType = TE_BEAMPOINTS;
	params.m_vecStart = start;
	params.m_vecEnd = end;
	FillCommon(params, modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, amplitude, brightness,
		speed, startFrame, frameRate, r, g, b);
	return MakePointBeam(params);
}

Beam_t *CViewRenderBeams::MakeCircleBeam(BeamCreateParams &params)
{
	Beam_t *beam = MakeBeamFromParams(params);
	if (!beam)
		return nullptr;
	// The caller's kind, also when negative.
	beam->type = params.m_nType;
	SetBeamAttributes(beam, params, true);
	return beam;
}

Beam_t *CViewRenderBeams::MakeCircleBeam(int type, const Vector &start, const Vector &end, int modelIndex,
	int haloIndex, float haloScale, float life, float width, float endWidth, float fadeLength, float amplitude,
	float brightness, float speed, int startFrame, float frameRate, float r, float g, float b)
{
	BeamCreateParams params;
	params.m_nType = type;
	params.m_vecStart = start;
	params.m_vecEnd = end;
	FillCommon(params, modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, amplitude, brightness,
		speed, startFrame, frameRate, r, g, b);
	return MakeCircleBeam(params);
}

Beam_t *CViewRenderBeams::MakePointRing(BeamCreateParams &params)
{
	// Both ends start at the centre, giving a zero delta; AdvanceBeam later spreads them to follow
	// the radius.
	params.m_vecStart = params.m_vecCenter;
	params.m_vecEnd = params.m_vecCenter;
	Beam_t *beam = MakeBeamFromParams(params);
	if (!beam)
		return nullptr;
	beam->type = TE_BEAMRINGPOINT;
	beam->start_radius = params.m_flStartRadius;
	beam->end_radius = params.m_flEndRadius;
	// Slot 2 keeps the centre, because slots 0 and 1 are overwritten as the ring changes size.
	beam->attachment[2] = params.m_vecCenter;
	SetBeamAttributes(beam, params, true);
	return beam;
}

Beam_t *CViewRenderBeams::MakePointRing(const Vector &center, float startRadius, float endRadius, int modelIndex,
	int haloIndex, float haloScale, float life, float width, float endWidth, float fadeLength, float amplitude,
	float brightness, float speed, int startFrame, float frameRate, float r, float g, float b, int flags)
{
	BeamCreateParams params;
	params.m_nType = TE_BEAMRINGPOINT;
	params.m_vecCenter = center;
	params.m_flStartRadius = startRadius;
	params.m_flEndRadius = endRadius;
	params.m_nFlags = flags;
	FillCommon(params, modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, amplitude, brightness,
		speed, startFrame, frameRate, r, g, b);
	return MakePointRing(params);
}

Beam_t *CViewRenderBeams::MakeEntityBeam(BeamCreateParams &params)
{
	// A beam with a limited life needs a model on both entities. One without expiry is made even
	// if an entity is absent, and its endpoints are looked up again on later advances.
	if (params.m_flLife != 0.0f && (!HasModel(params.m_pStartEnt) || !HasModel(params.m_pEndEnt)))
		return nullptr;
	params.m_vecStart.Init();
	params.m_vecEnd.Init();
	Beam_t *beam = MakeBeamFromParams(params);
	if (!beam)
		return nullptr;
	beam->type = params.m_nType < 0 ? TE_BEAMPOINTS : params.m_nType;
	// Assigned, not added, so it must stay ahead of SetBeamAttributes, which adds the caller's
	// flags and perhaps FBEAM_FOREVER.
	beam->flags = FBEAM_STARTENTITY | FBEAM_ENDENTITY;
	beam->entity[0] = HandleOf(params.m_pStartEnt);
	beam->attachmentIndex[0] = params.m_nStartAttachment;
	beam->entity[1] = HandleOf(params.m_pEndEnt);
	beam->attachmentIndex[1] = params.m_nEndAttachment;
	SetBeamAttributes(beam, params, true);
	// Finds the endpoints at once, so the beam does not wait at the world origin for the next
	// frame. It runs after the flags are set because FBEAM_FOREVER decides what a failed lookup
	// does.
	AdvanceBeam(beam, 0.0f);
	return beam;
}

Beam_t *CViewRenderBeams::MakeEntityBeam(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale,
	float life, float width, float endWidth, float fadeLength, float amplitude, float brightness, float speed,
	int startFrame, float frameRate, float r, float g, float b, int type)
{
	BeamCreateParams params;
	params.m_nType = type;
	params.m_pStartEnt = EntityOfPacked(startEnt);
	params.m_nStartAttachment = (startEnt >> 12) & 0xF;
	params.m_pEndEnt = EntityOfPacked(endEnt);
	params.m_nEndAttachment = (endEnt >> 12) & 0xF;
	FillCommon(params, modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, amplitude, brightness,
		speed, startFrame, frameRate, r, g, b);
	return MakeEntityBeam(params);
}

Beam_t *CViewRenderBeams::MakeEntityRing(BeamCreateParams &params)
{
	params.m_nType = TE_BEAMRING;
	return MakeEntityBeam(params);
}

Beam_t *CViewRenderBeams::MakeEntityRing(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale,
	float life, float width, float endWidth, float fadeLength, float amplitude, float brightness, float speed,
	int startFrame, float frameRate, float r, float g, float b, int flags)
{
	BeamCreateParams params;
	params.m_nType = TE_BEAMRING;
	params.m_pStartEnt = EntityOfPacked(startEnt);
	params.m_nStartAttachment = (startEnt >> 12) & 0xF;
	params.m_pEndEnt = EntityOfPacked(endEnt);
	params.m_nEndAttachment = (endEnt >> 12) & 0xF;
	params.m_nFlags = flags;
	FillCommon(params, modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, amplitude, brightness,
		speed, startFrame, frameRate, r, g, b);
	return MakeEntityRing(params);
}

Beam_t *CViewRenderBeams::MakeEntityPointBeam(BeamCreateParams &params)
{
	// Either end may be a fixed point, so a missing entity is accepted while one without a model
	// is refused.
	if (params.m_flLife != 0.0f
		&& ((params.m_pStartEnt && !HasModel(params.m_pStartEnt)) || (params.m_pEndEnt && !HasModel(params.m_pEndEnt))))
		return nullptr;
	LookUpNames(params);
	Beam_t *beam = MakeBeamFromParams(params);
	if (!beam)
		return nullptr;
	beam->type = TE_BEAMPOINTS;
	beam->flags = 0;
	// An end without an entity keeps the position copied from the parameters, as AdvanceBeam
	// refreshes just the ends whose flag is set.
	if (params.m_pStartEnt)
	{
		beam->flags |= FBEAM_STARTENTITY;
		beam->entity[0] = HandleOf(params.m_pStartEnt);
		beam->attachmentIndex[0] = params.m_nStartAttachment;
	}
	if (params.m_pEndEnt)
	{
		beam->flags |= FBEAM_ENDENTITY;
		beam->entity[1] = HandleOf(params.m_pEndEnt);
		beam->attachmentIndex[1] = params.m_nEndAttachment;
	}
	SetBeamAttributes(beam, params, true);
	AdvanceBeam(beam, 0.0f);
	return beam;
}

Beam_t *CViewRenderBeams::MakeEntityPointBeam(int startEnt, const Vector *start, int endEnt, const Vector *end,
	int modelIndex, int haloIndex, float haloScale, float life, float width, float endWidth, float fadeLength,
	float amplitude, float brightness, float speed, int startFrame, float frameRate, float r, float g, float b)
{
	BeamCreateParams params;
	params.m_nType = TE_BEAMPOINTS;
	const Vector origin(0.0f, 0.0f, 0.0f);
	// A positive value is a packed entity reference that must resolve, or no beam is made; zero or
	// less selects the given point, or the world origin if the pointer is null.
	if (startEnt > 0)
	{
		params.m_pStartEnt = EntityOfPacked(startEnt);
		if (!params.m_pStartEnt)
			return nullptr;
		params.m_nStartAttachment = (startEnt >> 12) & 0xF;
	}
	else
	{
		params.m_vecStart = start ? *start : origin;
	}
	if (endEnt > 0)
	{
		params.m_pEndEnt = EntityOfPacked(endEnt);
		if (!params.m_pEndEnt)
			return nullptr;
		params.m_nEndAttachment = (endEnt >> 12) & 0xF;
	}
	else
	{
		params.m_vecEnd = end ? *end : origin;
	}
	FillCommon(params, modelIndex, haloIndex, haloScale, life, width, endWidth, fadeLength, amplitude, brightness,
		speed, startFrame, frameRate, r, g, b);
	return MakeEntityPointBeam(params);
}

Beam_t *CViewRenderBeams::MakeFollowBeam(BeamCreateParams &params)
{
	params.m_vecStart.Init();
	params.m_vecEnd.Init();
	// Makes the starting phase equal to the current time, whatever speed the caller gave.
	params.m_flSpeed = 1.0f;
	Beam_t *beam = MakeBeamFromParams(params);
	if (!beam)
		return nullptr;
	beam->type = TE_BEAMFOLLOW;
	beam->flags = FBEAM_STARTENTITY;
	beam->entity[0] = HandleOf(params.m_pStartEnt);
	beam->attachmentIndex[0] = params.m_nStartAttachment;
	beam->frame = 0.0f;
	beam->frameRate = 1.0f;
	// The attributes are copied here without SetBeamAttributes, so a life of zero does not add
	// FBEAM_FOREVER and the caller's start frame and frame rate are not used.
	beam->flags |= params.m_nFlags;
	beam->r = params.m_flRed;
	beam->g = params.m_flGreen;
	beam->b = params.m_flBlue;
	AdvanceBeam(beam, 0.0f);
	return beam;
}

Beam_t *CViewRenderBeams::MakeFollowBeam(int startEnt, int modelIndex, int haloIndex, float haloScale, float life,
	float width, float endWidth, float fadeLength, float r, float g, float b, float brightness)
{
	BeamCreateParams params;
	params.m_nType = TE_BEAMFOLLOW;
	params.m_pStartEnt = EntityOfPacked(startEnt);
	params.m_nStartAttachment = (startEnt >> 12) & 0xF;
	params.m_nModelIndex = modelIndex;
	params.m_nHaloIndex = haloIndex;
	params.m_flHaloScale = haloScale;
	// The trail points live as long as the beam.
	params.m_flLife = life;
	params.m_flAmplitude = life;
	params.m_flWidth = width;
	params.m_flEndWidth = endWidth;
	params.m_flFadeLength = fadeLength;
	params.m_flBrightness = brightness;
	params.m_flRed = r;
	params.m_flGreen = g;
	params.m_flBlue = b;
	return MakeFollowBeam(params);
}

// ---------------------------------------------------------------------------
// Advancing

bool CViewRenderBeams::RefreshBeamEndpoints(Beam_t *beam)
{
	if (beam->flags & FBEAM_STARTENTITY)
	{
		if (FindBeamEndpoint(EntityOfHandle(beam->entity[0]), beam->attachmentIndex[0],
				(beam->flags & FBEAM_USE_HITBOXES) != 0, beam->attachment[0]))
			beam->flags |= FBEAM_STARTVISIBLE;
		else if (!(beam->flags & FBEAM_FOREVER))
			beam->flags &= ~FBEAM_STARTENTITY;
		// The visible flag is not cleared here, so a start found earlier keeps its last position
		// after the entity is gone; one never found gives nothing to draw from.
		if (!(beam->flags & FBEAM_STARTVISIBLE))
			return false;
	}
	if (!(beam->flags & FBEAM_ENDENTITY))
		return true;
	if (FindBeamEndpoint(EntityOfHandle(beam->entity[1]), beam->attachmentIndex[1],
			(beam->flags & FBEAM_USE_HITBOXES) != 0, beam->attachment[1]))
	{
		beam->flags |= FBEAM_ENDVISIBLE;
		return true;
	}
	// A permanent beam keeps its entity flag and tries again on the next advance.
	if (beam->flags & FBEAM_FOREVER)
		return false;
	beam->flags &= ~FBEAM_ENDENTITY;
	// AdvanceBeams has already tested this beam's time when it gets here, so the release happens
	// on its next pass.
	beam->die = Now();
	return false;
}

// Moves one beam forward in the order phase, noise, endpoints, shape, fade. A zero frame time is
// used at creation to settle the endpoints. An early return leaves t and fadeLength as they were.
void CViewRenderBeams::AdvanceBeam(Beam_t *beam, float frameTime)
{
	const float now = Now();
	if (beam->modelIndex < 0)
	{
		beam->die = now;
		return;
	}
	// Seeded from the whole seconds (a clock beyond an int's range seeds 0).
	if (frameTime == 0.0f)
		g_BeamRandomStream.SetSeed(std::fabs(now) < 2.0e9f ? static_cast<int>(now) : 0);
	float step = frameTime;
	if (beam->flags & FBEAM_ONLYNOISEONCE)
		step *= g_BeamRandomStream.RandomFloat(1.0f, 2.0f);
	beam->freq += step;

	// Both ends are held at zero so the noise leaves the endpoints in place; FillFractalNoise also
	// reads these two entries as its starting values.
	beam->rgNoise[0] = 0.0f;
	beam->rgNoise[NOISE_DIVISIONS] = 0.0f;
	// With FBEAM_ONLYNOISEONCE the first pattern is kept for the life of the record, as
	// ReleaseBeam resets m_bCalculatedNoise through Clear.
	if (beam->amplitude != 0.0f && (!(beam->flags & FBEAM_ONLYNOISEONCE) || !beam->m_bCalculatedNoise))
	{
		if (beam->flags & FBEAM_SINENOISE)
			FillSineNoise(beam->rgNoise, NOISE_DIVISIONS);
		else
			FillFractalNoise(beam->rgNoise, NOISE_DIVISIONS, 1.0f);
		beam->m_bCalculatedNoise = true;
	}

	if (beam->flags & (FBEAM_STARTENTITY | FBEAM_ENDENTITY))
	{
		if (!RefreshBeamEndpoints(beam))
			return;
		// Moved ends change the length, so delta and the segment count have to follow before the
		// shape and fade steps use them.
		beam->delta = beam->attachment[1] - beam->attachment[0];
		beam->segments = SegmentsForLength(beam->delta.Length(), beam->amplitude);
	}

	switch (beam->type)
	{
	case TE_BEAMPOINTS:
		if (!BeamPassesCull(beam->attachment[0], beam->attachment[1], false))
			return;
		break;
	case TE_BEAMSPLINE:
	{
		const int count = beam->numAttachments < MAX_BEAM_ENTS ? beam->numAttachments : MAX_BEAM_ENTS;
		for (int i = 1; i < count; ++i)
		{
			// A point whose entity is gone falls onto the one before it, so the curve shrinks
			// instead of reaching to a stale place. Going upward ensures the previous point is
			// already up to date.
			if (!FindBeamEndpoint(EntityOfHandle(beam->entity[i]), beam->attachmentIndex[i],
					(beam->flags & FBEAM_USE_HITBOXES) != 0, beam->attachment[i]))
				beam->attachment[i] = beam->attachment[i - 1];
		}
		break;
	}
	case TE_BEAMRINGPOINT:
		if (beam->end_radius != beam->start_radius)
		{
			const float left = beam->die - now;
			// h is the share of life left, so the size runs from start_radius to end_radius as it
			// falls. With radii 0 and 100, life 2 and 0.5 left, h is 0.25, span is 75 and the ends
			// lie 37.5 either side of the centre. It stays 1 for a life of zero, which also avoids
			// the division.
			float h = 1.0f;
			if (left < beam->life && beam->life > 0.0f)
			{
				h = left / beam->life;
				h = h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
			}
			const float span = beam->start_radius + (beam->end_radius - beam->start_radius) * (1.0f - h);
			const Vector half(span * 0.5f, 0.0f, 0.0f);
			beam->attachment[0] = beam->attachment[2] - half;
			beam->attachment[1] = beam->attachment[2] + half;
			beam->delta = beam->attachment[1] - beam->attachment[0];
			beam->segments = SegmentsForLength(beam->delta.Length(), beam->amplitude);
		}
		break;
	default:
		break;
	}

	// The phase as a share of itself plus the time left: a freq of 2 with 3 seconds left gives 2 /
	// 5 = 0.4, reaching 1 at expiry. The zero test avoids a division by zero.
	const float d = beam->die - now + beam->freq;
	beam->t = d == 0.0f ? 1.0f : beam->freq / d;
	// Zero means fade over the full length. The value is stored, so later changes in length do not
	// alter it.
	if (beam->fadeLength == 0.0f)
		beam->fadeLength = beam->delta.Length();
}

// Does nothing while the frame time is zero, so beams neither move nor expire then. A beam whose
// time is exactly now counts as expired.
void CViewRenderBeams::AdvanceBeams()
{
	CallJournal_RecordFrame("CViewRenderBeams::AdvanceBeams");
	const float frameTime = FrameTime();
	if (!m_pActiveBeams || frameTime == 0.0f)
		return;
	const float now = Now();
	Beam_t **link = &m_pActiveBeams;
	while (*link)
	{
		Beam_t *beam = *link;
		if ((beam->flags & FBEAM_FOREVER) || beam->die > now)
		{
			AdvanceBeam(beam, frameTime);
			// The bounds must be current before the leaf system is told of the move.
			beam->UpdateBounds();
			if (beam->GetRenderHandleRef() != INVALID_CLIENT_RENDER_HANDLE)
				ClientLeafSystem()->MarkRenderableMoved(beam->GetRenderHandleRef());
			link = &beam->next;
		}
		else
		{
			*link = beam->next;
			// The list is already joined past this beam and link still points at its successor, so
			// the walk goes on safely after ReleaseBeam clears or deletes the record.
			beam->next = nullptr;
			ReleaseBeam(beam);
		}
	}
}

// Matches on the start entity alone. A beam that merely ends at this entity is left to
// RefreshBeamEndpoints, which deals with the lost end on a later advance.
void CViewRenderBeams::ReleaseEntityBeams(C_BaseEntity *entity)
{
	if (!entity)
		return;
	// The entity's handle names it while it is torn down, also when the list
	// no longer resolves it.
	const CBaseHandle handle = entity->GetRefEHandle();
	const float past = Now() - kEntityBeamFadeBack;
	Beam_t **link = &m_pActiveBeams;
	while (*link)
	{
		Beam_t *beam = *link;
		// An invalid handle must match nothing: beams without a start entity hold a default
		// handle, and comparing equal to it would release them all.
		if (!handle.IsValid() || !(beam->entity[0] == handle))
		{
			link = &beam->next;
			continue;
		}
		// Stops a surviving trail from looking up the entity again; it then stays in place until
		// its own die time.
		beam->flags &= ~(FBEAM_STARTENTITY | FBEAM_ENDENTITY);
		if (beam->type == TE_BEAMFOLLOW)
		{
			// The trail fades out where it is.
			link = &beam->next;
			continue;
		}
		beam->die = past;
		for (BeamTrailPoint *point = beam->trail; point; point = point->next)
			point->die = past;
		*link = beam->next;
		beam->next = nullptr;
		ReleaseBeam(beam);
	}
}
