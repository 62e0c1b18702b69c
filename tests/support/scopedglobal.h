// Points a library-wide interface pointer at a test's object for one scope
// and puts the previous one back at its end, also when an assertion leaves
// the test early.
//
//   CFakeEngineClient fake;
//   CScopedGlobal<IEngineClient> scoped(engine, &fake);
#pragma once

template <class T> class CScopedGlobal
{
public:
	CScopedGlobal(T *&target, T *value) : m_rTarget(target), m_pSaved(target) { target = value; }
	~CScopedGlobal() { m_rTarget = m_pSaved; }
	CScopedGlobal(const CScopedGlobal &) = delete;
	CScopedGlobal &operator=(const CScopedGlobal &) = delete;

private:
	T *&m_rTarget;
	T *m_pSaved;
};
