#include "tier0/threadtools.h"

CThreadMutex::CThreadMutex()
{
	pthread_mutexattr_t attr;
	pthread_mutexattr_init(&attr);
	// Recursive, so that a holder may look up a symbol while adding one.
	pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
	pthread_mutex_init(&m_Mutex, &attr);
	pthread_mutexattr_destroy(&attr);
}

CThreadMutex::~CThreadMutex()
{
	pthread_mutex_destroy(&m_Mutex);
}

void CThreadMutex::Lock()
{
	pthread_mutex_lock(&m_Mutex);
}

void CThreadMutex::Unlock()
{
	pthread_mutex_unlock(&m_Mutex);
}

bool CThreadMutex::TryLock()
{
	return pthread_mutex_trylock(&m_Mutex) == 0;
}
