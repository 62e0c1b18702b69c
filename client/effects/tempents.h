// The temp-entity effects the animation events ask for: muzzle flashes at a
// point or on an attachment, and ejected shells. The temp-entity system is
// not built yet: each call is recorded (the newest 256) for the code and
// tests that follow what was asked for. Engine thread only.
#pragma once

#include <string>
#include <vector>

#include "tier1/vector.h"

class IRecipientFilter;
class C_BasePlayer;
class KeyValues;

struct RecordedTempEntity
{
	const char *m_pCall;   // "MuzzleFlashAt", "MuzzleFlashOnAttachment", "EjectShellCasing" or "EjectShell"
	Vector m_vecOrigin;    // MuzzleFlashAt, EjectShellCasing
	QAngle m_angAngles;    // MuzzleFlashAt, EjectShellCasing (the shell's)
	int m_nType;           // muzzle-flash type, or shell type
	int m_hEntity;         // the entity handle's value (muzzle flashes)
	int m_nAttachment;     // MuzzleFlashOnAttachment
	bool m_bFirstPerson;   // muzzle flashes
	int m_nFlags = 0;      // EjectShell: the effect's flags
};

class CTempEnts
{
public:
	void MuzzleFlashAt(const Vector &origin, const QAngle &angles, int type, int entityHandle, bool firstPerson);
	void MuzzleFlashOnAttachment(int type, int entityHandle, int attachment, bool firstPerson);
	void EjectShellCasing(const Vector &origin, const QAngle &angles, const QAngle &entityAngles, int shellType);
	// A shell of the type (0 pistol, 1 rifle, 2 shotgun) thrown from the
	// origin for the player (its entity handle is recorded); nothing while
	// prediction runs a command again.
	void EjectShell(const Vector &origin, const QAngle &angles, int flags, int shellType, C_BasePlayer *player);

	const std::vector<RecordedTempEntity> &Recorded() const { return m_Recorded; }
	void ClearRecorded() { m_Recorded.clear(); }

private:
	void Record(const RecordedTempEntity &call);
	std::vector<RecordedTempEntity> m_Recorded;
};

extern CTempEnts *tempents;

// "muzzleflash_light": muzzle flashes light their surroundings while not 0.
class ConVar;
extern ConVar muzzleflash_light;

// The temp-entity system's effects sent to players: bubbles in a box, a
// smoke sprite, a decal, and a temp entity made from a key-value message. The system
// is not built yet: each call is recorded (the newest 256) with the players
// the filter names. Engine thread only.
struct RecordedTempEntsCall
{
	std::string m_Call;           // "Bubbles", "Smoke", "Decal" or "TriggerTempEntity"
	std::vector<int> m_Recipients; // the filter's player indices
	float m_flDelay = 0.0f;
	Vector m_vecMins{0, 0, 0};    // bubbles: the box; smoke and decal: the origin
	Vector m_vecMaxs{0, 0, 0};    // decal: the start of the trace that placed it
	float m_flHeight = 0.0f;      // bubbles
	int m_nModelIndex = 0;
	int m_nCount = 0;             // bubbles
	float m_flSpeed = 0.0f;       // bubbles
	float m_flScale = 0.0f;       // smoke
	int m_nFrameRate = 0;         // smoke
	std::string m_Message;        // TriggerTempEntity: the message's name
	int m_nEntityIndex = 0;       // decal: the entity it goes on, its hit box and the decal's index
	int m_nHitbox = 0;
	int m_nDecalIndex = 0;
};

class C_TempEntsSystem
{
public:
	void Bubbles(IRecipientFilter &filter, float delay, const Vector &mins, const Vector &maxs, float height,
		int modelIndex, int count, float speed);
	void Smoke(IRecipientFilter &filter, float delay, const Vector &origin, int modelIndex, float scale,
		int frameRate);
	void TriggerTempEntity(KeyValues *message);
	void Decal(IRecipientFilter &filter, float delay, const Vector *origin, const Vector *start, int entityIndex,
		int hitbox, int decalIndex);

	const std::vector<RecordedTempEntsCall> &Recorded() const { return m_Recorded; }
	void ClearRecorded() { m_Recorded.clear(); }

private:
	void Record(RecordedTempEntsCall call, IRecipientFilter *filter);
	std::vector<RecordedTempEntsCall> m_Recorded;
};

extern C_TempEntsSystem *te;
