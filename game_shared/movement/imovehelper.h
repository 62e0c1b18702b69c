// IMoveHelper: what the player movement asks of the library it runs in. The
// movement never touches library-only services itself: it records the
// entities its hull touched (their touch handlers run after the step),
// plays movement sounds, asks for fall damage, sets the player's body
// animation and reads the physics surface table through this interface.
#pragma once

#include "engine/basehandle.h"
#include "game_shared/sound/soundvocabulary.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

struct CTraceResult;
class IPhysicsSurfaceProps;

// Body animations the movement asks for.
enum PLAYER_ANIM
{
	PLAYER_IDLE = 0,
	PLAYER_WALK = 1,
	PLAYER_JUMP = 2,
	PLAYER_SUPERJUMP = 3,
	PLAYER_DIE = 4,
	PLAYER_ATTACK1 = 5,
	PLAYER_IN_VEHICLE = 6,
};

class IMoveHelper
{
public:
	// The library's move helper (set by the library when it makes its own).
	static IMoveHelper *GetSingleton() { return s_pHelper; }

	// A name for console lines: the map name for the world or a handle that
	// resolves to nothing, else the entity's model name, else its class name.
	virtual const char *EntityName(CBaseHandle handle) = 0;
	virtual void ClearTouches() = 0;
	// Records the entity a trace hit, once per step; false when the trace
	// hit nothing, hit the player itself or the entity is already recorded.
	virtual bool RecordTouch(const CTraceResult &trace, const Vector &impactVelocity) = 0;
	// Runs the recorded touches after the step and empties the list.
	virtual void RunTouches() = 0;
	// Shows a formatted text (into 8192 bytes) on the numbered console line
	// of the engine the library runs on; nothing without an engine. Both
	// libraries' helpers do this alike (game_shared/movement/imovehelper.cpp).
	virtual void PrintLine(int line, const char *format, ...) __attribute__((format(printf, 3, 4)));
	virtual void PlaySoundScript(const Vector &origin, const char *soundName) = 0;
	virtual void PlaySample(const Vector &origin, int channel, const char *sample, float volume, int soundLevel,
		int flags, int pitch) = 0;
	virtual void PlayEvent() {}
	// A footstep of the player of the given entity index: the sound script's
	// wave at the origin on the body channel with the given volume, to the
	// players that do not play the step themselves.
	virtual void PlayStepSound(int entityIndex, const Vector &origin, const char *soundName, float volume) = 0;
	// Fall damage for the player; false when it died of it.
	virtual bool ApplyFallDamage() = 0;
	virtual void SetPlayerAnimation(PLAYER_ANIM animation) = 0;
	virtual IPhysicsSurfaceProps *SurfaceProperties() = 0;
	virtual bool IsWorld(CBaseHandle handle) = 0;
	virtual ~IMoveHelper() = default;

protected:
	static void SetSingleton(IMoveHelper *helper) { s_pHelper = helper; }

private:
	static inline IMoveHelper *s_pHelper = nullptr;
};

// PlaySample's emission in both libraries: the wave at the origin on the
// channel with the volume, sound level, flags and pitch as given (captions
// on).
EmitSoundParams MoveHelperSampleParams(const Vector &origin, int channel, const char *sample, float volume,
	int soundLevel, int flags, int pitch);
