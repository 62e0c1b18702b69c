#include "host/render/colorcorrectionsystem.h"

#include <cstring>

#include "engine/ifilesystem.h"

namespace
{
// The call record keeps at most this many entries (the newest are dropped).
constexpr size_t kMaxCallRecord = 4096;
constexpr size_t kMaxName = 259;
// Lookups added beyond this are refused (the material blends four).
constexpr size_t kMaxLookups = 64;
const std::string kNone;
} // namespace

void CHostColorCorrectionSystem::ResetLookupWeights()
{
	if (m_Calls.size() < kMaxCallRecord)
		m_Calls += 'r';
}

void CHostColorCorrectionSystem::CommitLookupWeights()
{
	if (m_Calls.size() < kMaxCallRecord)
		m_Calls += 'c';
}

float CHostColorCorrectionSystem::GetLookupWeight(int index)
{
	if (index == -1)
		return m_flDefaultWeight;
	if (index < 0 || index >= static_cast<int>(m_Weights.size()))
		return 0.0f;
	return m_Weights[static_cast<size_t>(index)];
}

void CHostColorCorrectionSystem::SetLookupWeights(const std::vector<float> &weights, float defaultWeight)
{
	m_Weights = weights;
	m_Names.resize(m_Weights.size());
	m_Files.resize(m_Weights.size());
	m_flDefaultWeight = defaultWeight;
}

int CHostColorCorrectionSystem::AddLookup(const char *name)
{
	if (!name)
		return -1;
	const std::string key(name, strnlen(name, kMaxName));
	for (size_t i = 0; i < m_Names.size(); ++i)
		if (m_Names[i] == key)
			return static_cast<int>(i);
	if (m_Weights.size() >= kMaxLookups)
		return -1;
	m_Weights.push_back(0.0f);
	m_Names.push_back(key);
	m_Files.emplace_back();
	return static_cast<int>(m_Weights.size() - 1);
}

void CHostColorCorrectionSystem::LockLookup(int handle) {}

bool CHostColorCorrectionSystem::LoadLookup(int handle, const char *fileName)
{
	if (!IsLookup(handle) || !fileName)
		return false;
	const std::string file(fileName, strnlen(fileName, kMaxName));
	if (!m_pFileSystem || !m_pFileSystem->FileExists(file.c_str(), "GAME"))
		return false;
	m_Files[static_cast<size_t>(handle)] = file;
	return true;
}

void CHostColorCorrectionSystem::UnlockLookup(int handle) {}

void CHostColorCorrectionSystem::SetLookupWeight(int handle, float weight)
{
	if (IsLookup(handle))
		m_Weights[static_cast<size_t>(handle)] = weight;
}

const std::string &CHostColorCorrectionSystem::LookupName(int handle) const
{
	return IsLookup(handle) ? m_Names[static_cast<size_t>(handle)] : kNone;
}

const std::string &CHostColorCorrectionSystem::LookupFile(int handle) const
{
	return IsLookup(handle) ? m_Files[static_cast<size_t>(handle)] : kNone;
}
