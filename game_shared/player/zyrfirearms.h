// The game's guns: nineteen entity classes over CWeaponZyrBaseFirearm, each
// with its own classname, weapon identifier, network class ("CWeaponMX" with
// the table "DT_WeaponMX", which holds only its base class) and constants.
//
// The firearm base runs the frame step (accuracy, sprint lowering, trigger
// release, fire modes, reload, idle); each gun adds its shot, its view kick
// and its deploy and reload adjustments. The guns differ only in constants,
// so one family of routines (zyrfirearms.cpp) serves them all, driven by
// each class's ZyrFirearmTraits record. The shot, as CWeaponMX fires it:
//   1. nothing while either next-attack time lies ahead (the SMAC skips
//      this test);
//   2. nothing without a game-player owner, while it sits in a controlled
//      entity or sprints;
//   3. spread from the accuracy (larger is less accurate), by aimed state;
//   4. the owner's consecutive-shot counter counts the pull (a one-shot
//      trigger returns first when the counter is already above 0; a pistol
//      in fire mode 0 returns after counting when it is above 1);
//   5. an empty clip dry-fires;
//   6.-8. one round from the clip, the view-model activity, the owner's
//      attack animation;
//   9. FX_FireBullets from the owner's fire position (its eye, shifted by
//      its lean) along its eye angles plus its punch angle, mode 0, the low
//      8 bits of the command's random seed (the client predicts the same
//      seed), the spread and the tracer flag;
//   10.-14. accuracy + 0.8 up to the maximum, muzzle flash, view punch
//      reset and fire flash, next attacks after the script's "CycleTime",
//      idle after 2 s, the view kick.
//
// The view kick seeds the shared generator with the seed's low 8 bits and
// draws from the engine's stream ("VEngineRandom001", the same stream), so
// it repeats on the predicting client. Kicks that move the view angles are
// drawn and dropped on the server; the client turns its own view with them
// (the engine's view angles = the eye angles + the kick; the PZ's punch also
// turns the unaimed view back by the punch), on a command's first
// prediction only: a command predicted again must not turn the view again.
//
// The client's guns ("C_" + the name) predict the same shot with tracer 0
// (other clients draw the tracer the server announces), their third-person
// muzzle flash and the last shot's time; the Dodoz does not idle while
// aimed.
//
// The SMAC's reload does nothing and answers true: its clip is never
// refilled (kept as the game plays it).
#pragma once

#include "game_shared/player/zyrfirearmbase.h"

// View-model activities only the guns play.
#define ACT_VM_PULLBACK 173
#define ACT_VM_RECOIL1 201
#define ACT_VM_RECOIL2 202
#define ACT_VM_RELOAD_EMPTY 498

// How the trigger fires.
enum ZyrTrigger
{
	ZYR_TRIGGER_AUTOMATIC,
	ZYR_TRIGGER_SINGLE,  // one shot per pull
	ZYR_TRIGGER_PISTOL,  // one shot per pull in fire mode 0, automatic in mode 1
};

// The view-model activity of a shot.
enum ZyrShotActivity
{
	ZYR_SHOTACT_BY_SHOTS,  // 1st ACT_VM_PRIMARYATTACK, 2nd ACT_VM_RECOIL1, later ACT_VM_RECOIL2
	ZYR_SHOTACT_PRIMARY,   // ACT_VM_PRIMARYATTACK always
	ZYR_SHOTACT_RECOIL2,   // ACT_VM_RECOIL2 always
	ZYR_SHOTACT_PISTOL,    // ACT_VM_PRIMARYATTACK; ACT_VM_DRYFIRE for the round that empties the clip
};

// Which flashes a shot shows (the view punch is reset either way).
enum ZyrShotFlash
{
	ZYR_FLASH_BOTH,
	ZYR_FLASH_NONE,
	ZYR_FLASH_MUZZLE_FIRE_UNAIMED,  // muzzle flash always, fire flash only when not aimed
};

// When a shot kicks the view.
enum ZyrKickWhen
{
	ZYR_KICK_ALWAYS,
	ZYR_KICK_AIMED,
	ZYR_KICK_NEVER,
};

enum ZyrReload
{
	ZYR_RELOAD_FIREARM,  // the firearm base's reload
	ZYR_RELOAD_NEVER,    // does nothing and answers true
	ZYR_RELOAD_MILSO,    // the default reload without the reloading mark (see the Milso)
};

// The constants of one gun; the defaults are the MX's family (the MX itself
// adds its tracer).
struct ZyrFirearmTraits
{
	int weaponId = 0;
	char glyph = 'j';       // GetBulletCharacter in fire mode 0
	char glyphMode1 = 'j';  // ... in fire mode 1
	int fireModes = 1;
	bool firesUnderwater = false;
	float initialAccuracy = 0.8f;
	float speedFactor = 0.725f;  // GetSpreadMax: the owner's maximum speed is multiplied by it
	// Spread = (accuracy + aimedAdd) * aimedScale + aimedOffset while aimed,
	// accuracy * scale + offset otherwise.
	float aimedAdd = 0.0f;
	float aimedScale = 0.02618f;
	float aimedOffset = 0.0f;
	float scale = 0.02615f;
	float offset = 0.0349f;
	ZyrTrigger trigger = ZYR_TRIGGER_AUTOMATIC;
	bool waitsForNextAttacks = true;  // step 1
	ZyrShotActivity activity = ZYR_SHOTACT_BY_SHOTS;
	bool tracer = false;
	ZyrShotFlash flash = ZYR_FLASH_BOTH;
	bool idleForSequence = false;  // idle after a shot: the sequence's duration instead of 2 s
	ZyrKickWhen kickWhen = ZYR_KICK_ALWAYS;
	bool kickMovesView = false;  // the kick turns the view angles (client only) instead of punching
	// Kick ranges in degrees, multiplied by the aimed or unaimed factor.
	float pitchLow = 0.25f, pitchHigh = 0.5f;
	float yawLow = -0.6f, yawHigh = 0.6f;
	float kickFactorAimed = 1.0f, kickFactorUnaimed = 1.0f;
	bool deployResetsShots = true;
	ZyrReload reload = ZYR_RELOAD_FIREARM;
	bool pistol = false;     // IsPistol; may always be dropped
	bool canAim = true;      // CanAim and AllowsAimZoom
	bool boltCycle = false;  // the SRS: a bolt pull after the trigger is released after a shot
	// Client only: the punch also turns the unaimed view back by itself (the
	// PZ); the gun does not idle while aimed (the Dodoz).
	bool punchTurnsViewUnaimed = false;
	bool idlesWhileAimed = true;
	// Client only: the fire flash's constants (the firearm base's unless
	// the gun changes them).
	ZyrFireFlash fireFlash = {};
};

// Declares one gun: its identity and the operations every gun overrides; the
// behaviour comes from its traits (zyrfirearms.cpp). The client's classes
// are "C_" + the name (C_WeaponMX); both libraries' classes declare the
// network class name (CWeaponMX).
#define ZYR_FIREARM_STRING(name) #name
#ifdef CLIENT_DLL
#define CWeaponAA13 C_WeaponAA13
#define CWeaponDodoz C_WeaponDodoz
#define CWeaponDodozScoped C_WeaponDodozScoped
#define CWeaponKyla C_WeaponKyla
#define CWeaponM41 C_WeaponM41
#define CWeaponM41L C_WeaponM41L
#define CWeaponMilso C_WeaponMilso
#define CWeaponMPN C_WeaponMPN
#define CWeaponMX C_WeaponMX
#define CWeaponMXSilenced C_WeaponMXSilenced
#define CWeaponPZ C_WeaponPZ
#define CWeaponSMAC C_WeaponSMAC
#define CWeaponSRM C_WeaponSRM
#define CWeaponSRM_S C_WeaponSRM_S
#define CWeaponSRS C_WeaponSRS
#define CWeaponTachi C_WeaponTachi
#define CWeaponRU68C C_WeaponRU68C
#define CWeaponRU68L C_WeaponRU68L
#define CWeaponRU68S C_WeaponRU68S
#define DECLARE_ZYR_FIREARM_NETWORK(gunClass)                                                  \
	const char *GetNetworkClassName() override { return ZYR_FIREARM_STRING(gunClass); }       \
	CClientClassRecord *GetNetworkClass() override;                                            \
	static ReceivePropTable *GetReceiveTable();                                                \
	DECLARE_PREDICTION_DESC()                                                                  \
	void IdleUpdate() override;                                                                \
	void ShowFireFlash() override;
#else
#define DECLARE_ZYR_FIREARM_NETWORK(gunClass)                                                  \
	const char *GetNetworkClassName() override { return ZYR_FIREARM_STRING(gunClass); }       \
	CServerClassRecord *GetNetworkClass() override;                                            \
	int NetworkClassDeclared() override { return 0; }
#endif
#define DECLARE_ZYR_FIREARM(gunClass)                                                      \
	class gunClass : public CWeaponZyrBaseFirearm                                          \
	{                                                                                      \
	public:                                                                                \
		typedef CWeaponZyrBaseFirearm BaseClass;                                           \
		gunClass();                                                                        \
		const char *GetDeclaredClassName() override { return #gunClass; }                 \
		DECLARE_ZYR_FIREARM_NETWORK(gunClass)                                              \
		bool TakeOut() override;                                                           \
		bool StartReload() override;                                                       \
		void FirePrimary() override;                                                       \
		void ApplyViewKick() override;                                                     \
		void PostFrameUpdate() override;                                                   \
		int GetWeaponId() override;                                                        \
		int GetBulletCharacter() override;                                                 \
		bool IsPistol() override;                                                          \
		bool CanAim() override;                                                            \
		bool AllowsAimZoom() override;                                                     \
		bool IsFullAuto() override;                                                        \
		static const ZyrFirearmTraits s_Traits;                                            \
                                                                                           \
	private:                                                                               \
		friend struct ZyrFirearmFamily;                                                    \
	};

DECLARE_ZYR_FIREARM(CWeaponAA13)
DECLARE_ZYR_FIREARM(CWeaponDodoz)
DECLARE_ZYR_FIREARM(CWeaponDodozScoped)
DECLARE_ZYR_FIREARM(CWeaponKyla)
DECLARE_ZYR_FIREARM(CWeaponM41)
DECLARE_ZYR_FIREARM(CWeaponM41L)
DECLARE_ZYR_FIREARM(CWeaponMilso)
DECLARE_ZYR_FIREARM(CWeaponMPN)
DECLARE_ZYR_FIREARM(CWeaponMX)
DECLARE_ZYR_FIREARM(CWeaponMXSilenced)
DECLARE_ZYR_FIREARM(CWeaponPZ)
DECLARE_ZYR_FIREARM(CWeaponSMAC)
DECLARE_ZYR_FIREARM(CWeaponSRM)
DECLARE_ZYR_FIREARM(CWeaponSRM_S)
DECLARE_ZYR_FIREARM(CWeaponSRS)
DECLARE_ZYR_FIREARM(CWeaponTachi)
DECLARE_ZYR_FIREARM(CWeaponRU68C)
DECLARE_ZYR_FIREARM(CWeaponRU68L)
DECLARE_ZYR_FIREARM(CWeaponRU68S)

#ifdef CLIENT_DLL
// The client's precache of a weapon class by its classname at level load:
// a weapon of the class precaches its script, models and sounds.
void PrecacheWeaponClass(const char *classname);
#endif

// The command seed as a shot carries it: its low 8 bits.
int ShotSeed();

// The spread of a gun's next shot, from its accuracy and aimed state.
float ZyrFirearmSpread(const CWeaponZyrBaseFirearm &gun, const ZyrFirearmTraits &traits);
// Seeds the shared generator with the command seed's low 8 bits and draws a
// gun's view kick (pitch, yaw, roll 0) from the engine's stream; nothing is
// applied.
QAngle DrawZyrFirearmViewKick(const CWeaponZyrBaseFirearm &gun, const ZyrFirearmTraits &traits);
