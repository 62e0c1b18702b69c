/*
 * Strings a rope between two entities and keeps the description of it that clients receive. A rope
 * made from code comes from CreateBetween or CreateHanging; a map rope collects its keys and is
 * joined to its named successor in ActivateOnLevelStart. Either way the ends are attached first
 * and Init then measures what lies between them. Later movement of an end arrives in
 * PositionChanged, which renews the bounds, the validity flags and, for a resizing rope, the
 * length. Ends and move parent are claimed for transmission while the rope holds them, and
 * PrepareForRemoval gives back the last claims.
 */
#include "server/physics/ropekeyframe.h"

#include <cstddef>

#include "engine/edict.h"
#include "game_shared/core/gamestringpool.h"
#include "server/animation/baseanimating.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/sendproxy.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/net/usermessages.h"
#include "server/effects/effectdispatch.h"
#include "game_shared/physics/ropephysics.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier1/strtools.h"
#include "tier1/utlvector.h"

// Both classnames create the same class, so a search by classname has to cover both, as BreakRope
// does.
REGISTER_ENTITY_FACTORY(move_rope, CRopeKeyframe);
REGISTER_ENTITY_FACTORY(keyframe_rope, CRopeKeyframe);

namespace
{
const char kCableMaterial[] = "cable/cable.vmt";
const char kRopeMaterial[] = "cable/rope.vmt";
const char kChainMaterial[] = "cable/chain.vmt";
constexpr int kMaterialNameSize = 512;
// The hang computation simulates this many nodes.
constexpr int kHangNodes = 10;
// What the signed network fields carry: m_RopeLength 15 bits, m_Slack 12.
constexpr int kMaxLength = (1 << 14) - 1;
// A signed field reaches one further below zero than above it: -16384 to 16383 for the length,
// -2048 to 2047 for the slack.
constexpr int kMinLength = -(1 << 14);
constexpr int kMaxSlack = (1 << 11) - 1;
constexpr int kMinSlack = -(1 << 11);

// Keeps a value from being cut to its low bits when it is sent. A length of 20000, for example, is
// stored as 16383 with a warning; a value in range passes silently.
int ClampWithWarning(const char *what, int value, int low, int high)
{
	if (value >= low && value <= high)
		return value;
	const int clamped = value < low ? low : high;
	Warning("Rope %s %d does not fit its network field: clamped to %d\n", what, value, clamped);
	return clamped;
}
}  // namespace

#define ROPE_OFFSET(field) static_cast<int>(offsetof(CRopeKeyframe, field))

// The bit counts bound what a setter may store: 4 unsigned bits hold segments and subdivisions up
// to 15, and 9 bits hold the rope flags up to 511. A flag above that range needs a wider field
// here. The attachments are signed 5-bit values, -16 to 15.
BEGIN_SEND_TABLE(DT_RopeKeyframe)
	MakeSendPropEntityHandle("m_hStartPoint", ROPE_OFFSET(m_hStartPoint)),
	MakeSendPropEntityHandle("m_hEndPoint", ROPE_OFFSET(m_hEndPoint)),
	MakeSendPropInteger("m_iStartAttachment", ROPE_OFFSET(m_iStartAttachment), 2, 5, 0),
	MakeSendPropInteger("m_iEndAttachment", ROPE_OFFSET(m_iEndAttachment), 2, 5, 0),
	MakeSendPropInteger("m_Slack", ROPE_OFFSET(m_Slack), 4, 12, 0),
	MakeSendPropInteger("m_RopeLength", ROPE_OFFSET(m_RopeLength), 4, 15, 0),
	MakeSendPropInteger("m_fLockedPoints", ROPE_OFFSET(m_fLockedPoints), 4, 4, SPROP_UNSIGNED),
	MakeSendPropInteger("m_RopeFlags", ROPE_OFFSET(m_RopeFlags), 4, 9, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nSegments", ROPE_OFFSET(m_nSegments), 4, 4, SPROP_UNSIGNED),
	MakeSendPropInteger("m_iRopeMaterialModel", ROPE_OFFSET(m_iRopeMaterialModel), 4, 16, SPROP_UNSIGNED),
	MakeSendPropInteger("m_Subdiv", ROPE_OFFSET(m_Subdiv), 4, 4, SPROP_UNSIGNED),
	MakeSendPropFloat("m_TextureScale", ROPE_OFFSET(m_TextureScale), 4, 10, 0, 0.1f, 10.0f),
	MakeSendPropFloat("m_Width", ROPE_OFFSET(m_Width), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flScrollSpeed", ROPE_OFFSET(m_flScrollSpeed), 4, 0, SPROP_NOSCALE),
	MakeSendPropVector("m_vecOrigin", ROPE_OFFSET(m_vecOrigin), 12, -1, SPROP_COORD),
	MakeSendPropEntityHandle("moveparent", ROPE_OFFSET(m_hMoveParent)),
	MakeSendPropInteger("m_iParentAttachment", ROPE_OFFSET(m_iParentAttachment), 1, 6, SPROP_UNSIGNED),
END_SEND_TABLE(DT_RopeKeyframe)

IMPLEMENT_SERVER_CLASS_RECORD(CRopeKeyframe, DT_RopeKeyframe)

CServerClassRecord *CRopeKeyframe::GetNetworkClass()
{
	return &g_CRopeKeyframe_ServerClass;
}

// Keys listed here go straight into their fields with no range check; Init later passes the slack
// through StoreSlack. Keys that set flag bits or choose among presets are handled in ApplyKeyValue
// instead.
BEGIN_DATADESC(CRopeKeyframe)
	DEFINE_FIELD(m_RopeFlags, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_iNextLinkName, FIELD_STRING, "NextKey"),
	DEFINE_KEYFIELD(m_Slack, FIELD_INTEGER, "Slack"),
	DEFINE_KEYFIELD(m_Width, FIELD_FLOAT, "Width"),
	DEFINE_KEYFIELD(m_TextureScale, FIELD_FLOAT, "TextureScale"),
	DEFINE_FIELD(m_nSegments, FIELD_INTEGER),
	DEFINE_FIELD(m_strRopeMaterialModel, FIELD_STRING),
	DEFINE_FIELD(m_iRopeMaterialModel, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_Subdiv, FIELD_INTEGER, "Subdiv"),
	DEFINE_FIELD(m_RopeLength, FIELD_INTEGER),
	DEFINE_FIELD(m_fLockedPoints, FIELD_INTEGER),
	DEFINE_FIELD(m_bCreatedFromMapFile, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_flScrollSpeed, FIELD_FLOAT, "ScrollSpeed"),
	DEFINE_FIELD(m_bStartPointValid, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bEndPointValid, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hStartPoint, FIELD_EHANDLE),
	DEFINE_FIELD(m_hEndPoint, FIELD_EHANDLE),
	DEFINE_FIELD(m_iStartAttachment, FIELD_SHORT),
	DEFINE_FIELD(m_iEndAttachment, FIELD_SHORT),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "SetScrollSpeed", InputSetScrollSpeed),
	DEFINE_INPUTFUNC(FIELD_INPUT, "SetForce", InputSetForce),
	DEFINE_INPUTFUNC(FIELD_VOID, "Break", InputBreak),
END_DATADESC()

CRopeKeyframe::CRopeKeyframe() : m_RopeFlags(ROPE_SIMULATE | ROPE_INITIAL_HANG), m_fLockedPoints(ROPE_LOCK_START_POINT | ROPE_LOCK_END_POINT)
{
}

// The rope lets go of its ends and its parent when it is removed, while
// every entity it names is still in the entity list: its destructor runs
// while the list is being emptied (at level shutdown its ends are queued for
// deletion beside it) and so resolves no handle.
CRopeKeyframe::~CRopeKeyframe() = default;

void CRopeKeyframe::PrepareForRemoval()
{
	AttachStart(nullptr, 0);
	AttachEnd(nullptr, 0);
	// The parent's claim is released by hand and the base AttachToParent is called directly,
	// because the override in this class would release the same parent a second time.
	ReleaseTransmitOwner(MoveParentEntity());
	CBaseEntity::AttachToParent(nullptr, 0);
	BaseClass::PrepareForRemoval();
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

CRopeKeyframe *CRopeKeyframe::CreateBetween(CBaseEntity *start, CBaseEntity *end, int startAttachment,
	int endAttachment, int width, const char *material, int segments)
{
	CRopeKeyframe *rope = dynamic_cast<CRopeKeyframe *>(CreateEntityByName("keyframe_rope"));
	if (!rope)
		return nullptr;
	// Both ends must be in place before Init, which takes the length and the bounds from them.
	rope->AttachStart(start, startAttachment);
	rope->AttachEnd(end, endAttachment);
	// With this cleared, ActivateOnLevelStart leaves the rope alone; otherwise it would replace
	// the start with the rope itself and look for a successor by name.
	rope->m_bCreatedFromMapFile = false;
	rope->m_RopeFlags &= ~ROPE_INITIAL_HANG;
	rope->Init();
	rope->AssignMaterial(material);
	rope->m_Width = static_cast<float>(width);
	// Follows Init, which has already clamped the default count; this puts the caller's count in
	// its place, under the same limits.
	rope->AssignSegments(segments);
	return rope;
}

CRopeKeyframe *CRopeKeyframe::CreateHanging(CBaseEntity *start, int startAttachment, int length, int width,
	const char *material, int segments, bool initialHang)
{
	CRopeKeyframe *rope = dynamic_cast<CRopeKeyframe *>(CreateEntityByName("keyframe_rope"));
	if (!rope)
		return nullptr;
	rope->AttachStart(start, startAttachment);
	// Only the start is held, so the far end swings free.
	rope->m_fLockedPoints = ROPE_LOCK_START_POINT;
	rope->m_bCreatedFromMapFile = false;
	if (!initialHang)
		rope->m_RopeFlags &= ~ROPE_INITIAL_HANG;
	rope->Init();
	rope->AssignMaterial(material);
	rope->m_Width = static_cast<float>(width);
	rope->AssignSegments(segments);
	// Has to come after Init: with no end entity Init measures a length of 0, which would
	// overwrite the one asked for.
	rope->StoreLength(length);
	return rope;
}

// Changes no rope on the server; clients get the centre, radius and magnitude as an effect.
void CRopeKeyframe::ShakeRopes(const Vector &centre, float radius, float magnitude)
{
	CEffectParams params;
	params.m_vOrigin = centre;
	params.m_flRadius = radius;
	params.m_flMagnitude = magnitude;
	params.m_flScale = 1.0f;
	DispatchEffectToClients("ShakeRopes", params);
}

void CRopeKeyframe::AssignSegments(int segments)
{
	if (segments < ROPE_MIN_SEGMENTS)
		segments = ROPE_MIN_SEGMENTS;
	else if (segments > ROPE_MAX_SEGMENTS)
		segments = ROPE_MAX_SEGMENTS;
	if (m_nSegments != segments)
		NoteNetworkVarChanged(&m_nSegments);
	m_nSegments = segments;
}

void CRopeKeyframe::AssignMaterial(const char *material)
{
	// The name is pooled because the caller's text may not last: ApplyKeyValue passes a buffer on
	// its own stack. Null becomes an empty name.
	m_strRopeMaterialModel = MakePooledString(material ? material : "");
	const int index = PrecacheModelFile(m_strRopeMaterialModel);
	if (index != m_iRopeMaterialModel)
		NoteNetworkVarChanged(&m_iRopeMaterialModel);
	m_iRopeMaterialModel = index;
}

// ---------------------------------------------------------------------------
// Keys, precache, level start
// ---------------------------------------------------------------------------

bool CRopeKeyframe::ApplyKeyValue(const char *key, const char *value)
{
	if (!key || !value)
		return BaseClass::ApplyKeyValue(key, value);
	// Only the value 1 has an effect, setting the flag; any other value leaves it as it was. The
	// key then still goes to the base class, unlike "Dangling", which returns at once.
	if (!V_CompareNoCase(key, "Breakable") || !V_CompareNoCase(key, "Collide") || !V_CompareNoCase(key, "Barbed"))
	{
		if (V_ParseInt(value) == 1)
		{
			if (!V_CompareNoCase(key, "Breakable"))
				m_RopeFlags |= ROPE_BREAKABLE;
			else if (!V_CompareNoCase(key, "Collide"))
				m_RopeFlags |= ROPE_COLLIDE;
			else
				m_RopeFlags |= ROPE_BARBED;
		}
	}
	else if (!V_CompareNoCase(key, "Dangling"))
	{
		// Freeing the end also keeps a rope without a successor simulated, since
		// ActivateOnLevelStart stops only those whose end is locked.
		if (V_ParseInt(value) == 1)
			m_fLockedPoints &= ~ROPE_LOCK_END_POINT;
		return true;
	}
	else if (!V_CompareNoCase(key, "Type"))
	{
		const int type = V_ParseInt(value);
		// Type 0 gives 10 segments, 1 gives 4 and any other number 2: the higher the type, the
		// coarser and stiffer the rope.
		m_nSegments = type == 0 ? 10 : (type == 1 ? 4 : 2);
	}
	else if (!V_CompareNoCase(key, "RopeShader"))
	{
		const int shader = V_ParseInt(value);
		const char *material = shader == 0 ? kCableMaterial : (shader == 1 ? kRopeMaterial : kChainMaterial);
		m_iRopeMaterialModel = PrecacheModelFile(material);
	}
	else if (!V_CompareNoCase(key, "RopeMaterial"))
	{
		char material[kMaterialNameSize];
		V_CopyString(material, value, sizeof(material));
		// The extension may be left out in the map: "cable/rope" becomes "cable/rope.vmt", while a
		// name that already contains it is kept.
		if (!V_FindNoCase(material, ".vmt"))
			V_AppendString(material, ".vmt", sizeof(material));
		AssignMaterial(material);
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CRopeKeyframe::PrecacheAssets()
{
	m_iRopeMaterialModel = PrecacheModelFile(m_strRopeMaterialModel ? m_strRopeMaterialModel : "");
	BaseClass::PrecacheAssets();
}

void CRopeKeyframe::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (!m_bCreatedFromMapFile)
		return;

	// -1 is the index of a model that was not found or never set, so the rope falls back to the
	// plain cable.
	if (m_iRopeMaterialModel == -1)
		m_iRopeMaterialModel = PrecacheModelFile(kCableMaterial);

	CBaseEntity *next = nullptr;
	if (m_iNextLinkName && m_iNextLinkName[0])
		next = gEntList.FindEntityNamed(nullptr, m_iNextLinkName);
	// The successor needs an edict because clients are told of the end through an entity handle.
	// In a chain A, B, C, A's rope runs to B and B's to C.
	if (next && next->GetEdict())
	{
		AttachEnd(next, 0);
		if (m_spawnflags & SF_ROPE_RESIZE)
			m_RopeFlags |= ROPE_RESIZE;
	}
	else if (m_fLockedPoints & ROPE_LOCK_END_POINT)
	{
		// The end of its chain: no rope of its own.
		m_RopeFlags &= ~ROPE_SIMULATE;
	}
	// A map rope starts at its own position, so it is its own start entity.
	AttachStart(this, 0);
	// Goes through this class's override so that a parent set by the map is claimed for
	// transmission too.
	AttachToParent(MoveParentEntity(), m_iParentAttachment);
	WatchEnds();
	Init();
}

// Brings a rope whose ends are attached into a consistent state. The length is measured afresh, so
// one set earlier is lost. Segments and slack are stored again through their setters because keys
// may have written them unchecked: a "Slack" of 3000 becomes 2047 here.
void CRopeKeyframe::Init()
{
	AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	RecomputeLength();
	AssignSegments(m_nSegments);
	StoreSlack(m_Slack);
	RefreshBounds(true);
	UpdateEndValidity();
}

// ---------------------------------------------------------------------------
// Ends, bounds and length
// ---------------------------------------------------------------------------

void CRopeKeyframe::ReleaseTransmitOwner(CBaseEntity *entity)
{
	if (!entity || !entity->GetEdict())
		return;
	// The counter holds the number of claims, so an entity shared by several ropes keeps the
	// others' claims when one lets go. It stops at zero, and the entity then works out its own
	// transmit state again.
	if (entity->m_nTransmitStateOwnedCounter > 0)
		entity->m_nTransmitStateOwnedCounter--;
	entity->RefreshTransmitState();
}

void CRopeKeyframe::ClaimTransmitOwner(CBaseEntity *entity)
{
	if (!entity)
		return;
	// Clients place the rope's ends from these entities, so they must be sent even where a client
	// could not see them.
	entity->SetEdictTransmitFlags(FL_EDICT_ALWAYS);
	if (entity->m_nTransmitStateOwnedCounter < 255)
		entity->m_nTransmitStateOwnedCounter++;
}

void CRopeKeyframe::AttachStart(CBaseEntity *entity, int attachment)
{
	NoteNetworkVarChanged(&m_hStartPoint);
	NoteNetworkVarChanged(&m_iStartAttachment);
	// The old entity has to be released before the handle is overwritten, or its claim could no
	// longer be found. Attaching the same entity again releases and reclaims it; null just clears
	// the end.
	ReleaseTransmitOwner(m_hStartPoint.Get());
	m_hStartPoint = entity;
	m_iStartAttachment = static_cast<int16>(attachment);
	ClaimTransmitOwner(entity);
	WatchEnds();
}

void CRopeKeyframe::AttachEnd(CBaseEntity *entity, int attachment)
{
	NoteNetworkVarChanged(&m_hEndPoint);
	NoteNetworkVarChanged(&m_iEndAttachment);
	ReleaseTransmitOwner(m_hEndPoint.Get());
	m_hEndPoint = entity;
	m_iEndAttachment = static_cast<int16>(attachment);
	ClaimTransmitOwner(entity);
	WatchEnds();
}

// Registers the rope to hear of its ends' movement. It depends on the current parent, so it runs
// again once a map rope's parent is attached.
void CRopeKeyframe::WatchEnds()
{
	CBaseEntity *ends[2] = {m_hStartPoint.Get(), m_hEndPoint.Get()};
	for (CBaseEntity *end : ends)
	{
		if (!end)
			continue;
		// The rope's own position matters only when it hangs from a parent.
		if (end != this || MoveParentEntity())
			AddPositionWatcher(this, end);
	}
}

void CRopeKeyframe::UpdateEndValidity()
{
	// A handle to a removed entity resolves to null, but these flags notice it only at the next
	// call, from Init or PositionChanged.
	m_bStartPointValid = m_hStartPoint.Get() != nullptr;
	m_bEndPointValid = m_hEndPoint.Get() != nullptr;
}

// An attachment of 0 or less means the entity's origin. A higher one needs an animating entity
// that has it; otherwise the result is false and the position must not be used.
bool CRopeKeyframe::EndPosition(CBaseEntity *entity, int attachment, Vector &position)
{
	if (!entity)
		return false;
	if (attachment <= 0)
	{
		position = entity->CurrentAbsOrigin();
		return true;
	}
	CBaseAnimating *animating = entity->AsAnimating();
	QAngle angles;
	return animating && animating->AttachmentOriginAngles(attachment, position, angles);
}

void CRopeKeyframe::RefreshBounds(bool force)
{
	Vector mins(0.0f, 0.0f, 0.0f);
	Vector maxs(0.0f, 0.0f, 0.0f);
	Vector start, end;
	if (EndPosition(m_hStartPoint.Get(), m_iStartAttachment, start))
	{
		const Vector origin = CurrentAbsOrigin();
		if (EndPosition(m_hEndPoint.Get(), m_iEndAttachment, end))
		{
			for (int i = 0; i < 3; ++i)
			{
				// Collision bounds are relative to the rope's origin. With origin and start at
				// (100, 0, 0) and the end at (40, 0, -50), the box runs from (-60, 0, -50) to (0,
				// 0, 0). Sag below the ends is not included.
				mins[i] = (start[i] < end[i] ? start[i] : end[i]) - origin[i];
				maxs[i] = (start[i] > end[i] ? start[i] : end[i]) - origin[i];
			}
		}
		else
		{
			// With only a start the box shrinks to a point there; without a start it stays at the
			// origin.
			mins = maxs = start - origin;
		}
	}
	// A forced refresh follows the same rule: the size is set only on a change.
	(void)force;
	if (mins != CollisionProp()->BoxMins() || maxs != CollisionProp()->BoxMaxs())
		SetCollisionBounds(mins, maxs);
}

// Measures between origins, not attachments, drops the fraction and leaves the slack out. A
// missing end gives 0.
void CRopeKeyframe::RecomputeLength()
{
	CBaseEntity *start = m_hStartPoint.Get();
	CBaseEntity *end = m_hEndPoint.Get();
	int length = 0;
	if (start && end)
		length = static_cast<int>((end->CurrentAbsOrigin() - start->CurrentAbsOrigin()).Length());
	StoreLength(length);
}

void CRopeKeyframe::StoreLength(int length)
{
	length = ClampWithWarning("length", length, kMinLength, kMaxLength);
	if (length != m_RopeLength)
		NoteNetworkVarChanged(&m_RopeLength);
	m_RopeLength = length;
}

void CRopeKeyframe::StoreSlack(int slack)
{
	slack = ClampWithWarning("slack", slack, kMinSlack, kMaxSlack);
	if (slack != m_Slack)
		NoteNetworkVarChanged(&m_Slack);
	m_Slack = slack;
}

void CRopeKeyframe::PositionChanged(CBaseEntity *)
{
	RefreshBounds(false);
	CBaseEntity *start = m_hStartPoint.Get();
	CBaseEntity *end = m_hEndPoint.Get();
	// Without ROPE_RESIZE the length stays fixed, so the rope sags or tightens as its ends move.
	// With it, the length follows the distance plus slack: ends 300 apart with a slack of 25 give
	// 325.
	if ((m_RopeFlags & ROPE_RESIZE) && start && end && start->GetEdict() && end->GetEdict())
	{
		const int length =
			static_cast<int>((end->CurrentAbsOrigin() - start->CurrentAbsOrigin()).Length()) + m_Slack;
		StoreLength(length);
	}
	UpdateEndValidity();
}

// Finds the length and slack at which the rope hangs by the given distance, measured from the
// attachment points. If either end has no position it returns false and changes neither value.
bool CRopeKeyframe::HangBy(float hangDistance)
{
	Vector start, end;
	if (!EndPosition(m_hStartPoint.Get(), m_iStartAttachment, start) ||
		!EndPosition(m_hEndPoint.Get(), m_iEndAttachment, end))
		return false;
	float length = 0.0f;
	float slack = 0.0f;
	FindHangSlack(start, end, kHangNodes, hangDistance, length, slack);
	StoreLength(static_cast<int>(length));
	StoreSlack(static_cast<int>(slack));
	return true;
}

// ---------------------------------------------------------------------------
// Transmission and parents
// ---------------------------------------------------------------------------

int CRopeKeyframe::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CRopeKeyframe::MarkForTransmit(CCheckTransmitInfo *info, bool always)
{
	const int index = EntityIndex();
	// Ends the recursion: a map rope is its own start, and chained ropes can lead back to this
	// one, so a rope already marked must not visit its ends again. The range check comes first
	// because the index addresses a bit array.
	if (index >= 0 && index < MAX_EDICTS && info->m_pTransmitEdict->IsBitSet(index))
		return;
	BaseClass::MarkForTransmit(info, always);
	if (CBaseEntity *start = m_hStartPoint.Get())
		start->MarkForTransmit(info, always);
	if (CBaseEntity *end = m_hEndPoint.Get())
		end->MarkForTransmit(info, always);
}

void CRopeKeyframe::AttachToParent(CBaseEntity *parent, int attachment)
{
	// The old parent is released before the base call, after which MoveParentEntity would return
	// the new one.
	ReleaseTransmitOwner(MoveParentEntity());
	ClaimTransmitOwner(parent);
	BaseClass::AttachToParent(parent, attachment);
}

int CRopeKeyframe::GetCapabilityFlags()
{
	// A rope is not carried over to the next level.
	return BaseClass::GetCapabilityFlags() & ~FCAP_ACROSS_TRANSITION;
}

// ---------------------------------------------------------------------------
// Damage, breaking and inputs
// ---------------------------------------------------------------------------

int CRopeKeyframe::ApplyDamage(const CTakeDamageInfo &)
{
	// No health is counted: any damage breaks a breakable rope, and 0 is returned in either case.
	if (m_RopeFlags & ROPE_BREAKABLE)
		BreakRope();
	return 0;
}

bool CRopeKeyframe::BreakRope()
{
	NoteNetworkVarChanged(&m_fLockedPoints);
	// In a chain A, B, C, breaking B frees B's start here and A's end in the loop below, so the
	// chain parts at B. B's own end stays locked to C.
	m_fLockedPoints &= ~ROPE_LOCK_START_POINT;

	const char *name = GetEntityName();
	static const char *const kClassnames[] = {"move_rope", "keyframe_rope"};
	for (const char *classname : kClassnames)
	{
		for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, classname); entity;
			 entity = gEntList.FindEntityOfClass(entity, classname))
		{
			CRopeKeyframe *rope = dynamic_cast<CRopeKeyframe *>(entity);
			if (!rope)
				continue;
			// The predecessor is found by the name in its link key, ignoring case, so more than
			// one rope leading here can let go.
			const char *next = rope->m_iNextLinkName ? rope->m_iNextLinkName : "";
			if (V_CompareNoCase(next, name) != 0)
				continue;
			rope->NoteNetworkVarChanged(&rope->m_fLockedPoints);
			rope->m_fLockedPoints &= ~ROPE_LOCK_END_POINT;
		}
	}
	return true;
}

void CRopeKeyframe::InputSetScrollSpeed(inputdata_t &data)
{
	// A value that is not a float stops the scrolling.
	const float speed = data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f;
	if (speed != m_flScrollSpeed)
		NoteNetworkVarChanged(&m_flScrollSpeed);
	m_flScrollSpeed = speed;
}

void CRopeKeyframe::InputSetForce(inputdata_t &data)
{
	const Vector force = data.value.VectorValue();
	// Walk the chain; a chain that loops back to this rope ends there, and a
	// loop further along ends at the first rope already pushed.
	CUtlVector<CRopeKeyframe *> visited;
	for (CRopeKeyframe *rope = this; rope;)
	{
		if (visited.HasElement(rope))
			return;
		visited.AddToTail(rope);

		// The force is only sent to clients; no server field keeps it. If the message cannot be
		// started, the walk still goes on to the next rope.
		if (BeginEntityMessage(rope, true))
		{
			WriteFloat(force.x);
			WriteFloat(force.y);
			WriteFloat(force.z);
			FinishUserMessage();
		}
		// The walk follows the attached ends, not the link names, and stops at an end that is
		// empty or not a rope.
		rope = dynamic_cast<CRopeKeyframe *>(rope->m_hEndPoint.Get());
	}
}

void CRopeKeyframe::InputBreak(inputdata_t &)
{
	BreakRope();
}
