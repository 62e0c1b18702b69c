/*
 * Stores an actor's names and flags and passes save marks and copies down to its channels. The
 * channel list holds plain pointers, so swapping or searching touches no channel; only the copy
 * allocates new ones, and their events get this actor through the channel they hang on.
 */
#include "game_shared/choreography/choreoactor.h"

#include "game_shared/choreography/choreochannel.h"
#include "tier1/strtools.h"

CChoreoActor::CChoreoActor() : m_bActive(true), m_bMarkedForSave(false)
{
	m_szName[0] = '\0';
	m_szFacePoserModelName[0] = '\0';
}

CChoreoActor::CChoreoActor(const char *name) : CChoreoActor()
{
	SetName(name);
}

void CChoreoActor::SetName(const char *name)
{
	V_CopyString(m_szName, name ? name : "", sizeof(m_szName));
}

void CChoreoActor::SetFaceposerModel(const char *model)
{
	V_CopyString(m_szFacePoserModelName, model ? model : "", sizeof(m_szFacePoserModelName));
}

void CChoreoActor::MarkForSave(bool mark)
{
	m_bMarkedForSave = mark;
	for (CChoreoChannel *channel : m_Channels)
		channel->MarkForSave(mark);
}

CChoreoChannel *CChoreoActor::ChannelAt(int index) const
{
	return m_Channels.IsValidIndex(index) ? m_Channels[index] : nullptr;
}

void CChoreoActor::SwapChannels(int i, int j)
{
	if (!m_Channels.IsValidIndex(i) || !m_Channels.IsValidIndex(j))
		return;
	CChoreoChannel *swap = m_Channels[i];
	m_Channels[i] = m_Channels[j];
	m_Channels[j] = swap;
}

int CChoreoActor::FindChannelIndex(const CChoreoChannel *channel) const
{
	for (int i = 0; i < m_Channels.Count(); ++i)
	{
		if (m_Channels[i] == channel)
			return i;
	}
	return -1;
}

CChoreoChannel *CChoreoActor::FindChannel(const char *name) const
{
	for (CChoreoChannel *channel : m_Channels)
	{
		// A null name is replaced before the comparison, which needs two strings.
		if (!V_CompareNoCase(channel->Name(), name ? name : ""))
			return channel;
	}
	return nullptr;
}

void CChoreoActor::CopyFrom(const CChoreoActor *other)
{
	// Copying an actor onto itself would append to the channel list while walking it.
	if (other == this)
		return;
	m_bActive = other->m_bActive;
	SetName(other->m_szName);
	SetFaceposerModel(other->m_szFacePoserModelName);
	for (const CChoreoChannel *source : other->m_Channels)
	{
		CChoreoChannel *channel = new CChoreoChannel();
		// The actor must be set before the copy: the channel's CopyFrom hands its own actor to
		// each new event, which would otherwise get null.
		channel->SetActor(this);
		channel->CopyFrom(source);
		AddChannel(channel);
	}
}
