// CChoreoChannel: one parallel track of an actor, an ordered list of events.
// The channel refers to events the scene owns; destroying a channel frees
// only its list. Events on a channel point back to it and to its actor;
// whoever puts an event there sets those links.
#pragma once

#include "tier1/utlvector.h"

class CChoreoActor;
class CChoreoEvent;
class CChoreoScene;
class CUtlByteBuffer;

class CChoreoChannel
{
public:
	static constexpr int MAX_NAME = 127;

	CChoreoChannel();
	explicit CChoreoChannel(const char *name);
	CChoreoChannel(const CChoreoChannel &) = delete;
	CChoreoChannel &operator=(const CChoreoChannel &) = delete;

	const char *Name() const { return m_szName; }
	void SetName(const char *name);
	CChoreoActor *Actor() const { return m_pActor; }
	void SetActor(CChoreoActor *actor) { m_pActor = actor; }
	bool IsActive() const { return m_bActive; }
	void SetActive(bool active) { m_bActive = active; }
	bool IsMarkedForSave() const { return m_bMarkedForSave; }
	void SetMarkedForSave(bool mark) { m_bMarkedForSave = mark; }
	// The channel's flag and its events'.
	void MarkForSave(bool mark);

	int EventCount() const { return m_Events.Count(); }
	// None outside 0..count - 1.
	CChoreoEvent *EventAt(int index) const;
	void AddEvent(CChoreoEvent *event) { m_Events.AddToTail(event); }
	// Its first occurrence.
	void RemoveEvent(CChoreoEvent *event) { m_Events.FindAndRemove(event); }
	void ClearEvents() { m_Events.RemoveAll(); }
	int FindEventIndex(const CChoreoEvent *event) const;

	// Takes the other channel's active flag and name, then appends a copy of
	// each of its events: a new event owned by the other event's scene (in
	// none of that scene's lists), linked to this channel and its actor.
	void CopyFrom(const CChoreoChannel *other);

	// Load-time steps: gestures that sync to the next one are stretched to
	// meet it; speech events that share a caption token become a master and
	// its slaves.
	void ReconcileGestureTimes();
	void ReconcileCloseCaptions();
	// Empties the list, then fills it with the speech events of the token
	// (letter case ignored) that are not disabled and are a slave or a master
	// with slaves, by start time (equal starts in channel order); whether any.
	bool CollectCaptionGroup(const char *token, CUtlVector<CChoreoEvent *> &group) const;

	// The binary channel record: name, events, active.
	void WriteBinary(CUtlByteBuffer &buffer, CChoreoScene *scene) const;
	bool ReadBinary(CUtlByteBuffer &buffer, CChoreoScene *scene, CChoreoActor *actor);

private:
	CChoreoActor *m_pActor;
	char m_szName[MAX_NAME + 1];
	CUtlVector<CChoreoEvent *> m_Events;
	bool m_bActive;
	bool m_bMarkedForSave;
};
