// The weapon in a player's hand, compiled into both libraries: the
// per-frame steps the owner runs every command (attack, empty click, reload,
// idle), the ammunition questions, the weapon's sounds, the view-model
// animation and the script accessors. The client runs them for its predicted
// weapons; it names its own classes through its "sharedweapon.h".
#include "sharedweapon.h"

#include <cmath>

#include "game_shared/player/ammodef.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/bloodeffects.h"
#include "tier1/appsystems.h"

// Seconds between two empty clicks, and the delay of a click under water.
static const float kEmptySoundInterval = 0.5f;
static const float kUnderwaterClickDelay = 0.2f;
// Water level of a fully submerged player.
static const int kWaterLevelSubmerged = 3;
// Most shots one call counts: a stale attack time with a tiny interval owes
// more than any clip holds.
static const double kMostOwedShots = 1 << 30;

// The shots owed at now by an attack time and a fire interval; the attack
// time moves past now by that many intervals.
static int CountOwedShots(float &nextAttack, float now, float interval)
{
	// An attack time equal to now is already due; just a later one owes nothing and stays
	// unchanged.
	if (nextAttack > now)
		return 0;
	// One shot per handled press without an interval (and for an interval
	// that would never move the attack time forward).
	if (!(interval > 0.0f))
	{
		// The negated test also brings a NaN interval here. A zero interval leaves the attack time
		// where it was, so the weapon is due again at the next call.
		nextAttack += interval;
		return 1;
	}
	// Every interval already begun owes a shot: counted, not looped, so a
	// stale time with a tiny interval costs nothing.
	double owed = std::floor((static_cast<double>(now) - nextAttack) / interval) + 1.0;
	// An attack time of 10.0 with now at 10.25 and an interval of 0.1 gives floor(2.5) + 1 = 3
	// shots, and the attack time moves to about 10.3, the first step past now.
	if (owed < 1.0)
		owed = 1.0;
	// The sum is made in double and uses the full count, before the cap below, so even a very
	// stale time catches up in one step.
	nextAttack = static_cast<float>(nextAttack + owed * interval);
	// The cap comes before the cast because converting a double too large for an int is undefined.
	int shots = static_cast<int>(owed < kMostOwedShots ? owed : kMostOwedShots);
	// The float sum may land on or just before now: the loop this replaces
	// would take one more step there.
	for (int step = 0; step < 2 && nextAttack <= now; ++step)
	{
		// Two steps at most: an interval too small to change a float of this size would otherwise
		// loop forever.
		nextAttack += interval;
		++shots;
	}
	// This can exceed what the weapon holds; FirePrimary cuts it to the clip or the carried
	// rounds.
	return shots;
}

// ---------------------------------------------------------------------------
// Script accessors.

const char *CBaseCombatWeapon::GetViewModel(int) const { return WeaponScriptData().szViewModel; }
// These accessors keep no copy and read the script record at each call, so PrecacheAssets must
// have read the script before their answers mean anything.
const char *CBaseCombatWeapon::GetWorldModel() const { return WeaponScriptData().szWorldModel; }
const char *CBaseCombatWeapon::GetAnimPrefix() const { return WeaponScriptData().szAnimationPrefix; }
int CBaseCombatWeapon::GetClipSize() const { return WeaponScriptData().iMaxClip1; }
int CBaseCombatWeapon::GetClip2Size() const { return WeaponScriptData().iMaxClip2; }
int CBaseCombatWeapon::GetDefaultClip() const { return WeaponScriptData().iDefaultClip1; }
int CBaseCombatWeapon::GetDefaultClip2() const { return WeaponScriptData().iDefaultClip2; }
int CBaseCombatWeapon::GetWeight() const { return WeaponScriptData().iWeight; }
bool CBaseCombatWeapon::AllowsAutoSwitchTo() const { return WeaponScriptData().bAutoSwitchTo; }
bool CBaseCombatWeapon::AllowsAutoSwitchFrom() const { return WeaponScriptData().bAutoSwitchFrom; }
int CBaseCombatWeapon::GetItemFlags() const { return WeaponScriptData().iFlags; }
int CBaseCombatWeapon::GetBucket() const { return WeaponScriptData().iSlot; }
int CBaseCombatWeapon::GetBucketPosition() const { return WeaponScriptData().iPosition; }
const char *CBaseCombatWeapon::GetWeaponScriptName() { return GetClassname(); }
const char *CBaseCombatWeapon::GetPrintName() const { return WeaponScriptData().szPrintName; }
int CBaseCombatWeapon::GetRumbleEffect() const { return WeaponScriptData().iRumbleEffect; }
CHudTexture *CBaseCombatWeapon::GetIconSelected() const { return WeaponScriptData().iconActive; }
CHudTexture *CBaseCombatWeapon::GetIcon() const { return WeaponScriptData().iconInactive; }
CHudTexture *CBaseCombatWeapon::GetAmmoIcon() const { return WeaponScriptData().iconAmmo; }
CHudTexture *CBaseCombatWeapon::GetAmmo2Icon() const { return WeaponScriptData().iconAmmo2; }
CHudTexture *CBaseCombatWeapon::GetCrosshairIcon() const { return WeaponScriptData().iconCrosshair; }
CHudTexture *CBaseCombatWeapon::GetAutoAimIcon() const { return WeaponScriptData().iconAutoaim; }
CHudTexture *CBaseCombatWeapon::GetZoomedCrosshairIcon() const
{
	return WeaponScriptData().iconZoomedCrosshair;
}
CHudTexture *CBaseCombatWeapon::GetZoomedAutoAimIcon() const { return WeaponScriptData().iconZoomedAutoaim; }

const char *CBaseCombatWeapon::GetShootSound(int soundType) const
{
	// A type out of range gives an empty string, not null, so the sound methods can test name[0]
	// directly.
	if (soundType < 0 || soundType >= NUM_SHOOT_SOUND_TYPES)
		return "";
	return WeaponScriptData().aShootSounds[soundType];
}

const Vector &CBaseCombatWeapon::GetSpreadCone()
{
	// Static because the method returns a reference, which must outlive the call.
	static const Vector s_Cone(0.13053f, 0.13053f, 0.13053f);
	return s_Cone;
}

const WeaponProficiencyInfo_t *CBaseCombatWeapon::GetProficiencyTable()
{
	// Every level leaves the spread as the weapon gives it.
	static const WeaponProficiencyInfo_t s_Table[5] = {
		{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
	return s_Table;
}

// Maps a general activity to this weapon's own through its table. The first matching row wins.
// Without a match the activity comes back unchanged and *required is not written, so the caller
// must set it beforehand.
int CBaseCombatWeapon::TranslateActivity(int activity, bool *required)
{
	const acttable_t *table = GetActivityTable();
	const int count = GetActivityTableCount();
	for (int i = 0; table && i < count; ++i)
	{
		if (table[i].baseAct == activity)
		{
			if (required)
				*required = table[i].required;
			return table[i].weaponAct;
		}
	}
	return activity;
}

int CBaseCombatWeapon::GetRandomBurstLength()
{
	// Without a random stream the burst is the shortest allowed.
	return random_stream ? random_stream->RandomInt(GetMinBurstLength(), GetMaxBurstLength()) : GetMinBurstLength();
}

// ---------------------------------------------------------------------------
// Ammunition questions.

bool CBaseCombatWeapon::HasPrimaryAmmo()
{
	// Loaded rounds answer first, then the owner's reserve. The weapon's own m_iPrimaryAmmoCount
	// counts just while nobody holds it. AmmoCount gives 0 for type -1 and 999 for an unlimited
	// type, so both work here without a special case.
	if (UsesPrimaryClip() && m_iClip1 >= 1)
		return true;
	if (CBaseCombatCharacter *owner = OwnerCharacter())
		return owner->AmmoCount(m_iPrimaryAmmoType) >= 1;
	return m_iPrimaryAmmoCount >= 1;
}

bool CBaseCombatWeapon::HasSecondaryAmmo()
{
	// Unlike primary ammunition, an unowned weapon has no stored secondary count to fall back on,
	// so it answers false.
	if (UsesSecondaryClip() && m_iClip2 > 0)
		return true;
	if (CBaseCombatCharacter *owner = OwnerCharacter())
		return owner->AmmoCount(m_iSecondaryAmmoType) >= 1;
	return false;
}

bool CBaseCombatWeapon::HasAnyAmmo()
{
	// A weapon that uses no ammunition can't run out; answering false here would make
	// ReloadOrSwitchAway put it away as empty.
	if (m_iPrimaryAmmoType < 0 && m_iSecondaryAmmoType < 0)
		return true;
	return HasPrimaryAmmo() || HasSecondaryAmmo();
}

bool CBaseCombatWeapon::HasUsableAmmo()
{
	// ITEM_FLAG_SELECTONEMPTY makes an empty weapon count as usable. This test comes before the
	// owner test, so such weapons pass even without a player.
	if ((m_iPrimaryAmmoType == -1 && m_iSecondaryAmmoType == -1) || (GetItemFlags() & ITEM_FLAG_SELECTONEMPTY))
		return true;
	CBasePlayer *player = OwnerPlayer();
	if (!player)
		return false;
	return m_iClip1 >= 1 || player->AmmoCount(m_iPrimaryAmmoType) > 0 || m_iClip2 > 0 ||
		player->AmmoCount(m_iSecondaryAmmoType) > 0;
}

// ---------------------------------------------------------------------------
// The steps.

void CBaseCombatWeapon::ContinueActivityTransition()
{
	// StartViewModelActivity leaves m_Activity at ACT_TRANSITION while an in-between sequence
	// plays and stores the real goal in m_IdealActivity. Once that sequence has ended, the goal is
	// asked for again, which may start another in-between step or the goal itself.
	if (m_Activity == ACT_TRANSITION && (m_IdealActivity != ACT_TRANSITION || m_nSequence != m_nIdealSequence) &&
		ViewModelSequenceFinished())
		PlayViewModelActivity(m_IdealActivity);
}

void CBaseCombatWeapon::PreFrameUpdate()
{
	// This must stay ahead of the hint code, whose early return would stop transitions on the
	// server once the hint has been displayed.
	ContinueActivityTransition();
#ifdef GAME_DLL
	// The alternate-fire hint is the server's to offer.
	if (m_bHudHintDisplayed)
		return;
	const float now = gpGlobals->m_flCurTime;
	CBasePlayer *player = OwnerPlayer();
	if (now > m_flHudHintPollTime && player)
	{
		// Without movement input the next look is put off by a second. With input, the hint is
		// considered at each call until m_bHudHintDisplayed is set.
		if (!(player->MoveInputLength() > 0.0f))
			m_flHudHintPollTime = now + 1.0f;
		else if (ShouldShowAltFireHint())
			ShowAltFireHint();
	}
#endif
}

// Runs one command for the weapon. The order matters: reload progress comes first so that a reload
// ending now frees the trigger in the same command, and a secondary shot suppresses the primary
// one.
void CBaseCombatWeapon::PostFrameUpdate()
{
	CBasePlayer *player = OwnerPlayer();
	if (!player)
		return;
	const float now = gpGlobals->m_flCurTime;
	const int buttons = player->m_nButtons;

	// 1. How long the trigger has been held.
	m_fFireDuration = (buttons & IN_ATTACK) ? m_fFireDuration + gpGlobals->m_flFrameTime : 0.0f;

	// 2. Reload progress.
	if (UsesPrimaryClip())
		CheckReloadProgress();

	const bool submerged = player->m_nWaterLevel == kWaterLevelSubmerged;
	bool secondaryFired = false;

	// 3. Secondary attack first.
	if ((buttons & IN_ATTACK2) && m_flNextSecondaryAttack <= now)
	{
		// A secondary type of -1 needs no carried rounds, so it goes on to the later branches.
		// This empty case leaves secondaryFired false, and a primary attack may still follow in
		// the same command.
		if (m_iSecondaryAmmoType >= 0 && player->AmmoCount(m_iSecondaryAmmoType) <= 0)
		{
			if (m_flNextEmptySoundTime < now)
			{
				PlayWeaponSound(EMPTY);
				m_flNextEmptySoundTime = now + kEmptySoundInterval;
				// Holding the button on an empty secondary retries after half a second: a click at
				// 8.0 makes the next attempt due at 8.5.
				SetNextSecondaryAttack(now + kEmptySoundInterval);
			}
		}
		else if (submerged && !m_bAltFiresUnderwater)
		{
			PlayWeaponSound(EMPTY);
			SetNextPrimaryAttack(now + kUnderwaterClickDelay);
			return;
		}
		else
		{
			FireSecondary();
			// A secondary clip emptied by the shot gets one round from the reserve at once,
			// instead of waiting for a reload.
			if (UsesSecondaryClip() && m_iClip2 < 1)
			{
				player->RemoveAmmo(1, m_iSecondaryAmmoType);
				SetClip2(m_iClip2 + 1);
			}
			secondaryFired = true;
		}
	}

	// 4. Primary attack.
	if (!secondaryFired && (buttons & IN_ATTACK) && m_flNextPrimaryAttack <= now)
	{
		// Empty means the clip for a weapon with one, even when the reserve is full, since those
		// rounds need a reload first. Melee weapons skip the result in the next test.
		const bool empty = UsesPrimaryClip() ? m_iClip1 < 1 : player->AmmoCount(m_iPrimaryAmmoType) <= 0;
		if (!WeaponScriptData().m_bMeleeWeapon && empty)
		{
			OnFireWithEmptyClip();
		}
		else if (submerged && !m_bFiresUnderwater)
		{
			PlayWeaponSound(EMPTY);
			SetNextPrimaryAttack(now + kUnderwaterClickDelay);
			// Leaving here also skips the reload and idle steps for this command.
			return;
		}
		else
		{
			// A fresh press fires now, not the shots a late click missed.
			if ((player->m_afButtonPressed & IN_ATTACK) ||
				(player->m_afButtonReleased & IN_ATTACK2))
				SetNextPrimaryAttack(now);
			// FirePrimary counts its shots from m_flNextPrimaryAttack. With an interval of 0.25
			// and an attack time 2 seconds old it would owe 9 shots; after the reset to now it
			// owes 1. A held trigger keeps the old time, so shots that fell between two commands
			// are still fired.
			FirePrimary();
		}
	}

	// 5. Reload.
	if ((buttons & IN_RELOAD) && UsesPrimaryClip() && !m_bInReload)
	{
		StartReload();
		// The held time restarts even when StartReload refuses, for instance on a full clip.
		m_fFireDuration = 0.0f;
	}

	// 6. Idle.
	if (!(buttons & (IN_ATTACK | IN_ATTACK2 | IN_RELOAD)))
	{
		// With the buttons up, this is where an empty weapon reloads by itself or is switched
		// away. The idle animation must wait for both, or it would replace the reload animation.
		if (!ReloadOrSwitchAway() && !m_bInReload)
			IdleUpdate();
	}
}

void CBaseCombatWeapon::OnFireWithEmptyClip()
{
	// The first call on an empty clip clicks and sets m_bFireOnEmpty; a later call finds the flag
	// and tries to reload or switch instead.
	if (m_bFireOnEmpty)
	{
		ReloadOrSwitchAway();
		m_fFireDuration = 0.0f;
	}
	else if (m_flNextEmptySoundTime < gpGlobals->m_flCurTime)
	{
		PlayWeaponSound(EMPTY);
		m_flNextEmptySoundTime = gpGlobals->m_flCurTime + kEmptySoundInterval;
	}
	// ReloadOrSwitchAway has just cleared the flag, so it is set again here to keep a held trigger
	// trying. Letting go of the buttons reaches the idle step, which clears it, and the next press
	// starts with a click again.
	m_bFireOnEmpty = true;
}

bool CBaseCombatWeapon::ReloadOrSwitchAway()
{
	m_bFireOnEmpty = false;
	const float now = gpGlobals->m_flCurTime;
	// Both attack times must lie strictly before now, so the weapon neither reloads by itself nor
	// switches away during the delay after a shot.
	const bool attacksPast = m_flNextPrimaryAttack < now && m_flNextSecondaryAttack < now;
	if (!HasAnyAmmo() && attacksPast)
	{
		// False tells PostFrameUpdate that nothing was begun, so the weapon stays in hand and may
		// idle.
		if (GetItemFlags() & ITEM_FLAG_NOAUTOSWITCHEMPTY)
			return false;
#ifdef CLIENT_DLL
		// The client's rules choose for a player only (and never switch).
		CBasePlayer *owner = OwnerPlayer();
#else
		CBaseCombatCharacter *owner = OwnerCharacter();
#endif
		if (owner && g_pGameRules && g_pGameRules->EquipBestOtherWeapon(owner, this))
		{
			// The weapon just put away can't fire for 0.3 seconds, and true keeps its idle
			// animation from playing after the switch.
			SetNextPrimaryAttack(now + 0.3f);
			return true;
		}
		return false;
	}
	// The automatic reload wants a clip of exactly 0. A partly used clip waits for the reload
	// button.
	if (UsesPrimaryClip() && m_iClip1 == 0 && !(GetItemFlags() & ITEM_FLAG_NOAUTORELOAD) && attacksPast)
		return StartReload();
	return false;
}

void CBaseCombatWeapon::IdleUpdate()
{
	if (HasIdleTimeElapsed())
		PlayViewModelActivity(ACT_VM_IDLE);
}

bool CBaseCombatWeapon::StartReload()
{
	return BeginDefaultReload(GetClipSize(), GetClip2Size(), ACT_VM_RELOAD);
}

// Starts a reload without moving any rounds: it plays the animation and sets the times that
// CheckReloadProgress waits for. False means nothing to load, and then no state has changed.
bool CBaseCombatWeapon::BeginDefaultReload(int clipSize, int clip2Size, int activity)
{
	CBaseCombatCharacter *owner = OwnerCharacter();
	// Primary rounds must be in reserve even when just the secondary clip has room.
	if (!owner || owner->AmmoCount(m_iPrimaryAmmoType) <= 0)
		return false;

	int primaryRoom = 0;
	if (UsesPrimaryClip())
	{
		// The room is limited by the reserve: a clip of 30 holding 12 has room for 18, but with 10
		// rounds carried the result is 10. A full clip gives 0.
		primaryRoom = clipSize - m_iClip1;
		if (owner->AmmoCount(m_iPrimaryAmmoType) < primaryRoom)
			primaryRoom = owner->AmmoCount(m_iPrimaryAmmoType);
	}
	const bool wanted = primaryRoom != 0;
	if (UsesSecondaryClip())
	{
		int secondaryRoom = clip2Size - m_iClip2;
		if (owner->AmmoCount(m_iSecondaryAmmoType) < secondaryRoom)
			secondaryRoom = owner->AmmoCount(m_iSecondaryAmmoType);
		// The reload goes ahead if either clip can take a round.
		if (secondaryRoom == 0 && !wanted)
			return false;
	}
	else if (!wanted)
	{
		return false;
	}

#ifdef CLIENT_DLL
	PlayWeaponSound(RELOAD);
#endif
	PlayViewModelActivity(activity);
#ifdef CLIENT_DLL
	if (CBasePlayer *player = dynamic_cast<CBasePlayer *>(owner))
		player->SetPlayerAnimation(PLAYER_ANIM_RELOAD);
#else
	if (CBasePlayer *player = ToBasePlayer(owner))
		player->SetAnimation(PLAYER_ANIM_RELOAD);
#endif

	CModelCacheLock lock;
	// The duration is that of the current sequence, so the reload animation must have been started
	// above. A 1.5 second sequence begun at 20.0 ends at 21.5.
	const float end = gpGlobals->m_flCurTime + CurrentSequenceDuration();
	owner->m_flNextAttack = end;
	// This time also serves as the reload timer: CheckReloadProgress treats the reload as done
	// when m_flNextPrimaryAttack is reached. Moving it during a reload shifts the end of the
	// reload.
	SetNextPrimaryAttack(end);
	SetNextSecondaryAttack(end);
	m_bInReload = true;
	return true;
}

// Ends a reload whose time is up. A weapon that reloads singly gains one round per animation and
// starts over until the clip is full, the reserve is empty or an attack button interrupts; others
// fill the clip in one go.
void CBaseCombatWeapon::CheckReloadProgress()
{
	const float now = gpGlobals->m_flCurTime;
	if (m_bReloadsSingly)
	{
		CBasePlayer *player = OwnerPlayer();
		if (!player || !m_bInReload || m_flNextPrimaryAttack > now)
			return;
		// An attack button breaks off the reload once a round is loaded. With an empty clip the
		// reload goes on, as there is nothing to fire.
		if ((player->m_nButtons & (IN_ATTACK | IN_ATTACK2)) && m_iClip1 > 0)
		{
			m_bInReload = false;
			return;
		}
		if (player->AmmoCount(m_iPrimaryAmmoType) <= 0)
		{
			FinishReload();
			return;
		}
		if (m_iClip1 < GetClipSize())
		{
			// Both counts must change before StartReload, which reads them to decide on another
			// round. With a clip of 8 holding 7 and 4 carried, they become 8 and 3; StartReload
			// then refuses, m_bInReload stays set, and the next call reaches FinishReload below.
			SetClip1(m_iClip1 + 1);
			player->RemoveAmmo(1, m_iPrimaryAmmoType);
			StartReload();
			return;
		}
		// The clip is full here, so this loads no primary rounds and mainly clears m_bInReload.
		FinishReload();
		SetNextPrimaryAttack(now);
		SetNextSecondaryAttack(now);
		return;
	}

	if (m_bInReload && m_flNextPrimaryAttack <= now)
	{
		FinishReload();
		// Setting the time to now lets a held trigger fire in this same command and owe one shot.
		SetNextPrimaryAttack(now);
		SetNextSecondaryAttack(now);
		// FinishReload clears this flag just for weapons that reload singly, so the other kind
		// must clear it here.
		m_bInReload = false;
	}
}

void CBaseCombatWeapon::FinishReload()
{
	CBaseCombatCharacter *owner = OwnerCharacter();
	if (!owner)
		return;
	if (UsesPrimaryClip())
	{
		// A clip of 30 holding 12 with 10 carried takes 10, ending at 22 with none in reserve.
		// With an unlimited type AmmoCount gives 999, and RemoveAmmo takes nothing.
		int rounds = GetClipSize() - m_iClip1;
		if (owner->AmmoCount(m_iPrimaryAmmoType) < rounds)
			rounds = owner->AmmoCount(m_iPrimaryAmmoType);
		SetClip1(m_iClip1 + rounds);
		owner->RemoveAmmo(rounds, m_iPrimaryAmmoType);
	}
	if (UsesSecondaryClip())
	{
		// The reserve is read after the primary rounds were removed, so two clips sharing one
		// ammunition type can't load the same rounds twice.
		int rounds = GetClip2Size() - m_iClip2;
		if (owner->AmmoCount(m_iSecondaryAmmoType) < rounds)
			rounds = owner->AmmoCount(m_iSecondaryAmmoType);
		SetClip2(m_iClip2 + rounds);
		owner->RemoveAmmo(rounds, m_iSecondaryAmmoType);
	}
	if (m_bReloadsSingly)
		m_bInReload = false;
}

// Fires the shots owed since the last attack time as one volley, with a single sound, animation
// and view kick however many bullets it holds. The rounds are taken before the volley is fired.
void CBaseCombatWeapon::FirePrimary()
{
	if (UsesPrimaryClip() && m_iClip1 == 0)
	{
		StartReload();
		return;
	}
	CBasePlayer *player = OwnerPlayer();
	if (!player)
		return;

	PlayWeaponSound(SINGLE);
#ifdef CLIENT_DLL
	player->TriggerMuzzleFlash();
#else
	player->ShowMuzzleFlash();
#endif
	PlayViewModelActivity(GetPrimaryFireActivity());
#ifdef CLIENT_DLL
	player->SetPlayerAnimation(PLAYER_ANIM_ATTACK1);
#else
	player->SetAnimation(PLAYER_ANIM_ATTACK1);
#endif

	BulletVolleyInfo info;
#ifdef CLIENT_DLL
	info.m_vecSrc = player->GetEyePoint();
#else
	info.m_vecSrc = player->WeaponFirePosition();
#endif
	info.m_vecDirShooting = player->AutoAimDirection(1.0f);

	// CountOwedShots moves the time it is given, so it works on a copy and the result goes through
	// SetNextPrimaryAttack.
	float nextAttack = m_flNextPrimaryAttack;
	int shots = CountOwedShots(nextAttack, gpGlobals->m_flCurTime, GetFireInterval());
	SetNextPrimaryAttack(nextAttack);
	if (UsesPrimaryClip())
	{
		// Nine owed shots with 4 in the clip fire 4. The attack time has still moved past all
		// nine, so the missing shots are not owed later.
		if (shots > m_iClip1)
			shots = m_iClip1;
		SetClip1(m_iClip1 - shots);
	}
	else
	{
		const int carried = player->AmmoCount(m_iPrimaryAmmoType);
		if (shots > carried)
			shots = carried;
		player->RemoveAmmo(shots, m_iPrimaryAmmoType);
	}

	info.m_iShots = shots;
	info.m_iAmmoType = m_iPrimaryAmmoType;
	info.m_flDistance = 56755.84f;
	info.m_iTracerFreq = 2;
#ifdef CLIENT_DLL
	// The local player's active weapon gives the cone; this weapon's own
	// when the local player holds none.
	C_BaseCombatWeapon *active = GetLocalActiveWeapon();
	info.m_vecSpread = active ? active->GetSpreadCone() : GetSpreadCone();
#else
	info.m_vecSpread = player->WeaponSpreadCone(this);
#endif
	player->FireBulletVolley(info);

	// The suit says when the last round is gone.
	if (m_iClip1 == 0 && player->AmmoCount(m_iPrimaryAmmoType) <= 0)
		player->QueueSuitSentence("!HEV_AMO0", false, 0.0f);

	ApplyViewKick();
}

void CBaseCombatWeapon::EmitTracer(const Vector &start, const CTraceResult &trace, int tracerType)
{
	CBaseCombatCharacter *owner = OwnerCharacter();
	if (!owner)
	{
		// A weapon nobody carries leaves its tracers to the base class, without the limits on kind
		// below.
		BaseClass::EmitTracer(start, trace, tracerType);
		return;
	}
	// Only line (1) and beam (4) tracers are drawn from a carried weapon:
	// from the weapon's muzzle in a multiplayer game, else from the owner.
	if (tracerType != 1 && tracerType != 4)
		return;
	const bool multiplayer = g_pGameRules && g_pGameRules->IsMultiplayerGame();
	UTIL_MakeTracer(start, trace.m_vecEnd, multiplayer ? EntityIndex() : owner->EntityIndex(), multiplayer ? 0 : -1,
		0.0f, true, GetTracerEffectName());
}

// ---------------------------------------------------------------------------
// View-model animation.

bool CBaseCombatWeapon::StartViewModelActivity(int activity)
{
	CModelCacheLock lock;
	const int ideal = SelectWeightedSequence(activity);
	// A model without this activity changes nothing, and the caller learns it from the false
	// result.
	if (ideal == -1)
		return false;
	m_IdealActivity = activity;
	m_nIdealSequence = ideal;
	int direction = 1;
	// Asks the model for the sequence that leads from the current one towards the ideal one.
	// Getting the ideal sequence itself means no step in between is needed.
	int transition = TransitionSequence(StudioHeader(), m_nSequence, ideal, direction);
	if (direction < 0)
		transition = -1;
	// Drawing and hidden weapons go straight to the goal.
	if (activity != ACT_VM_DRAW && IsWeaponShown() && transition != ideal)
	{
		m_Activity = ACT_TRANSITION;
		AssignSequence(transition);
	}
	else
	{
		m_Activity = activity;
		AssignSequence(ideal);
	}
	// m_nSequence now holds the in-between or the final sequence, whichever was assigned above,
	// and the idle time below is measured from that same sequence.
	PlayViewModelSequence(m_nSequence);
	SetIdleTime(gpGlobals->m_flCurTime + CurrentSequenceDuration());
	return true;
}

void CBaseCombatWeapon::PlayViewModelSequence(int sequence)
{
	if (sequence < 0)
		return;
#ifdef CLIENT_DLL
	// Only predicted weapons drive the view model on the client.
	if (!IsPredictedWeapon())
		return;
#endif
	CBaseViewModel *viewModel = OwnerViewModel();
	if (!viewModel)
		return;
	// A sequence number has meaning just for its own model, so the weapon's model must be on the
	// view model before the sequence starts.
	ApplyViewModel();
	viewModel->StartSequence(sequence);
}

void CBaseCombatWeapon::ApplyViewModel()
{
	if (CBaseViewModel *viewModel = OwnerViewModel())
		viewModel->AssignWeaponModel(GetViewModel(m_nViewModelIndex), this);
}

float CBaseCombatWeapon::ViewModelSequenceDuration()
{
	CBaseViewModel *viewModel = OwnerViewModel();
	if (!viewModel)
		return 0.0f;
	// The view model must carry this weapon's model first, or the duration could be that of
	// another one.
	ApplyViewModel();
	return viewModel->CurrentSequenceDuration();
}

bool CBaseCombatWeapon::ViewModelSequenceFinished()
{
	// With no activity set there is nothing to wait for. For other activities a missing view model
	// counts as unfinished, so a transition waits until there is one.
	if (m_Activity == 0 || m_Activity == -1)
		return true;
	CBaseViewModel *viewModel = OwnerViewModel();
	return viewModel && viewModel->IsActivityDone();
}

// Sets the activity on the weapon's own animation state, bypassing transitions and the view model.
// If the model lacks the activity its idle sequence plays, yet m_Activity still records the one
// asked for.
void CBaseCombatWeapon::SelectViewModelActivity(int activity, float wantedDuration)
{
	int sequence = SelectWeightedSequence(activity);
	if (sequence == -1)
		sequence = SelectWeightedSequence(ACT_VM_IDLE);
	if (sequence == -1)
		return;
	AssignSequence(sequence);
	m_Activity = activity;
	m_flCycle = 0.0f;
	RefreshSequenceInfo();
	float rate = 1.0f;
	if (wantedDuration > 0.0f)
	{
		// A 2 second sequence wanted in 0.5 seconds plays at rate 4. Wanted in 0.1 it would need
		// 20, is held to 12 and takes about 0.17 seconds. A duration of zero or less keeps rate 1.
		rate = CurrentSequenceDuration() / wantedDuration;
		if (rate > 12.0f)
			rate = 12.0f;
	}
	m_flPlaybackRate = rate;
}

// ---------------------------------------------------------------------------
// Sounds.

namespace
{
// The sound script's entry of a shoot sound; false when it has none.
bool WeaponSoundParameters(const char *name, SoundScriptParams &params)
{
#ifdef CLIENT_DLL
	return soundemitterbase && soundemitterbase->GetParametersForSound(name, params, GENDER_NONE);
#else
	return CBaseEntity::LookupSoundParameters(name, params);
#endif
}

// Stops a shoot sound the entity plays.
void StopWeaponSoundOn(CBaseEntity *entity, const char *name, const SoundScriptParams &params)
{
#ifdef CLIENT_DLL
	(void)name;
	// The client stops by channel and wave name from the script entry, while the server stops by
	// the script name.
	if (enginesound)
		enginesound->StopSound(entity->EntityIndex(), params.m_nChannel, params.m_szSoundName);
#else
	(void)params;
	entity->StopSound(name);
#endif
}
} // namespace

void CBaseCombatWeapon::PlayWeaponSound(int soundType, float soundTime)
{
	const char *name = GetShootSound(soundType);
	if (!name[0])
		return;
	SoundScriptParams params;
	if (!WeaponSoundParameters(name, params))
		return;

	CBaseCombatCharacter *owner = OwnerCharacter();
	if (params.m_bPlayToOwnerOnly)
	{
		CBasePlayer *player = OwnerPlayer();
		// An owner-only sound has no listener without a player, so it is dropped instead of being
		// played to others.
		if (!player)
			return;
		CSingleUserRecipientFilter filter(player);
		if (IsPredictedWeapon())
			filter.ApplyPredictionRules();
		EmitSound(filter, player->EntityIndex(), name, nullptr, soundTime);
		return;
	}
	if (owner)
	{
		CPASAttenuationFilter filter(owner, params.m_nSoundLevel);
		if (IsPredictedWeapon())
			filter.ApplyPredictionRules();
		EmitSound(filter, owner->EntityIndex(), name, nullptr, soundTime);
#ifdef GAME_DLL
		// On the server an empty click is also entered in the game's sound list as a combat sound,
		// which characters that listen for sounds can notice.
		if (soundType == EMPTY)
			CSoundEnt::InsertSound(SOUND_COMBAT, owner->CurrentAbsOrigin(), 500, 0.2f, owner);
#endif
		return;
	}
	CPASAttenuationFilter filter(this, params.m_nSoundLevel);
	if (IsPredictedWeapon())
		filter.ApplyPredictionRules();
	EmitSound(filter, EntityIndex(), name, nullptr, soundTime);
}

void CBaseCombatWeapon::StopWeaponSoundType(int soundType)
{
	const char *name = GetShootSound(soundType);
	if (!name[0])
		return;
	SoundScriptParams params;
	const bool found = WeaponSoundParameters(name, params);
#ifdef CLIENT_DLL
	// The client stops the entry's wave: nothing without an entry.
	if (!found)
		return;
#endif
	// PlayWeaponSound plays from the owner if there is one, so the stop must go to the same
	// entity. Call this before the owner changes, or the sound is looked for on the wrong entity.
	CBaseCombatCharacter *owner = OwnerCharacter();
	if (owner)
	{
		StopWeaponSoundOn(owner, name, params);
		return;
	}
	// Without an owner, an owner-only sound was not started on the weapon, so there is nothing to
	// stop there.
	if (found && params.m_bPlayToOwnerOnly)
		return;
	StopWeaponSoundOn(this, name, params);
}

// The weapon's script, ammunition types, models and shoot sounds.
void CBaseCombatWeapon::PrecacheAssets()
{
	// Both types are reset first, so a failed script or an empty ammunition name leaves -1, which
	// the ammunition questions read as using none.
	m_iSecondaryAmmoType = -1;
	m_iPrimaryAmmoType = -1;

	// The script is read once per library; a weapon whose script failed
	// keeps the handle of its unparsed record and tries again next precache.
	if (!ReadWeaponScript(g_pFullFileSystem, GetClassname(), &m_hWeaponScript, GetWeaponScriptKey()))
	{
		Msg("Error reading weapon data file for: %s\n", GetClassname());
		return;
	}

	const FileWeaponInfo_t &info = WeaponScriptData();
	if (info.szAmmo1[0])
	{
		m_iPrimaryAmmoType = AmmoDefinitions()->FindAmmoIndex(info.szAmmo1);
		// An unknown name is reported but not fatal: the type stays -1 and the weapon loads on.
		if (m_iPrimaryAmmoType == -1)
			Msg("ERROR: Weapon (%s) using undefined primary ammo type (%s)\n", GetClassname(), info.szAmmo1);
	}
	if (info.szAmmo2[0])
	{
		m_iSecondaryAmmoType = AmmoDefinitions()->FindAmmoIndex(info.szAmmo2);
		if (m_iSecondaryAmmoType == -1)
			Msg("ERROR: Weapon (%s) using undefined secondary ammo type (%s)\n", GetClassname(), info.szAmmo2);
	}

	// The model names come from the script, so these lookups must follow a successful read.
	m_iViewModelIndex = WeaponModelIndex(GetViewModel(0));
	m_iWorldModelIndex = WeaponModelIndex(GetWorldModel());
	for (int i = 0; i < NUM_SHOOT_SOUND_TYPES; ++i)
	{
		if (info.aShootSounds[i][0])
			PrecacheScriptSound(info.aShootSounds[i]);
	}
#ifdef CLIENT_DLL
	// The HUD takes the script's icons.
	g_WeaponIcons.LoadWeaponIcons(m_hWeaponScript);
#endif
}
