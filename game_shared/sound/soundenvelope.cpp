// The sound envelope controller: patches, their ramps, the command queue,
// the per-frame update and the saving of patch pointers.
#include "game_shared/sound/soundenvelope.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <queue>
#include <vector>

#include "engine/isoundemittersystem.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/core/gamesystem.h"
#include "game_shared/save/classptrsaverestoreops.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/sound/soundemittersystem.h"
#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/recipientfilter.h"
#include "sharedsound.h"
#include "tier1/clamptoint.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/mempool.h"
#include "vstdlib/random.h"

// Plays looping sounds whose volume and pitch change over time. A patch holds one sound, its
// entity, its recipients and two ramped values; the controller lists the started patches and keeps
// a queue of timed commands. Each frame it first runs the commands that are due, which set ramp
// targets or stop or free patches, then advances the listed patches and sends what changed.
// Commands and list hold bare pointers, so a patch must leave both before it is freed. A save
// holds each patch together with its own commands, and the sounds are sent again once the game is
// restored.
ConVar soundpatch_captionlength("soundpatch_captionlength", "2.0", FCVAR_REPLICATED,
	"How long looping soundpatch captions should display for.");

namespace
{
// An emission flag: the sound pauses with the game. A patch made from a
// record with it keeps it on every send.
constexpr int kShouldPauseFlag = 0x80;

// Raised by the CSoundPatch constructor and lowered by its destructor, so it also counts patches
// that were created but never played.
int g_nLivePatches = 0;

// A null string_t becomes an empty string, so the result can be printed with %s and used as a
// sound name.
const char *Text(string_t text)
{
	return text ? text : "";
}

#ifdef CLIENT_DLL
// The networked index of an entity (-1 for a client-only one).
int NetworkedIndexOf(const C_BaseEntity *entity)
{
	return entity->GetEntityIndex();
}
#else
int NetworkedIndexOf(const CBaseEntity *entity)
{
	return entity->EntityIndex();
}
#endif

void ReportSoundPatchCount()
{
	Msg("Current sound patches: %d\n", g_nLivePatches);
}
} // namespace

ConCommand report_soundpatch("report_soundpatch", ReportSoundPatchCount, "reports sound patch count", 0);

// ---------------------------------------------------------------------------
// One ramped value

class CSoundEnvelope
{
public:
	// A target or value that is not a finite number is ignored: it could
	// never be sent as a volume or pitch.
	void SetTarget(float target, float seconds)
	{
		if (!std::isfinite(target))
			return;
		// Rates below 0.1 a second are raised to that. Going from 1.0 to 0.9 in 10 seconds asks
		// for 0.01 a second, gets 0.1 and arrives after one second. A target equal to the current
		// value, or a time of zero or less, goes to SetValue, which also ends a ramp still under
		// way.
		if (target != m_current && seconds > 0.0f)
		{
			m_target = target;
			m_rate = std::max(0.1f, std::fabs(target - m_current) / seconds);
		}
		else
		{
			SetValue(target);
		}
	}
	void SetValue(float value)
	{
		if (!std::isfinite(value))
			return;
		// Comparing m_target as well catches a ramp that is cut short: SetValue(0.5) while the
		// value passes 0.5 on its way to 1 still forces one send.
		if (m_current != value || m_target != value)
			m_forceupdate = true;
		m_current = value;
		m_target = value;
		m_rate = 0.0f;
	}
	// Uses up the forced flag, so a second call in the same frame could miss that send. It has to
	// be asked before Update: the step that reaches the target makes both values equal, and asking
	// afterwards would leave the final value unsent.
	bool ShouldUpdate()
	{
		if (m_forceupdate)
		{
			m_forceupdate = false;
			return true;
		}
		return m_current != m_target;
	}
	void Update(float elapsed)
	{
		// The step never passes the target. From 0.95 towards 1.0 at 0.5 a second, a frame of 0.2
		// seconds would add 0.1 and is held at 1.0.
		const float step = m_rate * elapsed;
		if (m_current < m_target)
			m_current = std::min(m_target, m_current + step);
		else if (m_current > m_target)
			m_current = std::max(m_target, m_current - step);
	}
	float Value() const { return m_current; }

	float m_current = 0.0f;
	float m_target = 0.0f;
	// Units a second without a sign; Update takes the direction from comparing m_current with
	// m_target.
	float m_rate = 0.0f;
	bool m_forceupdate = false;

	DECLARE_DATADESC_MAP()
};

BEGIN_SIMPLE_DATADESC(CSoundEnvelope)
	DEFINE_FIELD(m_current, FIELD_FLOAT),
	DEFINE_FIELD(m_target, FIELD_FLOAT),
	DEFINE_FIELD(m_rate, FIELD_FLOAT),
	DEFINE_FIELD(m_forceupdate, FIELD_BOOLEAN),
END_DATADESC()

// ---------------------------------------------------------------------------
// Recipients kept by value

namespace
{
// Saved as the count followed by the indices; a count beyond the client
// slots restores no one.
constexpr int kMaxSavedRecipients = 256;

class CRecipientListOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		const auto *list = static_cast<const CUtlVector<int> *>(fieldInfo.pField);
		int32 count = list->Count();
		save->WriteInt(&count, 1);
		for (int i = 0; i < count; ++i)
		{
			int32 index = (*list)[i];
			save->WriteInt(&index, 1);
		}
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		auto *list = static_cast<CUtlVector<int> *>(fieldInfo.pField);
		// Emptied before the count is checked, so a refused count leaves an empty list and not the
		// recipients from before.
		list->Purge();
		const int32 count = restore->ReadInt();
		if (count <= 0 || count > kMaxSavedRecipients)
			return;
		for (int i = 0; i < count; ++i)
			list->AddToTail(restore->ReadInt());
	}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return static_cast<const CUtlVector<int> *>(fieldInfo.pField)->Count() == 0;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		static_cast<CUtlVector<int> *>(fieldInfo.pField)->Purge();
	}
};
CRecipientListOps g_RecipientListOps;
} // namespace

BEGIN_SIMPLE_DATADESC(CCopyRecipientFilter)
	DEFINE_FIELD(m_Flags, FIELD_INTEGER),
	DEFINE_CUSTOM_FIELD(m_Recipients, &g_RecipientListOps),
END_DATADESC()

bool CCopyRecipientFilter::AddRecipient(CBaseEntity *player)
{
	// A null player, one without an index and one already listed all give false. AddPlayerPost
	// relies on this to avoid sending a loop twice to the same player.
	const int index = player ? NetworkedIndexOf(player) : -1;
	if (index < 0 || m_Recipients.Find(index) != -1)
		return false;
	m_Recipients.AddToTail(index);
	return true;
}

// Copies the indices because the patch sends again on later frames, when the caller's filter may
// be gone. ACTIVE is set even if the source lists no one, and negative indices are skipped.
void CCopyRecipientFilter::CopyFrom(const IRecipientFilter &source)
{
	m_Flags = ACTIVE;
	if (source.SendsReliably())
		m_Flags |= RELIABLE;
	if (source.IsInitialMessage())
		m_Flags |= INIT;
	m_Recipients.Purge();
	for (int i = 0; i < source.RecipientCount(); ++i)
	{
		const int index = source.RecipientAt(i);
		if (index >= 0)
			m_Recipients.AddToTail(index);
	}
}

// ---------------------------------------------------------------------------
// One looping sound

class CSoundPatch
{
public:
	CSoundPatch() { ++g_nLivePatches; }
	~CSoundPatch() { --g_nLivePatches; }

#ifdef CLIENT_DLL
	void Init(IRecipientFilter &filter, const CBaseHandle &entity, int channel, const char *soundName,
		int soundLevel);
#else
	void Init(IRecipientFilter &filter, CBaseEntity *entity, int channel, const char *soundName, int soundLevel);
#endif
	void ChangePitch(float target, float seconds)
	{
		m_flags |= SND_CHANGE_PITCH;
		m_pitch.SetTarget(target, seconds);
	}
	void ChangeVolume(float target, float seconds)
	{
		m_flags |= SND_CHANGE_VOL;
		// The cap comes before the rate is worked out: a target of 2 from 0 over one second rises
		// at 1 a second and ends at 1.
		m_volume.SetTarget(std::min(target, 1.0f), seconds);
	}
	void StartSound(float startTime = 0.0f);
	void ResumeSound();
	// Stops by entity, channel and wave, the same three that Emit sends, so none of them may
	// change while the patch plays. If the entity is gone there is no index to stop on, and only
	// the playing mark is cleared. A second call does nothing. The patch stays allocated and in
	// the controller's list; removing it is the caller's part.
	void Shutdown()
	{
		if (m_isPlaying)
		{
			const int index = EntityIndex();
			if (index >= 0)
				CBaseEntity::StopSound(index, m_entityChannel, Text(m_iszSoundName));
		}
		m_isPlaying = 0;
	}
	bool Update(float time, float elapsed);
	void AddPlayerPost(CBaseEntity *player);
	bool IsPlaying() const { return m_isPlaying != 0; }
	// Resolves the handle on each call, so a removed entity gives -1 instead of a stale pointer.
	// On the client an entity without a networked index gives -1 too.
	int EntityIndex() const
	{
#ifdef CLIENT_DLL
		CBaseEntity *entity = ResolveClientHandle(m_hEnt);
#else
		CBaseEntity *entity = m_hEnt.Get();
#endif
		return entity ? NetworkedIndexOf(entity) : -1;
	}

	CSoundEnvelope m_pitch;
	CSoundEnvelope m_volume;
	int m_soundlevel = 0;
	// Game time after which Update stops the patch; 0 means that no stop is pending.
	float m_shutdownTime = 0.0f;
	float m_flLastTime = 0.0f;
	// The wave that is sent and stopped. m_iszSoundScriptName keeps the name the creator gave,
	// which the caption uses.
	string_t m_iszSoundName = nullptr;
	string_t m_iszSoundScriptName = nullptr;
#ifdef CLIENT_DLL
	CBaseHandle m_hEnt;
#else
	CHandle<CBaseEntity> m_hEnt;
#endif
	int m_entityChannel = 0;
	// Change bits for the next send. Update works both out again each frame from the two envelopes
	// and zeroes them after sending.
	int m_flags = 0;
	int m_baseFlags = 0;
	int m_isPlaying = 0;
	float m_flScriptVolume = 1.0f;
	CCopyRecipientFilter m_Filter;
	float m_flCloseCaptionDuration = 0.0f;

	DECLARE_DATADESC_MAP()

private:
	void Emit(IRecipientFilter &filter, int flags, float soundTime = 0.0f);
};

BEGIN_SIMPLE_DATADESC(CSoundPatch)
	DEFINE_EMBEDDED(m_pitch),
	DEFINE_EMBEDDED(m_volume),
	DEFINE_FIELD(m_soundlevel, FIELD_INTEGER),
	DEFINE_FIELD(m_shutdownTime, FIELD_TIME),
	DEFINE_FIELD(m_flLastTime, FIELD_TIME),
	DEFINE_FIELD(m_iszSoundName, FIELD_STRING),
	DEFINE_FIELD(m_iszSoundScriptName, FIELD_STRING),
	DEFINE_FIELD(m_hEnt, FIELD_EHANDLE),
	DEFINE_FIELD(m_entityChannel, FIELD_INTEGER),
	DEFINE_FIELD(m_flags, FIELD_INTEGER),
	DEFINE_FIELD(m_baseFlags, FIELD_INTEGER),
	DEFINE_FIELD(m_isPlaying, FIELD_INTEGER),
	DEFINE_FIELD(m_flScriptVolume, FIELD_FLOAT),
	DEFINE_EMBEDDED(m_Filter),
	DEFINE_FIELD(m_flCloseCaptionDuration, FIELD_FLOAT),
END_DATADESC()

#ifdef CLIENT_DLL
void CSoundPatch::Init(IRecipientFilter &filter, const CBaseHandle &entity, int channel, const char *soundName,
	int soundLevel)
#else
void CSoundPatch::Init(IRecipientFilter &filter, CBaseEntity *entity, int channel, const char *soundName,
	int soundLevel)
#endif
{
	m_hEnt = entity;
	m_entityChannel = channel;
	const char *name = soundName ? soundName : "";
	// A script entry supplies the wave, the volume and the sound level, the last in place of the
	// caller's. Its channel and pitch are not used: the channel is the caller's, and the pitch is
	// 0 until CreatePatch or Play sets it. A name that is neither a raw wave nor a known entry is
	// kept as given.
	SoundScriptParams params;
	if (!IsRawWaveName(name) && CBaseEntity::LookupSoundParameters(name, params))
	{
		// A script with several waves keeps the one picked now.
		m_flScriptVolume = params.m_flVolume;
		m_iszSoundName = MakePooledString(params.m_szSoundName);
		m_soundlevel = params.m_nSoundLevel;
	}
	else
	{
		m_iszSoundName = MakePooledString(name);
		m_flScriptVolume = 1.0f;
		m_soundlevel = soundLevel;
	}
	m_iszSoundScriptName = MakePooledString(name);
	m_pitch.SetValue(0.0f);
	m_volume.SetValue(0.0f);
	m_isPlaying = 0;
	m_shutdownTime = 0.0f;
	m_flLastTime = 0.0f;
	m_Filter.CopyFrom(filter);
	m_baseFlags = 0;
	m_flCloseCaptionDuration = soundpatch_captionlength.GetFloat();
}

void CSoundPatch::Emit(IRecipientFilter &filter, int flags, float soundTime)
{
	EmitSoundParams params;
	params.m_nChannel = m_entityChannel;
	params.m_pSoundName = Text(m_iszSoundName);
	// An entry volume of 0.8 with the ramp at 0.5 sends 0.4.
	params.m_flVolume = m_flScriptVolume * m_volume.Value();
	params.m_SoundLevel = m_soundlevel;
	params.m_nFlags = flags;
	params.m_nPitch = ClampToInt(m_pitch.Value());
	// The name sent here is the wave; StartSound sends the caption itself, under the script name.
	params.m_bEmitCloseCaption = false;
	params.m_flSoundTime = soundTime;
	CBaseEntity::EmitSound(filter, EntityIndex(), params);
}

void CSoundPatch::StartSound(float startTime)
{
	// Pending change bits are dropped because the start already carries the present volume and
	// pitch. A value that Play changed keeps its forced flag, so the next Update sends it once
	// more.
	m_flags = 0;
	if (m_Filter.IsActive())
	{
		Emit(m_Filter, m_baseFlags | SND_CHANGE_VOL, startTime);
		CUtlVector<Vector> noOrigins;
		GetSoundEmitterSystem()->SendCaptionForEntity(m_Filter, EntityIndex(), Text(m_iszSoundScriptName), noOrigins,
			m_flCloseCaptionDuration, true);
	}
	// Set even when the filter is inactive and nothing was sent, so that Play treats the patch as
	// started.
	m_isPlaying = 1;
}

// Sends a restored loop again at the volume and pitch it had reached, without a new caption. A
// patch whose entity did not come back is only reported here; its next Update takes it off the
// list.
void CSoundPatch::ResumeSound()
{
	if (!IsPlaying() || !m_Filter.IsActive())
		return;
	if (EntityIndex() == -1)
	{
		DevWarning("CSoundPatch::ResumeSound: Lost EHAndle on restore - destroy the sound patch in your entity's "
				   "StopLoopingSounds! (%s)\n",
			Text(m_iszSoundName));
		return;
	}
	Emit(m_Filter, m_baseFlags | SND_CHANGE_VOL | SND_CHANGE_PITCH);
}

// False tells UpdateAll to take the patch off its list; nothing is freed here. The stop time must
// have passed, not just been reached: a stop set for 12.0 happens on the first frame later than
// 12.0.
bool CSoundPatch::Update(float time, float elapsed)
{
	if (m_shutdownTime != 0.0f && time > m_shutdownTime)
	{
		Shutdown();
		return false;
	}
	if (EntityIndex() == -1)
	{
		DevWarning("CSoundPatch::Update:  Removing CSoundPatch (%s) with NULL EHandle\n", Text(m_iszSoundName));
		return false;
	}
	if (m_pitch.ShouldUpdate())
	{
		m_pitch.Update(elapsed);
		m_flags |= SND_CHANGE_PITCH;
	}
	else
	{
		m_flags &= ~SND_CHANGE_PITCH;
	}
	if (m_volume.ShouldUpdate())
	{
		m_volume.Update(elapsed);
		m_flags |= SND_CHANGE_VOL;
	}
	else
	{
		m_flags &= ~SND_CHANGE_VOL;
	}
	// A frame without a change sends nothing, so a loop at a steady volume and pitch costs no
	// message.
	if (m_flags && m_Filter.IsActive())
	{
		// A pitch change re-sends the volume too.
		m_flags |= SND_CHANGE_VOL;
		Emit(m_Filter, m_flags);
		m_flags = 0;
	}
	return true;
}

// Lets one more player hear a loop that has already started. Adding the player to m_Filter makes
// later changes reach them too, while the single-user filter keeps the start from going out again
// to the others.
void CSoundPatch::AddPlayerPost(CBaseEntity *player)
{
	if (!m_Filter.IsActive() || !m_Filter.AddRecipient(player))
		return;
	CSingleUserRecipientFilter filter(player);
	Emit(filter, m_baseFlags | SND_CHANGE_VOL);
}

// ---------------------------------------------------------------------------
// Queued commands

struct SoundCommand_t
{
	// Not owned. Whoever frees the patch has to clear its commands first, because UpdateAll uses
	// this pointer unchecked.
	CSoundPatch *m_pPatch = nullptr;
	float m_time = 0.0f;
	// The length of the ramp in seconds, while m_time is the game time at which the command runs.
	float m_deltaTime = 0.0f;
	int m_command = 0;
	float m_value = 0.0f;
	SoundCommand_t *m_pNext = nullptr;

	DECLARE_DATADESC_MAP()
};

// The patch pointer is left out, since an address means nothing after loading; RestoreSoundPatch
// sets it to the patch it has just read.
BEGIN_SIMPLE_DATADESC(SoundCommand_t)
	DEFINE_FIELD(m_time, FIELD_TIME),
	DEFINE_FIELD(m_deltaTime, FIELD_FLOAT),
	DEFINE_FIELD(m_command, FIELD_INTEGER),
	DEFINE_FIELD(m_value, FIELD_FLOAT),
END_DATADESC()

namespace
{
// Built on the first call, so it is ready even if another global's constructor asks for a patch
// early.
CFixedBlockPool &PatchPool()
{
	static CFixedBlockPool pool(static_cast<int>(sizeof(CSoundPatch)), 64, CFixedBlockPool::GROW_SLOW,
		"CSoundPatch pool");
	return pool;
}

CFixedBlockPool &CommandPool()
{
	static CFixedBlockPool pool(static_cast<int>(sizeof(SoundCommand_t)), 32, CFixedBlockPool::GROW_SLOW,
		"SoundCommand_t pool");
	return pool;
}

CSoundPatch *NewPatch()
{
	return new (PatchPool().Alloc(sizeof(CSoundPatch))) CSoundPatch;
}

// The patch was constructed inside a pool block, so the destructor is called by hand and the block
// goes back to the pool; delete would not fit. The destructor call also keeps g_nLivePatches
// right.
void FreePatch(CSoundPatch *patch)
{
	patch->~CSoundPatch();
	PatchPool().Free(patch);
}

SoundCommand_t *NewCommand()
{
	return new (CommandPool().Alloc(sizeof(SoundCommand_t))) SoundCommand_t;
}

void FreeCommand(SoundCommand_t *command)
{
	command->~SoundCommand_t();
	CommandPool().Free(command);
}

// The head of the queue is the command that runs first; of two at the same
// time, the one queued first.
struct CommandLater
{
	// std::priority_queue puts its greatest element on top, so the comparison is turned round to
	// bring up the earliest: of commands at 5 and 3 seconds, the one at 3 is the top.
	bool operator()(const SoundCommand_t *a, const SoundCommand_t *b) const { return a->m_time > b->m_time; }
};
} // namespace

// ---------------------------------------------------------------------------
// The controller

class CSoundControllerImp : public CSoundEnvelopeController, public CAutoGameSystemPerFrame
{
public:
	CSoundControllerImp() : CAutoGameSystemPerFrame("CSoundControllerImp") {}

	void ResetAll() override;
	void UpdateAll() override;
	void Play(CSoundPatch *patch, float volume, float pitch, float startTime) override;
	void QueueCommand(CSoundPatch *patch, float seconds, soundcommands_t command, float deltaTime,
		float value) override;
	void ClearCommands(CSoundPatch *patch) override;
	void StopPatch(CSoundPatch *patch) override;
	CSoundPatch *CreatePatch(IRecipientFilter &filter, int entityIndex, const EmitSoundParams &params) override;
	CSoundPatch *CreatePatch(IRecipientFilter &filter, int entityIndex, int channel, const char *soundName,
		int soundLevel) override;
	CSoundPatch *CreatePatch(IRecipientFilter &filter, int entityIndex, int channel, const char *soundName,
		float attenuation) override;
	CSoundPatch *CreatePatch(IRecipientFilter &filter, int entityIndex, const char *soundName) override;
	void DestroyPatch(CSoundPatch *patch) override;
	void ChangePitch(CSoundPatch *patch, float target, float deltaTime) override
	{
		patch->ChangePitch(target, deltaTime);
	}
	void ChangeVolume(CSoundPatch *patch, float target, float deltaTime) override
	{
		patch->ChangeVolume(target, deltaTime);
	}
	void FadeOut(CSoundPatch *patch, float deltaTime, bool destroyOnFadeout) override;
	float GetPitch(CSoundPatch *patch) override { return patch->m_pitch.Value(); }
	float GetVolume(CSoundPatch *patch) override { return patch->m_volume.Value(); }
	float PlayEnvelope(CSoundPatch *patch, soundcommands_t command, const EnvelopeDescription *envelope) override
	{
		return PlayEnvelope(patch, command, envelope->pEnvelope, envelope->nEnvCount);
	}
	float PlayEnvelope(CSoundPatch *patch, soundcommands_t command, const EnvelopePoint *points, int count) override;
	void ResendLoopingSoundsTo(CBaseEntity *player) override;
	// Game-system hooks.
	void OnLevelUnloadBeforeEntities() override { ResetAll(); }
	void OnRestoreGame() override;
#ifdef CLIENT_DLL
	void FrameUpdate(float frameTime) override { UpdateAll(); }
#else
	void BeforeClientUpdate() override { UpdateAll(); }
#endif
	string_t GetPatchWaveName(CSoundPatch *patch) override { return patch->m_iszSoundName; }
	// StartSound reads the duration, so it must be set before Play to affect that start's caption.
	void SetCaptionDuration(CSoundPatch *patch, float seconds) override
	{
		patch->m_flCloseCaptionDuration = seconds;
	}
	// Counts the controller's list, while LivePatchCount counts every allocated patch.
	int PlayingCount() const override { return m_soundList.Count(); }
	int QueuedCount() const override { return static_cast<int>(m_commandList.size()); }


	// Saving and restoring patch pointers.
	void SaveSoundPatch(CSoundPatch *patch, ISave *save);
	void RestoreSoundPatch(CSoundPatch **patch, IRestore *restore);

private:
	CSoundPatch *SetUp(IRecipientFilter &filter, int entityIndex, int channel, const char *soundName,
		int soundLevel);
	void AddToList(CSoundPatch *patch) { m_soundList.AddToTail(patch); }
	void RemoveFromList(CSoundPatch *patch)
	{
		// FastRemove fills the gap with the last entry, so the list keeps no order; the loops over
		// it need none.
		const int index = m_soundList.Find(patch);
		if (index != -1)
			m_soundList.FastRemove(index);
	}
	void Queue(SoundCommand_t *command) { m_commandList.push(command); }
	void ClearCommandsMatching(CSoundPatch *patch);

	// Filled by Play and by restoring a patch that was playing. The pointers are not owned.
	CUtlVector<CSoundPatch *> m_soundList;
	std::priority_queue<SoundCommand_t *, std::vector<SoundCommand_t *>, CommandLater> m_commandList;
	float m_flLastTime = 0.0f;
};

namespace
{
CSoundControllerImp g_Controller;

class CSoundPatchSaveRestoreOps : public CClassPtrSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		// The field may be an array of patch pointers. Restore reads the elements in the same
		// order, and a null element still takes its place in the save.
		CSoundPatch **patches = static_cast<CSoundPatch **>(fieldInfo.pField);
		for (int i = 0; i < fieldInfo.pTypeDesc->elementCount; ++i)
			g_Controller.SaveSoundPatch(patches[i], save);
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		CSoundPatch **patches = static_cast<CSoundPatch **>(fieldInfo.pField);
		for (int i = 0; i < fieldInfo.pTypeDesc->elementCount; ++i)
			g_Controller.RestoreSoundPatch(&patches[i], restore);
	}
};
CSoundPatchSaveRestoreOps g_SoundPatchSaveRestoreOps;
} // namespace

CSoundEnvelopeController &CSoundEnvelopeController::Instance()
{
	return g_Controller;
}

int CSoundEnvelopeController::LivePatchCount()
{
	return g_nLivePatches;
}

ISaveRestoreOps *GetSoundPatchSaveRestoreOps()
{
	return &g_SoundPatchSaveRestoreOps;
}

// Called before the level's entities go, so Shutdown can still find the index to stop on. Queued
// commands are freed, but the patches are only stopped and taken off the list.
void CSoundControllerImp::ResetAll()
{
	for (int i = 0; i < m_soundList.Count(); ++i)
		m_soundList[i]->Shutdown();
	m_soundList.RemoveAll();
	while (!m_commandList.empty())
	{
		FreeCommand(m_commandList.top());
		m_commandList.pop();
	}
}

// Commands run before the patches advance, so a ramp started in this frame takes its first step at
// once: 0 to 1 over 2 seconds stands at 0.05 after a frame of 0.1 seconds.
void CSoundControllerImp::UpdateAll()
{
	const float time = Now();
	float elapsed = time - m_flLastTime;
	// A clock that went back counts as no time passed; a negative step would move the ramps away
	// from their targets.
	if (elapsed < 0.0f)
		elapsed = 0.0f;
	m_flLastTime = time;

	while (!m_commandList.empty() && m_commandList.top()->m_time <= time)
	{
		SoundCommand_t *command = m_commandList.top();
		// Taken off the queue before it runs. A destroy command clears the patch's queued
		// commands, and if this one were still among them it would be freed there and again at the
		// end of the loop.
		m_commandList.pop();
		CSoundPatch *patch = command->m_pPatch;
		switch (command->m_command)
		{
		case SOUNDCTRL_CHANGE_VOLUME:
			patch->ChangeVolume(command->m_value, command->m_deltaTime);
			break;
		case SOUNDCTRL_CHANGE_PITCH:
			patch->ChangePitch(command->m_value, command->m_deltaTime);
			break;
		case SOUNDCTRL_STOP:
			patch->Shutdown();
			break;
		case SOUNDCTRL_DESTROY:
			// The patch goes, and with it whatever else it had queued: those
			// commands would name freed memory.
			RemoveFromList(patch);
			patch->Shutdown();
			ClearCommandsMatching(patch);
			FreePatch(patch);
			break;
		default:
			break;
		}
		FreeCommand(command);
	}

	// Runs downwards because FastRemove moves the last entry into the gap. With four patches,
	// removing entry 1 puts entry 3 there, which has already had its update; counting upwards
	// would skip it.
	for (int i = m_soundList.Count() - 1; i >= 0; --i)
	{
		CSoundPatch *patch = m_soundList[i];
		if (!patch->Update(time, elapsed))
		{
			patch->m_shutdownTime = 0.0f;
			m_soundList.FastRemove(i);
		}
	}
}

void CSoundControllerImp::Play(CSoundPatch *patch, float volume, float pitch, float startTime)
{
	if (!patch)
		return;
	// Cancels a stop that an earlier FadeOut had set; ChangeVolume alone does not.
	patch->m_shutdownTime = 0.0f;
	patch->m_volume.SetValue(std::min(volume, 1.0f));
	patch->m_pitch.SetValue(pitch);
	patch->m_flags |= SND_CHANGE_VOL | SND_CHANGE_PITCH;
	// A playing patch is not started again: startTime is ignored, the next Update sends the new
	// values, and its queued commands are dropped, a pending destroy among them. A patch that is
	// not playing keeps whatever was queued before Play.
	if (patch->IsPlaying())
	{
		ClearCommands(patch);
		return;
	}
	AddToList(patch);
	patch->StartSound(startTime);
}

// The delay counts from now: at game time 10, seconds of 2 makes the command run in the first
// UpdateAll at or after 12. A delay of 0 waits for the next UpdateAll too. For the two change
// commands, deltaTime is the length of the ramp that then begins.
void CSoundControllerImp::QueueCommand(CSoundPatch *patch, float seconds, soundcommands_t command, float deltaTime,
	float value)
{
	SoundCommand_t *entry = NewCommand();
	entry->m_pPatch = patch;
	entry->m_time = Now() + seconds;
	entry->m_deltaTime = deltaTime;
	entry->m_command = command;
	entry->m_value = value;
	Queue(entry);
}

void CSoundControllerImp::ClearCommandsMatching(CSoundPatch *patch)
{
	if (m_commandList.empty())
		return;
	// A priority queue shows only its top, so it is emptied and the other patches' commands are
	// pushed back. The work grows with the whole queue, not with this patch's share of it.
	std::vector<SoundCommand_t *> kept;
	kept.reserve(m_commandList.size());
	while (!m_commandList.empty())
	{
		SoundCommand_t *command = m_commandList.top();
		m_commandList.pop();
		if (command->m_pPatch == patch)
			FreeCommand(command);
		else
			kept.push_back(command);
	}
	for (SoundCommand_t *command : kept)
		m_commandList.push(command);
}

void CSoundControllerImp::ClearCommands(CSoundPatch *patch)
{
	ClearCommandsMatching(patch);
}

// The patch keeps its wave, recipients and values, so Play can start it again later. Null is
// ignored.
void CSoundControllerImp::StopPatch(CSoundPatch *patch)
{
	if (!patch)
		return;
	patch->Shutdown();
	ClearCommands(patch);
	RemoveFromList(patch);
}

CSoundPatch *CSoundControllerImp::SetUp(IRecipientFilter &filter, int entityIndex, int channel,
	const char *soundName, int soundLevel)
{
#ifdef CLIENT_DLL
	// The slot's entity with its current serial number; -1 (or any index
	// that names no slot) is no entity.
	CBaseHandle entity;
	if (CBaseEntity *slot = cl_entitylist ? cl_entitylist->GetEntityAtIndex(entityIndex) : nullptr)
		entity = slot->GetEntityHandle();
#else
	CBaseEntity *entity = nullptr;
	if (engine)
	{
		// On the server -1 stands for entity 0. If no entity is found the patch is still made, and
		// once played it leaves the list at its first Update, with a warning.
		ServerEdict *edict = engine->PEntityOfEntIndex(entityIndex == -1 ? 0 : entityIndex);
		entity = edict ? EntityFromEdict(edict) : nullptr;
	}
#endif
	CSoundPatch *patch = NewPatch();
	patch->Init(filter, entity, channel, soundName, soundLevel);
	return patch;
}

CSoundPatch *CSoundControllerImp::CreatePatch(IRecipientFilter &filter, int entityIndex,
	const EmitSoundParams &params)
{
	CSoundPatch *patch = SetUp(filter, entityIndex, params.m_nChannel, params.m_pSoundName, params.m_SoundLevel);
	// Creating does not start the sound. These values can be read with GetVolume and GetPitch
	// until Play replaces them with its own arguments.
	patch->m_volume.SetValue(std::min(params.m_flVolume, 1.0f));
	patch->m_pitch.SetValue(static_cast<float>(params.m_nPitch));
	patch->m_flags |= SND_CHANGE_VOL | SND_CHANGE_PITCH;
	// The only flag taken over from the record.
	if (params.m_nFlags & kShouldPauseFlag)
		patch->m_baseFlags |= kShouldPauseFlag;
	return patch;
}

CSoundPatch *CSoundControllerImp::CreatePatch(IRecipientFilter &filter, int entityIndex, int channel,
	const char *soundName, int soundLevel)
{
	return SetUp(filter, entityIndex, channel, soundName, soundLevel);
}

CSoundPatch *CSoundControllerImp::CreatePatch(IRecipientFilter &filter, int entityIndex, int channel,
	const char *soundName, float attenuation)
{
	// An attenuation of 0.5 gives 20 / 0.5 + 50 = 90; zero gives level 0 and avoids the division.
	// For a script entry Init uses the entry's own level instead.
	const int soundLevel = attenuation ? static_cast<int>(20.0f / attenuation + 50.0f) : 0;
	return SetUp(filter, entityIndex, channel, soundName, soundLevel);
}

CSoundPatch *CSoundControllerImp::CreatePatch(IRecipientFilter &filter, int entityIndex, const char *soundName)
{
	// A script entry replaces the sound level given here, but not the channel, so the loop stays
	// on CHAN_AUTO.
	return SetUp(filter, entityIndex, CHAN_AUTO, soundName, SNDLVL_NORM);
}

void CSoundControllerImp::DestroyPatch(CSoundPatch *patch)
{
	if (!patch)
		return;
	// Takes the patch out of the list and the queue first, so neither is left with a pointer to
	// freed memory.
	StopPatch(patch);
	FreePatch(patch);
}

// With destroyOnFadeout the patch is freed here at once for a time of 0, otherwise by UpdateAll
// when the queued command is due, so the caller must give up its pointer. Without it the patch is
// only stopped and stays allocated. The lowest ramp rate applies here as well: from 0.5 over 10
// seconds the volume reaches 0 after 5, yet the stop or destroy still waits for the 10.
void CSoundControllerImp::FadeOut(CSoundPatch *patch, float deltaTime, bool destroyOnFadeout)
{
	if (destroyOnFadeout && deltaTime == 0.0f)
	{
		DestroyPatch(patch);
		return;
	}
	patch->ChangeVolume(0.0f, deltaTime);
	if (destroyOnFadeout)
		QueueCommand(patch, deltaTime, SOUNDCTRL_DESTROY, deltaTime, 0.0f);
	else
		patch->m_shutdownTime = Now() + deltaTime;
}

float CSoundControllerImp::PlayEnvelope(CSoundPatch *patch, soundcommands_t command, const EnvelopePoint *points,
	int count)
{
	// Drops every command of the patch, not just those of this kind, so an envelope for the pitch
	// replaces one queued for the volume.
	ClearCommands(patch);
	float amplitude = 0.0f;
	float duration = 0.0f;
	float total = 0.0f;
	for (int i = 0; i < count; ++i)
	{
		const EnvelopePoint &point = points[i];
		// A value is kept from the point before when both bounds are -1. The first point has none
		// before it, so it prints the message and uses 0.
		if (point.amplitudeMin != -1.0f || point.amplitudeMax != -1.0f)
			amplitude = RandomFloat(point.amplitudeMin, point.amplitudeMax);
		else if (i == 0)
			Msg("Invalid starting amplitude value in envelope!  (Cannot be -1)\n");
		if (point.durationMin != -1.0f || point.durationMax != -1.0f)
			duration = RandomFloat(point.durationMin, point.durationMax);
		else if (i == 0)
			Msg("Invalid starting duration value in envelope! (Cannot be -1)\n");
		// Each ramp begins when the one before it ends. Durations of 2 and 3 seconds are queued at
		// 0 and 2, and the method returns 5, the length of the whole envelope.
		QueueCommand(patch, total, command, duration, amplitude);
		total += duration;
	}
	return total;
}

void CSoundControllerImp::ResendLoopingSoundsTo(CBaseEntity *player)
{
	for (int i = m_soundList.Count() - 1; i >= 0; --i)
		m_soundList[i]->AddPlayerPost(player);
}

void CSoundControllerImp::OnRestoreGame()
{
	for (int i = m_soundList.Count() - 1; i >= 0; --i)
	{
		if (m_soundList[i]->IsPlaying())
			m_soundList[i]->ResumeSound();
	}
}

void CSoundControllerImp::SaveSoundPatch(CSoundPatch *patch, ISave *save)
{
	// Each element: whether there is a patch, its fields, the number of its
	// queued commands, then each command.
	int32 present = patch ? 1 : 0;
	// The patch, the count and each command get a block of their own, which lets the client's
	// restore pass over commands it does not read. RestoreSoundPatch has to follow the same
	// layout.
	save->StartBlock();
	save->WriteInt(&present, 1);
	if (patch)
		save->WriteAll(patch, CSoundPatch::BuildDataDescMap());
	save->EndBlock();
	// Nothing follows for an empty element; the restore returns at the same point.
	if (!patch)
		return;

	// The queue can only be read from its top, so it is emptied into a list and refilled. The
	// patch's commands are written earliest first.
	std::vector<SoundCommand_t *> mine;
	std::vector<SoundCommand_t *> all;
	all.reserve(m_commandList.size());
	while (!m_commandList.empty())
	{
		all.push_back(m_commandList.top());
		m_commandList.pop();
	}
	for (SoundCommand_t *command : all)
	{
		if (command->m_pPatch == patch)
			mine.push_back(command);
		m_commandList.push(command);
	}
	int32 count = static_cast<int32>(mine.size());
	save->StartBlock();
	save->WriteInt(&count, 1);
	save->EndBlock();
	for (SoundCommand_t *command : mine)
	{
		save->StartBlock();
		save->WriteAll(command, SoundCommand_t::BuildDataDescMap());
		save->EndBlock();
	}
}

void CSoundControllerImp::RestoreSoundPatch(CSoundPatch **patchOut, IRestore *restore)
{
	*patchOut = nullptr;
	restore->StartBlock();
	const int32 present = restore->ReadInt();
	CSoundPatch *patch = nullptr;
	if (present == 1)
	{
		patch = NewPatch();
		if (restore->ReadAll(patch, CSoundPatch::BuildDataDescMap()))
		{
			// Only lists the patch. The sound is sent later, when OnRestoreGame calls ResumeSound.
			if (patch->IsPlaying())
				AddToList(patch);
		}
	}
	restore->EndBlock();
	if (!patch)
		return;

	restore->StartBlock();
	const int32 count = restore->ReadInt();
	restore->EndBlock();
#ifdef CLIENT_DLL
	// A patch that was not playing comes back without its commands: their
	// blocks are passed over.
	if (!patch->IsPlaying())
	{
		for (int i = 0; i < count; ++i)
		{
			// Opening and closing a block moves past one command. If the position does not
			// advance, the loop ends whatever the count says.
			const int before = restore->GetReadPos();
			restore->StartBlock();
			restore->EndBlock();
			if (restore->GetReadPos() <= before)
				break; // the end of the data
		}
		*patchOut = patch;
		return;
	}
#endif
	// The count comes from the save: only the command blocks that are there
	// are read, so a damaged count stops at the first block that is not a
	// command instead of taking that many commands from the pool.
	for (int i = 0; i < count; ++i)
	{
		SoundCommand_t *command = NewCommand();
		restore->StartBlock();
		const bool read = restore->ReadAll(command, SoundCommand_t::BuildDataDescMap());
		restore->EndBlock();
		if (!read)
		{
			FreeCommand(command);
			break;
		}
		// The restored field holds this patch and its owner frees it: a
		// destroy command read back stops the patch at its time instead of
		// freeing it under the field (which the owner would free again).
		if (command->m_command == SOUNDCTRL_DESTROY)
			command->m_command = SOUNDCTRL_STOP;
		// Must be set before the command is queued, since the save holds no pointer and UpdateAll
		// uses it without a check.
		command->m_pPatch = patch;
		Queue(command);
	}
	*patchOut = patch;
}
