/*
 * Seats a driver and NPC passengers in a vehicle entity, lets them out again and runs the engine
 * sounds. The model's key values are parsed once, on demand, into entry and exit animations and
 * passenger seats, which the entering, leaving and seat look-ups read. Driving is passed on to the
 * IDrivableVehicle found by BindVehicle. Leaving can take two stages: TryExit starts an animation
 * and stores its end point, and FinishEntryExit later puts the driver there. UpdateSounds turns
 * speed into a gear, picks the next sound state and, on a change, starts its loop or one-shot.
 */
#include "server/physics/baseservervehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/contents.h"
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/animation/playeractivities.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/sound/soundenvelope.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "game_shared/player/viewvectors.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/playermessages.h"
#include "server/effects/texturetoggle.h"
#include "server/mapents/smallbrushes.h"
#include "server/core/util/entityutils.h"
#include "server/physics/idrivablevehicle.h"
#include "server/physics/physicshook.h"
#include "server/physics/props.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

// Any non-zero value prints the sounds played and the state changes; above 1, each update also
// prints throttle and speed.
ConVar g_debug_vehiclesound("g_debug_vehiclesound", "0", FCVAR_CHEAT);
ConVar g_debug_vehicleexit("g_debug_vehicleexit", "0", FCVAR_CHEAT);
ConVar g_debug_vehiclebase("g_debug_vehiclebase", "0", FCVAR_CHEAT);
ConVar g_debug_npc_vehicle_roles("g_debug_npc_vehicle_roles", "0", 0);

namespace
{
// Used for the downward sweep of the exit search, so that a water or slime surface stops the hull
// as ground does. The test whether the hull fits leaves the liquids out.
const unsigned int kMaskPlayerSolidWater = MASK_PLAYERSOLID | CONTENTS_WATER | CONTENTS_SLIME;
// A saved passenger list longer than this is cut (a seat is one key of the
// model's text; no model has anywhere near as many).
const int32 kMaxSavedPassengers = 4096;
const int kHideHudVehicleCrosshair = 0x100;
const float kLoopFade = 0.25f;
const float kSoundAttenuation = 0.8f;

// The game's view and hull sizes, or a fixed set when the game gives none, so callers can use the
// result without a null check.
const CViewVectors *ViewVectors()
{
	static const CViewVectors s_Fallback(Vector(0, 0, 64), Vector(-16, -16, 0), Vector(16, 16, 72),
		Vector(-16, -16, 0), Vector(16, 16, 36), Vector(0, 0, 28), Vector(-10, -10, -10), Vector(10, 10, 10),
		Vector(0, 0, 14));
	const CViewVectors *view = CBasePlayer::GameViewVectors();
	return view ? view : &s_Fallback;
}

// Sweeps the player's standing hull, given by its feet position; a start equal to the end just
// tests whether the hull fits there.
void HullTrace(const Vector &start, const Vector &end, unsigned int mask, CBaseEntity *ignore, CTraceResult *trace)
{
	const CViewVectors *view = ViewVectors();
	UTIL_TraceHullIgnore(start, end, view->m_vHullMin, view->m_vHullMax, mask, ignore, 0, trace);
}

// Taking the array by reference keeps sizeof at 128: a longer name is cut to 127 characters and
// still ends in a zero.
void CopyName(char (&out)[128], const char *name)
{
	snprintf(out, sizeof(out), "%s", name);
}

// The attachment's world origin and angles; false without one.
bool AttachmentAt(CBaseAnimating *animating, int attachment, Vector &origin, QAngle &angles)
{
	// Indices start at 1. For 0 or less the call is not made, so origin and angles keep the
	// defaults the caller put in them.
	return attachment > 0 && animating->AttachmentOriginAngles(attachment, origin, angles);
}
} // namespace

// A record is saved by role and seat name, not by index, because the indices depend on the parsed
// model; RestorePassengers finds them again.
BEGIN_SIMPLE_DATADESC(CPassengerInfo)
	DEFINE_FIELD(m_strRoleName, FIELD_STRING),
	DEFINE_FIELD(m_strSeatName, FIELD_STRING),
	DEFINE_FIELD(m_hPassenger, FIELD_EHANDLE),
END_DATADESC()

namespace
{
// The passenger list: its length, then each record. A restore keeps the
// records it could read; the indices stay -1 until RestorePassengers.
class CPassengerListOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		auto *list = static_cast<std::vector<CPassengerInfo> *>(fieldInfo.pField);
		// The same clamped count is written and used for the loop, so the number read back matches
		// the records that follow: a list of 5000 writes 4096 and then 4096 records.
		const int32 count = static_cast<int32>(std::min<size_t>(list->size(), kMaxSavedPassengers));
		save->WriteInt(&count);
		for (int32 i = 0; i < count; ++i)
			save->WriteAll(&(*list)[static_cast<size_t>(i)], CPassengerInfo::BuildDataDescMap());
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		auto *list = static_cast<std::vector<CPassengerInfo> *>(fieldInfo.pField);
		list->clear();
		const int32 count = restore->ReadInt();
		// The count comes from the save, so it is bounded here; a zero or negative count reads no
		// record at all.
		for (int32 i = 0; i < std::min(count, kMaxSavedPassengers); ++i)
		{
			CPassengerInfo info;
			if (!restore->ReadAll(&info, CPassengerInfo::BuildDataDescMap()))
				break;
			// With -1 in both, PassengerSeatOf finds no seat for the record until
			// RestorePassengers has matched its names.
			info.m_nRole = info.m_nSeat = -1;
			list->push_back(info);
		}
	}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return static_cast<std::vector<CPassengerInfo> *>(fieldInfo.pField)->empty();
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		static_cast<std::vector<CPassengerInfo> *>(fieldInfo.pField)->clear();
	}
};
CPassengerListOps s_PassengerListOps;
} // namespace

// The parsed animation and role lists and m_bParsedAnimations are not in this table, so a restored
// vehicle parses its model again on first use. The exit under way is saved, as index and end
// point, and FinishEntryExit can complete it after a restore.
BEGIN_SIMPLE_DATADESC(CBaseServerVehicle)
	DEFINE_FIELD(m_iCurrentExitAnim, FIELD_INTEGER),
	DEFINE_FIELD(m_vecCurrentExitEndPoint, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_savedViewOffset, FIELD_VECTOR),
	DEFINE_FIELD(m_hExitBlocker, FIELD_EHANDLE),
	DEFINE_FIELD(m_chPreviousTextureType, FIELD_CHARACTER),
	DEFINE_EMBEDDED(m_vehicleSounds),
	DEFINE_FIELD(m_flVehicleVolume, FIELD_FLOAT),
	DEFINE_FIELD(m_iSoundGear, FIELD_INTEGER),
	DEFINE_FIELD(m_flSpeedPercentage, FIELD_FLOAT),
	DEFINE_SOUNDPATCH(m_pStateSound),
	DEFINE_SOUNDPATCH(m_pStateSoundFade),
	DEFINE_FIELD(m_soundState, FIELD_INTEGER),
	DEFINE_FIELD(m_soundStateStartTime, FIELD_TIME),
	DEFINE_FIELD(m_lastSpeed, FIELD_FLOAT),
	DEFINE_CUSTOM_FIELD(m_PassengerInfo, &s_PassengerListOps),
	DEFINE_FIELD(m_nNPCButtons, FIELD_INTEGER),
	DEFINE_FIELD(m_nPrevNPCButtons, FIELD_INTEGER),
	DEFINE_FIELD(m_flTurnDegrees, FIELD_FLOAT),
END_DATADESC()

CBaseServerVehicle::CBaseServerVehicle()
{
	m_vecCurrentExitEndPoint.Init();
	m_savedViewOffset.Init();
	m_vehicleSounds.Init();
}

CBaseServerVehicle::~CBaseServerVehicle()
{
	// Loops still playing go with the seat.
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	if (m_pStateSoundFade)
		controller.DestroyPatch(m_pStateSoundFade);
	if (m_pStateSound)
		controller.DestroyPatch(m_pStateSound);
	m_pStateSoundFade = m_pStateSound = nullptr;
}

void CBaseServerVehicle::BindVehicle(CBaseEntity *vehicle)
{
	m_pVehicle = vehicle;
	// Null when the entity does not implement IDrivableVehicle; the driving, entering and exit
	// calls then return without doing anything.
	m_pDrivableVehicle = dynamic_cast<IDrivableVehicle *>(vehicle);
}

CBaseEntity *CBaseServerVehicle::VehicleEntity()
{
	return m_pVehicle;
}

CBaseAnimating *CBaseServerVehicle::VehicleAnimating()
{
	return m_pVehicle ? m_pVehicle->AsAnimating() : nullptr;
}

// ---------------------------------------------------------------------------
// Passengers

CBaseCombatCharacter *CBaseServerVehicle::PassengerInRole(int role)
{
	// The role is not looked at: whatever is asked for, the answer is the current driver. NPC
	// seats are read through PassengerInSeat.
	CBaseEntity *driver = m_pDrivableVehicle ? m_pDrivableVehicle->CurrentDriver() : nullptr;
	return driver ? driver->AsCombatCharacter() : nullptr;
}

int CBaseServerVehicle::RoleOfPassenger(CBaseCombatCharacter *passenger)
{
	// The null test matters with an empty seat, where a null passenger would otherwise equal
	// Driver() and count as the driver.
	return passenger && passenger == Driver() ? VEHICLE_ROLE_DRIVER : -1;
}

CBaseCombatCharacter *CBaseServerVehicle::Driver()
{
	return PassengerInRole(VEHICLE_ROLE_DRIVER);
}

void CBaseServerVehicle::PassengerView(int role, Vector *origin, QAngle *angles)
{
	// Without a player at the wheel the outputs are left as they were, so the caller has to fill
	// them first. The angles are the player's own, the origin is the vehicle's.
	CBasePlayer *player = ToBasePlayer(Driver());
	if (!player || !m_pVehicle)
		return;
	if (angles)
		*angles = player->GetEyeOrientation();
	if (origin)
		*origin = m_pVehicle->CurrentAbsOrigin();
}

void CBaseServerVehicle::PrepareMove(CBasePlayer *player, CUserCmd *command, IMoveHelper *helper, CMoveRecord *record)
{
	if (m_pDrivableVehicle)
		m_pDrivableVehicle->DriveFromCommand(player, command, helper, record);
}

void CBaseServerVehicle::RunMove(CBasePlayer *player, CMoveRecord *record)
{
	if (!m_pDrivableVehicle || !player)
		return;
	// The move comes first, so the trace below starts from where the driver is now and not from
	// the last position.
	m_pDrivableVehicle->DriverMoveStep(player, record);
	// The ground under the driver tells the surface triggers.
	const Vector start = player->CurrentAbsOrigin();
	CTraceResult trace;
	UTIL_TraceLineIgnore(start, start - Vector(0, 0, 256), MASK_PLAYERSOLID, m_pVehicle, 0, &trace);
	// The material is 0 when no ground lies within 256 units or the surface properties are not
	// there.
	const char material = g_pSurfaceProps && trace.m_flFraction < 1.0f
		? static_cast<char>(g_pSurfaceProps->GetGameMaterial(trace.m_Surface.m_nSurfaceProps))
		: 0;
	// Only a change is reported, so driving on over the same material does not set the player's
	// surface again each move.
	if (material != m_chPreviousTextureType)
		SetPlayerSurface(player, material);
	m_chPreviousTextureType = material;
}

void CBaseServerVehicle::FinishMove(CBasePlayer *player, CUserCmd *command, CMoveRecord *record)
{
	if (m_pDrivableVehicle)
		m_pDrivableVehicle->DriverMoveFinished(player, command, record);
}

void CBaseServerVehicle::PassengerPostFrame(CBasePlayer *player)
{
	if (!m_pDrivableVehicle || !player)
		return;
	m_pDrivableVehicle->DriverPostFrame(player);
	// The vehicle is asked first whether leaving is allowed at all. RefuseExitHook runs only when
	// it agreed but TryExit found no way out.
	if ((player->m_afButtonPressed & IN_USE) && m_pDrivableVehicle->MayExit(player))
	{
		if (!TryExit(player))
			player->RefuseExitHook();
	}
}

// A player is seated by passing the character, and the seat is emptied by passing null. An NPC is
// ignored here, as NPCs come in through AddNPCPassenger.
void CBaseServerVehicle::SetPassenger(int role, CBaseCombatCharacter *passenger)
{
	if (!m_pDrivableVehicle)
		return;
	if (passenger)
	{
		CBasePlayer *player = ToBasePlayer(passenger);
		if (!player)
			return;
		// The eye offset must be read before it is zeroed on the next line, since the branch for
		// null gives it back to the player.
		m_savedViewOffset = player->GetEyeOffset();
		player->AssignViewOffset(Vector(0, 0, 0));
		player->SetHiddenHudBits(kHideHudVehicleCrosshair, true);
		m_pDrivableVehicle->AcceptDriver(player);
		return;
	}
	// This has to come before ReleaseDriver: Driver() asks the drivable vehicle, which would no
	// longer be sure to name the player afterwards.
	if (CBasePlayer *player = ToBasePlayer(Driver()))
	{
		player->AssignViewOffset(m_savedViewOffset);
		player->SetHiddenHudBits(kHideHudVehicleCrosshair, false);
	}
	m_pDrivableVehicle->ReleaseDriver(role);
	m_pDrivableVehicle->SetEntryAnimating(false);
	// The blocker kept the exit spot free while the exit animation played; with the seat empty it
	// has no further use.
	if (CBaseEntity *blocker = m_hExitBlocker.Get())
		UTIL_RemoveEntity(blocker);
	m_hExitBlocker = nullptr;
}

void CBaseServerVehicle::PassengerStartPoint(int role, Vector *origin, QAngle *angles)
{
	if (!m_pVehicle)
		return;
	*origin = m_pVehicle->CurrentAbsOrigin();
	*angles = m_pVehicle->CurrentAbsAngles();
	CBaseAnimating *animating = VehicleAnimating();
	if (!animating)
		return;
	char name[64];
	// Role 0 looks for "vehicle_feet_passenger0". A match replaces the origin only, and the angles
	// stay those of the vehicle.
	snprintf(name, sizeof(name), "vehicle_feet_passenger%d", role);
	Vector attachOrigin;
	QAngle attachAngles;
	if (AttachmentAt(animating, animating->FindAttachmentByName(name), attachOrigin, attachAngles))
		*origin = attachOrigin;
}

// ---------------------------------------------------------------------------
// The model's entry and exit animations

void CBaseServerVehicle::ParseModelAnimations()
{
	if (m_bParsedAnimations)
		return;
	// Set before anything can fail, so a vehicle without a model or key values is not parsed again
	// on each query. It also means the vehicle must be bound and have its model before the first
	// call.
	m_bParsedAnimations = true;
	m_EntryAnimations.Purge();
	m_ExitAnimations.Purge();
	CBaseAnimating *animating = VehicleAnimating();
	if (!animating)
		return;
	KeyValues *keys = ModelKeyValues(animating->GetModelNumber());
	if (!keys)
		return;
	if (KeyValues *entry = keys->LookupKey("vehicle_entry"))
	{
		for (KeyValues *key = entry->FirstChild(); key && m_EntryAnimations.Count() < MAX_ANIMATIONS;
			 key = key->NextSibling())
		{
			vehicle_entryanim_t anim = {};
			// The key's name is the animation and its value the hitbox group that leads to it;
			// EntrySequenceForPoint joins the two.
			anim.iHitboxGroup = key->ReadInt();
			CopyName(anim.szAnimName, key->GetKeyNameText());
			m_EntryAnimations.AddToTail(anim);
		}
	}
	for (const char *block : {"vehicle_exit", "vehicle_escape_exit"})
	{
		KeyValues *exits = keys->LookupKey(block);
		if (!exits)
			continue;
		const bool escape = !strcmp(block, "vehicle_escape_exit");
		// Both blocks fill one list, so the limit of twice MAX_ANIMATIONS is shared: a long first
		// block leaves less room for escape exits.
		for (KeyValues *key = exits->FirstChild(); key && m_ExitAnimations.Count() < 2 * MAX_ANIMATIONS;
			 key = key->NextSibling())
		{
			vehicle_exitanim_t anim = {};
			// An exit whose attachment the model lacks is kept (0): the exit
			// search passes over it.
			anim.iAttachment = animating->FindAttachmentByName(key->GetKeyNameText());
			// Only the first ten characters are compared, so any value that begins with
			// "upsidedown" marks an exit for an overturned vehicle, and everything else, an empty
			// value included, counts as upright.
			anim.bUpright = strncmp(key->ReadString(), "upsidedown", 10) != 0;
			anim.bEscapeExit = escape;
			CopyName(anim.szAnimName, key->GetKeyNameText());
			m_ExitAnimations.AddToTail(anim);
		}
	}
	if (KeyValues *passengers = keys->LookupKey("vehicle_npc_passengers"))
		ParsePassengerRoles(animating, passengers);
	// The tree can go now: animation names were copied into the lists, and role, seat and
	// transition names were pooled.
	keys->Destroy();
}

void CBaseServerVehicle::ParsePassengerRoles(CBaseAnimating *animating, KeyValues *block)
{
	m_PassengerRoles.clear();
	// A restored vehicle keeps its saved records (they find their seats by
	// name); a fresh one gets one record per seat.
	const bool makeRecords = m_PassengerInfo.empty();
	// Each child key is one seat and its name is the role, so a repeated name adds a seat to the
	// same role. Keys a, b, a give role 0 with seats 0 and 1, and role 1 with seat 0.
	for (KeyValues *key = block->FirstChild(); key; key = key->NextSibling())
	{
		const string_t roleName = MakePooledString(key->GetKeyNameText());
		int role = FindRoleIndex(roleName);
		if (role < 0)
		{
			role = static_cast<int>(m_PassengerRoles.size());
			m_PassengerRoles.emplace_back();
			m_PassengerRoles.back().m_strName = roleName;
		}
		CPassengerSeat seat;
		const char *attachment = key->ReadString("target_attachment", "");
		seat.m_nAttachmentID = animating->FindAttachmentByName(attachment);
		seat.m_strSeatName = MakePooledString(attachment);
		for (KeyValues *sub = key->FirstChild(); sub; sub = sub->NextSibling())
		{
			// The children also include plain values such as target_attachment, so anything that
			// is not named entry or exit is passed over.
			const bool entry = !strcasecmp(sub->GetKeyNameText(), "entry");
			if (!entry && strcasecmp(sub->GetKeyNameText(), "exit"))
				continue;
			CPassengerSeatTransition transition;
			transition.m_strAnimationName = MakePooledString(sub->ReadString("animation", ""));
			transition.m_nPriority = sub->ReadInt("priority", 0);
			(entry ? seat.m_EntryTransitions : seat.m_ExitTransitions).push_back(transition);
		}
		const auto byPriority = [](const CPassengerSeatTransition &a, const CPassengerSeatTransition &b) {
			return a.m_nPriority < b.m_nPriority;
		};
		// Lowest priority number first. The sort is stable, so transitions of equal priority keep
		// the order of the model's text: 2, 1, 2 becomes 1, then the first 2, then the second.
		std::stable_sort(seat.m_EntryTransitions.begin(), seat.m_EntryTransitions.end(), byPriority);
		std::stable_sort(seat.m_ExitTransitions.begin(), seat.m_ExitTransitions.end(), byPriority);
		std::vector<CPassengerSeat> &seats = m_PassengerRoles[static_cast<size_t>(role)].m_PassengerSeats;
		// The seat is moved from here on, which is why the record below takes the name from
		// seats.back().
		seats.push_back(std::move(seat));
		if (makeRecords)
		{
			CPassengerInfo info;
			info.m_nRole = role;
			info.m_nSeat = static_cast<int>(seats.size()) - 1;
			info.m_strRoleName = roleName;
			info.m_strSeatName = seats.back().m_strSeatName;
			m_PassengerInfo.push_back(info);
		}
	}
	if (!g_debug_npc_vehicle_roles.GetInt())
		return;
	Msg("Passenger Roles Parsed:\t%d\n\n", static_cast<int>(m_PassengerRoles.size()));
	for (const CPassengerRole &role : m_PassengerRoles)
	{
		Msg("\tPassenger Role:\t%s (%d seats)\n", role.m_strName, static_cast<int>(role.m_PassengerSeats.size()));
		for (const CPassengerSeat &seat : role.m_PassengerSeats)
		{
			Msg("\t\tAttachment: %d\n", seat.m_nAttachmentID);
			Msg("\t\tEntries:\t%d\n", static_cast<int>(seat.m_EntryTransitions.size()));
			Msg("\t\t=====================\n");
			for (const CPassengerSeatTransition &t : seat.m_EntryTransitions)
				Msg("\t\t\tAnimation:\t%s\t(Priority %d)\n", t.m_strAnimationName, t.m_nPriority);
			Msg("\n");
			Msg("\t\tExits:\t%d\n", static_cast<int>(seat.m_ExitTransitions.size()));
			Msg("\t\t=====================\n");
			for (const CPassengerSeatTransition &t : seat.m_ExitTransitions)
				Msg("\t\t\tAnimation:\t%s\t(Priority %d)\n", t.m_strAnimationName, t.m_nPriority);
		}
		Msg("\n");
	}
}

// ---------------------------------------------------------------------------
// NPC passengers

int CBaseServerVehicle::FindRoleIndex(string_t role) const
{
	// Case is ignored and a null name matches nothing, so the result for it is -1.
	for (size_t i = 0; i < m_PassengerRoles.size(); ++i)
	{
		if (role && m_PassengerRoles[i].m_strName && !strcasecmp(role, m_PassengerRoles[i].m_strName))
			return static_cast<int>(i);
	}
	return -1;
}

CPassengerInfo *CBaseServerVehicle::PassengerRecord(CBaseCombatCharacter *npc)
{
	// An empty seat's handle also gives null, so a null NPC would match the first free seat if it
	// were let through.
	if (!npc)
		return nullptr;
	for (CPassengerInfo &info : m_PassengerInfo)
	{
		if (info.m_hPassenger.Get() == npc)
			return &info;
	}
	return nullptr;
}

// The range checks on both indices also catch the -1 of a record that was restored but not
// matched. The pointer leads into m_PassengerRoles and lasts only as long as that list is
// unchanged.
const CPassengerSeat *CBaseServerVehicle::PassengerSeatOf(CBaseCombatCharacter *npc)
{
	const CPassengerInfo *info = PassengerRecord(npc);
	if (!info || info->m_nRole < 0 || info->m_nRole >= static_cast<int>(m_PassengerRoles.size()))
		return nullptr;
	const std::vector<CPassengerSeat> &seats = m_PassengerRoles[static_cast<size_t>(info->m_nRole)].m_PassengerSeats;
	if (info->m_nSeat < 0 || info->m_nSeat >= static_cast<int>(seats.size()))
		return nullptr;
	return &seats[static_cast<size_t>(info->m_nSeat)];
}

// Gives the lowest seat of the role that is empty or already held by this NPC, so asking again for
// a seated NPC can return its own seat. An unknown role, a non-zero queryKind or a full role gives
// -1.
int CBaseServerVehicle::FreeSeatInRole(CBaseCombatCharacter *npc, string_t role, int queryKind)
{
	ParseModelAnimations();
	const int roleIndex = FindRoleIndex(role);
	if (roleIndex < 0 || queryKind != 0)
		return -1;
	const int seats = static_cast<int>(m_PassengerRoles[static_cast<size_t>(roleIndex)].m_PassengerSeats.size());
	for (int seat = 0; seat < seats; ++seat)
	{
		for (const CPassengerInfo &info : m_PassengerInfo)
		{
			if (info.m_nRole != roleIndex || info.m_nSeat != seat)
				continue;
			CBaseEntity *passenger = info.m_hPassenger.Get();
			if (!passenger || passenger == npc)
				return seat;
			// The first record of a seat decides; once it is held by another, go on to the next
			// seat.
			break;
		}
	}
	return -1;
}

bool CBaseServerVehicle::AddNPCPassenger(CBaseCombatCharacter *npc, string_t role, int seat)
{
	if (!npc || ToBasePlayer(npc))
		return false;
	ParseModelAnimations();
	const int roleIndex = FindRoleIndex(role);
	if (roleIndex < 0)
		return false;
	for (CPassengerInfo &info : m_PassengerInfo)
	{
		if (info.m_nRole != roleIndex || info.m_nSeat != seat)
			continue;
		CBaseEntity *passenger = info.m_hPassenger.Get();
		// Adding an NPC to the seat it already has succeeds and changes nothing; a seat held by
		// another is refused.
		if (passenger)
			return passenger == npc;
		info.m_hPassenger = npc;
		return true;
	}
	return false;
}

bool CBaseServerVehicle::RemoveNPCPassenger(CBaseCombatCharacter *npc)
{
	if (!npc || ToBasePlayer(npc))
		return false;
	CPassengerInfo *info = PassengerRecord(npc);
	if (!info)
		return false;
	// Only the handle is cleared. The record stays, because FreeSeatInRole and AddNPCPassenger
	// find a seat through its record.
	info->m_hPassenger = nullptr;
	return true;
}

bool CBaseServerVehicle::PassengerSeatWorld(CBaseCombatCharacter *npc, Vector *origin, QAngle *angles)
{
	CBaseAnimating *animating = VehicleAnimating();
	const CPassengerSeat *seat = PassengerSeatOf(npc);
	if (!seat || !animating)
		return false;
	// A seat without its attachment is the vehicle's own place.
	Vector at = animating->CurrentAbsOrigin();
	QAngle turn = animating->CurrentAbsAngles();
	AttachmentAt(animating, seat->m_nAttachmentID, at, turn);
	if (origin)
		*origin = at;
	if (angles)
		*angles = turn;
	return true;
}

bool CBaseServerVehicle::PassengerSeatLocal(CBaseCombatCharacter *npc, Vector *origin, QAngle *angles)
{
	CBaseAnimating *animating = VehicleAnimating();
	const CPassengerSeat *seat = PassengerSeatOf(npc);
	if (!seat || !animating)
		return false;
	Vector at(0.0f, 0.0f, 0.0f);
	QAngle turn(0.0f, 0.0f, 0.0f);
	// Unlike PassengerSeatWorld, the defaults are zero, which is the vehicle's own place in its
	// local space. They are set again if the look-up fails, in case it had already written to
	// them.
	if (seat->m_nAttachmentID > 0 && !animating->AttachmentLocalOriginAngles(seat->m_nAttachmentID, at, turn))
	{
		at.Init();
		turn = QAngle(0.0f, 0.0f, 0.0f);
	}
	if (origin)
		*origin = at;
	if (angles)
		*angles = turn;
	return true;
}

int CBaseServerVehicle::PassengerSeatAttachment(CBaseCombatCharacter *npc)
{
	const CPassengerSeat *seat = PassengerSeatOf(npc);
	// -1 means the NPC has no seat here; a seat whose attachment the model lacks still returns its
	// stored index.
	return seat ? seat->m_nAttachmentID : -1;
}

bool CBaseServerVehicle::HasSeatInRole(string_t role)
{
	// With no NPC given, only an empty seat counts, so this answers whether someone new could sit
	// down.
	return FreeSeatInRole(nullptr, role, 0) != -1;
}

const std::vector<CPassengerSeatTransition> *CBaseServerVehicle::PassengerSeatAnimations(
	CBaseCombatCharacter *npc, int kind)
{
	const CPassengerSeat *seat = PassengerSeatOf(npc);
	if (!seat)
		return nullptr;
	// Kind 0 gives the entries and 1 the exits, both already sorted by priority; any other kind
	// gives null, as does an NPC without a seat.
	if (kind == 0)
		return &seat->m_EntryTransitions;
	return kind == 1 ? &seat->m_ExitTransitions : nullptr;
}

CBaseCombatCharacter *CBaseServerVehicle::PassengerInSeat(int role, int seat)
{
	for (const CPassengerInfo &info : m_PassengerInfo)
	{
		if (info.m_nRole == role && info.m_nSeat == seat)
		{
			CBaseEntity *passenger = info.m_hPassenger.Get();
			return passenger ? passenger->AsCombatCharacter() : nullptr;
		}
	}
	return nullptr;
}

void CBaseServerVehicle::RestorePassengers()
{
	if (m_PassengerInfo.empty())
		return;
	// The records are already in the list at this point, so the parse builds the roles and adds no
	// fresh records of its own.
	ParseModelAnimations();
	CBaseAnimating *animating = VehicleAnimating();
	for (CPassengerInfo &info : m_PassengerInfo)
	{
		const int role = FindRoleIndex(info.m_strRoleName);
		// A record whose role the model no longer has keeps its -1 indices, so its passenger has
		// no seat.
		if (role < 0 || !animating)
			continue;
		const int attachment = animating->FindAttachmentByName(info.m_strSeatName ? info.m_strSeatName : "");
		const std::vector<CPassengerSeat> &seats = m_PassengerRoles[static_cast<size_t>(role)].m_PassengerSeats;
		for (size_t seat = 0; seat < seats.size(); ++seat)
		{
			// The saved seat name is turned into an attachment index and compared with the role's
			// seats; the first equal one is taken.
			if (seats[seat].m_nAttachmentID == attachment)
			{
				info.m_nRole = role;
				info.m_nSeat = static_cast<int>(seat);
				break;
			}
		}
	}
}

// ---------------------------------------------------------------------------
// NPC driving: button bits

void CBaseServerVehicle::NPCThrottleCentre()
{
	// Forward, back and jump exclude one another: each of the four throttle and brake calls clears
	// the other bits before setting its own, and this one leaves all three clear. The jump bit is
	// the brake.
	m_nNPCButtons &= ~(IN_JUMP | IN_FORWARD | IN_BACK);
}

void CBaseServerVehicle::NPCThrottleReverse()
{
	m_nNPCButtons = (m_nNPCButtons & ~(IN_JUMP | IN_FORWARD)) | IN_BACK;
}

void CBaseServerVehicle::NPCThrottleForward()
{
	m_nNPCButtons = (m_nNPCButtons & ~(IN_JUMP | IN_BACK)) | IN_FORWARD;
}

void CBaseServerVehicle::NPCBrake()
{
	m_nNPCButtons = (m_nNPCButtons & ~(IN_FORWARD | IN_BACK)) | IN_JUMP;
}

void CBaseServerVehicle::NPCTurnLeft(float degrees)
{
	// The angle is stored with a sign, left being negative: a left turn of 30 stores -30 and a
	// right turn of 30 stores 30. The opposite button is cleared so that both are not held at
	// once.
	m_flTurnDegrees = -degrees;
	m_nNPCButtons = (m_nNPCButtons & ~IN_MOVERIGHT) | IN_MOVELEFT;
}

void CBaseServerVehicle::NPCTurnRight(float degrees)
{
	m_flTurnDegrees = degrees;
	m_nNPCButtons = (m_nNPCButtons & ~IN_MOVELEFT) | IN_MOVERIGHT;
}

void CBaseServerVehicle::NPCTurnCentre()
{
	// Only the buttons change; m_flTurnDegrees keeps the value of the last turn.
	m_nNPCButtons &= ~(IN_MOVELEFT | IN_MOVERIGHT);
}

void CBaseServerVehicle::NPCFirePrimary()
{
	m_nNPCButtons |= IN_ATTACK;
}

void CBaseServerVehicle::NPCFireSecondary()
{
	m_nNPCButtons |= IN_ATTACK2;
}

void CBaseServerVehicle::PrimaryWeaponRange(float *minimum, float *maximum)
{
	if (minimum)
		*minimum = 64.0f;
	if (maximum)
		*maximum = 1024.0f;
}

void CBaseServerVehicle::SecondaryWeaponRange(float *minimum, float *maximum)
{
	PrimaryWeaponRange(minimum, maximum);
}

float CBaseServerVehicle::PrimaryReadyTime()
{
	// The current time as ready time means the weapon counts as ready at once.
	return gpGlobals->m_flCurTime;
}

float CBaseServerVehicle::SecondaryReadyTime()
{
	return gpGlobals->m_flCurTime;
}

// Two kinds of failure are kept apart. 0 is returned when the model has no entry animations or
// entry boxes to test, and -1 when it has them but the point leads to no animation; TryEnter
// treats only -1 as standing outside.
int CBaseServerVehicle::EntrySequenceForPoint(const Vector &point)
{
	ParseModelAnimations();
	CBaseAnimating *animating = VehicleAnimating();
	StudioModelHeader *model = animating ? animating->StudioHeader() : nullptr;
	if (!model || !m_EntryAnimations.Count())
		return 0;
	const StudioHitboxSet *set = nullptr;
	for (int i = 0; i < model->HitboxSetCount(); ++i)
	{
		if (!strcmp(model->HitboxSetAt(i)->Name(), "entryboxes"))
		{
			set = model->HitboxSetAt(i);
			break;
		}
	}
	if (!set || set->m_nHitboxCount <= 0)
		return 0;
	for (int h = 0; h < set->m_nHitboxCount; ++h)
	{
		const StudioHitbox *box = set->HitboxAt(h);
		Vector boneOrigin;
		QAngle boneAngles;
		animating->BonePositionAngles(box->m_nBone, boneOrigin, boneAngles);
		Matrix3x4 bone, inverse;
		AnglesOriginToMatrix3x4(boneAngles, boneOrigin, bone);
		// The box limits are in the bone's space, so the point is brought there with the inverse
		// matrix. With an unturned bone at (100, 0, 0), the point (110, 0, 0) becomes (10, 0, 0)
		// and lies inside a box from -16 to 16.
		InvertRigidMatrix3x4(bone, inverse);
		Vector local;
		TransformPoint3x4(point, inverse, local);
		if (local.x < box->m_vecMins.x || local.y < box->m_vecMins.y || local.z < box->m_vecMins.z ||
			local.x > box->m_vecMaxs.x || local.y > box->m_vecMaxs.y || local.z > box->m_vecMaxs.z)
			continue;
		// A box whose group has no animation does not end the search, as a later box may also hold
		// the point.
		for (const vehicle_entryanim_t &anim : m_EntryAnimations)
		{
			if (anim.iHitboxGroup == box->m_nGroup)
				return animating->FindSequenceByName(anim.szAnimName);
		}
	}
	return -1;
}

void CBaseServerVehicle::PlayAnimation(int sequence)
{
	CBaseAnimating *animating = VehicleAnimating();
	if (!animating)
		return;
	// The cycle and the animation time are both set back so that the sequence runs from its
	// beginning, even if it was the one already playing.
	animating->StoreCycle(0.0f);
	animating->m_flAnimTime = gpGlobals->m_flCurTime;
	animating->ResetSequence(sequence);
	animating->ToggleClientFrameReset();
}

void CBaseServerVehicle::TryEnter(CBasePlayer *player, bool allowOutside)
{
	if (!player || !m_pDrivableVehicle)
		return;
	// The eye point, not the feet, has to be inside an entry box.
	int sequence = EntrySequenceForPoint(player->GetEyePoint());
	if (sequence == -1)
	{
		if (!allowOutside)
			return;
		// With allowOutside, a player in no box still gets in, using the first entry animation of
		// the model.
		CBaseAnimating *animating = VehicleAnimating();
		sequence = animating && m_EntryAnimations.Count()
			? animating->FindSequenceByName(m_EntryAnimations[0].szAnimName)
			: 0;
	}
	// EnterVehicle runs only if the vehicle agrees, and the animation starts only once the player
	// is really in the seat.
	if (!m_pDrivableVehicle->MayEnter(player) || !player->EnterVehicle(this, VEHICLE_ROLE_DRIVER))
		return;
	PlayAnimation(sequence);
	m_pDrivableVehicle->SetEntryAnimating(true);
}

// Returns true when the player is out or an exit animation has begun. In the second case the
// player is still seated, and FinishEntryExit has to be called at the end of the animation.
bool CBaseServerVehicle::TryExit(CBasePlayer *player)
{
	if (!player || !m_pDrivableVehicle)
		return false;
	UTIL_ShowHintText(player, "");
	vehicle_sound_params params = {};
	params.flFrameTime = gpGlobals->m_flFrameTime;
	params.bVehicleInWater = IsBodyInWater();
	// This flag steers NextSoundState towards the shutdown sound; the speed left at zero also
	// brings the heard speed to 0.
	params.bExitVehicle = true;
	UpdateSounds(params);

	Vector eyeEnd(0, 0, 0);
	bool allBlocked = false;
	const int sequence = ChooseExitSequence(&eyeEnd, &allBlocked);
	Vector position = player->CurrentAbsOrigin();
	QAngle angles = player->CurrentAbsAngles();
	const int role = RoleOfPassenger(player);
	// The animated exit is preferred. Without one, FindExitPoint looks for a free place, and if
	// that fails too the vehicle may still allow leaving at whatever position it left. The &&
	// order keeps the vehicle from being asked when a place was found.
	if ((allBlocked || sequence == -1) && !FindExitPoint(role, &position, &angles) &&
		!m_pDrivableVehicle->AllowsBlockedExit(player, role))
		return false;
	// Told only now, after the last return that refuses the exit.
	m_pDrivableVehicle->BeforeDriverExit(player, role);

	if (sequence >= 0 && !allBlocked)
	{
		PlayAnimation(sequence);
		m_pDrivableVehicle->SetExitAnimating(true, eyeEnd);
		if (player->m_lifeState == 0)
		{
			if (CBaseCombatWeapon *weapon = player->ActiveWeapon())
			{
				weapon->TakeOut();
				player->SetHiddenHudBits(kHideHudVehicleCrosshair, false);
			}
		}
		const CViewVectors *view = ViewVectors();
		if (CBaseEntity *old = m_hExitBlocker.Get())
			UTIL_RemoveEntity(old);
		// Taking the view offset off the eye end point gives the feet position the search found; a
		// hull-sized blocker holds that place until the driver arrives.
		m_hExitBlocker =
			CEntityBlocker::Create(eyeEnd - view->m_vView, view->m_vHullMin, view->m_vHullMax, player, true);
		return true;
	}
	// Without an animation there is no second stage, and the player is put at the position
	// straight away.
	player->LeaveCurrentVehicle(position, angles);
	return true;
}

// Picks the free exit nearest to where the driver looks. -1 with allBlocked false means there was
// nothing to test, such as no exit animations or no player driver; -1 with allBlocked true means
// that no exit passed the tests.
int CBaseServerVehicle::ChooseExitSequence(Vector *eyeEndPoint, bool *allBlocked)
{
	*allBlocked = false;
	ParseModelAnimations();
	CBaseAnimating *animating = VehicleAnimating();
	CBasePlayer *driver = ToBasePlayer(Driver());
	if (!m_ExitAnimations.Count() || !animating || !animating->StudioHeader() || !driver)
		return -1;
	const bool upright = IsUpright();
	const int role = RoleOfPassenger(driver);
	const Vector eye = driver->GetEyePoint();
	Vector look;
	driver->EyeAxes(&look, nullptr, nullptr);
	// Looking up or down must not count, so both directions are flattened and only the heading is
	// compared.
	look.z = 0.0f;
	VectorNormalize(look);
	const CViewVectors *view = ViewVectors();
	const bool debug = (g_debug_vehicleexit.GetInt() != 0);

	int best = -1;
	// These starting values let the first usable exit in: an escape exit is accepted, and -2 is
	// below any cosine.
	bool bestIsEscape = true;
	Vector bestPoint(0, 0, 0);
	float bestCosine = -2.0f;
	for (int i = 0; i < m_ExitAnimations.Count(); ++i)
	{
		const vehicle_exitanim_t &anim = m_ExitAnimations[i];
		if (anim.bUpright != upright)
			continue;
		// Escape exits are a second choice and are no longer tested once an ordinary one has been
		// found.
		if (anim.bEscapeExit && !bestIsEscape)
			continue;
		Vector point;
		QAngle pointAngles;
		if (!AttachmentAt(animating, anim.iAttachment, point, pointAngles))
			continue;
		Vector toExit = point - eye;
		toExit.z = 0.0f;
		VectorNormalize(toExit);
		const float cosine = DotProduct(look, toExit);
		// An ordinary exit replaces an escape exit whatever its angle; otherwise the smaller
		// cosine loses. With an escape exit at 0.9 as best, an ordinary one at 0.1 still wins, and
		// an ordinary one at 0.5 then beats that. On a tie the later exit wins.
		if ((!bestIsEscape || anim.bEscapeExit) && cosine < bestCosine)
			continue;
		// The attachment stands for the eyes at the exit, so the view offset is taken off to get
		// the feet, which the hull is measured from.
		const Vector lowered = point - view->m_vView;
		Vector start = lowered + Vector(0, 0, 64);
		const Vector end = lowered - Vector(0, 0, 64);
		CTraceResult trace;
		bool solid = true;
		// The first try drops from 64 units above the exit, the second from the exit's own height,
		// for places with a low ceiling. A start where the hull does not fit leaves solid set and
		// moves on to the next try.
		for (int attempt = 0; attempt < 2 && solid; ++attempt)
		{
			if (attempt == 1)
				start = lowered;
			HullTrace(start, start, MASK_PLAYERSOLID, nullptr, &trace);
			if (trace.m_bStartSolid || trace.m_bAllSolid)
				continue;
			HullTrace(start, end, kMaskPlayerSolidWater, nullptr, &trace);
			solid = trace.m_bStartSolid || trace.m_bAllSolid;
		}
		if (debug)
		{
			DebugDraw::Box(start, view->m_vHullMin, view->m_vHullMax, 0, 255, 0, 0, 10.0f);
			DebugDraw::Box(trace.m_vecEnd, view->m_vHullMin, view->m_vHullMax, 255, 255, 255, 0, 10.0f);
		}
		// A full fraction means that no ground was met down to 64 units below the exit, which is
		// accepted only if the vehicle allows leaving in mid-air.
		if (solid || (trace.m_flFraction >= 1.0f && !m_pDrivableVehicle->AllowsMidairExit(driver, role)))
		{
			if (debug)
				DebugDraw::Box(start, view->m_vHullMin, view->m_vHullMax, 255, 0, 0, 64, 10.0f);
			continue;
		}
		const Vector ground = start + (end - start) * trace.m_flFraction;
		CTraceResult sight;
		// The hull can fit behind a wall, so the eyes must also have a clear line to the spot. The
		// vehicle itself is ignored, since the eyes are inside it.
		UTIL_TraceLineIgnore(eye, ground, MASK_PLAYERSOLID, m_pVehicle, 0, &sight);
		if (sight.m_flFraction < 1.0f)
		{
			if (debug)
				DebugDraw::Line(eye, ground, 255, 0, 0, true, 10.0f);
			continue;
		}
		best = i;
		bestPoint = ground;
		bestCosine = cosine;
		bestIsEscape = anim.bEscapeExit;
	}
	if (best < 0)
	{
		*allBlocked = true;
		return -1;
	}
	if (debug)
	{
		DebugDraw::Cross(bestPoint, 16.0f, 0, 255, 0, true, 10.0f);
		DebugDraw::Box(bestPoint, view->m_vHullMin, view->m_vHullMax, 255, 255, 255, 0, 10.0f);
	}
	// Kept together with the index for FinishEntryExit, which runs later and moves the driver to
	// this point.
	m_vecCurrentExitEndPoint = bestPoint;
	*eyeEndPoint = bestPoint + view->m_vView;
	m_iCurrentExitAnim = best;
	return animating->FindSequenceByName(m_ExitAnimations[best].szAnimName);
}

bool CBaseServerVehicle::CheckExitSide(float yawOffset, float distance, Vector *point)
{
	if (!m_pVehicle)
		return false;
	QAngle angles = m_pVehicle->GetLocalAngles();
	angles.y += yawOffset;
	Vector right;
	AnglesToVectors(angles, nullptr, &right, nullptr);
	// Lifted 12 units so that the hull does not scrape along the floor during the sideways sweep.
	const Vector start = m_pVehicle->CurrentAbsOrigin() + Vector(0, 0, 12);
	*point = start - right * distance;
	CTraceResult trace;
	HullTrace(start, *point, MASK_PLAYERSOLID, m_pVehicle, &trace);
	return trace.m_flFraction >= 1.0f;
}

bool CBaseServerVehicle::FindExitPoint(int role, Vector *origin, QAngle *angles)
{
	CBaseAnimating *animating = VehicleAnimating();
	if (!m_pVehicle || !origin || !angles)
		return false;
	CTraceResult trace;
	if (animating)
	{
		Vector exitOrigin;
		QAngle exitAngles;
		if (AttachmentAt(animating, animating->FindAttachmentByName("vehicle_driver_exit"), exitOrigin, exitAngles))
		{
			HullTrace(exitOrigin + Vector(0, 0, 12), exitOrigin, MASK_PLAYERSOLID, m_pVehicle, &trace);
			// When the model has this attachment its answer is final: if the hull does not fit
			// there, the sides are not tried.
			if (trace.m_bStartSolid)
				return false;
			*origin = trace.m_vecEnd;
			*angles = exitAngles;
			return true;
		}
	}
	// Pairs of yaw offset and distance, tried in this order until a sweep is clear. These exits
	// set the origin only, so the caller's angles stay, in TryExit the player's own.
	static const float kSides[][2] = {{90.0f, 90.0f}, {-90.0f, 90.0f}, {0.0f, 100.0f}, {180.0f, 170.0f}};
	for (const auto &side : kSides)
	{
		Vector point;
		if (CheckExitSide(side[0], side[1], &point))
		{
			*origin = point;
			return true;
		}
	}
	Vector mins, maxs;
	m_pVehicle->CollisionProp()->SurroundingBoundsInWorld(&mins, &maxs);
	const Vector centre = (mins + maxs) * 0.5f;
	// The last resort is a place 50 units above the top of the vehicle's bounds. It is written to
	// origin whatever the result.
	const Vector top(centre.x, centre.y, maxs.z + 50.0f);
	HullTrace(centre, top, MASK_PLAYERSOLID, m_pVehicle, &trace);
	*origin = top;
	return !trace.m_bStartSolid;
}

void CBaseServerVehicle::FinishEntryExit(bool exitAnimOn, bool resetAnimation)
{
	// Needed for a vehicle restored during an exit: the saved index means nothing until the exit
	// list is filled again.
	ParseModelAnimations();
	CBaseAnimating *animating = VehicleAnimating();
	if (!animating || !m_pDrivableVehicle)
		return;
	if (exitAnimOn)
	{
		if (CBasePlayer *player = ToBasePlayer(Driver()))
		{
			Vector origin = animating->CurrentAbsOrigin();
			QAngle angles = animating->CurrentAbsAngles();
			// An index outside the list means that no exit was chosen, and the driver's eye
			// attachment is used, or the vehicle's own place if that gives nothing.
			if (m_iCurrentExitAnim < 0 || m_iCurrentExitAnim >= m_ExitAnimations.Count())
				animating->AttachmentOriginAnglesByName("vehicle_driver_eyes", origin, angles);
			else
			{
				Vector unused;
				// Only the angles come from the attachment; the position is the ground point found
				// by the search, which was checked for room.
				AttachmentAt(animating, m_ExitAnimations[m_iCurrentExitAnim].iAttachment, unused, angles);
				origin = m_vecCurrentExitEndPoint;
			}
			if ((g_debug_vehicleexit.GetInt() != 0))
				DebugDraw::Box(origin, Vector(-2, -2, -2), Vector(2, 2, 2), 255, 0, 0, 64, 10.0f);
			player->LeaveCurrentVehicle(origin, angles);
		}
	}
	if (resetAnimation)
	{
		const int idle = animating->SelectWeightedSequence(ACT_IDLE);
		if (idle >= 0)
		{
			animating->StoreCycle(0.0f);
			animating->ResetSequence(idle);
		}
	}
	// Both flags are cleared whichever animation ended, so one call serves entry and exit.
	m_pDrivableVehicle->SetEntryAnimating(false);
	m_pDrivableVehicle->SetExitAnimating(false, Vector(0, 0, 0));
}

// ---------------------------------------------------------------------------
// Sounds

void CBaseServerVehicle::PrecacheSounds()
{
	for (string_t sound : m_vehicleSounds.iszSound)
	{
		if (sound && sound[0])
			CBaseEntity::PrecacheScriptSound(sound);
	}
	for (const vehicle_crashsound_t &crash : m_vehicleSounds.crashSounds)
	{
		if (crash.iszCrashSound && crash.iszCrashSound[0])
			CBaseEntity::PrecacheScriptSound(crash.iszCrashSound);
	}
	for (string_t sound : m_vehicleSounds.iszStateSounds)
	{
		if (sound && sound[0])
			CBaseEntity::PrecacheScriptSound(sound);
	}
}

void CBaseServerVehicle::PlayVehicleSound(int sound)
{
	// The index is checked because it goes straight into the sound table; an unset or empty name
	// just plays nothing.
	if (sound < 0 || sound >= VS_NUM_SOUNDS || !m_pVehicle)
		return;
	string_t name = m_vehicleSounds.iszSound[sound];
	if (!name || !name[0])
		return;
	CPASAttenuationFilter filter(m_pVehicle, kSoundAttenuation);
	EmitSoundParams params;
	params.m_nChannel = CHAN_VOICE;
	params.m_pSoundName = name;
	params.m_flVolume = m_flVehicleVolume;
	params.m_SoundLevel = 75;
	params.m_nPitch = 100;
	CBaseEntity::EmitSound(filter, m_pVehicle->EntityIndex(), params);
	if (g_debug_vehiclesound.GetInt())
		Msg("Playing vehicle sound: %s\n", name);
}

void CBaseServerVehicle::StopVehicleSound(int sound)
{
	if (sound < 0 || sound >= VS_NUM_SOUNDS || !m_pVehicle)
		return;
	string_t name = m_vehicleSounds.iszSound[sound];
	// Stopped on the same channel that PlayVehicleSound uses, otherwise the sound would not be
	// found.
	if (name && name[0])
		CBaseEntity::StopSound(m_pVehicle->EntityIndex(), CHAN_VOICE, name);
}

void CBaseServerVehicle::StartSounds()
{
	SoundStartHook();
	// From SS_NONE the next state is SS_START_WATER or SS_START_IDLE, so the update below sees a
	// change and starts the sound.
	m_soundState = SS_NONE;
	vehicle_sound_params params = {};
	params.flFrameTime = gpGlobals->m_flFrameTime;
	params.bVehicleInWater = IsBodyInWater();
	UpdateSounds(params);
}

void CBaseServerVehicle::StartSoundsDisabled()
{
	m_soundState = SS_NONE;
	vehicle_sound_params params = {};
	params.flFrameTime = gpGlobals->m_flFrameTime;
	params.bVehicleInWater = IsBodyInWater();
	// The next state is asked for but not entered: the water sound may play once, while
	// m_soundState stays SS_NONE and no loop starts.
	if (NextSoundState(params) == SS_START_WATER)
		PlayOneShot(m_vehicleSounds.iszStateSounds[SS_START_WATER]);
}

void CBaseServerVehicle::StopLoops(float fadeTime)
{
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	for (CSoundPatch **patch : {&m_pStateSoundFade, &m_pStateSound})
	{
		if (*patch)
			controller.FadeOut(*patch, fadeTime, true);
		*patch = nullptr;
	}
}

void CBaseServerVehicle::StopSounds(float fadeTime)
{
	SoundStopHook();
	StopVehicleSound(VS_ENGINE2_START);
	StopVehicleSound(VS_ENGINE2_STOP);
	StopVehicleSound(VS_SKID_FRICTION_LOW);
	StopVehicleSound(VS_SKID_FRICTION_LOW);
	StopLoops(fadeTime);
}

void CBaseServerVehicle::UpdateSoundGear(const vehicle_sound_params &params)
{
	// Searched from the top, so the highest gear whose minimum lies below the heard speed wins.
	// With minimums 0, 0.3 and 0.6, a speed of 0.5 gives gear 1. If none lies below, the old gear
	// stays.
	for (int i = m_vehicleSounds.pGears.Count() - 1; i >= 0; --i)
	{
		if (m_vehicleSounds.pGears[i].flMinSpeed < m_flSpeedPercentage)
		{
			m_iSoundGear = i;
			break;
		}
	}
	// Reverse has no gears of its own, and GearState and ResumeState look at reverse only for gear
	// 0.
	if (params.bReverse)
		m_iSoundGear = 0;
}

// The order matters: the speed decides the gear, and both must be current before NextSoundState
// chooses.
void CBaseServerVehicle::UpdateSounds(const vehicle_sound_params &params)
{
	const int debug = g_debug_vehiclesound.GetInt();
	if (debug > 1)
	{
		Msg("Throttle: %s, Reverse: %s\n", params.bThrottleDown ? "on" : "off", params.bReverse ? "on" : "off");
		Msg("CurrentSpeed: %.3f  ", params.flCurrentSpeedFraction);
	}
	float speed = params.flCurrentSpeedFraction;
	// Only a rising speed is smoothed; a falling one is taken over at once. At 0.20 heard and 0.80
	// real, a factor of 0.5 and a frame of 0.1 s give 0.25. Without throttle the heard speed does
	// not rise at all.
	if (m_vehicleSounds.pGears.Count() && speed > m_flSpeedPercentage)
	{
		const int gear = std::clamp(static_cast<int>(m_iSoundGear), 0, m_vehicleSounds.pGears.Count() - 1);
		const float target = params.bThrottleDown ? speed : m_flSpeedPercentage;
		const float step = m_vehicleSounds.pGears[gear].flSpeedApproachFactor * params.flFrameTime;
		speed = target > m_flSpeedPercentage ? std::min(target, m_flSpeedPercentage + std::fabs(step))
											 : m_flSpeedPercentage;
	}
	// A NaN fraction counts as standing still.
	m_flSpeedPercentage = std::isfinite(speed) ? std::clamp(speed, 0.0f, 1.0f) : 0.0f;
	if (debug > 1)
		Msg("Sound Speed: %.3f\n", m_flSpeedPercentage);
	UpdateSoundGear(params);
	const int next = NextSoundState(params);
	// Sounds start on a change only, so a loop is not begun again on each update.
	if (next != m_soundState)
	{
		m_soundState = next;
		EnterSoundState(next);
	}
}

bool CBaseServerVehicle::StateElapsed() const
{
	// The state can come from a save and is used as an index, so it is brought into range first.
	const int state = std::clamp(static_cast<int>(m_soundState), 0, SS_NUM_STATES - 1);
	return gpGlobals->m_flCurTime - m_soundStateStartTime > m_vehicleSounds.minStateTime[state];
}

// Plays a crash sound when the speed fell sharply since the last check. It also stores the new
// speed, so it should run once per update and not as a mere question.
bool CBaseServerVehicle::CheckCrash(const vehicle_sound_params &params)
{
	if (params.bVehicleInWater)
		return false;
	const float last = std::fabs(m_lastSpeed);
	// Only a loss of speed counts. From 300 to 100 the drop is 200, which fits an entry asking for
	// more than 150 of drop and a last speed above 200; speeding up gives 0.
	const float drop = std::fabs(params.flWorldSpeed) < last ? std::fabs(m_lastSpeed - params.flWorldSpeed) : 0.0f;
	const CUtlVector<vehicle_crashsound_t> &crashes = m_vehicleSounds.crashSounds;
	int chosen = -1;
	// Entries with a gear limit go first, in list order, if the limit is not below the current
	// gear. If none fits, the second loop runs from the end of the list and looks at the speeds
	// alone.
	for (int i = 0; i < crashes.Count() && chosen < 0; ++i)
	{
		const vehicle_crashsound_t &crash = crashes[i];
		if (crash.gearLimit != 0 && crash.gearLimit >= m_iSoundGear && drop > crash.flMinDeltaSpeed &&
			last > crash.flMinSpeed)
			chosen = i;
	}
	for (int i = crashes.Count() - 1; i >= 0 && chosen < 0; --i)
	{
		if (drop > crashes[i].flMinDeltaSpeed && last > crashes[i].flMinSpeed)
			chosen = i;
	}
	if (chosen >= 0)
	{
		PlayOneShot(crashes[chosen].iszCrashSound);
		if (g_debug_vehiclesound.GetInt())
			Msg("Crashed!: speed %.2f, lastSpeed %.2f\n", params.flWorldSpeed, m_lastSpeed);
	}
	m_lastSpeed = params.flWorldSpeed;
	return chosen >= 0;
}

namespace
{
// Gears above 3 share SS_GEAR_4, so a model with more gears still gets a valid state.
int GearState(int gear, bool reverse)
{
	switch (gear)
	{
	case 0: return reverse ? SS_REVERSE : SS_GEAR_0;
	case 1: return SS_GEAR_1;
	case 2: return SS_GEAR_2;
	case 3: return SS_GEAR_3;
	default: return SS_GEAR_4;
	}
}

// The resume states are for coming back from a slowdown or turbo, or for leaving gear 4, so they
// can have other loops than a first run up through the gears.
int ResumeState(int gear, bool reverse)
{
	switch (gear)
	{
	case 0: return reverse ? SS_REVERSE : SS_GEAR_0_RESUME;
	case 1: return SS_GEAR_1_RESUME;
	case 2: return SS_GEAR_2_RESUME;
	case 3: return SS_GEAR_3_RESUME;
	default: return SS_GEAR_4_RESUME;
	}
}
} // namespace

// Decides in two stages. Leaving, water, turbo and crashes come first and do not wait; the
// ordinary changes follow, many of them held back until the state's minimum time is over.
int CBaseServerVehicle::NextSoundState(const vehicle_sound_params &params)
{
	const int state = m_soundState;
	// An engine that is off, or already shutting down, keeps its state, so the shutdown sound is
	// not played a second time.
	if (params.bExitVehicle)
		return state <= SS_SHUTDOWN_WATER && state >= SS_NONE ? state : SS_SHUTDOWN;

	const bool water = params.bVehicleInWater;
	switch (state)
	{
	case SS_SHUTDOWN_WATER:
	case SS_START_WATER:
		// Coming out of the water starts the engine again.
		if (!water)
			return SS_START_IDLE;
		break;
	case SS_IDLE:
		if (water)
			return SS_SHUTDOWN_WATER;
		break;
	case SS_TURBO:
		if (water)
			return SS_SHUTDOWN_WATER;
		if (CheckCrash(params))
			return SS_IDLE;
		break;
	default:
		if ((state >= SS_GEAR_0 && state <= SS_GEAR_4_RESUME) || state == SS_REVERSE)
		{
			if (water)
				return SS_SHUTDOWN_WATER;
			if (params.bTurbo)
				return SS_TURBO;
			if (CheckCrash(params))
				return SS_IDLE;
		}
		break;
	}

	const bool elapsed = StateElapsed();
	const bool throttle = params.bThrottleDown;
	const int gear = m_iSoundGear;
	switch (state)
	{
	case SS_NONE:
		return water ? SS_START_WATER : SS_START_IDLE;
	case SS_START_IDLE:
		return SS_IDLE;
	case SS_IDLE:
		if (elapsed && throttle)
			return params.bTurbo ? SS_TURBO : params.bReverse ? SS_REVERSE : SS_GEAR_0;
		return state;
	case SS_GEAR_0:
	case SS_GEAR_0_RESUME:
		if ((elapsed && !throttle) || params.bReverse)
			return SS_IDLE;
		// Gear 0 can go up only to gear 1, whatever the speed. If the gear is already 3, this
		// update gives SS_GEAR_1 and the next one SS_GEAR_3.
		return gear >= 1 ? SS_GEAR_1 : state;
	case SS_GEAR_1:
	case SS_GEAR_1_RESUME:
		if (elapsed && !throttle)
			return SS_SLOWDOWN;
		return gear == 1 ? state : GearState(gear, params.bReverse);
	case SS_GEAR_2:
	case SS_GEAR_2_RESUME:
	case SS_GEAR_3:
	case SS_GEAR_3_RESUME:
	{
		// Unlike gears 0 and 1, these shift only after their minimum time, so a speed close to a
		// limit does not switch the loops back and forth on each update.
		if (!elapsed)
			return state;
		if (!throttle)
			return SS_SLOWDOWN;
		const int own = state == SS_GEAR_2 || state == SS_GEAR_2_RESUME ? 2 : 3;
		return gear == own ? state : GearState(gear, params.bReverse);
	}
	case SS_GEAR_4:
	case SS_GEAR_4_RESUME:
		if (elapsed && !throttle)
			return SS_SLOWDOWN;
		return gear == 4 ? state : ResumeState(gear, params.bReverse);
	case SS_SLOWDOWN:
	case SS_SLOWDOWN_HIGHSPEED:
		// Throttle picks up at the current gear without waiting; otherwise the slowdown loop lasts
		// until the gear has come down to 0.
		if (throttle)
			return ResumeState(gear, params.bReverse);
		return gear == 0 ? SS_IDLE : state;
	case SS_TURBO:
		if (!elapsed || params.bTurbo)
			return state;
		return ResumeState(gear, params.bReverse);
	case SS_REVERSE:
		if (!elapsed || params.bReverse)
			return state;
		return SS_SLOWDOWN;
	default:
		// SS_SHUTDOWN, SS_SHUTDOWN_WATER, SS_START_WATER stay.
		return state;
	}
}

void CBaseServerVehicle::PlayOneShot(string_t sound)
{
	if (!sound || !sound[0] || !m_pVehicle)
		return;
	if (g_debug_vehiclesound.GetInt())
		Msg("Playing non-looping vehicle sound: %s\n", sound);
	CPASAttenuationFilter filter(m_pVehicle, kSoundAttenuation);
	CBaseEntity::EmitSound(filter, m_pVehicle->EntityIndex(), sound);
}

// Makes the sound the current loop and fades out the one before. An empty name still does the
// second part, so a state without a sound ends in silence.
void CBaseServerVehicle::PlayLoop(string_t sound)
{
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	CSoundPatch *patch = nullptr;
	if (sound && sound[0] && m_pVehicle)
	{
		CPASAttenuationFilter filter(m_pVehicle, kSoundAttenuation);
		patch = controller.CreatePatch(filter, m_pVehicle->EntityIndex(), CHAN_STATIC, sound, kSoundAttenuation);
	}
	string_t current = m_pStateSound ? controller.GetPatchWaveName(m_pStateSound) : nullptr;
	// The new patch is made first because the wave name is known only from a patch; the name
	// passed in may differ from it.
	if (patch && m_pStateSound && current && !strcasecmp(current, controller.GetPatchWaveName(patch)))
	{
		// The same loop goes on: keep its patch at full volume.
		controller.DestroyPatch(patch);
		controller.ChangeVolume(m_pStateSound, 1.0f, 0.0f);
		patch = m_pStateSound;
		// Cleared so that the code below does not take the kept patch for the old loop and fade it
		// out.
		m_pStateSound = nullptr;
	}
	else if (g_debug_vehiclesound.GetInt())
		Msg("Stop %s, start %s\n", current ? current : "NULL", sound && sound[0] ? sound : "NULL");

	// At most two patches exist, the current and the fading one. A loop still fading is cut off
	// here when the next change comes, since its pointer is about to be reused.
	if (m_pStateSoundFade)
		controller.DestroyPatch(m_pStateSoundFade);
	m_pStateSoundFade = m_pStateSound;
	if (m_pStateSoundFade)
		controller.FadeOut(m_pStateSoundFade, kLoopFade, false);
	m_pStateSound = patch;
	if (patch)
		controller.Play(patch, 1.0f, 100.0f);
}

void CBaseServerVehicle::EnterSoundState(int state)
{
	if (g_debug_vehiclesound.GetInt())
		Msg("Switched to state: %d (%s)\n", state, SoundStateName(state));
	switch (state)
	{
	case SS_SHUTDOWN:
	case SS_SHUTDOWN_WATER:
	case SS_START_WATER:
	{
		CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
		if (m_pStateSoundFade)
			controller.DestroyPatch(m_pStateSoundFade);
		// These states have no loop: the running one moves to the fading slot, the current slot is
		// emptied, and a single sound plays over the fade.
		m_pStateSoundFade = m_pStateSound;
		m_pStateSound = nullptr;
		if (m_pStateSoundFade)
			controller.FadeOut(m_pStateSoundFade, kLoopFade, false);
		PlayOneShot(m_vehicleSounds.iszStateSounds[state]);
		break;
	}
	case SS_SLOWDOWN:
	case SS_SLOWDOWN_HIGHSPEED:
		// The gear and not the state picks the sound: from gear 2 up the high-speed slowdown
		// plays, though m_soundState stays as chosen.
		PlayLoop(m_vehicleSounds.iszStateSounds[m_iSoundGear > 1 ? SS_SLOWDOWN_HIGHSPEED : SS_SLOWDOWN]);
		break;
	case SS_IDLE:
		// Forgets the speed from before the idle, so that CheckCrash does not measure a drop
		// against it when driving starts again; the magnitude of 1 leaves hardly any drop to find.
		m_lastSpeed = -1.0f;
		PlayLoop(m_vehicleSounds.iszStateSounds[state]);
		break;
	default:
		// Keeps SS_NONE and out-of-range values away from the sound table.
		if (state >= SS_START_IDLE && state < SS_NUM_STATES)
			PlayLoop(m_vehicleSounds.iszStateSounds[state]);
		break;
	}
	// StateElapsed counts the minimum time from here, also for states that play nothing.
	m_soundStateStartTime = gpGlobals->m_flCurTime;
}
