// Looping sounds whose volume and pitch ramp over time. Game code makes a
// sound patch for such a sound and hands it to the one controller, which
// keeps the playing patches in a list, moves each patch's volume and pitch
// towards their targets every server frame (re-sending the sound with the
// change flags when a value moved) and runs a queue of timed commands
// (change volume, change pitch, stop, destroy), so that an envelope of
// several steps is scheduled in one call. Patches and their queued commands
// are saved with the entities that hold them (GetSoundPatchSaveRestoreOps).
//
// One source for both libraries: the server updates the patches just before
// it sends its clients their updates, the client once a frame; the client's
// clock is its globals' current time. On the client a patch made for entity
// index -1 names slot 0 with serial number 0 (not the world's own serial):
// such a patch plays only while that slot holds an entity of serial 0.
//
// Saved form of one patch pointer: a block holding whether there is a patch
// (an integer) and the patch's fields; for a patch, a block holding the
// number of its queued commands, then one block per command. A damaged
// count reads only the command blocks that are there. A destroy command read
// back stops its patch instead: the restored field holds the patch, and the
// field's owner frees it.
#pragma once

#include "engine/irecipientfilter.h"
#include "game_shared/save/datadesc.h"
#include "tier1/utlvector.h"

#ifdef CLIENT_DLL
class C_BaseEntity;
#else
class CBaseEntity;
#endif
class CSoundPatch;
struct EmitSoundParams;

// Commands of the queue.
enum soundcommands_t
{
	SOUNDCTRL_CHANGE_VOLUME = 0,
	SOUNDCTRL_CHANGE_PITCH = 1,
	SOUNDCTRL_STOP = 2,
	SOUNDCTRL_DESTROY = 3,
};

// One point of an envelope: amplitude and duration ranges; -1 in both
// members of a pair reuses the previous point's value.
struct EnvelopePoint
{
	float amplitudeMin, amplitudeMax;
	float durationMin, durationMax;
};

struct EnvelopeDescription
{
	const EnvelopePoint *pEnvelope;
	int nEnvCount;
};

// A recipient list kept by value: the recipients of a patch outlive the
// filter it was made from.
class CCopyRecipientFilter : public IRecipientFilter
{
public:
	enum
	{
		ACTIVE = 1,
		RELIABLE = 2,
		INIT = 4,
	};

	~CCopyRecipientFilter() override = default;
	bool SendsReliably() const override { return (m_Flags & RELIABLE) != 0; }
	bool IsInitialMessage() const override { return (m_Flags & INIT) != 0; }
	int RecipientCount() const override { return m_Recipients.Count(); }
	int RecipientAt(int slot) const override { return m_Recipients[slot]; }
	// The player's engine index joins the list; false when it has none or is
	// listed already.
#ifdef CLIENT_DLL
	bool AddRecipient(C_BaseEntity *player);
#else
	bool AddRecipient(CBaseEntity *player);
#endif
	// Active, the source's reliable and initial flags, and its non-negative
	// recipients in its order.
	void CopyFrom(const IRecipientFilter &source);
	bool IsActive() const { return (m_Flags & ACTIVE) != 0; }

	int m_Flags = 0;
	CUtlVector<int> m_Recipients;

	DECLARE_DATADESC_MAP()
};

// The controller's interface; CSoundEnvelopeController::Instance() answers
// the one implementation.
class CSoundEnvelopeController
{
public:
	virtual void ResetAll() = 0;
	virtual void UpdateAll() = 0;
	virtual void Play(CSoundPatch *patch, float volume, float pitch, float startTime = 0.0f) = 0;
	virtual void QueueCommand(CSoundPatch *patch, float seconds, soundcommands_t command, float deltaTime,
		float value) = 0;
	virtual void ClearCommands(CSoundPatch *patch) = 0;
	virtual void StopPatch(CSoundPatch *patch) = 0;
	virtual CSoundPatch *CreatePatch(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params) = 0;
	virtual CSoundPatch *CreatePatch(IRecipientFilter &filter, int entityIndex, int channel, const char *soundName,
		int soundLevel) = 0;
	virtual CSoundPatch *CreatePatch(IRecipientFilter &filter, int entityIndex, int channel, const char *soundName,
		float attenuation) = 0;
	virtual CSoundPatch *CreatePatch(IRecipientFilter &filter, int entityIndex, const char *soundName) = 0;
	virtual void DestroyPatch(CSoundPatch *patch) = 0;
	virtual void ChangePitch(CSoundPatch *patch, float target, float deltaTime) = 0;
	virtual void ChangeVolume(CSoundPatch *patch, float target, float deltaTime) = 0;
	virtual void FadeOut(CSoundPatch *patch, float deltaTime, bool destroyOnFadeout = false) = 0;
	virtual float GetPitch(CSoundPatch *patch) = 0;
	virtual float GetVolume(CSoundPatch *patch) = 0;
	virtual float PlayEnvelope(CSoundPatch *patch, soundcommands_t command, const EnvelopeDescription *envelope) = 0;
	virtual float PlayEnvelope(CSoundPatch *patch, soundcommands_t command, const EnvelopePoint *points,
		int count) = 0;
#ifdef CLIENT_DLL
	virtual void ResendLoopingSoundsTo(C_BaseEntity *player) = 0;
#else
	virtual void ResendLoopingSoundsTo(CBaseEntity *player) = 0;
#endif
	virtual string_t GetPatchWaveName(CSoundPatch *patch) = 0;
	virtual void SetCaptionDuration(CSoundPatch *patch, float seconds) = 0;

	static CSoundEnvelopeController &Instance();

	// Patches alive in the library (made and not yet destroyed).
	static int LivePatchCount();
	// Patches in the playing list and commands in the queue.
	virtual int PlayingCount() const = 0;
	virtual int QueuedCount() const = 0;

protected:
	~CSoundEnvelopeController() = default;
};

// Save and restore of fields that hold sound-patch pointers (each element:
// the patch's fields, then its queued commands).
ISaveRestoreOps *GetSoundPatchSaveRestoreOps();
#define DEFINE_SOUNDPATCH(name) DEFINE_CUSTOM_FIELD(name, GetSoundPatchSaveRestoreOps())
