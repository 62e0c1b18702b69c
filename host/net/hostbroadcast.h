// The host's broadcast server. The host has no relay client to send a
// broadcast to: each shot event the server's broadcast director hands over
// is printed at developer level 1 ("tv: <event> <key> <value> ...") and
// noted in the journal (kind "tv": the event's name, then its values by
// key), so that the director's shot choice can be followed.
//
// "host_tv <name>" connects the relay's own client under that name (a fake
// client of the running level), marks its player as the broadcast relay and
// attaches the server's director ("HLTVDirector001") to this server;
// "host_tv_stop" detaches it again, as does unloading the server.
#pragma once

#include "engine/ihltvserver.h"
#include "host/core/hostapi.h"

class CHostJournal;
class IHLTVDirector;

class HOST_API CHostBroadcastServer final : public IHLTVServer
{
public:
	int GetHLTVSlot() override { return m_iSlot; }
	void BroadcastEvent(IGameEvent *event) override;

	// Connects the relay client and attaches the director; false, with a
	// message, when no level runs, the client cannot connect or the server
	// has no director.
	bool Start(const char *name);
	void Stop();
	bool IsRunning() const { return m_pDirector != nullptr; }
	void SetJournal(CHostJournal *journal) { m_pJournal = journal; }

	static void RegisterCommands(bool registering);

private:
	int m_iSlot = -1;
	IHLTVDirector *m_pDirector = nullptr;
	CHostJournal *m_pJournal = nullptr;
};
