// The temp entities' one registration list. For every kind, in this order:
// its network class record (which sorts itself into the list of network
// classes by name), its send table's builder, and, for a concrete kind, its
// singleton, which links itself at the head of the list of temp entities.
// Static objects of one file are constructed in the order they are
// defined, so this file alone fixes the list the tester walks and the world
// precaches: "World Decal" first, "Dust" last. Objects spread over several
// files would come up in whatever order the linker chose.
//
// A table may embed a base table built further down ("DT_TEExplosion"
// embeds "DT_TEParticleSystem"): it refers to it by address, and every
// table is complete before the engine reads the network classes.
//
// The game's player animation event and shotgun shot come after "World
// Decal", so that the shot heads the list.
#include "server/effects/effectdispatch.h"
#include "server/effects/tebeams.h"
#include "server/effects/tebubbles.h"
#include "server/effects/tedecals.h"
#include "server/effects/teimpacts.h"
#include "server/effects/teparticles.h"
#include "server/effects/tempentssystem.h"
#include "server/effects/tesprites.h"
#include "server/game/tefirebullets.h"
#include "server/game/teplayeranimevent.h"

// A network class and its table, without a singleton.
#define REGISTER_TEMP_ENTITY_CLASS(className, tableName)                      \
	CServerClassRecord g_##className##_ServerClass(#className, &tableName); \
	static CSendTableLoadBuilder s_##tableName##_Builder(tableName##_BuildSendTable);

// A network class, its table and the kind's singleton.
#define REGISTER_TEMP_ENTITY(className, tableName, singleton, name) \
	REGISTER_TEMP_ENTITY_CLASS(className, tableName)                  \
	className singleton(name);

REGISTER_TEMP_ENTITY(CTEDust, DT_TEDust, g_TEDust, "Dust")
REGISTER_TEMP_ENTITY(CTEBeamFollow, DT_TEBeamFollow, g_TEBeamFollow, "BeamFollow")
REGISTER_TEMP_ENTITY(CTEEffectDispatch, DT_TEEffectDispatch, g_TEEffectDispatch, "EffectDispatch")
REGISTER_TEMP_ENTITY_CLASS(CBaseTempEntity, DT_BaseTempEntity)

// The temp-entity system joins the prediction systems here, before the
// metal sparks.
CTempEntsSystem g_TempEntsSystem;

REGISTER_TEMP_ENTITY(CTEMetalSparks, DT_TEMetalSparks, g_TEMetalSparks, "Metal Sparks")
REGISTER_TEMP_ENTITY(CTEArmorRicochet, DT_TEArmorRicochet, g_TEArmorRicochet, "Armor Ricochet")
REGISTER_TEMP_ENTITY_CLASS(CTEBaseBeam, DT_BaseBeam)
REGISTER_TEMP_ENTITY(CTEBeamEntPoint, DT_TEBeamEntPoint, g_TEBeamEntPoint, "BeamEntPoint")
REGISTER_TEMP_ENTITY(CTEBeamEnts, DT_TEBeamEnts, g_TEBeamEnts, "BeamEnts")
REGISTER_TEMP_ENTITY(CTEBeamLaser, DT_TEBeamLaser, g_TEBeamLaser, "BeamLaser")
REGISTER_TEMP_ENTITY(CTEBeamPoints, DT_TEBeamPoints, g_TEBeamPoints, "BeamPoints")
REGISTER_TEMP_ENTITY(CTEBeamRing, DT_TEBeamRing, g_TEBeamRing, "BeamRing")
REGISTER_TEMP_ENTITY(CTEBeamRingPoint, DT_TEBeamRingPoint, g_TEBeamRingPoint, "BeamRingPoint")
REGISTER_TEMP_ENTITY(CTEBeamSpline, DT_TEBeamSpline, g_TEBeamSpline, "BeamSpline")
REGISTER_TEMP_ENTITY(CTEBloodSprite, DT_TEBloodSprite, g_TEBloodSprite, "Blood Sprite")
REGISTER_TEMP_ENTITY(CTEBloodStream, DT_TEBloodStream, g_TEBloodStream, "Blood Stream")
REGISTER_TEMP_ENTITY(CTEBreakModel, DT_TEBreakModel, g_TEBreakModel, "breakmodel")
REGISTER_TEMP_ENTITY(CTEBSPDecal, DT_TEBSPDecal, g_TEBSPDecal, "BSP Decal")
REGISTER_TEMP_ENTITY(CTEBubbles, DT_TEBubbles, g_TEBubbles, "Bubbles")
REGISTER_TEMP_ENTITY(CTEBubbleTrail, DT_TEBubbleTrail, g_TEBubbleTrail, "Bubble Trail")
REGISTER_TEMP_ENTITY(CTEDecal, DT_TEDecal, g_TEDecal, "Entity Decal")
REGISTER_TEMP_ENTITY(CTEDynamicLight, DT_TEDynamicLight, g_TEDynamicLight, "Dynamic Light")
REGISTER_TEMP_ENTITY(CTEEnergySplash, DT_TEEnergySplash, g_TEEnergySplash, "Energy Splash")
REGISTER_TEMP_ENTITY(CTEExplosion, DT_TEExplosion, g_TEExplosion, "Explosion")
REGISTER_TEMP_ENTITY(CTEFizz, DT_TEFizz, g_TEFizz, "Fizz")
REGISTER_TEMP_ENTITY(CTEFootprintDecal, DT_TEFootprintDecal, g_TEFootprintDecal, "Footprint Decal")
REGISTER_TEMP_ENTITY(CTEGaussExplosion, DT_TEGaussExplosion, g_TEGaussExplosion, "GaussExplosion")
REGISTER_TEMP_ENTITY(CTEShatterSurface, DT_TEShatterSurface, g_TEShatterSurface, "Surface Shatter")
REGISTER_TEMP_ENTITY(CTEGlowSprite, DT_TEGlowSprite, g_TEGlowSprite, "GlowSprite")
REGISTER_TEMP_ENTITY(CTEImpact, DT_TEImpact, g_TEImpact, "Impact")
REGISTER_TEMP_ENTITY(CTEKillPlayerAttachments, DT_TEKillPlayerAttachments, g_TEKillPlayerAttachments,
	"KillPlayerAttachments")
REGISTER_TEMP_ENTITY(CTELargeFunnel, DT_TELargeFunnel, g_TELargeFunnel, "Large Funnel")
REGISTER_TEMP_ENTITY(CTEMuzzleFlash, DT_TEMuzzleFlash, g_TEMuzzleFlash, "MuzzleFlash")
REGISTER_TEMP_ENTITY_CLASS(CTEParticleSystem, DT_TEParticleSystem)
REGISTER_TEMP_ENTITY(CTEPhysicsProp, DT_TEPhysicsProp, g_TEPhysicsProp, "physicsprop")
REGISTER_TEMP_ENTITY(CTEPlayerDecal, DT_TEPlayerDecal, g_TEPlayerDecal, "Player Decal")
REGISTER_TEMP_ENTITY(CTEProjectedDecal, DT_TEProjectedDecal, g_TEProjectedDecal, "Projected Decal")
REGISTER_TEMP_ENTITY(CTEShowLine, DT_TEShowLine, g_TEShowLine, "Show Line")
REGISTER_TEMP_ENTITY(CTESmoke, DT_TESmoke, g_TESmoke, "Smoke")
REGISTER_TEMP_ENTITY(CTESparks, DT_TESparks, g_TESparks, "Sparks")
REGISTER_TEMP_ENTITY(CTESprite, DT_TESprite, g_TESprite, "Sprite")
REGISTER_TEMP_ENTITY(CTESpriteSpray, DT_TESpriteSpray, g_TESpriteSpray, "Sprite Spray")
REGISTER_TEMP_ENTITY(CTEWorldDecal, DT_TEWorldDecal, g_TEWorldDecal, "World Decal")
REGISTER_TEMP_ENTITY(CTEPlayerAnimEvent, DT_TEPlayerAnimEvent, g_TEPlayerAnimEvent, "PlayerAnimEvent")
REGISTER_TEMP_ENTITY(CTEFireBullets, DT_TEFireBullets, g_TEFireBullets, "Shotgun Shot")
