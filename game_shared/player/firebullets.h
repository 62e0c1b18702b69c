// One shot of a firearm, fired the same way by both game libraries.
//
// FX_FireBullets looks the weapon's script up through its identifier
// ("weapon_" + WeaponAliasOfId), then fires the script's "Bullets" bullets
// through CZYRPlayer::TraceBullet. Bullet i of the volley seeds the shared
// random generator with seed + 1 + i and draws its spread offsets from it
// (x = two uniform draws in -0.5 .. 0.5 added, then y the same: triangular
// on each axis, peak 0, range -1 .. 1), so the shooter's client predicts
// exactly the directions the server traces.
//
// The server's build sends the shot to every client that hears it but the
// shooter (SendFireBulletsTempEntity, before any check on the player, so a
// shot announces itself even when no bullet is traced), moves the other
// players back to where the shooter saw them for the volley, and traces
// without effects. The knife (identifier 26) only announces its attack.
//
// The client's build runs for the shooter's own predicted shots and for
// every shot another player's temp entity announces (C_TEFireBullets): it
// hands the shooter's animation state its fire event (1 in a mode other
// than 0, else 0; the knife too), plays the script's single-shot sound to the local player (not again while
// prediction repeats a command; the knife has none), then traces the bullets
// with their effects, grouping the volley's impact sounds. A shooter that is
// not a player on this client hears the sound but fires nothing.
//
// Bad input: an identifier without an alias or a weapon whose script is
// not loaded prints a developer message and fires nothing; a player index
// that is not a player sends the temp entity and fires nothing.
#pragma once

#include "tier1/vector.h"

// Bullet tracing constants.
#define BULLET_MAX_RANGE 8000.0f       // length of one segment
#define BULLET_MAX_SEGMENTS 11         // surfaces or objects one bullet crosses
#define BULLET_MAX_PROBE_DEPTH 12.0f   // deepest exit probe
#define BULLET_MIN_DAMAGE_FRACTION 0.25f
// Masks: segments and exit probes (solid, window, grate, moveable, monster,
// debris, hit boxes); the water check; the blood trace behind an exit.
#define MASK_BULLET_SEGMENT 0x4600400B
#define MASK_BULLET_WATER 0x46004033
#define MASK_BULLET_BLOOD 0x4003

// Fires one shot. seed is the low 8 bits of the command's random seed
// (0 .. 255); spread scales the offsets along the aim's right and up axes.
void FX_FireBullets(int playerIndex, const Vector &origin, const QAngle &angles, int weaponId, int mode, int seed,
	float spread, bool tracer);

// The penetration factor of a surface's game-material letter: how deep an
// exit probe reaches into it per unit of power, and how much power a unit
// of thickness costs (1 / factor).
float BulletPenetrationFactor(char materialLetter);
