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
