// The game's weapon base, compiled into both libraries; the client's view,
// aim and drawing operations are client/game/zyrweaponbase_view.cpp.
#include "game_shared/player/zyrweaponbase.h"

#include "engine/contents.h"
#include "engine/icollideable.h"
#include "engine/ienginetrace.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "game_shared/player/weaponinfo.h"
#include "sharedweapon.h"

// Gives a field's byte offset as the int that the network tables take.
#define ZYR_WEAPON_OFFSET(field) static_cast<int>(offsetof(CWeaponZYRBase, field))

#ifdef CLIENT_DLL
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
ReceiveProp s_WeaponZYRBaseProps[5];
ReceivePropTable s_WeaponZYRBaseTable;

struct WeaponZYRBaseTable
{
	// Runs during static initialization. The object is defined ahead of the class record below,
	// and objects in one source file are constructed in order, so the table is filled before the
	// record is built.
	WeaponZYRBaseTable()
	{
		ReceiveProp *p = s_WeaponZYRBaseProps;
		// This first entry stays outside the table: Setup is given p + 1 and a count of 4.
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[1], "baseclass", 0, 0, C_BaseCombatWeapon::GetReceiveTable());
		// The aimed flag is one byte: it stores 0 or 1.
		MakeReceivePropIntegerWithSetter<bool>(p[2], "bAimed", ZYR_WEAPON_OFFSET(bAimed));
		MakeReceivePropFloat(p[3], "m_fAccuracy", ZYR_WEAPON_OFFSET(m_fAccuracy), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropInteger(p[4], "m_iTeam2ViewModelIndex", ZYR_WEAPON_OFFSET(m_iTeam2ViewModelIndex), 4);
		s_WeaponZYRBaseTable.Setup(p + 1, 4, "DT_WeaponZYRBase");
	}
} s_WeaponZYRBaseTables;

// Registered under the server's class name, without the "C_", since both sides must agree on the
// network name.
CClientClassRecord s_WeaponZYRBaseClass("CWeaponZYRBase", CreateNetworkedEntityOf<C_WeaponZYRBase>, nullptr,
	&s_WeaponZYRBaseTable);
CClassMapRegistration<C_WeaponZYRBase> s_WeaponZYRBaseFactory("weapon_zyr_base", "C_WeaponZYRBase");
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_WeaponZYRBase, s_WeaponZYRBaseClass, s_WeaponZYRBaseTable)

// The idle time overrides the framework weapon's entry and is never
// compared; the second team's view model is a model index.
BEGIN_PREDICTION_DESC(C_WeaponZYRBase)
	DEFINE_PRED_FIELD(m_flTimeWeaponIdle, FIELD_FLOAT, FTYPEDESC_OVERRIDE | FTYPEDESC_NOERRORCHECK),
	DEFINE_PRED_FIELD(m_iTeam2ViewModelIndex, FIELD_INTEGER, FTYPEDESC_INSENDTABLE | FTYPEDESC_MODELINDEX),
END_PREDICTION_DESC()
#else
REGISTER_ENTITY_FACTORY(weapon_zyr_base, CWeaponZYRBase);

// Names here pair with the client's receive table above, so a renamed or added entry has to change
// on both sides.
BEGIN_SEND_TABLE(DT_WeaponZYRBase)
	MakeSendPropTable("baseclass", 0, &DT_BaseCombatWeapon),
	MakeSendPropInteger("bAimed", ZYR_WEAPON_OFFSET(bAimed), 1, 8),
	MakeSendPropFloat("m_fAccuracy", ZYR_WEAPON_OFFSET(m_fAccuracy), 4, 32, 0, 0.0f, SENDPROP_DEFAULT_HIGH_VALUE),
	MakeSendPropInteger("m_iTeam2ViewModelIndex", ZYR_WEAPON_OFFSET(m_iTeam2ViewModelIndex), 4, 11),
END_SEND_TABLE(DT_WeaponZYRBase)

IMPLEMENT_SERVER_CLASS_RECORD(CWeaponZYRBase, DT_WeaponZYRBase)
#endif

namespace
{
// Water or slime at a point, and slime alone.
const int kContentsWaterOrSlime = CONTENTS_WATER | CONTENTS_SLIME;
#ifndef CLIENT_DLL
const float kWaterSplashScale = 8.0f;
#endif
// Starting value for the nearest corner hit, far beyond a melee swing's reach, so the first hit
// found replaces it.
const float kMeleeHullNoHitDistance = 1000000.0f;
} // namespace

#ifdef CLIENT_DLL
C_WeaponZYRBase *ToZYRWeapon(C_BaseEntity *entity)
{
	// The cast gives null for a null entity and for one that is not a game weapon.
	return dynamic_cast<C_WeaponZYRBase *>(entity);
}
#else
CWeaponZYRBase *ToZYRWeapon(CBaseEntity *entity)
{
	return dynamic_cast<CWeaponZYRBase *>(entity);
}

CServerClassRecord *CWeaponZYRBase::GetNetworkClass()
{
	return &g_CWeaponZYRBase_ServerClass;
}
#endif

CWeaponZYRBase::CWeaponZYRBase()
{
	// A trigger reports touches without blocking movement.
	CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
#ifdef CLIENT_DLL
	SetPredictionEligible(true);
#endif
}

void CWeaponZYRBase::SpawnEntity()
{
	// Set ahead of the base spawn, so anything it runs already sees these ranges. A derived weapon
	// that wants other values must set them after calling this.
	m_fMinRange1 = 0.0f;
	m_fMinRange2 = 0.0f;
	m_fMaxRange1 = 64.0f;
	m_fMaxRange2 = 64.0f;
	BaseClass::SpawnEntity();
}

void CWeaponZYRBase::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	// The script's aim, field-of-view and offset values are copied into the weapon's own members,
	// so code can change them for one weapon and leave the script data alone.
	const FileWeaponInfo_t &data = WeaponScriptData();
	m_bDrawCrosshair = data.m_bDrawCrosshair;
	m_iAimType = data.m_iAimType;
	m_iScopeStyle = data.m_iScopeStyle;
	m_fVMFov = data.m_fVMFov;
#ifdef CLIENT_DLL
	m_flViewModelFov = data.m_fVMFov;
#endif
	m_fVMAimFov = data.m_fVMAimFov;
	m_fAimFov = data.m_fAimFOV;
	m_fVMOffsetUp = data.m_fVMOffsetUp;
	m_fVMOffsetForward = data.m_fVMOffsetForward;
	m_fVMOffsetRight = data.m_fVMOffsetRight;
	m_fVMAimOffsetUp = data.m_fVMAimOffsetUp;
	m_fVMAimOffsetForward = data.m_fVMAimOffsetForward;
	m_fVMAimOffsetRight = data.m_fVMAimOffsetRight;
	m_fVMAngleYaw = data.m_fVMAngleYaw;
	m_fVMAnglePitch = data.m_fVMAnglePitch;
	m_fVMAngleRoll = data.m_fVMAngleRoll;
	m_fVMAimAngleYaw = data.m_fVMAimAngleYaw;
	m_fVMAimAnglePitch = data.m_fVMAimAnglePitch;
	m_fVMAimAngleRoll = data.m_fVMAimAngleRoll;
	// Null when the script data is not the game's own type; the muzzle flash scale then keeps its
	// value.
	if (const CZYRWeaponInfo *gameData = ZyrWeaponData())
		m_flTPMuzzleFlashScale = gameData->m_flTPMuzzleFlashScale;
	// A script without a second-team view model names no model: there is
	// nothing to precache, and the index is the one an empty name gets.
	// The server precaches it; the client looks up the index the server
	// precached (-1 when the model information does not know it).
	const char *team2ViewModel = GetTeam2ViewModel();
	m_iTeam2ViewModelIndex = team2ViewModel[0] ? WeaponModelIndex(team2ViewModel) : -1;
}

// Chooses the view model by the owner's team at the time of the call, so a later team change shows
// only when this runs again.
void CWeaponZYRBase::ApplyViewModel()
{
	CBaseViewModel *viewModel = OwnerViewModel();
	if (!viewModel)
		return;
	CBaseCombatCharacter *owner = OwnerCharacter();
#ifdef CLIENT_DLL
	const int team = owner ? owner->GetTeamNumberValue() : 0;
#else
	const int team = owner ? owner->TeamNumber() : 0;
#endif
	// A weapon without an owner, or with one that is not a player, gets the ordinary model.
	const bool secondTeam = owner && owner->IsPlayerClass() && team == TEAM_DIZ;
	viewModel->AssignWeaponModel(secondTeam ? GetTeam2ViewModel(m_nViewModelIndex) : GetViewModel(m_nViewModelIndex),
		this);
}

void CWeaponZYRBase::PostFrameUpdate()
{
	CZYRPlayer *player = ZyrOwner();
	// Stops ahead of the base update, so an owner who may not use weapons gets no weapon
	// processing from this call.
	if (!player || !player->MayUseWeapons())
		return;
	BaseClass::PostFrameUpdate();
	// Sprinting or controlling an entity delays a pending strike but does not cancel it. One due
	// at 5.0 with the sprint ending at 5.4 lands at the first update after that.
	if (player->m_iSprint == 1 || player->HasControlledEntity())
		return;
	if (m_bMeleePending && m_flMeleeHitTime <= gpGlobals->m_flCurTime)
	{
		// Cleared before the attack, so a strike that MeleeAttack itself schedules is not wiped
		// out.
		m_bMeleePending = false;
		MeleeAttack();
	}
}

bool CWeaponZYRBase::PlayEmptySound()
{
	CPASAttenuationFilter filter(this, 0.8f);
	// Leaves out the player whose client predicts the sound and plays it there, who would
	// otherwise hear it twice.
	filter.ApplyPredictionRules();
	EmitSound(filter, EntityIndex(), "Default.ClipEmpty_Rifle");
	return false;
}

// The index is ignored: one script name serves every view model slot.
const char *CWeaponZYRBase::GetTeam2ViewModel(int)
{
	return WeaponScriptData().szTeam2ViewModel;
}

#ifdef CLIENT_DLL
void CWeaponZYRBase::CreateImpactEffect(CTraceResult &trace)
{
	// A swing that goes from dry into water counts as a splash and leaves no impact.
	if (!SplashWhereTraceEntersWater(trace.m_vecStart, trace.m_vecEnd))
		PlayImpactForTrace(trace, DMG_CLUB, nullptr);
}
#else
void CWeaponZYRBase::TriggerOwnerAnimEvent()
{
	// 4 is the value of PLAYERANIMEVENT_RELOAD.
	if (CZYRPlayer *player = ZyrOwner())
		player->DoAnimationEvent(4);
}

void CWeaponZYRBase::CreateImpactEffect(CTraceResult &trace)
{
	if (!SplashWhereTraceEntersWater(trace.m_vecStart, trace.m_vecEnd))
		UTIL_ApplyImpactAtTrace(trace, DMG_CLUB);
}
#endif

bool CWeaponZYRBase::SplashWhereTraceEntersWater(const Vector &start, const Vector &end)
{
	// Only a line that starts dry and ends in water or slime counts. A swing begun under water is
	// refused here and gets its normal impact.
	if ((enginetrace->GetPointContents(start) & kContentsWaterOrSlime) ||
		!(enginetrace->GetPointContents(end) & kContentsWaterOrSlime))
		return false;
#ifndef CLIENT_DLL
	// The server shows where the line enters the water.
	CTraceResult trace;
	// The mask holds water and slime alone, so solid surfaces do not stop this trace before it
	// finds the liquid.
	UTIL_TraceLineIgnore(start, end, kContentsWaterOrSlime, m_hOwner.Get(), 0, &trace);
	if (trace.m_flFraction < 1.0f)
	{
		CEffectParams data;
		data.m_vOrigin = trace.m_vecEnd;
		data.m_vNormal = trace.m_Plane.normal;
		data.m_flScale = kWaterSplashScale;
		// Flag 1 marks slime, 0 plain water.
		data.m_fFlags = (trace.m_nContents & CONTENTS_SLIME) ? 1 : 0;
		DispatchEffectToClients("watersplash", data);
	}
#endif
	// The answer rests on the two end points alone, not on the trace above, so both libraries
	// decide by the same test.
	return true;
}

// Replaces the caller's trace with the hit found; when neither the middle line nor a corner hits,
// the trace is left as it came.
void FindMeleeHullHit(CTraceResult &trace, const Vector &mins, const Vector &maxs, CBaseEntity *ignore)
{
	const Vector start = trace.m_vecStart;
	// The search reaches twice as far as the trace passed in: a 32-unit swing is probed out to 64
	// units.
	const Vector hullEnd = start + (trace.m_vecEnd - start) * 2.0f;
	CTraceResult probe;
	UTIL_TraceLineIgnore(start, hullEnd, MASK_SHOT_HULL, ignore, 0, &probe);
	// A hit straight along the middle wins outright and saves the eight corner traces.
	if (probe.m_flFraction < 1.0f)
	{
		trace = probe;
		return;
	}

	// The corners of the box at the hull end, x from minimum to maximum,
	// within it y, within that z; the hit nearest the start wins.
	const Vector *bounds[2] = {&mins, &maxs};
	float best = kMeleeHullNoHitDistance;
	for (const Vector *x : bounds)
	{
		for (const Vector *y : bounds)
		{
			for (const Vector *z : bounds)
			{
				const Vector corner = hullEnd + Vector(x->x, y->y, z->z);
				UTIL_TraceLineIgnore(start, corner, MASK_SHOT_HULL, ignore, 0, &probe);
				if (probe.m_flFraction >= 1.0f)
					continue;
				// Lengths are compared, not fractions, because the corner lines differ in length:
				// 0.45 of an 80-unit line is 36 units, farther than 0.5 of a 60-unit line at 30.
				const float distance = (probe.m_vecEnd - start).Length();
				// On equal distances the corner tried first is kept.
				if (distance < best)
				{
					trace = probe;
					best = distance;
				}
			}
		}
	}
}

CZYRPlayer *CWeaponZYRBase::ZyrOwner() const
{
	return ToZYRPlayer(OwnerCharacter());
}

const CZYRWeaponInfo *CWeaponZYRBase::ZyrWeaponData() const
{
	return dynamic_cast<const CZYRWeaponInfo *>(&WeaponScriptData());
}

// Only schedules the strike; PostFrameUpdate delivers it once the game time reaches hitTime, an
// absolute time. There is one pending strike, so a second call before it lands moves its time.
void CWeaponZYRBase::StartMeleeStrike(float hitTime)
{
	m_bMeleePending = true;
	m_flMeleeHitTime = hitTime;
}

void CWeaponZYRBase::SetAimed(bool aimed)
{
	// An unchanged value is skipped, so the server does not mark the field as changed for nothing.
	if (bAimed != aimed)
	{
#ifndef CLIENT_DLL
		NoteNetworkVarChanged(&bAimed);
#endif
		bAimed = aimed;
	}
}
