/*
 * Runs a whole family of guns from one set of templates and one block of constants per gun. Each
 * gun's methods are one-line forwards, made by macros, to ZyrFirearmFamily, which reads the gun's
 * s_Traits. A shot turns the current accuracy into a spread, spends a round, fires, raises the
 * accuracy and kicks the view; the firearm base's frame step lowers the accuracy again and clears
 * the shot counter when the trigger is released. Client and server run the same steps with the
 * same seed, so a change to the order or number of random draws must reach both.
 */
#include "game_shared/player/zyrfirearms.h"

#include <cstdint>

#include "game_shared/entity/bullets.h"
#include "game_shared/player/firebullets.h"
#include "game_shared/player/weaponinfo.h"
#include "sharedzyrfirearms.h"
#include "game_shared/util/enginerandom.h"
#include "vstdlib/random.h"

#ifdef CLIENT_DLL
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

namespace
{
// What a shot adds to the accuracy value (capped at the gun's maximum).
const float kShotAccuracyCost = 0.8f;
// The accuracy a deploy and a started reload begin with.
const float kSettledAccuracy = 0.9f;
// Idle animation delay after a shot.
const float kShotIdleDelay = 2.0f;
// The SRS's bolt pull blocks both attacks this long.
const float kBoltCycleTime = 1.25f;

#ifdef CLIENT_DLL
// A kick that turns the view sets the engine's view angles; prediction runs
// a command again after each network update, and each run would turn the
// view once more, so only a command's first prediction turns it. The eye
// angles the kick starts from are the command's as the engine decoded them,
// 0 to 360: the engine's view angles keep the pitch within -89..89 by
// clamping, so a pitch of 359.6 (just above the horizon) would become 89
// (straight down). Each angle is brought into -180..180 first.
void TurnViewOnce(const QAngle &angles)
{
	// Outside prediction the turn is made on every call; only a repeated run of a predicted
	// command is skipped.
	if (prediction && prediction->IsPredicting() && !prediction->IsFirstPredictionOfCommand())
		return;
	// The argument is const, so a copy is wrapped. A pitch of 359.6 with a kick of -0.5 gives
	// 359.1, which becomes -0.9 and passes the engine's clamp unchanged.
	QAngle wrapped = angles;
	WrapAnglesOnce(wrapped);
	if (engine)
		engine->SetViewAngles(wrapped);
}
#endif

// Both counts are those after the shot: FirePrimary has already raised the shot counter and taken
// the round.
int ShotActivity(const ZyrFirearmTraits &traits, int shotsFired, int clipAfterShot)
{
	switch (traits.activity)
	{
	case ZYR_SHOTACT_PRIMARY:
		return ACT_VM_PRIMARYATTACK;
	case ZYR_SHOTACT_RECOIL2:
		return ACT_VM_RECOIL2;
	case ZYR_SHOTACT_PISTOL:
		// The shot that empties the clip plays the same activity as a dry trigger.
		return clipAfterShot == 0 ? ACT_VM_DRYFIRE : ACT_VM_PRIMARYATTACK;
	case ZYR_SHOTACT_BY_SHOTS:
	default:
		// A held trigger goes through the activities by count: shot 1 plays the primary attack,
		// shot 2 the first recoil, shot 3 and later the second.
		if (shotsFired <= 1)
			return ACT_VM_PRIMARYATTACK;
		return shotsFired == 2 ? ACT_VM_RECOIL1 : ACT_VM_RECOIL2;
	}
}
} // namespace

// The low 8 bits of the command's prediction seed, 0 to 255: 0x1234 gives 0x34, which is 52.
// Bullets and view kick both start from it, so client and server get the same shot for the same
// command.
int ShotSeed()
{
	return GetPredictionSeed() & 0xFF;
}

#ifdef CLIENT_DLL
// Precaching is a method of the entity, so one is created just for the call and released again. A
// classname that the class map cannot create is passed over silently.
void PrecacheWeaponClass(const char *classname)
{
	C_BaseEntity *weapon = GetClientClassMap()->CreateByMapName(classname);
	if (!weapon)
		return;
	weapon->PrecacheAssets();
	weapon->ReleaseObject();
}
#endif

float ZyrFirearmSpread(const CWeaponZyrBaseFirearm &gun, const ZyrFirearmTraits &traits)
{
	const float accuracy = gun.m_fAccuracy;
	if (gun.bAimed)
		return (accuracy + traits.aimedAdd) * traits.aimedScale + traits.aimedOffset;
	return accuracy * traits.scale + traits.offset;
}

QAngle DrawZyrFirearmViewKick(const CWeaponZyrBaseFirearm &gun, const ZyrFirearmTraits &traits)
{
	const float factor = gun.bAimed ? traits.kickFactorAimed : traits.kickFactorUnaimed;
	// Seeding again here makes the kick independent of how many numbers the bullets drew before
	// it. Pitch must be drawn before yaw on both sides, or the two values would swap their places
	// in the stream.
	RandomSeed(ShotSeed());
	QAngle kick;
	kick.x = EngineRandomFloat(traits.pitchLow * factor, traits.pitchHigh * factor);
	kick.y = EngineRandomFloat(traits.yawLow * factor, traits.yawHigh * factor);
	kick.z = 0.0f;
	return kick;
}

// The family's operations on one gun class. A friend of every gun, so that
// it reaches the firearm base's protected accuracy setter through the gun.
struct ZyrFirearmFamily
{
	// Runs inside the gun's constructor and writes the accuracy directly, without the change note
	// that SetAccuracy makes on the server. The initial accuracy lasts no longer than the first
	// TakeOut, which sets 0.9.
	template <class Gun>
	static void Construct(Gun &gun)
	{
		const ZyrFirearmTraits &traits = Gun::s_Traits;
		gun.m_iFireMode = 0;
		gun.m_iFireModeCount = traits.fireModes;
		gun.m_bFiresUnderwater = traits.firesUnderwater;
		gun.m_fAccuracy = traits.initialAccuracy;
		gun.m_flSpreadMax = traits.speedFactor;
	}

	template <class Gun>
	static bool TakeOut(Gun &gun)
	{
		// Close to the maximum of 1.0, so a gun just taken out shoots wide. With the owner at rest
		// on the ground, the frame step brings it to 0 in 0.9 / 1.2 = 0.75 s.
		gun.SetAccuracy(kSettledAccuracy);
		CZYRPlayer *player = gun.ZyrOwner();
		if (player && Gun::s_Traits.deployResetsShots)
			player->m_iShotsFired = 0;
		return gun.BaseClass::TakeOut();
	}

	template <class Gun>
	static bool StartReload(Gun &gun)
	{
		switch (Gun::s_Traits.reload)
		{
		case ZYR_RELOAD_NEVER:
			// Answers true without starting anything; clip, reserve and accuracy stay as they are.
			return true;
		case ZYR_RELOAD_MILSO:
			return StartMilsoReload(gun);
		case ZYR_RELOAD_FIREARM:
		default:
			// The base may refuse, for lack of reserve rounds for example, so the accuracy is
			// touched only once a reload has really begun.
			if (!gun.BaseClass::StartReload())
				return false;
			gun.SetAccuracy(kSettledAccuracy);
			return true;
		}
	}

	// The default reload without the controlled-entity test and without the
	// reloading mark (so the gun may be dropped while it reloads).
	template <class Gun>
	static bool StartMilsoReload(Gun &gun)
	{
		CZYRPlayer *player = gun.ZyrOwner();
		if (!player || player->m_iSprint == 1 || player->AmmoCount(gun.GetPrimaryAmmoType()) <= 0)
			return false;
		const int activity = gun.m_iClip1 > 0 ? ACT_VM_RELOAD : ACT_VM_RELOAD_EMPTY;
		// Nothing has been changed up to this point, so a refusal leaves gun and player as they
		// were.
		if (!gun.BeginDefaultReload(gun.GetClipSize(), gun.GetClip2Size(), activity))
			return false;
#ifdef CLIENT_DLL
		player->SetPlayerAnimation(PLAYER_ANIM_RELOAD);
#else
		player->SetAnimation(PLAYER_ANIM_RELOAD);
		gun.SetAimed(false);
		gun.TriggerOwnerAnimEvent();
#endif
		player->m_iShotsFired = 0;
		// The base's empty idle reloads on its second turn; clearing the mark makes that count
		// start over.
		gun.m_bEmptyIdleArmed = false;
		gun.SetAccuracy(kSettledAccuracy);
		return true;
	}

	// The order matters: the refusals come first, then the trigger count, the clip, the bullets,
	// and last the accuracy, punch and kick that shape the next shot.
	template <class Gun>
	static void FirePrimary(Gun &gun)
	{
		const ZyrFirearmTraits &traits = Gun::s_Traits;
		const float now = gpGlobals->m_flCurTime;
		// The secondary time is what keeps the cycle between clicks, since the base's frame step
		// pulls only the primary time back while the trigger is up. With a shot at 10.0, a cycle
		// of 0.5 and a release at 10.1, the primary time drops to 10.0 but the secondary stays at
		// 10.5, so a pull at 10.2 is refused.
		if (traits.waitsForNextAttacks && (gun.m_flNextPrimaryAttack > now || gun.m_flNextSecondaryAttack > now))
			return;
		CZYRPlayer *player = gun.ZyrOwner();
		if (!player || player->HasControlledEntity() || player->m_iSprint == 1)
			return;
		const CZYRWeaponInfo *data = gun.ZyrWeaponData();
		// Taken before the shot's own cost is added further down, so a shot widens the next one
		// and not itself.
		const float spread = ZyrFirearmSpread(gun, traits);

		// The trigger: a one-shot trigger fires once per pull, a pistol in
		// fire mode 0 counts the held trigger and fires only the first.
		if (traits.trigger == ZYR_TRIGGER_SINGLE && player->m_iShotsFired > 0)
			return;
		// The count the client predicts from is received: held at the
		// largest it can be.
		if (player->m_iShotsFired < INT32_MAX)
			++player->m_iShotsFired;
		// Held over three calls in mode 0, the counter reads 1, 2, 3 and only the first call gets
		// past this line. In mode 1 the held trigger goes on firing. The counter returns to 0 when
		// the base's frame step sees the release.
		if (traits.trigger == ZYR_TRIGGER_PISTOL && gun.m_iFireMode == 0 && player->m_iShotsFired > 1)
			return;

		if (gun.m_iClip1 <= 0)
		{
			// The pull is already counted, so a one-shot trigger that reaches this click does not
			// reach it again until the counter is cleared.
			gun.DryFire();
			return;
		}
		gun.SetClip1(gun.m_iClip1 - 1);
		// Must follow the counter and the clip change, because the activity is chosen from both
		// new values.
		gun.PlayViewModelActivity(ShotActivity(traits, player->m_iShotsFired, gun.m_iClip1));
#ifdef CLIENT_DLL
		player->SetPlayerAnimation(PLAYER_ANIM_ATTACK1);
		// The predicted shot draws no tracer (other clients draw the one the
		// server announces).
		const Vector source = player->GetEyePoint();
		const bool tracer = false;
#else
		player->SetAnimation(PLAYER_ANIM_ATTACK1);
		const Vector source = player->WeaponFirePosition();
		const bool tracer = traits.tracer;
#endif

		const QAngle &eye = player->GetEyeOrientation();
		const QAngle &punch = player->m_Local.m_vecPunchAngle;
		// A copy of the sums, since punch refers to the player's live value, which is reset below.
		// An eye pitch of 10 with a punch of -2 fires at 8.
		const QAngle aim(eye.x + punch.x, eye.y + punch.y, eye.z + punch.z);
		FX_FireBullets(player->EntityIndex(), source, aim, gun.GetWeaponId(), 0, ShotSeed(), spread, tracer);

		// With the maximum at 1.0, an accuracy of 0.1 rises to 0.9, and 0.6 stops at 1.0 instead
		// of 1.4. At rest on the ground, the 0.8 of one shot is recovered in about 0.67 s.
		float accuracy = gun.m_fAccuracy + kShotAccuracyCost;
		if (accuracy > gun.m_flAccuracyMax)
			accuracy = gun.m_flAccuracyMax;
		gun.SetAccuracy(accuracy);

		// ZYR_FLASH_NONE leaves out both the player's muzzle flash and the gun's fire flash.
		// ZYR_FLASH_MUZZLE_FIRE_UNAIMED keeps the first for every shot and the second only while
		// unaimed.
		if (traits.flash != ZYR_FLASH_NONE)
		{
#ifdef CLIENT_DLL
			player->TriggerMuzzleFlash();
#else
			player->ShowMuzzleFlash();
#endif
		}
		// Clears what earlier shots left, so the kick at the end does not pile up on it.
		player->ResetViewPunch(0.0f);
		if (traits.flash == ZYR_FLASH_BOTH || (traits.flash == ZYR_FLASH_MUZZLE_FIRE_UNAIMED && !gun.bAimed))
			gun.ShowFireFlash();

		gun.m_flSpreadBase = now;
#ifdef CLIENT_DLL
		gun.m_flLastShotTime = now;
#endif
		// Without weapon data the cycle is 0 and both attack times become now, which the test at
		// the top lets through.
		const float cycle = data ? data->m_flCycleTime : 0.0f;
		gun.SetNextPrimaryAttack(now + cycle);
		gun.SetNextSecondaryAttack(now + cycle);
		// Needs the shot's activity to be running already: the sequence length is read from the
		// view model, and the idle time that starting the activity set is replaced here.
		gun.SetIdleTime(now + (traits.idleForSequence ? gun.ViewModelSequenceDuration() : kShotIdleDelay));

		// Comes after the bullets have left, so the kick moves the aim of the following shot only.
		if (traits.kickWhen == ZYR_KICK_ALWAYS || (traits.kickWhen == ZYR_KICK_AIMED && gun.bAimed))
			gun.ApplyViewKick();
	}

	// Applies one drawn kick in one of two ways: as a punch on the player, on both sides, or as a
	// real turn of the view, which only the client carries out.
	template <class Gun>
	static void ApplyViewKick(Gun &gun)
	{
		CZYRPlayer *player = gun.ZyrOwner();
		if (!player)
			return;
		const ZyrFirearmTraits &traits = Gun::s_Traits;
		const QAngle kick = DrawZyrFirearmViewKick(gun, traits);
#ifdef CLIENT_DLL
		const QAngle &eye = player->GetEyeOrientation();
		if (traits.kickMovesView)
		{
			// The turn replaces the punch, and the roll is left alone.
			TurnViewOnce(QAngle(eye.x + kick.x, eye.y + kick.y, eye.z));
			return;
		}
		player->AddViewPunch(kick);
		// Besides the punch, the view itself turns by the same amount the other way: a pitch kick
		// of 0.5 turns it by -0.5.
		if (traits.punchTurnsViewUnaimed && !gun.bAimed)
			TurnViewOnce(QAngle(eye.x - kick.x, eye.y - kick.y, eye.z));
#else
		// A kick that turns the view belongs to the client's own aim; the
		// server has drawn it only to keep the stream in step.
		if (!traits.kickMovesView)
			player->AddViewPunch(kick);
#endif
	}

#ifdef CLIENT_DLL
	template <class Gun>
	static void IdleUpdate(Gun &gun)
	{
		// Skips the base's whole idle step while aimed, including the reload that step can start
		// on an empty clip.
		if (!Gun::s_Traits.idlesWhileAimed && gun.bAimed)
			return;
		gun.BaseClass::IdleUpdate();
	}
#endif

	template <class Gun>
	static void PostFrameUpdate(Gun &gun)
	{
		if (!Gun::s_Traits.boltCycle)
		{
			gun.BaseClass::PostFrameUpdate();
			return;
		}
		// The bolt is pulled once the trigger is released after a shot.
		CZYRPlayer *player = gun.ZyrOwner();
		// Read before the base's step, because that step is what clears the counter on a release.
		const bool fired = player && player->m_iShotsFired > 0;
		gun.BaseClass::PostFrameUpdate();
		// The bolt is due when the counter went from above 0 to 0 within the base's step, whatever
		// in that step cleared it. A missing player makes fired false, so the pointer is not
		// followed.
		if (!fired || player->m_iShotsFired != 0)
			return;
		const float now = gpGlobals->m_flCurTime;
		gun.PlayWeaponSound(SPECIAL1);
		gun.SetAimed(false);
		gun.PlayViewModelActivity(ACT_VM_PULLBACK);
		// Set after the base's step, which would otherwise overwrite the primary time. For a
		// release at 20.0 both become 21.25; later frames with the trigger up pull the primary
		// back again, and the secondary then holds the block, as FirePrimary tests both.
		gun.SetNextPrimaryAttack(now + kBoltCycleTime);
		gun.SetNextSecondaryAttack(now + kBoltCycleTime);
	}

	// Fire mode 1 has a character of its own; every other mode shares the general one.
	template <class Gun>
	static int BulletCharacter(const Gun &gun)
	{
		return gun.m_iFireMode == 1 ? Gun::s_Traits.glyphMode1 : Gun::s_Traits.glyph;
	}

	// The base answers false while a reload is marked, which keeps the gun from being dropped; a
	// pistol answers true even then.
	template <class Gun>
	static bool IsFullAuto(Gun &gun)
	{
		return Gun::s_Traits.pistol || gun.BaseClass::IsFullAuto();
	}
};

// One gun's registrations (network class with its table, entity factory,
// precache) and its operations, all handed to the family.
#define IMPLEMENT_ZYR_FIREARM_OPERATIONS(gunClass)                                                   \
	gunClass::gunClass() { ZyrFirearmFamily::Construct(*this); }                                     \
	bool gunClass::TakeOut() { return ZyrFirearmFamily::TakeOut(*this); }                            \
	bool gunClass::StartReload() { return ZyrFirearmFamily::StartReload(*this); }                    \
	void gunClass::FirePrimary() { ZyrFirearmFamily::FirePrimary(*this); }                           \
	void gunClass::ApplyViewKick() { ZyrFirearmFamily::ApplyViewKick(*this); }                       \
	void gunClass::PostFrameUpdate() { ZyrFirearmFamily::PostFrameUpdate(*this); }                   \
	int gunClass::GetWeaponId() { return s_Traits.weaponId; }                                        \
	int gunClass::GetBulletCharacter() { return ZyrFirearmFamily::BulletCharacter(*this); }          \
	bool gunClass::IsPistol() { return s_Traits.pistol; }                                            \
	bool gunClass::CanAim() { return s_Traits.canAim; }                                              \
	bool gunClass::AllowsAimZoom() { return s_Traits.canAim; }                                       \
	bool gunClass::IsFullAuto() { return ZyrFirearmFamily::IsFullAuto(*this); }
#ifdef CLIENT_DLL
// The client's table holds only the firearm base's ("baseclass"); nothing
// beyond the base's fields is predicted.
#define IMPLEMENT_ZYR_FIREARM(gunClass, tableName, classname)                                        \
	namespace                                                                                        \
	{                                                                                                \
	ReceiveProp s_##gunClass##Props[2];                                                              \
	ReceivePropTable s_##gunClass##Table;                                                            \
	struct gunClass##Table                                                                           \
	{                                                                                                \
		gunClass##Table()                                                                            \
		{                                                                                            \
			MakeReceivePropInteger(s_##gunClass##Props[0], "should_never_see_this", 0, 4);           \
			MakeReceivePropTable(s_##gunClass##Props[1], "baseclass", 0, 0,                          \
				C_WeaponZyrBaseFirearm::GetReceiveTable());                                          \
			s_##gunClass##Table.Setup(s_##gunClass##Props + 1, 1, #tableName);                       \
		}                                                                                            \
	} s_##gunClass##Tables;                                                                          \
	CClientClassRecord s_##gunClass##Class(#gunClass, CreateNetworkedEntityOf<gunClass>, nullptr,     \
		&s_##gunClass##Table);                                                                       \
	CClassMapRegistration<gunClass> s_##gunClass##Factory(#classname, ZYR_FIREARM_STRING(gunClass)); \
	CPrecacheRegistration s_##gunClass##Precache(PrecacheWeaponClass, #classname);                   \
	}                                                                                                \
	DEFINE_CLASS_RECORD_ACCESSORS(gunClass, s_##gunClass##Class, s_##gunClass##Table)                \
	BEGIN_PREDICTION_DESC(gunClass)                                                                  \
	END_PREDICTION_DESC()                                                                            \
	void gunClass::IdleUpdate() { ZyrFirearmFamily::IdleUpdate(*this); }                             \
	void gunClass::ShowFireFlash() { ShowFirearmFlash(s_Traits.fireFlash); }                         \
	IMPLEMENT_ZYR_FIREARM_OPERATIONS(gunClass)
#else
// The send table adds nothing to the firearm base's. The class record has to come before
// GetNetworkClass, which returns the global that it defines. The classname is passed as a bare
// word and turned into a string for the precache entry.
#define IMPLEMENT_ZYR_FIREARM(gunClass, tableName, classname)                                        \
	BEGIN_SEND_TABLE(tableName)                                                                      \
		MakeSendPropTable("baseclass", 0, &DT_WeaponZyrBaseFirearm),                                 \
	END_SEND_TABLE(tableName)                                                                        \
	IMPLEMENT_SERVER_CLASS_RECORD(gunClass, tableName)                                               \
	REGISTER_ENTITY_FACTORY(classname, gunClass);                                                    \
	static PrecacheRegistration s_##gunClass##Precache(PrecacheClassByName, #classname);             \
	CServerClassRecord *gunClass::GetNetworkClass() { return &g_##gunClass##_ServerClass; }          \
	IMPLEMENT_ZYR_FIREARM_OPERATIONS(gunClass)
#endif

// The family's constants, each gun by its differences from the MX's.
const ZyrFirearmTraits CWeaponAA13::s_Traits = {
	.weaponId = 25,
	.aimedScale = 0.04354f, .aimedOffset = 0.04362f, .scale = 0.04354f, .offset = 0.04362f,
	.fireFlash = {.rollStep = 72.0f, .scale = 0.35f},
};
// Unlike most of the family, it does not idle while aimed. Both pitch bounds are negative, so each
// kick goes upward.
const ZyrFirearmTraits CWeaponDodoz::s_Traits = {
	.weaponId = 16, .initialAccuracy = 0.6f, .speedFactor = 0.8f,
	.aimedScale = 0.01745f, .aimedOffset = 0.00873f, .scale = 0.03487f, .offset = 0.02618f,
	.activity = ZYR_SHOTACT_PRIMARY,
	.pitchLow = -0.5f, .pitchHigh = -0.25f,
	.idlesWhileAimed = false,
};
// Spread and kick are the Dodoz's, but it shows no flash. Its classname, "weapon_jittescoped",
// does not follow the class name, so a search for one will not find the other.
const ZyrFirearmTraits CWeaponDodozScoped::s_Traits = {
	.weaponId = 17, .initialAccuracy = 0.6f, .speedFactor = 0.8f,
	.aimedScale = 0.01745f, .aimedOffset = 0.00873f, .scale = 0.03487f, .offset = 0.02618f,
	.flash = ZYR_FLASH_NONE,
	.pitchLow = -0.5f, .pitchHigh = -0.25f,
};
// The factors multiply the ranges: aimed, the pitch kick lies between -4.5 and 0 and the yaw
// within 3 degrees either way; unaimed, -7.875 to 0 and 5.25 either way. All of it turns the view
// rather than punching it.
const ZyrFirearmTraits CWeaponKyla::s_Traits = {
	.weaponId = 24, .glyph = 'h', .firesUnderwater = true, .initialAccuracy = 0.7f, .speedFactor = 0.85f,
	.aimedAdd = 1.0f, .aimedScale = 0.01745f, .scale = 0.01743f, .offset = 0.04362f,
	.trigger = ZYR_TRIGGER_PISTOL, .activity = ZYR_SHOTACT_PISTOL, .idleForSequence = true,
	.kickMovesView = true, .pitchLow = -0.75f, .pitchHigh = 0.0f, .yawLow = -0.5f, .yawHigh = 0.5f,
	.kickFactorAimed = 6.0f, .kickFactorUnaimed = 10.5f,
	.pistol = true,
	.fireFlash = {.rollStep = 30.0f, .scale = 0.35f, .flashLife = 0.05f},
};
// One shot per pull, each with the second recoil activity whatever the count, and FirePrimary
// gives it no kick.
const ZyrFirearmTraits CWeaponM41::s_Traits = {
	.weaponId = 20, .glyph = 'h', .glyphMode1 = 'h', .initialAccuracy = 0.9f,
	.trigger = ZYR_TRIGGER_SINGLE, .activity = ZYR_SHOTACT_RECOIL2,
	.kickWhen = ZYR_KICK_NEVER, .kickMovesView = true, .pitchLow = -0.5f, .pitchHigh = 0.0f, .yawLow = -0.5f,
	.yawHigh = 0.5f, .kickFactorAimed = 1.5f, .kickFactorUnaimed = 1.0f,
	.deployResetsShots = false,
};
const ZyrFirearmTraits CWeaponM41L::s_Traits = {
	.weaponId = 21, .glyph = 'h', .glyphMode1 = 'h', .initialAccuracy = 0.9f,
	.aimedScale = 0.01745f,
	.trigger = ZYR_TRIGGER_SINGLE, .activity = ZYR_SHOTACT_RECOIL2, .flash = ZYR_FLASH_MUZZLE_FIRE_UNAIMED,
	.kickWhen = ZYR_KICK_AIMED, .kickMovesView = true, .pitchLow = -0.5f, .pitchHigh = 0.0f, .yawLow = -0.5f,
	.yawHigh = 0.5f, .kickFactorAimed = 1.5f, .kickFactorUnaimed = 1.0f,
	.deployResetsShots = false,
};
// The added 1.0 widens the aimed spread: accuracy 0.65 counts as 1.65, which gives 0.0288 before
// the offset. Its reload is the one in StartMilsoReload.
const ZyrFirearmTraits CWeaponMilso::s_Traits = {
	.weaponId = 10, .glyph = 'h', .firesUnderwater = true, .initialAccuracy = 0.65f, .speedFactor = 0.85f,
	.aimedAdd = 1.0f, .aimedScale = 0.01745f,
	.trigger = ZYR_TRIGGER_PISTOL, .activity = ZYR_SHOTACT_PISTOL,
	.reload = ZYR_RELOAD_MILSO, .pistol = true,
	.fireFlash = {.rollStep = 30.0f, .scale = 0.4f, .flashLife = 0.05f, .lightLife = 0.03f},
};
const ZyrFirearmTraits CWeaponMPN::s_Traits = {
	.weaponId = 14, .initialAccuracy = 0.6f, .speedFactor = 0.85f,
	.aimedScale = 0.02617f, .aimedOffset = 0.00873f,
	.kickMovesView = true, .pitchLow = -0.5f, .pitchHigh = -0.25f,
};
// The struct's defaults are this gun's values, so changing a default changes every gun that does
// not name the field, and the shotgun's kick too. Naming part of fireFlash leaves its other fields
// at the defaults of ZyrFireFlash, here a flash life of 0.08 s.
const ZyrFirearmTraits CWeaponMX::s_Traits = {
	.weaponId = 9,
	.tracer = true,
	.fireFlash = {.rollStep = 72.0f, .scale = 0.35f},
};
const ZyrFirearmTraits CWeaponMXSilenced::s_Traits = {
	.weaponId = 27,
	.flash = ZYR_FLASH_NONE,
	.fireFlash = {.rollStep = 72.0f, .scale = 0.35f},
};
// The one gun whose punch also turns the view the other way while unaimed. A roll step of 36
// degrees brings the flash round in ten shots, and its scale comes to 0.55 - 0.05 = 0.5.
const ZyrFirearmTraits CWeaponPZ::s_Traits = {
	.weaponId = 15, .initialAccuracy = 0.75f, .speedFactor = 0.675f,
	.aimedScale = 0.01309f, .aimedOffset = 0.00436f, .scale = 0.02617f, .offset = 0.01745f,
	.tracer = true,
	.pitchHigh = 0.75f,
	.punchTurnsViewUnaimed = true,
	.fireFlash = {.rollStep = 36.0f, .scale = 0.55f, .scaleDraw = -0.05f},
};
// FirePrimary does not test the attack times for this gun, so its pace is left to the caller.
// StartReload never refills it, and it cannot be aimed.
const ZyrFirearmTraits CWeaponSMAC::s_Traits = {
	.weaponId = 19, .initialAccuracy = 0.6f, .speedFactor = 0.8f,
	.aimedScale = 0.0349f, .scale = 0.03487f, .offset = 0.02618f,
	.waitsForNextAttacks = false,
	.pitchLow = -0.5f, .pitchHigh = -0.25f,
	.reload = ZYR_RELOAD_NEVER, .canAim = false,
};
const ZyrFirearmTraits CWeaponSRM::s_Traits = {
	.weaponId = 11, .initialAccuracy = 0.7f, .speedFactor = 0.85f,
	.aimedScale = 0.02617f, .aimedOffset = 0.00873f,
};
const ZyrFirearmTraits CWeaponSRM_S::s_Traits = {
	.weaponId = 12, .initialAccuracy = 0.75f, .speedFactor = 0.85f,
	.aimedScale = 0.02617f, .aimedOffset = 0.00873f,
	.flash = ZYR_FLASH_NONE,
};
// Accuracy weighs about six times as much unaimed as aimed (0.05226 against 0.00873). The bolt
// step in PostFrameUpdate also ends the aim after each shot, once the trigger is released.
const ZyrFirearmTraits CWeaponSRS::s_Traits = {
	.weaponId = 28, .glyph = 'h', .glyphMode1 = 'h', .firesUnderwater = true, .initialAccuracy = 0.9f,
	.aimedScale = 0.00873f, .scale = 0.05226f,
	.trigger = ZYR_TRIGGER_SINGLE, .activity = ZYR_SHOTACT_RECOIL2, .flash = ZYR_FLASH_MUZZLE_FIRE_UNAIMED,
	.kickMovesView = true, .pitchLow = -0.5f, .pitchHigh = 0.0f, .yawLow = -0.5f, .yawHigh = 0.5f,
	.kickFactorAimed = 1.5f, .kickFactorUnaimed = 1.0f,
	.boltCycle = true,
};
// With two fire modes the secondary attack switches between 0, one shot per pull, and 1, firing
// while the trigger is held. The bullet character changes with the mode.
const ZyrFirearmTraits CWeaponTachi::s_Traits = {
	.weaponId = 5, .glyph = 'h', .fireModes = 2, .firesUnderwater = true, .initialAccuracy = 0.7f,
	.speedFactor = 0.85f,
	.aimedScale = 0.02617f, .aimedOffset = 0.00873f, .scale = 0.01743f, .offset = 0.04362f,
	.trigger = ZYR_TRIGGER_PISTOL, .activity = ZYR_SHOTACT_PISTOL,
	.pistol = true,
	.fireFlash = {.rollStep = 30.0f, .scale = 0.35f, .flashLife = 0.05f},
};
const ZyrFirearmTraits CWeaponRU68C::s_Traits = {
	.weaponId = 7, .firesUnderwater = true, .initialAccuracy = 0.75f, .speedFactor = 0.8f,
};
// The same values as the M41L apart from the identifier; nothing ties the two together, so a
// change meant for both has to be made in both.
const ZyrFirearmTraits CWeaponRU68L::s_Traits = {
	.weaponId = 8, .glyph = 'h', .glyphMode1 = 'h', .initialAccuracy = 0.9f,
	.aimedScale = 0.01745f,
	.trigger = ZYR_TRIGGER_SINGLE, .activity = ZYR_SHOTACT_RECOIL2, .flash = ZYR_FLASH_MUZZLE_FIRE_UNAIMED,
	.kickWhen = ZYR_KICK_AIMED, .kickMovesView = true, .pitchLow = -0.5f, .pitchHigh = 0.0f, .yawLow = -0.5f,
	.yawHigh = 0.5f, .kickFactorAimed = 1.5f, .kickFactorUnaimed = 1.0f,
	.deployResetsShots = false,
};
// Both pitch bounds are positive, so this gun's kick pushes the view down, not up.
const ZyrFirearmTraits CWeaponRU68S::s_Traits = {
	.weaponId = 6, .firesUnderwater = true, .initialAccuracy = 0.8f, .speedFactor = 0.775f,
	.flash = ZYR_FLASH_NONE,
	.pitchLow = 0.15f, .pitchHigh = 0.25f, .yawLow = -0.4f, .yawHigh = 0.4f,
};

// A further gun needs its traits above and a line here. Table and class names must be the same in
// both libraries, because the client matches them to the server's by name.
IMPLEMENT_ZYR_FIREARM(CWeaponAA13, DT_WeaponAA13, weapon_aa13)
IMPLEMENT_ZYR_FIREARM(CWeaponDodoz, DT_WeaponDodoz, weapon_dodoz)
IMPLEMENT_ZYR_FIREARM(CWeaponDodozScoped, DT_WeaponDodozScoped, weapon_jittescoped)
IMPLEMENT_ZYR_FIREARM(CWeaponKyla, DT_WeaponKyla, weapon_kyla)
IMPLEMENT_ZYR_FIREARM(CWeaponM41, DT_WeaponM41, weapon_m41)
IMPLEMENT_ZYR_FIREARM(CWeaponM41L, DT_WeaponM41L, weapon_m41l)
IMPLEMENT_ZYR_FIREARM(CWeaponMilso, DT_WeaponMilso, weapon_milso)
IMPLEMENT_ZYR_FIREARM(CWeaponMPN, DT_WeaponMPN, weapon_mpn)
IMPLEMENT_ZYR_FIREARM(CWeaponMX, DT_WeaponMX, weapon_mx)
IMPLEMENT_ZYR_FIREARM(CWeaponMXSilenced, DT_WeaponMXSilenced, weapon_mx_silenced)
IMPLEMENT_ZYR_FIREARM(CWeaponPZ, DT_WeaponPZ, weapon_pz)
IMPLEMENT_ZYR_FIREARM(CWeaponSMAC, DT_WeaponSMAC, weapon_smac)
IMPLEMENT_ZYR_FIREARM(CWeaponSRM, DT_WeaponSRM, weapon_srm)
IMPLEMENT_ZYR_FIREARM(CWeaponSRM_S, DT_WeaponSRM_S, weapon_srm_s)
IMPLEMENT_ZYR_FIREARM(CWeaponSRS, DT_WeaponSRS, weapon_srs)
IMPLEMENT_ZYR_FIREARM(CWeaponTachi, DT_WeaponTachi, weapon_tachi)
IMPLEMENT_ZYR_FIREARM(CWeaponRU68C, DT_WeaponRU68C, weapon_ru68c)
IMPLEMENT_ZYR_FIREARM(CWeaponRU68L, DT_WeaponRU68L, weapon_ru68l)
IMPLEMENT_ZYR_FIREARM(CWeaponRU68S, DT_WeaponRU68S, weapon_ru68s)
