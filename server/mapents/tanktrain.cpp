/*
 * Drives a track train towards a target entity and lets the train be destroyed by explosions. The
 * driver finds its train by name at level start, then thinks at intervals: it asks
 * PathFindDirection which way along the track leads to the target, sets the train's direction and
 * speed, and starts or stops the engine sounds when motion begins or ends. A target changer, when
 * used, sends drivers a new target name through their TargetEntity input. Death is handled in two
 * steps: the train only marks itself dead, and the driver's next think removes train and driver
 * together.
 */
#include "server/mapents/tanktrain.h"

#include "game_shared/sound/soundvocabulary.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "game_shared/sound/soundenvelope.h"
#include "server/mapents/moversound.h"
#include "server/mapents/pathtrack.h"
#include "server/physics/props.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(func_tanktrain, CFuncTankTrain);
REGISTER_ENTITY_FACTORY(tanktrain_ai, CTankTrainAI);
REGISTER_ENTITY_FACTORY(tanktrain_aitarget, CTankTargetChange);

namespace
{
constexpr float kDriveInterval = 0.5f;
constexpr float kIdleInterval = 1.0f;
constexpr float kTreadAttenuation = 0.4f;
constexpr float kEngineAttenuation = 0.8f;
// Nodes within 10 units (squared) of the train count as reached.
constexpr float kReachedDistanceSqr = 100.0f;
// Running length after the walk wrapped round to the chain's first node.
constexpr float kWrappedLength = 1073741824.0f;
constexpr int kMaxBackSteps = 256;

// The square root is spared because distances are only compared. Thresholds and the path lengths
// built from this are therefore in squared units.
float DistanceSqr(const Vector &a, const Vector &b)
{
	const Vector d = a - b;
	return DotProduct(d, d);
}

// Removes what hangs on the entity (children first, recursively), then it.
void RemoveWithChildren(CBaseEntity *entity)
{
	for (CBaseEntity *child = entity->FirstMoveChild(); child;)
	{
		// The next sibling is fetched before the child goes, since removal may unlink the child
		// from the list being walked.
		CBaseEntity *next = child->NextMovePeer();
		RemoveWithChildren(child);
		child = next;
	}
	UTIL_RemoveEntity(entity);
}
} // namespace

// ---------------------------------------------------------------------------
// func_tanktrain

BEGIN_DATADESC(CFuncTankTrain)
	DEFINE_OUTPUT(m_OnDeath, "OnDeath"),
END_DATADESC()

void CFuncTankTrain::SpawnEntity()
{
	// Damage is allowed (and health lowered): a tank train can be killed.
	StoreTakeDamageMode(DAMAGE_YES);
	BaseClass::SpawnEntity();
}

int CFuncTankTrain::ApplyDamage(const CTakeDamageInfo &info)
{
	// Damage without the blast bit is ignored, so bullets and the like take no health.
	if (!(info.GetDamageType() & DMG_BLAST))
		return 0;
	return BaseClass::ApplyDamage(info);
}

void CFuncTankTrain::HandleKilled(const CTakeDamageInfo &info)
{
	// Nothing is removed here. Further damage is switched off and the life state is set to dead,
	// which RunThink looks for; OnDeath fires while the train still exists.
	StoreTakeDamageMode(DAMAGE_NO);
	if (m_lifeState != LIFE_DEAD)
	{
		LifeStateChangedAt(&m_lifeState);
		m_lifeState = LIFE_DEAD;
	}
	m_OnDeath.FireWithoutValue(info.AttackerEntity(), this);
}

// ---------------------------------------------------------------------------
// Finding the way

int PathFindDirection(CPathTrack *start, const Vector &startPosition, const Vector &destination)
{
	// Returns 1 for ahead, -1 for back and 0 for no move. The walk goes forward from the start and
	// remembers the node nearest the destination: forwardLength is the way to that node, and
	// reverseLength the way on from it back to the start. On a square loop A, B, C, D with sides
	// of 100, starting at A for a target at D, forward is 30000 and reverse 10000, so the answer
	// is -1.
	if (!start || !start->NextTrack())
		return 0;
	CPathTrack *nearest = start;
	float nearestDistance = DistanceSqr(start->GetLocalOrigin(), destination);
	float forwardLength = 0.0f;
	float reverseLength = 0.0f;
	float runningLength = 0.0f;
	bool wrapped = false;
	CPathTrack *node = start;
	// The step limit ends the walk on a chain that circles without coming back to the start.
	for (int steps = 0; steps < kMaxPathSteps; ++steps)
	{
		CPathTrack *next = node->NextTrack();
		if (!next)
		{
			// The end of the chain: on from its first node. A chain that ends
			// twice never leads back to the start.
			if (wrapped)
				break;
			wrapped = true;
			CPathTrack *first = node;
			for (int back = 0; back < kMaxBackSteps && first->PreviousTrack(); ++back)
				first = first->PreviousTrack();
			// On an open chain there is no way round. Making reverse one more than forward lets a
			// nearest node found so far win as ahead. The huge running length makes a node found
			// after the wrap, which lies behind the start, look very far ahead, so going back
			// wins.
			reverseLength = forwardLength + 1.0f;
			runningLength = kWrappedLength;
			next = first;
		}
		else
		{
			const float segment = DistanceSqr(node->GetLocalOrigin(), next->GetLocalOrigin());
			runningLength += segment;
			reverseLength += segment;
		}
		node = next;
		if (node == start)
			break;
		const float distance = DistanceSqr(node->GetLocalOrigin(), destination);
		if (distance < nearestDistance)
		{
			nearest = node;
			nearestDistance = distance;
			forwardLength = runningLength;
			reverseLength = 0.0f;
		}
	}
	// The train's own position counts as well as its path node, so a train already within reach of
	// the best node is not sent on.
	if (nearest == start || DistanceSqr(nearest->GetLocalOrigin(), startPosition) < kReachedDistanceSqr)
		return 0;
	return forwardLength <= reverseLength ? 1 : -1;
}

// ---------------------------------------------------------------------------
// tanktrain_ai

BEGIN_DATADESC(CTankTrainAI)
	DEFINE_FIELD(m_hTrain, FIELD_EHANDLE),
	DEFINE_FIELD(m_hTargetEntity, FIELD_EHANDLE),
	DEFINE_FIELD(m_soundPlaying, FIELD_INTEGER),
	DEFINE_SOUNDPATCH(m_soundTreads),
	DEFINE_SOUNDPATCH(m_soundEngine),
	DEFINE_KEYFIELD(m_startSoundName, FIELD_STRING, "startsound"),
	DEFINE_KEYFIELD(m_engineSoundName, FIELD_STRING, "enginesound"),
	DEFINE_KEYFIELD(m_movementSoundName, FIELD_STRING, "movementsound"),
	DEFINE_FIELD(m_targetEntityName, FIELD_STRING),
	DEFINE_INPUTFUNC(FIELD_STRING, "TargetEntity", InputTargetEntity),
END_DATADESC()

CTankTrainAI::CTankTrainAI()
{
	m_hTrain = nullptr;
	m_hTargetEntity = nullptr;
}

CTankTrainAI::~CTankTrainAI()
{
	// Named with its class because virtual calls in a destructor do not reach derived classes
	// anyway.
	CTankTrainAI::StopLoopedSounds();
}

void CTankTrainAI::StopLoopedSounds()
{
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	controller.DestroyPatch(m_soundTreads);
	controller.DestroyPatch(m_soundEngine);
	// Clearing both pointers matters because the destructor calls this again; a patch already
	// destroyed must not be handed over twice.
	m_soundTreads = m_soundEngine = nullptr;
	BaseClass::StopLoopedSounds();
}

CFuncTrackTrain *CTankTrainAI::Train() const
{
	// Yields null once the train has been removed, or if the handle refers to some other class, so
	// callers test the result each time.
	return dynamic_cast<CFuncTrackTrain *>(m_hTrain.Get());
}

void CTankTrainAI::SpawnEntity()
{
	PrecacheAssets();
	m_soundPlaying = 0;
	m_hTargetEntity = nullptr;
}

void CTankTrainAI::PrecacheAssets()
{
	for (string_t sound : {m_startSoundName, m_engineSoundName, m_movementSoundName})
	{
		if (sound && *sound)
			PrecacheScriptSound(sound);
	}
}

void CTankTrainAI::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	CFuncTrackTrain *train = nullptr;
	// Several entities may share the name; the first that is a track train is taken. With none, no
	// think is scheduled here, and a later TargetEntity input would lead RunThink to remove the
	// driver.
	for (CBaseEntity *entity = gEntList.FindEntityNamed(nullptr, m_target); entity && !train;
		entity = gEntList.FindEntityNamed(entity, m_target))
	{
		train = dynamic_cast<CFuncTrackTrain *>(entity);
	}
	if (!train)
		return;
	m_hTrain = train;
	ScheduleThink(gpGlobals->m_flCurTime + kDriveInterval);
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	// The two loops are only created here and stay silent until StartEngineSounds plays them. The
	// pointer test avoids making a second patch over an existing one.
	if (m_movementSoundName && *m_movementSoundName && !m_soundTreads)
	{
		CPASAttenuationFilter filter(train, kTreadAttenuation);
		m_soundTreads =
			controller.CreatePatch(filter, train->EntityIndex(), CHAN_STATIC, m_movementSoundName, kTreadAttenuation);
	}
	if (m_engineSoundName && *m_engineSoundName && !m_soundEngine)
	{
		CPASAttenuationFilter filter(train, kEngineAttenuation);
		m_soundEngine =
			controller.CreatePatch(filter, train->EntityIndex(), CHAN_STATIC, m_engineSoundName, kEngineAttenuation);
	}
}

void CTankTrainAI::InputTargetEntity(inputdata_t &data)
{
	// A value that is not a string clears the target, as does an empty or unknown name. The name
	// is looked up once, now, so an entity that takes the name later is not picked up.
	m_targetEntityName = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
	m_hTargetEntity = m_targetEntityName && *m_targetEntityName
		? gEntList.FindEntityNamedOrOfClass(nullptr, m_targetEntityName, this, data.pActivator)
		: nullptr;
	// Thinking at once makes the new target count without waiting out the current interval.
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CTankTrainAI::RunThink()
{
	CFuncTrackTrain *train = Train();
	// Life state 0 is alive. The loops are stopped before the train they play on is removed.
	if (!train || train->m_lifeState != 0)
	{
		ShutDownSounds();
		if (train)
			RemoveWithChildren(train);
		UTIL_RemoveEntity(this);
		return;
	}

	CBaseEntity *target = m_hTargetEntity.Get();
	int wanted = target ? PathFindDirection(train->CurrentPath(), train->GetLocalOrigin(), target->GetLocalOrigin()) : 0;
	// With nowhere to go, a train still in motion is asked for the direction opposite to its
	// speed; only one already standing keeps 0 and takes the idle branch below.
	if (wanted == 0)
	{
		if (train->m_flSpeed > 0.0f)
			wanted = -1;
		else if (train->m_flSpeed < 0.0f)
			wanted = 1;
	}
	ScheduleThink(gpGlobals->m_flCurTime + kDriveInterval);
	if (wanted == 0)
	{
		StopEngineSounds();
		// Replaces the half-second think scheduled just above, so a standing train is checked half
		// as often.
		ScheduleThink(gpGlobals->m_flCurTime + kIdleInterval);
		return;
	}
	// The wanted direction at the train's full speed.
	const bool wasMoving = train->m_flSpeed != 0.0f;
	train->SetDirectionForward(wanted > 0);
	train->ChangeSpeed(train->m_maxSpeed);
	// Sounds change only when motion does: from standing to moving they start, from moving to
	// standing they stop, and on a steady run the loops are left alone, so the start sound is not
	// repeated at every think.
	if (train->m_flSpeed == 0.0f)
	{
		if (wasMoving)
			StopEngineSounds();
	}
	else if (!wasMoving)
	{
		StartEngineSounds();
	}
}

void CTankTrainAI::StartEngineSounds()
{
	StopEngineSounds();
	CFuncTrackTrain *train = Train();
	if (train && m_startSoundName && *m_startSoundName)
	{
		MoverSound sound{CHAN_ITEM, 1.0f, SNDLVL_NORM};
		sound.attenuation = kEngineAttenuation;
		EmitMoverSound(train, m_startSoundName, sound);
	}
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	if (m_soundTreads)
		controller.Play(m_soundTreads, 1.0f, 100.0f);
	if (m_soundEngine)
	{
		controller.Play(m_soundEngine, 0.5f, 90.0f);
		// Changes still queued from an earlier start are dropped first. The engine then begins at
		// pitch 90, climbs to 130..145 over 1.5 seconds and settles to 105..115 over the next 2.
		controller.ClearCommands(m_soundEngine);
		controller.QueueCommand(m_soundEngine, 0.0f, SOUNDCTRL_CHANGE_PITCH, 1.5f,
			static_cast<float>(RandomInt(130, 145)));
		controller.QueueCommand(m_soundEngine, 1.5f, SOUNDCTRL_CHANGE_PITCH, 2.0f,
			static_cast<float>(RandomInt(105, 115)));
	}
	m_soundPlaying = 1;
}

void CTankTrainAI::StopEngineSounds()
{
	if (!m_soundPlaying)
		return;
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	if (m_soundTreads)
		controller.FadeOut(m_soundTreads, 0.25f);
	// The engine loop is not stopped but sinks to a low idle at pitch 70. Without the clearing, a
	// rise still queued by a recent start would pull the pitch up again.
	if (m_soundEngine)
	{
		controller.ClearCommands(m_soundEngine);
		controller.ChangePitch(m_soundEngine, 70.0f, 3.0f);
	}
	m_soundPlaying = 0;
}

void CTankTrainAI::ShutDownSounds()
{
	// m_soundPlaying is deliberately not tested: StopEngineSounds clears it while the engine loop
	// still idles, and that loop has to be silenced too.
	CSoundEnvelopeController &controller = CSoundEnvelopeController::Instance();
	if (m_soundTreads)
		controller.StopPatch(m_soundTreads);
	if (m_soundEngine)
		controller.StopPatch(m_soundEngine);
	m_soundPlaying = 0;
}

// ---------------------------------------------------------------------------
// tanktrain_aitarget

BEGIN_DATADESC(CTankTargetChange)
	DEFINE_CUSTOM_FIELD(m_newTarget, GetVariantSaveDataOps()),
	DEFINE_KEYFIELD(m_newTargetName, FIELD_STRING, "newtarget"),
END_DATADESC()

CTankTargetChange::CTankTargetChange()
{
	m_newTarget = variant_t();
}

void CTankTargetChange::PrecacheAssets()
{
	// The key's text is wrapped in a variant because ReceiveInput takes its parameter in that
	// form.
	m_newTarget.AssignString(m_newTargetName);
}

void CTankTargetChange::SpawnEntity()
{
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_NONE);
}

void CTankTargetChange::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int, float)
{
	// Every entity with the target name is sent the input, so one trigger can redirect several
	// drivers. The use type and value play no part.
	for (CBaseEntity *driver = gEntList.FindEntityNamed(nullptr, m_target, this, activator, caller); driver;
		driver = gEntList.FindEntityNamed(driver, m_target, this, activator, caller))
	{
		driver->ReceiveInput("TargetEntity", this, this, m_newTarget, 0);
	}
}
