// Break pieces: what a broken entity leaves behind. The same source serves
// both libraries: the server's pieces are "prop_physics" entities, the
// client's are client-side physics props (C_PhysPropClientside).
//
// A model's break list is the "break" blocks of its collision key text, one
// block per piece:
//     break { "model" "wood/board" "offset" "0 0 8" "fadetime" "10" "burst" "50" }
// Keys compare without case; unknown keys are ignored, and a value that is not
// a number reads as 0. A "model" or "ragdoll" value is made a model path
// (FixBreakModelName): "models/" in front when it is missing, ".mdl" behind
// when it is missing, cut to 511 characters.
//
// PropBreakableCreateAll spawns the pieces of a break within the limits of
// "props_break_max_pieces" (per break) and "props_break_max_pieces_perframe"
// (break-list pieces per frame); the server also keeps within the engine's
// entity limit and the active gib count, the client within
// "cl_phys_props_max" client props. In a game of more than one player slot a
// piece meant for the other library only ("multiplayer_break" "client" on
// the server, "server" on the client) is skipped, and one without the key
// only when the caller asks for such pieces. An entity whose model has no
// break list breaks into generic chunks of the prop-data chunk table instead.
//
// Parsed break lists are kept per collision text until the level ends, so a
// model's text is read once per level however often it breaks.
#pragma once

#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

#ifdef CLIENT_DLL
// The client's compilation names its entity class as the server's does.
class C_BaseEntity;
#define CBaseEntity C_BaseEntity
#else
class CBaseEntity;
#endif
class IPhysicsObject;
class KeyValues;

// Spawn flag of physics props: counted in the active gib count.
#define SF_PHYSPROP_IS_GIB 0x400000

// Collision groups of break pieces: pieces that fade are debris (1), the
// others collide as interactive objects (4). Client props that players push
// away are in the push-away group (17).
#define COLLISION_GROUP_INTERACTIVE 4
#define COLLISION_GROUP_PUSHAWAY 17

// One piece of a break list, with the values it has before its block is read.
struct BreakModelEntry
{
	Vector offset = Vector(0.0f, 0.0f, 0.0f); // in the source model's space
	char modelName[512] = {};
	char placementName[512] = {};             // bone or attachment of the source
	float fadeTime = 20.0f;                   // seconds; 0: never fades
	float fadeMinDist = 0.0f;
	float fadeMaxDist = 0.0f;
	float health = 1.0f;
	float burst = 0.0f;
	int collisionGroup = 0;
	bool isRagdoll = false;
	bool placementIsBone = false;
	bool motionDisabled = false;
	int mpBreakMode = 0;                      // 0 default, 1 server, 2 client
};

// What a breaking entity hands over.
struct BreakPieceParams
{
	Vector origin = Vector(0.0f, 0.0f, 0.0f);
	QAngle angles = QAngle(0.0f, 0.0f, 0.0f);
	Vector velocity = Vector(0.0f, 0.0f, 0.0f);
	Vector angularVelocity = Vector(0.0f, 0.0f, 0.0f);
	float impactEnergyScale = 0.0f;
	float defaultBurstScale = 0.0f;
	int defaultCollisionGroup = 0;
};

extern ConVar props_break_max_pieces;
extern ConVar props_break_max_pieces_perframe;
#ifndef CLIENT_DLL
extern ConVar breakable_multiplayer;
extern ConVar prop_active_gib_limit;
extern ConVar prop_active_gib_max_fade_time;
#endif

// The model path of a "model" value.
void FixBreakModelName(char *out, int outSize, const char *value);

// The break list of collision text (every "break" block, in text order).
void BuildBreakModelListFromText(CUtlVector<BreakModelEntry> &list, const char *keyText, float defaultBurstScale,
	int defaultCollisionGroup);
// The break list of a model; empty when it has no collision data or blocks.
void BuildBreakModelList(CUtlVector<BreakModelEntry> &list, int modelIndex, float defaultBurstScale,
	int defaultCollisionGroup);
// How many "break" blocks the model's collision data has (0 without any).
int CountBreakModels(int modelIndex);
// Forgets the parsed break lists (the collision texts go with the level).
void ClearBreakModelListCache();

#ifndef CLIENT_DLL
// False (nothing may spawn) when the pieces of this break would take the
// engine's entity count past 2047 less 64 spare slots.
bool BreakPiecesFitEdictLimit(int modelIndex, IPhysicsObject *object, const BreakPieceParams &params,
	CBaseEntity *source, int pieceLimit);
#endif

// Spawns the pieces of a break. pieceLimit -1 is no limit of the caller's.
void PropBreakableCreateAll(int modelIndex, IPhysicsObject *object, const BreakPieceParams &params,
	CBaseEntity *source, int pieceLimit, bool ignoreConsoleLimit, bool allowDefaultPieces = false);
void PropBreakableCreateAllAt(int modelIndex, IPhysicsObject *object, const Vector &origin, const QAngle &angles,
	const Vector &velocity, const Vector &angularVelocity, float impactEnergyScale, float defaultBurstScale,
	int defaultCollisionGroup, CBaseEntity *source, bool allowDefaultPieces = false);

#ifdef CLIENT_DLL
// One piece as a client-side physics prop; none when "cl_phys_props_max"
// props live ("Warning! Client physic props overflow *max %i).\n", a
// developer message), when it cannot be set up or gets no physics object.
// An owner that is itself a client prop hands on its effects, spawn flags
// (motion disabled cleared), damage scales and fade scale.
CBaseEntity *BreakModelCreateSingle(CBaseEntity *owner, BreakModelEntry &entry, const Vector &position,
	const QAngle &angles, const Vector &velocity, const Vector &angularVelocity, int skin,
	const BreakPieceParams &params);
#else
// One piece; none when the gib limit is reached or it gets no physics object.
CBaseEntity *CreateBreakPiece(CBaseEntity *owner, BreakModelEntry &entry, const Vector &position,
	const QAngle &angles, const Vector &velocity, const Vector &angularVelocity, int skin,
	const BreakPieceParams &params);
#endif

// Turns the columns of the rotation so that the piece's two longest axes lie
// along the source's two longest ones (quarter turns only).
void AlignPieceAxesToSource(const Vector &pieceSize, const Vector &sourceSize, Matrix3x4 &matrix);

#ifndef CLIENT_DLL
// The number of physics props alive with spawn flag SF_PHYSPROP_IS_GIB.
int ActiveGibCount();
void AddActiveGib();
void RemoveActiveGib();
#endif
// Tests: the per-frame piece counter starts again.
void ResetBreakPieceFrameCounter();
