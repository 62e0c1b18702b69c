// How entities move and what a player's movement state words hold, the same
// in both game libraries: move types and move collides of every entity, the
// player bits of the entity flag word, the player's physics flags and the
// observer modes.
#pragma once

enum MoveType_t
{
	MOVETYPE_NONE = 0,
	MOVETYPE_ISOMETRIC,
	MOVETYPE_WALK,
	MOVETYPE_STEP,
	MOVETYPE_FLY,
	MOVETYPE_FLYGRAVITY,
	MOVETYPE_VPHYSICS,
	MOVETYPE_PUSH,
	MOVETYPE_NOCLIP,
	MOVETYPE_LADDER,
	MOVETYPE_OBSERVER,
	MOVETYPE_CUSTOM,
};
enum MoveCollide_t
{
	MOVECOLLIDE_DEFAULT = 0,
	MOVECOLLIDE_FLY_BOUNCE,   // bounces off what it hits
	MOVECOLLIDE_FLY_CUSTOM,   // its own touch decides
	MOVECOLLIDE_FLY_SLIDE,    // slides along what it hits
};

// m_fFlags bits of players.
#define FL_DUCKING 0x00000002       // the ducked hull is in use
#define FL_WATERJUMP 0x00000004     // a jump out of water is under way
#define FL_ONTRAIN 0x00000008       // at a train's controls
#define FL_FROZEN 0x00000020        // input is ignored
#define FL_ATCONTROLS 0x00000040    // at some controls: no movement input

// m_afPhysicsFlags bits.
#define PFLAG_DIROVERRIDE 0x00000001  // directional use of a train
#define PFLAG_DUCKING 0x00000002
#define PFLAG_USING 0x00000004        // using an entity continuously
#define PFLAG_OBSERVER 0x00000008
#define PFLAG_VPHYSICS_MOTIONCONTROLLER 0x00000010  // moved by a physics motion controller

// Which of an entity's due thinks a simulation runs.
enum ThinkMethod_t
{
	THINK_RUN_ALL = 0,            // the main think, then every context
	THINK_RUN_MAIN_ONLY = 1,
	THINK_RUN_CONTEXTS_ONLY = 2,
};

// Observer modes.
enum
{
	OBS_MODE_NONE = 0,
	OBS_MODE_DEATHCAM = 1,
	OBS_MODE_FIXED = 2,
	OBS_MODE_IN_EYE = 3,
	OBS_MODE_CHASE = 4,
	OBS_MODE_ROAMING = 5,
};
