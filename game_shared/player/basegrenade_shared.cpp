// The grenade's steps both libraries run alike: its thrower, its bounce
// sound and the detonation (a trace from just above the grenade to just
// below it, the explosion there and a screen shake, which only the server
// sends). The client names its own grenade through its "sharedweapon.h".
#include "sharedweapon.h"

#include "game_shared/util/screenfademessage.h"
#include "game_shared/util/traces.h"

#ifdef GAME_DLL
#endif

CBaseCombatCharacter *CBaseGrenade::ThrowerCharacter()
{
	if (CBaseEntity *thrower = Thrower())
	{
		if (CBaseCombatCharacter *character = thrower->AsCombatCharacter())
			return character;
	}
	CBaseEntity *owner = OwnerEntity();
	return owner ? owner->AsCombatCharacter() : nullptr;
}

void CBaseGrenade::PlayBounceSound()
{
#ifdef CLIENT_DLL
	CLocalPlayerFilter filter;
	EmitSound(filter, EntityIndex(), "ItemSoda.Bounce");
#else
	EmitSound("ItemSoda.Bounce");
#endif
}

void CBaseGrenade::Detonate()
{
	SetThinkContext(nullptr, 0.0f, nullptr);
	const Vector origin = CurrentAbsOrigin();
	CTraceResult trace;
	UTIL_TraceLineIgnore(origin + Vector(0, 0, 8), origin + Vector(0, 0, -24), GRENADE_DETONATE_MASK, this, 0,
		&trace);
	Explode(&trace, GRENADE_DAMAGE_BLAST);
#ifdef GAME_DLL
	// The shake is the server's to send: the client's request does nothing.
	if (ShakeAmplitude() != 0.0f)
		UTIL_ShakeScreens(CurrentAbsOrigin(), ShakeAmplitude(), 150.0f, 1.0f, ShakeRadius(), SHAKE_START, false);
#endif
}
