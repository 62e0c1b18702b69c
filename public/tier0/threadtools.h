// The one lock the system uses (around the library-wide symbol table).
#pragma once

#include <pthread.h>

#include "tier0/platform.h"

class TIER0_API CThreadMutex
{
public:
	CThreadMutex();
	~CThreadMutex();
	CThreadMutex(const CThreadMutex &) = delete;
	CThreadMutex &operator=(const CThreadMutex &) = delete;

	void Lock();
	void Unlock();
	bool TryLock();
	// The const forms take the same lock, for readers holding a const object.
	void Lock() const { const_cast<CThreadMutex *>(this)->Lock(); }
	void Unlock() const { const_cast<CThreadMutex *>(this)->Unlock(); }

private:
	pthread_mutex_t m_Mutex;
};

template <class MUTEX>
class CAutoLockT
{
public:
	explicit CAutoLockT(MUTEX &mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
	~CAutoLockT() { m_Mutex.Unlock(); }
	CAutoLockT(const CAutoLockT &) = delete;
	CAutoLockT &operator=(const CAutoLockT &) = delete;

private:
	MUTEX &m_Mutex;
};
typedef CAutoLockT<CThreadMutex> CAutoLock;
