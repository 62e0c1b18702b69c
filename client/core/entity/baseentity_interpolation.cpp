// C_BaseEntity: the watched values and their histories, the delay each is
// shown at, and the per-frame pass over the teleport and interpolation
// lists.
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/player/baseplayer.h"
#include "client/core/clientutil.h"
#include "engine/iengineclient.h"
#include "tier1/convar.h"
#include "tier1/utllinkedlist.h"
#include "tier0/vprof.h"

namespace
{
// Turns networked samples into the values shown each frame, a short delay in the past.
// LatchHistories records dated samples and puts the entity on the interpolation list;
// InterpolateServerEntities then runs once over the teleport list, which snaps entities to their
// networked place, and after that over the interpolation list. An entity leaves that list once its
// values have settled, and the next latch brings it back. Each history holds its own delay, so a
// change of console variable, parent or tick mode has to push new delays out.
void OnInterpDelayChanged(ConVar *, const char *)
{
	C_BaseEntity::RecomputeAllInterpolationDelays();
}

// Declared ahead because cl_interp_all below takes it as its callback.
void OnInterpolateAllChanged(ConVar *var, const char *);

ConVar cl_extrapolate("cl_extrapolate", "1", FCVAR_CHEAT,
	"Enable/disable extrapolation if interpolation history runs out.");
ConVar cl_interpolate("cl_interpolate", "1.0", FCVAR_CHEAT | FCVAR_USERINFO, "Interpolate entities on the client.");
// Held between 0.01 and 1 second. The histories keep the delay they were last given, so a change
// has to run the callback to reach them.
ConVar cl_interp("cl_interp", "0.1", FCVAR_CHEAT | FCVAR_USERINFO | (1 << 16),
	"Interpolate object positions starting this many seconds in past", true, 0.01f, true, 1.0f,
	OnInterpDelayChanged);
ConVar cl_interp_npcs("cl_interp_npcs", "0.0", FCVAR_CHEAT | FCVAR_USERINFO,
	"Interpolate NPC positions starting this many seconds in past (or cl_interp, if greater)",
	OnInterpDelayChanged);
ConVar cl_interp_all("cl_interp_all", "0", FCVAR_CHEAT, "Disable interpolation list optimizations.",
	OnInterpolateAllChanged);

// Whether this frame's pass interpolates: "cl_interpolate" is on and the
// engine is not playing a time demo (which shows each update as it comes).
bool s_bInterpolate = true;

// Built at the first call, so it is ready even for code that runs during static initialization.
CUtlLinkedList<C_BaseEntity *, unsigned short> &InterpolationList()
{
	static CUtlLinkedList<C_BaseEntity *, unsigned short> s_List;
	return s_List;
}

CUtlLinkedList<C_BaseEntity *, unsigned short> &TeleportList()
{
	static CUtlLinkedList<C_BaseEntity *, unsigned short> s_List;
	return s_List;
}

void OnInterpolateAllChanged(ConVar *var, const char *)
{
	// Only switching on needs work here. After switching off, settled entities drop out by
	// themselves in their next pass.
	if (!var->GetInt() || !cl_entitylist)
		return;
	ClientEntityIterator iterator;
	while (C_BaseEntity *entity = iterator.Next())
	{
		if (entity->WantsInterpolation())
			entity->AddToInterpolationList();
	}
}

float TickInterval()
{
	return gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.015f;
}
} // namespace

// Adds a watched value, or moves it when its automatic interpolation is switched on or off. The
// map keeps one order: automatically interpolated entries fill indices 0 to m_nAutoInterpolated -
// 1 and the excluded ones follow, so the per-frame loops can stop at the count.
void C_BaseEntity::ChangeInterpolationEntry(void *value, IInterpolatedVar *history, int typeFlags, bool bindNow)
{
	int existing = -1;
	for (int i = 0; i < m_VarMap.Count(); i++)
	{
		if (m_VarMap[i].m_pHistory == history)
		{
			existing = i;
			break;
		}
	}
	// The exclusive or leaves the bit set only where old and new flags differ in it. The entry
	// then belongs in the other part of the map, so it is dropped and added again; otherwise it
	// stays where it is.
	if (existing >= 0 && ((typeFlags ^ history->GetKindFlags()) & EXCLUDE_AUTO_INTERPOLATE))
	{
		DropInterpolationEntry(m_VarMap[existing].m_pValue);
		existing = -1;
	}
	if (existing < 0)
	{
		WatchedVariable entry;
		entry.m_Type = static_cast<unsigned short>(typeFlags);
		entry.m_bNeedsToInterpolate = 1;
		entry.m_pValue = value;
		entry.m_pHistory = history;
		if (typeFlags & EXCLUDE_AUTO_INTERPOLATE)
			m_VarMap.AddToTail(entry);
		else
		{
			// With a, b automatic and x excluded, adding c gives c, a, b, x and raises the count
			// from 2 to 3.
			m_VarMap.AddToHead(entry);
			++m_nAutoInterpolated;
		}
	}
	if (bindNow)
	{
		history->BindValue(value, typeFlags);
		// Set after the binding, so that the delay is computed from the kind flags the history has
		// once bound.
		history->SetDelay(ComputeInterpolationDelay(history->GetKindFlags()));
	}
}

void C_BaseEntity::DropInterpolationEntry(void *value)
{
	for (int i = 0; i < m_VarMap.Count(); i++)
	{
		if (m_VarMap[i].m_pValue != value)
			continue;
		// The count must fall together with the entry, or the per-frame loops would run into the
		// excluded part. Remove keeps the order of the rest, which the split of the map needs.
		if (!(m_VarMap[i].m_Type & EXCLUDE_AUTO_INTERPOLATE))
			--m_nAutoInterpolated;
		m_VarMap.Remove(i);
		return;
	}
}

// Binds all entries, which also completes those that were added without bindNow.
void C_BaseEntity::SetupHistories()
{
	for (int i = 0; i < m_VarMap.Count(); i++)
	{
		WatchedVariable &entry = m_VarMap[i];
		entry.m_pHistory->BindValue(entry.m_pValue, entry.m_Type);
		entry.m_pHistory->SetDelay(ComputeInterpolationDelay(entry.m_pHistory->GetKindFlags()));
	}
}

void C_BaseEntity::RefreshInterpolationAmounts()
{
	for (int i = 0; i < m_VarMap.Count(); i++)
		m_VarMap[i].m_pHistory->SetDelay(ComputeInterpolationDelay(m_VarMap[i].m_pHistory->GetKindFlags()));
}

// Needed when a parent changes: the delay of everything below may depend on the ancestors.
void C_BaseEntity::RefreshInterpolationAmountsRecursive()
{
	RefreshInterpolationAmounts();
	for (C_BaseEntity *child = GetFirstChildEntity(); child; child = child->GetNextSiblingEntity())
		child->RefreshInterpolationAmountsRecursive();
}

void C_BaseEntity::RecomputeAllInterpolationDelays()
{
	if (!cl_entitylist)
		return;
	ClientEntityIterator iterator;
	while (C_BaseEntity *entity = iterator.Next())
		entity->RefreshInterpolationAmounts();
}

// Gives the delay in seconds, as a whole number of ticks. With a tick of 0.015 and cl_interp at
// 0.1, 6.67 ticks round to 7 and one is added: 8 ticks, or 0.12 seconds. On alternate ticks two
// are added, giving 0.135.
float C_BaseEntity::ComputeInterpolationDelay(int typeFlags) const
{
	const float interval = TickInterval();
	// A single-player server on alternate ticks simulates every second tick,
	// so its updates are two ticks apart.
	const int multiplier = UsesAlternateTicks() ? 2 : 1;
	if (IsPredictionActive() || WasCreatedByPrediction())
		return multiplier * interval;
	// A demo's entities came from a recorded game, whatever this one's
	// player count: they are shown with the full delay.
	const bool singlePlayer =
		gpGlobals && gpGlobals->m_nMaxClients <= 1 && !(engine && engine->IsPlayingDemo());
	// Where the local server updates the value on every simulated tick, one update interval is
	// enough. Both flags cover every kind of value; a single one covers only its own kind.
	if (singlePlayer && ((m_bAnimatedEveryTick && m_bSimulatedEveryTick) ||
							((typeFlags & LATCH_ANIMATION_VAR) && m_bAnimatedEveryTick) ||
							((typeFlags & LATCH_SIMULATION_VAR) && m_bSimulatedEveryTick)))
		return multiplier * interval;
	// Seconds rounded to whole ticks; without a tick interval (no level) or
	// for a console value that is not a number there is nothing to round.
	const auto wholeTicks = [interval](float seconds) -> int {
		const float ticks = seconds / interval + 0.5f;
		// Written as negated comparisons so that a value that is not a number, which fails every
		// comparison, also ends here.
		if (!(interval > 0.0f) || !(ticks >= 0.0f))
			return 0;
		// The cap keeps the conversion in range, as converting a float too large for an int is
		// undefined.
		return ticks < 1.0e6f ? static_cast<int>(ticks) : 1000000;
	};
	const float delay = interval * (multiplier + wholeTicks(cl_interp.GetFloat()));
	const float npcs = cl_interp_npcs.GetFloat();
	if (npcs > 0.0f)
	{
		// With cl_interp_npcs at 0.2 and the same tick, 13.3 ticks round to 13, and 14 ticks make
		// 0.21 seconds, which beats 0.12.
		const float npcDelay = interval * (1 + wholeTicks(npcs));
		if (npcDelay > delay)
		{
			// The ancestors count too, so that something carried by such a character is shown at
			// the same delay as its carrier and does not drift against it.
			for (const C_BaseEntity *entity = this; entity; entity = entity->GetMoveParentEntity())
			{
				if (entity->IsNonPlayerCharacter())
					return npcDelay;
			}
		}
	}
	return delay;
}

float C_BaseEntity::GetLatchTime(int typeFlags) const
{
	// A predicted entity's samples are dated with the current (predicted)
	// time: its animation time may be the client's own (client-side
	// animation sets it each frame), which would misdate predicted moves.
	if (!IsPredictionActive() && !WasCreatedByPrediction())
	{
		// Tested first, so flags that hold both kinds are dated with the animation time.
		if (typeFlags & LATCH_ANIMATION_VAR)
			return m_flAnimTime;
		// A simulation time of zero counts as not set, and the current time is used instead.
		if ((typeFlags & LATCH_SIMULATION_VAR) && m_flSimulationTime != 0.0f)
			return m_flSimulationTime;
	}
	return InterpolationContext::CurrentTime();
}

// Records one sample for each history whose kind matches typeFlags, leaving out those excluded
// from automatic latching. The entity joins the interpolation list whenever it wants
// interpolation, even if no history reported a new sample; it then simply settles and leaves
// again.
void C_BaseEntity::LatchHistories(int typeFlags)
{
	const float time = GetLatchTime(typeFlags);
	for (int i = 0; i < m_VarMap.Count(); i++)
	{
		WatchedVariable &entry = m_VarMap[i];
		const int kind = entry.m_pHistory->GetKindFlags();
		if (!(kind & typeFlags) || (kind & EXCLUDE_AUTO_LATCH))
			continue;
		if (entry.m_pHistory->RecordSample(time))
			entry.m_bNeedsToInterpolate = 1;
	}
	if (WantsInterpolation())
		AddToInterpolationList();
}

// Entities created by prediction keep their samples here; ClearAllHistories empties the histories
// without that exception.
void C_BaseEntity::ResetHistories()
{
	if (WasCreatedByPrediction())
		return;
	for (int i = 0; i < m_VarMap.Count(); i++)
		m_VarMap[i].m_pHistory->ClearHistory();
}

void C_BaseEntity::ClearAllHistories()
{
	for (int i = 0; i < m_VarMap.Count(); i++)
		m_VarMap[i].m_pHistory->ClearHistory();
}

// With fewer than two samples there is no previous one, and the current local value is returned.
const Vector &C_BaseEntity::GetPreviousLocalPosition() const
{
	return m_iv_vecOrigin.GetSampleCount() >= 2 ? m_iv_vecOrigin.GetSampleValue(1) : m_vecOrigin;
}

const QAngle &C_BaseEntity::GetPreviousLocalOrientation() const
{
	return m_iv_angRotation.GetSampleCount() >= 2 ? m_iv_angRotation.GetSampleValue(1) : m_angRotation;
}

void C_BaseEntity::EstimateAbsoluteVelocity(Vector &velocity)
{
	if (this == C_BasePlayer::LocalPlayer())
	{
		velocity = CurrentAbsVelocity();
		return;
	}
	// Zeroed first, so the result is defined even if the history has too little to give a rate.
	velocity = Vector(0.0f, 0.0f, 0.0f);
	CInterpolationScope scope;
	scope.EnableExtrapolation(true);
	m_iv_vecOrigin.GetSmoothedRate(&velocity, InterpolationContext::CurrentTime());
}

void C_BaseEntity::MarkAllHistoriesChanged()
{
	for (int i = 0; i < m_nAutoInterpolated; i++)
		m_VarMap[i].m_bNeedsToInterpolate = 1;
}

// Returns true when no automatic entry has anything left to do, which includes an empty map. An
// entry whose history reports completion is skipped from then on, until a new sample or
// MarkAllHistoriesChanged flags it again.
bool C_BaseEntity::InterpolateWatchedValues(float time)
{
	bool settled = true;
	for (int i = 0; i < m_nAutoInterpolated; i++)
	{
		WatchedVariable &entry = m_VarMap[i];
		if (!entry.m_bNeedsToInterpolate)
			continue;
		if (entry.m_pHistory->InterpolateAt(time))
			entry.m_bNeedsToInterpolate = 0;
		else
			settled = false;
	}
	return settled;
}

// The entity the view is on qualifies even without a model. After that, index 0 and entities
// without a model are ruled out, and the rest need a render handle of their own or a child that
// qualifies. So an undrawn carrier that has a model is still interpolated while something drawn
// hangs on it.
bool C_BaseEntity::WantsInterpolation()
{
	if (m_nEntityIndex > 0 && m_nEntityIndex == CurrentViewEntityIndex())
		return true;
	if (m_nEntityIndex == 0 || !HasModel())
		return false;
	// Drawn, or carrying something that is.
	if (m_hRender != INVALID_LIST_HANDLE)
		return true;
	for (C_BaseEntity *child = GetFirstChildEntity(); child; child = child->GetNextSiblingEntity())
	{
		if (child->WantsInterpolation())
			return true;
	}
	return false;
}

bool C_BaseEntity::InterpolateForTime(float time)
{
	const bool followsBones = (m_fEffects & EF_BONEMERGE) && m_MoveType == 0 && GetMoveParentEntity();
	// Bone followers take their place from the parent, and with interpolation off each update is
	// shown as received. Both go straight to the networked values and leave the list until the
	// next latch; a ragdoll keeps the placement it has.
	if (followsBones || !s_bInterpolate)
	{
		if (m_nRenderFX != kRenderFxRagdoll)
		{
			SetLocalPosition(m_vecNetworkOrigin);
			SetLocalOrientation(m_angNetworkAngles);
		}
		RemoveFromInterpolationList();
		return true;
	}
	// A predicted entity is drawn at the local player's predicted time (one
	// tick back, plus the fraction of the tick the frame stands in): its
	// samples are dated by prediction, not by the server's updates.
	if ((IsPredictionActive() || WasCreatedByPrediction()) && gpGlobals)
	{
		if (const C_BasePlayer *local = C_BasePlayer::LocalPlayer())
		{
			const float interval = gpGlobals->m_flIntervalPerTick;
			// With a tick base of 10.0, a tick of 0.015 and the frame 0.4 into the tick, the time
			// is 10.0 - 0.015 + 0.006 = 9.991.
			time = local->TickBaseTime() - interval + gpGlobals->m_flInterpolationAmount * interval;
		}
	}
	// The histories write into the members directly, past the setters that mark the hierarchy. The
	// old values are kept so that InvalidateIfMoved can find out afterwards what changed.
	const Vector oldOrigin = m_vecOrigin;
	const QAngle oldAngles = m_angRotation;
	bool settled = InterpolateWatchedValues(time);
	// Either setting holds the entity on the list even when its values are at rest.
	if (cl_interp_all.GetInt() || (m_nRenderOptions & RENDER_OPTION_ALWAYS_INTERPOLATE))
		settled = false;
	if (settled)
		RemoveFromInterpolationList();
	InvalidateIfMoved(oldOrigin, oldAngles);
	return true;
}

void C_BaseEntity::InvalidateIfMoved(const Vector &oldOrigin, const QAngle &oldAngles)
{
	int changed = 0;
	if (m_vecOrigin != oldOrigin)
		changed |= POSITION_CHANGED;
	if (m_angRotation != oldAngles)
		changed |= ANGLES_CHANGED;
	if (changed)
		InvalidateHierarchy(changed);
}

// Runs over the whole map, including the entries left out of automatic interpolation, and like the
// per-frame pass must mark the hierarchy afterwards.
void C_BaseEntity::MoveToLastNetworkedPosition()
{
	const Vector oldOrigin = m_vecOrigin;
	const QAngle oldAngles = m_angRotation;
	for (int i = 0; i < m_VarMap.Count(); i++)
		m_VarMap[i].m_pHistory->RestoreNetworkedValue();
	InvalidateIfMoved(oldOrigin, oldAngles);
}

namespace
{
typedef CUtlLinkedList<C_BaseEntity *, unsigned short> EntityList;

// The handle held by the entity doubles as its membership mark, so entering twice does nothing.
// LeaveList takes it by reference to reset it, which lets the entity enter again.
void EnterList(EntityList &list, C_BaseEntity *entity, unsigned short &handle)
{
	if (handle == INVALID_LIST_HANDLE)
		handle = list.AddToTail(entity);
}

void LeaveList(EntityList &list, unsigned short &handle)
{
	if (handle == INVALID_LIST_HANDLE)
		return;
	list.Remove(handle);
	handle = INVALID_LIST_HANDLE;
}
} // namespace

void C_BaseEntity::AddToInterpolationList()
{
	EnterList(InterpolationList(), this, m_InterpolationListHandle);
}

void C_BaseEntity::RemoveFromInterpolationList()
{
	LeaveList(InterpolationList(), m_InterpolationListHandle);
}

void C_BaseEntity::AddToTeleportList()
{
	EnterList(TeleportList(), this, m_TeleportListHandle);
}

void C_BaseEntity::RemoveFromTeleportList()
{
	LeaveList(TeleportList(), m_TeleportListHandle);
}

void C_BaseEntity::InterpolateServerEntities()
{
	CVProfScope profile("C_BaseEntity::InterpolateServerEntities", 0, "Interpolation");
	s_bInterpolate = cl_interpolate.GetInt() != 0 && !(engine && engine->IsPlayingTimeDemo());
	// The delays count the ticks between updates: when the server starts or
	// stops simulating on alternate ticks, every entity's delay changes.
	static bool s_bAlternateTicks = false;
	if (UsesAlternateTicks() != s_bAlternateTicks)
	{
		s_bAlternateTicks = UsesAlternateTicks();
		RecomputeAllInterpolationDelays();
	}
	CInterpolationScope scope;
	scope.SetTimeStamp(g_flLastReceivedTimeStamp);
	// Not while paused: time stands still, and values must not run on past their last sample.
	scope.EnableExtrapolation(cl_extrapolate.GetInt() != 0 && !(engine && engine->IsPaused()));

	CUtlLinkedList<C_BaseEntity *, unsigned short> &teleported = TeleportList();
	for (unsigned short i = teleported.Head(); i != teleported.InvalidIndex();)
	{
		C_BaseEntity *entity = teleported[i];
		// The next index is taken before the entity is handled, because the entity may leave the
		// list and its node's link would then be lost. The loop below does the same.
		i = teleported.Next(i);
		if (entity->HierarchyChangedSinceUpdate() || (entity->m_fEffects & EF_NOINTERP))
		{
			// Recording the new parent and attachment makes the change count as seen, so on the
			// next frame the entity leaves this list. With EF_NOINTERP it stays and is snapped
			// every frame.
			entity->m_hOldMoveParent = entity->m_hNetworkMoveParent;
			entity->m_iOldParentAttachment = entity->m_iParentAttachment;
			entity->SetLocalPosition(entity->m_vecNetworkOrigin);
			entity->SetLocalOrientation(entity->m_angNetworkAngles);
			// The old samples refer to the former parent's frame or to a place before the jump;
			// blending from them would sweep the entity across the gap.
			entity->ResetHistories();
		}
		else
			entity->RemoveFromTeleportList();
	}

	// Read once, so that all entities in this pass are interpolated for the same moment; predicted
	// ones replace it with the local player's time.
	const float now = InterpolationContext::CurrentTime();
	CUtlLinkedList<C_BaseEntity *, unsigned short> &interpolated = InterpolationList();
	for (unsigned short i = interpolated.Head(); i != interpolated.InvalidIndex();)
	{
		C_BaseEntity *entity = interpolated[i];
		i = interpolated.Next(i);
		entity->m_bReadyToDraw = entity->InterpolateForTime(now);
	}
}
