// CChoreoActor: one character a scene drives, known by name (the scene entity
// binds names to its actual characters), with its ordered channels. The
// scene owns actors, channels and events; the actor's list refers to
// channels the scene owns, and destroying an actor frees only that list.
#pragma once

#include "tier1/utlvector.h"

class CChoreoChannel;
class CChoreoScene;
class CUtlByteBuffer;

class CChoreoActor
{
public:
	// Names keep at most this many characters.
	static constexpr int MAX_NAME = 127;

	CChoreoActor();
	explicit CChoreoActor(const char *name);
	CChoreoActor(const CChoreoActor &) = delete;
	CChoreoActor &operator=(const CChoreoActor &) = delete;

	const char *Name() const { return m_szName; }
	void SetName(const char *name);
	// The model the editing tools show ("faceposermodel").
	const char *FaceposerModel() const { return m_szFacePoserModelName; }
	void SetFaceposerModel(const char *model);
	bool IsActive() const { return m_bActive; }
	void SetActive(bool active) { m_bActive = active; }
	bool IsMarkedForSave() const { return m_bMarkedForSave; }
	void SetMarkedForSave(bool mark) { m_bMarkedForSave = mark; }
	// The actor's flag and, through their own, its channels' and their events'.
	void MarkForSave(bool mark);

	int ChannelCount() const { return m_Channels.Count(); }
	// None outside 0..count - 1.
	CChoreoChannel *ChannelAt(int index) const;
	void AddChannel(CChoreoChannel *channel) { m_Channels.AddToTail(channel); }
	// Its first occurrence; nothing when absent.
	void RemoveChannel(CChoreoChannel *channel) { m_Channels.FindAndRemove(channel); }
	void ClearChannels() { m_Channels.RemoveAll(); }
	// Valid indices only.
	void SwapChannels(int i, int j);
	int FindChannelIndex(const CChoreoChannel *channel) const;
	// The first channel of that name (letter case ignored), or none.
	CChoreoChannel *FindChannel(const char *name) const;

	// Takes the other actor's active flag, name and model, then appends a new
	// channel (a copy, linked to this actor) for each of its channels. The new
	// channels and events are in no scene's lists: the caller puts them there.
	void CopyFrom(const CChoreoActor *other);

	// The binary actor record: name, channels, active.
	void WriteBinary(CUtlByteBuffer &buffer, CChoreoScene *scene) const;
	bool ReadBinary(CUtlByteBuffer &buffer, CChoreoScene *scene);

private:
	char m_szName[MAX_NAME + 1];
	char m_szFacePoserModelName[MAX_NAME + 1];
	CUtlVector<CChoreoChannel *> m_Channels;
	bool m_bActive;
	bool m_bMarkedForSave;
};
