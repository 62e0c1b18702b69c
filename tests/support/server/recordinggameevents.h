// A game-event manager for tests that records every event fired (name,
// integer and text keys) instead of sending it. Install it over gameeventmanager for
// the test's life:
//
//   CRecordingEvents events;
//   CScopedGameEvents installed(events);
//   ... events.m_Fired[0].GetInt("userid") ...
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/igameevents.h"
#include "server/core/engineinterfaces.h"

class CRecordedEvent final : public IGameEvent
{
public:
	explicit CRecordedEvent(const char *name) : m_Name(name) {}
	const char *GetName() const override { return m_Name.c_str(); }
	void SetInt(const char *key, int value) override { m_Ints[key] = value; }
	void SetString(const char *key, const char *value) override { m_Strings[key] = value ? value : ""; }
	void SetBool(const char *key, bool value) override { m_Ints[key] = value ? 1 : 0; }
	const char *GetString(const char *key, const char *defaultValue) const override
	{
		auto found = m_Strings.find(key);
		return found == m_Strings.end() ? defaultValue : found->second.c_str();
	}
	int GetInt(const char *key, int defaultValue) const override
	{
		auto found = m_Ints.find(key);
		return found == m_Ints.end() ? defaultValue : found->second;
	}
	void SetFloat(const char *key, float value) override { m_Floats[key] = value; }
	float GetFloat(const char *key, float defaultValue) const override
	{
		auto found = m_Floats.find(key);
		return found == m_Floats.end() ? defaultValue : found->second;
	}
	std::string m_Name;
	std::map<std::string, int> m_Ints;
	std::map<std::string, float> m_Floats;
	std::map<std::string, std::string> m_Strings;
};

class CRecordingEvents final : public IGameEventManager
{
public:
	int LoadEventsFromFile(const char *) override { return 0; }
	IGameEvent *CreateEvent(const char *name) override { return new CRecordedEvent(name); }
	bool FireEvent(IGameEvent *event) override
	{
		m_Fired.push_back(*static_cast<CRecordedEvent *>(event));
		delete static_cast<CRecordedEvent *>(event);
		return true;
	}
	void FreeEvent(IGameEvent *event) override { delete static_cast<CRecordedEvent *>(event); }
	// The events of a name, in firing order.
	std::vector<CRecordedEvent> Named(const char *name) const
	{
		std::vector<CRecordedEvent> found;
		for (const CRecordedEvent &event : m_Fired)
		{
			if (event.m_Name == name)
				found.push_back(event);
		}
		return found;
	}
	std::vector<CRecordedEvent> m_Fired;
};

// Puts the recorder in place of gameeventmanager and the previous one back.
class CScopedGameEvents
{
public:
	explicit CScopedGameEvents(IGameEventManager &events) : m_pPrevious(gameeventmanager) { gameeventmanager = &events; }
	~CScopedGameEvents() { gameeventmanager = m_pPrevious; }
	CScopedGameEvents(const CScopedGameEvents &) = delete;
	CScopedGameEvents &operator=(const CScopedGameEvents &) = delete;

private:
	IGameEventManager *m_pPrevious;
};
