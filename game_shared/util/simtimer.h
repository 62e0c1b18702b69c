// The AI's small timers: value classes embedded in their owners and saved
// with them. A timer holds the time at which it next expires; it has expired
// once the current time has reached that within a thousandth of a second.
//
// Their fields are their whole state, in this order (a derived class's after
// its base's). Each class has a data description named after it, chained to
// its base's, with one saved entry per field of its own: m_next a time
// (stored relative to a save's base time), the intervals floats, the running
// flag a boolean. The descriptions are built by the library that saves them
// (the server's in server/core/save/simtimer_datadesc.cpp); owners embed a
// timer with an embedded field that names the timer's description.
#pragma once

#include "vstdlib/random.h"

struct DataDescMap;

class CSimpleSimTimer
{
public:
	CSimpleSimTimer() : m_next(-1.0f) {}

	// now - m_next > -0.001.
	bool Expired(float now) const { return now - m_next > -0.001f; }
	// Expires the interval after now.
	void Set(float now, float interval) { m_next = now + interval; }
	// Expires at the time, when that is later than now's setting.
	void ExtendTo(float time)
	{
		if (time > m_next)
			m_next = time;
	}
	float NextTime() const { return m_next; }

	static DataDescMap m_DataMap;
	static DataDescMap *BuildDataDescMap();

protected:
	float m_next;
};

class CSimTimer : public CSimpleSimTimer
{
public:
	explicit CSimTimer(float interval = 0.0f) : m_interval(interval) {}

	void Set(float now) { CSimpleSimTimer::Set(now, m_interval); }
	float Interval() const { return m_interval; }

	static DataDescMap m_DataMap;
	static DataDescMap *BuildDataDescMap();

protected:
	float m_interval;
};

class CRandSimTimer : public CSimpleSimTimer
{
public:
	CRandSimTimer(float minInterval = 0.0f, float maxInterval = 0.0f)
		: m_minInterval(minInterval), m_maxInterval(maxInterval)
	{
	}

	// Expires a random interval between the two after now.
	void Set(float now) { CSimpleSimTimer::Set(now, RandomFloat(m_minInterval, m_maxInterval)); }

	static DataDescMap m_DataMap;
	static DataDescMap *BuildDataDescMap();

protected:
	float m_minInterval;
	float m_maxInterval;
};

class CStopwatchBase : public CSimpleSimTimer
{
public:
	CStopwatchBase() : m_fIsRunning(false) {}

	bool IsRunning() const { return m_fIsRunning; }
	void Stop() { m_fIsRunning = false; }
	// Running and expired.
	bool Expired(float now) const { return m_fIsRunning && CSimpleSimTimer::Expired(now); }

	static DataDescMap m_DataMap;
	static DataDescMap *BuildDataDescMap();

protected:
	bool m_fIsRunning;
};

class CStopwatch : public CStopwatchBase
{
public:
	explicit CStopwatch(float interval = 0.0f) : m_interval(interval) {}

	void Start(float now)
	{
		m_fIsRunning = true;
		Set(now, m_interval);
	}

	static DataDescMap m_DataMap;
	static DataDescMap *BuildDataDescMap();

protected:
	float m_interval;
};

class CRandStopwatch : public CStopwatchBase
{
public:
	CRandStopwatch(float minInterval = 0.0f, float maxInterval = 0.0f)
		: m_minInterval(minInterval), m_maxInterval(maxInterval)
	{
	}

	void Start(float now)
	{
		m_fIsRunning = true;
		Set(now, RandomFloat(m_minInterval, m_maxInterval));
	}

	static DataDescMap m_DataMap;
	static DataDescMap *BuildDataDescMap();

protected:
	float m_minInterval;
	float m_maxInterval;
};
