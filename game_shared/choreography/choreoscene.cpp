/*
 * Builds, copies, merges, edits and tears down the contents of one choreographed scene. The
 * scene's event, actor and channel lists own the objects, while channels and actors hold links to
 * them, so adding content means both listing and linking it, and deleting means unlinking first.
 * Events reached through an actor's channels are handled apart from global events, which have no
 * actor and appear just in the event list. Destroying an event also purges it from the playback
 * lists, which hold plain pointers. Scene ramp, scale settings and message output share the same
 * object but do not touch those lists.
 */
#include "game_shared/choreography/choreoscene.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

bool CChoreoScene::s_bCacheDurations = false;

namespace
{
template <class T>
void RemoveEveryOccurrence(CUtlVector<T *> &list, const T *item)
{
	// Walks from the tail because Remove shifts just the later entries, which have been checked
	// already. For [A, B, A] and item A, index 2 goes, then index 0, leaving [B]. Pointers are
	// compared and not followed, and the object itself is not destroyed.
	for (int i = list.Count() - 1; i >= 0; --i)
	{
		if (list[i] == item)
			list.Remove(i);
	}
}
} // namespace

CChoreoScene::CChoreoScene(IChoreoEventCallback *callback)
{
	m_szMapname[0] = '\0';
	m_szFileName[0] = '\0';
	ResetToDefaults(callback);
}

CChoreoScene::~CChoreoScene()
{
	Clear();
}

// Frees what the scene owns. The section, pause and resume-condition lists are not emptied here
// and would still point at freed events, so a scene that lives on must call ResetToDefaults next,
// as CopyFrom does.
void CChoreoScene::Clear()
{
	for (CChoreoActor *actor : m_Actors)
		delete actor;
	m_Actors.Purge();
	// Events and channels are deleted from their own lists, since deleting an actor does not
	// destroy its members. Anything missing from these lists would leak.
	for (CChoreoEvent *event : m_Events)
		delete event;
	m_Events.Purge();
	for (CChoreoChannel *channel : m_Channels)
		delete channel;
	m_Channels.Purge();
	// Setting names are heap copies made with V_DuplicateN, and ScaleSetting_t has no destructor,
	// so they must be released by hand before the list is purged.
	for (ScaleSetting_t &setting : m_ScaleSettings)
		delete[] setting.name;
	m_ScaleSettings.Purge();
}

// Sets plain state and releases no objects: the owning lists and the scale settings are left
// alone, because dropping them here would lose the pointers Clear has to delete.
void CChoreoScene::ResetToDefaults(IChoreoEventCallback *callback)
{
	m_ResumeConditions.RemoveAll();
	m_PauseEvents.RemoveAll();
	m_SectionEvents.RemoveAll();
	m_flCurrentTime = 0.0f;
	m_flStartLoopTime = 0.0f;
	m_flStartTime = 0.0f;
	m_flEarliestTime = 0.0f;
	m_flLatestTime = 0.0f;
	m_nActiveEvents = 0;
	m_flSoundSystemLatency = 0.0f;
	m_flLastActiveTime = 0.0f;
	m_pfnPrint = nullptr;
	m_pEventCallback = callback;
	m_pTokenizer = nullptr;
	m_szMapname[0] = '\0';
	m_bSubScene = false;
	m_bUseFrameSnap = false;
	m_nSceneFPS = DEFAULT_FPS;
	m_SceneRamp.RemoveAll();
	m_SceneRampEdges[0] = CRampEdgeInfo();
	m_SceneRampEdges[1] = CRampEdgeInfo();
	m_szFileName[0] = '\0';
	m_nEventTypes = 0;
	m_bIsBackground = false;
	// An index into m_SectionEvents; -1 stands for no section.
	m_nLastPauseEvent = -1;
	m_flPrecomputedDuration = 0.0f;
}

// ---------------------------------------------------------------------------
// Copy and merge

void CChoreoScene::CopyFrom(const CChoreoScene *other)
{
	// Copying a scene onto itself must stop here, because Clear would destroy the source before it
	// was read.
	if (!other || other == this)
		return;
	Clear();
	ResetToDefaults(other->m_pEventCallback);

	m_pTokenizer = other->m_pTokenizer;
	m_flCurrentTime = other->m_flCurrentTime;
	m_flStartLoopTime = other->m_flStartLoopTime;
	m_flStartTime = other->m_flStartTime;
	m_flSoundSystemLatency = other->m_flSoundSystemLatency;
	m_pfnPrint = other->m_pfnPrint;
	m_flLastActiveTime = other->m_flLastActiveTime;
	m_bSubScene = other->m_bSubScene;
	m_nSceneFPS = other->m_nSceneFPS;
	m_bUseFrameSnap = other->m_bUseFrameSnap;

	for (const CChoreoEvent *source : other->m_Events)
	{
		// Events with an actor arrive with that actor's copy below; taking them here as well would
		// duplicate them.
		if (source->Actor())
			continue;
		CChoreoEvent *event = NewEvent();
		event->CopyFrom(source);
		event->SetScene(this);
	}
	for (const CChoreoActor *source : other->m_Actors)
	{
		if (!source)
			continue;
		CChoreoActor *actor = NewActor();
		actor->CopyFrom(source);
		// The actor's copy is given just the source actor, so its channels and events are not yet
		// in this scene's lists. They are registered here for Clear to free and for index lookups
		// to find, and each event is pointed at this scene.
		for (int c = 0; c < actor->ChannelCount(); ++c)
		{
			CChoreoChannel *channel = actor->ChannelAt(c);
			m_Channels.AddToTail(channel);
			for (int e = 0; e < channel->EventCount(); ++e)
			{
				CChoreoEvent *event = channel->EventAt(e);
				m_Events.AddToTail(event);
				event->SetScene(this);
			}
		}
	}

	SetMapName(other->m_szMapname);
	for (const CRampSample &source : other->m_SceneRamp)
	{
		CRampSample sample;
		sample.m_flTime = source.m_flTime;
		sample.m_flValue = source.m_flValue;
		sample.SetSelected(source.IsSelected());
		m_SceneRamp.AddToTail(sample);
	}
	m_SceneRampEdges[0] = other->m_SceneRampEdges[0];
	m_SceneRampEdges[1] = other->m_SceneRampEdges[1];
	// Each name is duplicated because both scenes delete[] their own; sharing the pointer would
	// free it twice.
	for (const ScaleSetting_t &setting : other->m_ScaleSettings)
		m_ScaleSettings.AddToTail(ScaleSetting_t{V_DuplicateN(setting.name, -1), setting.value});
	SetFilename(other->m_szFileName);
	m_nLastPauseEvent = other->m_nLastPauseEvent;
	m_flPrecomputedDuration = other->m_flPrecomputedDuration;
	m_nEventTypes = other->m_nEventTypes;
}

bool CChoreoScene::MergeFrom(const CChoreoScene *other)
{
	if (!other)
		return false;
	int actors = 0, channels = 0, events = 0;

	// Walk copies of the other scene's lists: merging a scene into itself
	// appends to the lists being walked.
	CUtlVector<CChoreoEvent *> sourceEvents;
	sourceEvents = other->m_Events;
	CUtlVector<CChoreoActor *> sourceActors;
	sourceActors = other->m_Actors;

	for (const CChoreoEvent *source : sourceEvents)
	{
		// Global events have nothing to be matched by, so each one is added anew, even when an
		// equal one exists.
		if (source->Actor())
			continue;
		CChoreoEvent *event = NewEvent();
		event->CopyFrom(source);
		event->SetScene(this);
		++events;
	}

	for (const CChoreoActor *sourceActor : sourceActors)
	{
		if (!sourceActor)
			continue;
		// The first actor of that name receives the content. A matched actor keeps its own model
		// and active state; those are taken over just for a new one.
		CChoreoActor *actor = FindActor(sourceActor->Name());
		if (!actor)
		{
			actor = NewActor();
			actor->SetName(sourceActor->Name());
			actor->SetFaceposerModel(sourceActor->FaceposerModel());
			actor->SetActive(sourceActor->IsActive());
			++actors;
		}
		// Copied for the same reason as the lists above: in a self-merge the matched actor is the
		// source actor.
		CUtlVector<CChoreoChannel *> sourceChannels;
		for (int c = 0; c < sourceActor->ChannelCount(); ++c)
			sourceChannels.AddToTail(sourceActor->ChannelAt(c));
		for (const CChoreoChannel *sourceChannel : sourceChannels)
		{
			CChoreoChannel *channel = actor->FindChannel(sourceChannel->Name());
			if (!channel)
			{
				// NewChannel gives the scene ownership; the link must then be made in both
				// directions, actor to channel and channel to actor.
				channel = NewChannel();
				channel->SetName(sourceChannel->Name());
				channel->SetActive(sourceChannel->IsActive());
				actor->AddChannel(channel);
				channel->SetActor(actor);
				++channels;
			}
			// In a self-merge, AddEvent below appends to the very channel being read, so without
			// this snapshot the loop would chase its own additions and not end.
			CUtlVector<CChoreoEvent *> channelEvents;
			for (int e = 0; e < sourceChannel->EventCount(); ++e)
				channelEvents.AddToTail(sourceChannel->EventAt(e));
			for (const CChoreoEvent *source : channelEvents)
			{
				CChoreoEvent *event = NewEvent();
				event->CopyFrom(source);
				// A new event needs all four links: the channel's list, its channel, its actor and
				// its scene. Without the actor, other methods here would take it for a global
				// event.
				channel->AddEvent(event);
				event->SetChannel(channel);
				event->SetActor(actor);
				event->SetScene(this);
				++events;
			}
		}
	}

	Msg("Merged in (%i) actors, (%i) channels, and (%i) events\n", actors, channels, events);
	return actors > 0 || channels > 0 || events > 0;
}

// ---------------------------------------------------------------------------
// Settings and lists

void CChoreoScene::PlaybackWindow(float &start, float &end) const
{
	start = m_flStartLoopTime;
	end = m_flStartTime;
}

void CChoreoScene::SetMapName(const char *name)
{
	// A null name is stored as an empty one.
	V_CopyString(m_szMapname, name ? name : "", sizeof(m_szMapname));
}

void CChoreoScene::SetFilename(const char *name)
{
	V_CopyString(m_szFileName, name ? name : "", sizeof(m_szFileName));
}

CChoreoEvent *CChoreoScene::EventAt(int index) const
{
	return m_Events.IsValidIndex(index) ? m_Events[index] : nullptr;
}

CChoreoActor *CChoreoScene::ActorAt(int index) const
{
	return m_Actors.IsValidIndex(index) ? m_Actors[index] : nullptr;
}

CChoreoChannel *CChoreoScene::ChannelAt(int index) const
{
	return m_Channels.IsValidIndex(index) ? m_Channels[index] : nullptr;
}

CChoreoActor *CChoreoScene::FindActor(const char *name) const
{
	for (CChoreoActor *actor : m_Actors)
	{
		// Null list entries are skipped, and a null name is compared as an empty one. With several
		// matches the first in list order wins.
		if (actor && !V_CompareNoCase(actor->Name(), name ? name : ""))
			return actor;
	}
	return nullptr;
}

int CChoreoScene::FindActorIndex(const CChoreoActor *actor) const
{
	for (int i = 0; i < m_Actors.Count(); ++i)
	{
		if (m_Actors[i] == actor)
			return i;
	}
	return -1;
}

void CChoreoScene::SwapActors(int i, int j)
{
	if (!m_Actors.IsValidIndex(i) || !m_Actors.IsValidIndex(j))
		return;
	CChoreoActor *swap = m_Actors[i];
	m_Actors[i] = m_Actors[j];
	m_Actors[j] = swap;
}

// ---------------------------------------------------------------------------
// Content

CChoreoEvent *CChoreoScene::NewEvent()
{
	// Until the caller sets an actor on the event, CopyFrom, MergeFrom, KeepOnlyEventTypes and
	// MarkAllForSave treat it as global.
	CChoreoEvent *event = new CChoreoEvent(this);
	m_Events.AddToTail(event);
	return event;
}

CChoreoActor *CChoreoScene::NewActor()
{
	CChoreoActor *actor = new CChoreoActor();
	m_Actors.AddToTail(actor);
	return actor;
}

CChoreoChannel *CChoreoScene::NewChannel()
{
	CChoreoChannel *channel = new CChoreoChannel();
	m_Channels.AddToTail(channel);
	return channel;
}

// Takes an event that is about to be destroyed out of the playback lists
// and the events held back by sections, so that no playback step, wait or
// resume meets it afterwards. (Channels are the caller's: it takes the event
// out of its channel first.)
void CChoreoScene::ForgetEvent(CChoreoEvent *event)
{
	for (int i = m_SectionEvents.Count() - 1; i >= 0; --i)
	{
		if (m_SectionEvents[i] != event)
			continue;
		m_SectionEvents.Remove(i);
		// Keeps the resume section pointing at the same event after the list has shifted. With
		// m_nLastPauseEvent at 3, removing entry 1 makes it 2, removing entry 3 makes it -1, and
		// removing entry 5 leaves it alone.
		if (i == m_nLastPauseEvent)
			m_nLastPauseEvent = -1;
		else if (i < m_nLastPauseEvent)
			--m_nLastPauseEvent;
	}
	RemoveEveryOccurrence(m_PauseEvents, event);
	RemoveEveryOccurrence(m_ResumeConditions, event);
	// Other events may list this one as a dependent, and that pointer would dangle once the event
	// is deleted.
	for (CChoreoEvent *other : m_Events)
	{
		if (other->NumDependentEvents() > 0)
			other->RemoveDependentEvent(event);
	}
}

void CChoreoScene::DestroyEvent(CChoreoEvent *event)
{
	if (!event)
		return;
	// Taken out of m_Events first, so that the walk over m_Events in ForgetEvent does not visit
	// the event being destroyed. The delete has to come last.
	RemoveEveryOccurrence(m_Events, event);
	ForgetEvent(event);
	delete event;
}

void CChoreoScene::DeleteEvent(CChoreoEvent *event)
{
	DestroyEvent(event);
}

// The channel's events stay in the scene, and an actor that links the channel is not told. Unlink
// it first, or use DeleteActorAndContents, which does so.
void CChoreoScene::DeleteChannel(CChoreoChannel *channel)
{
	if (!channel)
		return;
	RemoveEveryOccurrence(m_Channels, channel);
	delete channel;
}

void CChoreoScene::DeleteActor(CChoreoActor *actor)
{
	if (!actor)
		return;
	RemoveEveryOccurrence(m_Actors, actor);
	delete actor;
}

void CChoreoScene::RemoveActor(CChoreoActor *actor)
{
	// Ownership passes to the caller, since Clear can no longer reach the actor. Its channels and
	// events remain in the scene's lists.
	m_Actors.FindAndRemove(actor);
}

void CChoreoScene::DeleteChannelAndEvents(CChoreoChannel *channel)
{
	if (!channel)
		return;
	while (channel->EventCount() > 0)
	{
		CChoreoEvent *event = channel->EventAt(0);
		// The channel may hold the same event more than once; every link must go before the
		// delete, or a later pass would read a freed event.
		while (channel->FindEventIndex(event) >= 0)
			channel->RemoveEvent(event);
		DeleteEvent(event);
	}
	DeleteChannel(channel);
}

void CChoreoScene::DeleteActorAndContents(CChoreoActor *actor)
{
	if (!actor)
		return;
	while (actor->ChannelCount() > 0)
	{
		CChoreoChannel *channel = actor->ChannelAt(0);
		// Same rule as for events: all links to the channel go before it is destroyed, and the
		// outer loop then takes the new first channel.
		while (actor->FindChannelIndex(channel) >= 0)
			actor->RemoveChannel(channel);
		DeleteChannelAndEvents(channel);
	}
	DeleteActor(actor);
}

void CChoreoScene::KeepOnlyEventTypes(const int *types, int count)
{
	// A null list or a count of 0 keeps nothing, so every event the two passes below reach is
	// deleted.
	auto kept = [types, count](const CChoreoEvent *event) {
		for (int i = 0; i < count; ++i)
		{
			if (types && types[i] == event->EventType())
				return true;
		}
		return false;
	};
	for (CChoreoActor *actor : m_Actors)
	{
		if (!actor)
			continue;
		for (int c = 0; c < actor->ChannelCount(); ++c)
		{
			CChoreoChannel *channel = actor->ChannelAt(c);
			for (int e = channel->EventCount() - 1; e >= 0; --e)
			{
				CChoreoEvent *event = channel->EventAt(e);
				if (!event || kept(event))
					continue;
				// Unlinked from the channel before deletion, because DeleteEvent cleans the
				// scene's lists and not the channel's.
				channel->RemoveEvent(event);
				DeleteEvent(event);
				// Guards against a removal that shortened the list by more than one. With e at 4
				// and 2 events left, e becomes 2 and the loop's decrement continues at 1, the last
				// valid index.
				e = std::min(e, channel->EventCount());
			}
		}
	}
	for (int i = m_Events.Count() - 1; i >= 0; --i)
	{
		// DeleteEvent removes every occurrence, so one deletion can shrink the list past the next
		// index.
		if (i >= m_Events.Count())
			continue;
		CChoreoEvent *event = m_Events[i];
		if (!event->Actor() && !kept(event))
			DeleteEvent(event);
	}
}

void CChoreoScene::MarkAllForSave(bool mark)
{
	for (CChoreoEvent *event : m_Events)
	{
		if (!event->Actor())
			event->SetMarkedForSave(mark);
	}
	for (CChoreoActor *actor : m_Actors)
	{
		if (actor)
			actor->MarkForSave(mark);
	}
}

void CChoreoScene::ComputeEventTypes()
{
	// Rebuilds a mask with one bit per type: types 1 and 5 give 0x22. It is a snapshot, and the
	// adding and deleting methods here do not refresh it, so call this again after changing
	// events.
	m_nEventTypes = 0;
	for (const CChoreoActor *actor : m_Actors)
	{
		if (!actor)
			continue;
		for (int c = 0; c < actor->ChannelCount(); ++c)
		{
			const CChoreoChannel *channel = actor->ChannelAt(c);
			for (int e = 0; e < channel->EventCount(); ++e)
			{
				const int type = channel->EventAt(e)->EventType();
				// Types outside 0 to 31 have no bit in the 32-bit mask, and shifting by them would
				// be undefined; HasEventsOfType answers false for them.
				if (type >= 0 && type < 32)
					m_nEventTypes |= 1u << type;
			}
		}
	}
}

bool CChoreoScene::HasEventsOfType(int type) const
{
	return type >= 0 && type < 32 && (m_nEventTypes & (1u << type)) != 0;
}

// ---------------------------------------------------------------------------
// Scene ramp

CRampSample CChoreoScene::RampSample(int index, bool &synthetic) const
{
	if (index >= 0 && index < m_SceneRamp.Count())
	{
		synthetic = false;
		return m_SceneRamp[index];
	}
	synthetic = true;
	// Indices outside the list yield made-up end samples, so a curve walker can ask for neighbours
	// past either end. With 3 samples and a duration of 8, index -1 gives the left edge at time 0
	// and index 3 the right edge at time 8.
	return index < 0 ? RampEdgeSample(m_SceneRampEdges[0], 0.0f) : RampEdgeSample(m_SceneRampEdges[1], Duration());
}

CRampSample *CChoreoScene::RampSampleAt(int index)
{
	return m_SceneRamp.IsValidIndex(index) ? &m_SceneRamp[index] : nullptr;
}

CRampSample *CChoreoScene::AddRampSample(float time, float value, bool selected)
{
	CRampSample sample;
	sample.m_flTime = time;
	sample.m_flValue = value;
	sample.SetSelected(selected);
	const int index = m_SceneRamp.AddToTail(sample);
	// The pointer leads into the vector's storage, so adding, removing or sorting samples can
	// invalidate it or make it show another sample.
	return index >= 0 ? &m_SceneRamp[index] : nullptr;
}

void CChoreoScene::DeleteRampSample(int index)
{
	if (m_SceneRamp.IsValidIndex(index))
		m_SceneRamp.Remove(index);
}

void CChoreoScene::SortRamp()
{
	SortRampSamples(m_SceneRamp);
	TrimRamp();
}

void CChoreoScene::TrimRamp()
{
	// The limit lies slightly past the end: a duration of 4 gives 4.01, so a sample placed exactly
	// at the end is within it.
	TrimRampSamples(m_SceneRamp, Duration() + 0.01f);
}

void CChoreoScene::SetRampEdge(bool left, int curveType, float value)
{
	// Storing a curve type and value does not switch the edge on; SetRampEdgeActive does that
	// separately.
	CRampEdgeInfo &edge = m_SceneRampEdges[left ? 0 : 1];
	edge.m_nCurveType = static_cast<uint16>(curveType);
	edge.m_flZeroValue = value;
}

void CChoreoScene::RampEdge(bool left, int &curveType, float &value) const
{
	// Reports the stored values even for an inactive edge, whereas RampEdgeCurveType and
	// RampEdgeValue answer 0 for one.
	const CRampEdgeInfo &edge = m_SceneRampEdges[left ? 0 : 1];
	curveType = edge.m_nCurveType;
	value = edge.m_flZeroValue;
}

int CChoreoScene::RampEdgeCurveType(bool left) const
{
	const CRampEdgeInfo &edge = m_SceneRampEdges[left ? 0 : 1];
	return edge.m_bActive ? edge.m_nCurveType : 0;
}

float CChoreoScene::RampEdgeValue(bool left) const
{
	const CRampEdgeInfo &edge = m_SceneRampEdges[left ? 0 : 1];
	return edge.m_bActive ? edge.m_flZeroValue : 0.0f;
}

float CChoreoScene::RampIntensityAt(float time)
{
	// The scene passes itself as the curve source; EvaluateCurve reads samples back through the
	// ICurveDataAccessor overrides.
	return EvaluateCurve(this, time);
}

// ---------------------------------------------------------------------------
// Scale settings

int CChoreoScene::FindScaleSetting(const char *name) const
{
	for (int i = 0; i < m_ScaleSettings.Count(); ++i)
	{
		if (!V_CompareNoCase(m_ScaleSettings[i].name, name))
			return i;
	}
	return -1;
}

// Reading can modify the scene: an unknown name becomes a stored entry, which then counts in
// ScaleSettingCount and is carried along by CopyFrom.
int CChoreoScene::ScaleSetting(const char *name)
{
	const int index = FindScaleSetting(name);
	if (index >= 0)
		return m_ScaleSettings[index].value;
	m_ScaleSettings.AddToTail(ScaleSetting_t{V_DuplicateN(name, -1), 100});
	return 100;
}

void CChoreoScene::SetScaleSetting(const char *name, int value)
{
	int index = FindScaleSetting(name);
	if (index < 0)
		index = m_ScaleSettings.AddToTail(ScaleSetting_t{V_DuplicateN(name, -1), 100});
	if (index >= 0)
		m_ScaleSettings[index].value = value;
}

// ---------------------------------------------------------------------------
// Messages

void CChoreoScene::SceneMsg(const char *format, ...)
{
	char text[2048];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(text, sizeof(text), format, args);
	va_end(args);
	// The finished text goes to Msg through "%s", so a percent sign in it is not taken as a format
	// again.
	if (m_pfnPrint)
		m_pfnPrint(text);
	else
		Msg("%s", text);
}

void CChoreoScene::PrintIndented(int level, const char *format, ...)
{
	char line[2048];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(line, sizeof(line), format, args);
	va_end(args);
	// Level 3 gives six spaces; zero and negative levels give none. The indent is added after
	// formatting and does not use up the line buffer.
	std::string text(static_cast<size_t>(level > 0 ? level * 2 : 0), ' ');
	text += line;
	if (m_pfnPrint)
	{
		m_pfnPrint(text.c_str());
	}
	else
	{
		fputs(text.c_str(), stdout);
		fflush(stdout);
	}
	Msg("%s", text.c_str());
}

CChoreoScene *LoadChoreoSceneText(const char *fileName, IChoreoEventCallback *callback,
	ISceneTokenProcessor *tokenizer, CChoreoScene::PrintFunc_t printFunction)
{
	CChoreoScene *scene = new CChoreoScene(callback);
	scene->ParseText(fileName, tokenizer);
	// Installed after the read; the constructor leaves it null. ParseText's result is dropped, and
	// the caller receives a scene it must delete.
	scene->SetPrintFunction(printFunction);
	return scene;
}
