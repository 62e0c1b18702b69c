// A journal of the calls the client library makes into its subsystems (view,
// panels, effects, world, physics, animation, input, the game's client mode):
// each journaled operation records its name ("CInput::InitInput") when
// called, so the order of start-up, shutdown and the frame can be followed
// and checked. Start-up, shutdown and level events always record; per-frame
// calls record only while frame recording is on (a test switches it on
// around the frames it follows), so that a long run keeps no record of its
// frames. Engine thread only.
#pragma once

#include "game_shared/core/gamesystem.h"

// Appends a call; the text must be static.
void CallJournal_Record(const char *call);
int CallJournal_Count();
// The call at a position (0 is the oldest); null outside the journal.
const char *CallJournal_At(int index);
// Empties the journal and switches frame recording off.
void CallJournal_Clear();
// Appends a per-frame call while frame recording is on.
void CallJournal_RecordFrame(const char *call);
void CallJournal_RecordFrames(bool on);

// A game system that records its start and its stop (static texts) and
// answers true when it starts; a derived system does its own work around
// these.
class CJournaledGameSystem : public CBaseGameSystem
{
public:
	CJournaledGameSystem(const char *name, const char *initCall, const char *shutdownCall)
		: m_pName(name), m_pInitCall(initCall), m_pShutdownCall(shutdownCall)
	{
	}

	const char *GetSystemName() override { return m_pName; }
	bool InitSystem() override
	{
		CallJournal_Record(m_pInitCall);
		return true;
	}
	void ShutdownSystem() override { CallJournal_Record(m_pShutdownCall); }

private:
	const char *m_pName;
	const char *m_pInitCall;
	const char *m_pShutdownCall;
};
